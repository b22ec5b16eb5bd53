#!/usr/bin/env node
// usage: node play.mjs FILE.swf [--frames N | --ms N] [--screenshot OUT.png] [--width W --height H]
//
// Plays the movie in Ruffle (headless Chromium) for N frames (default: the
// movie's frame count) or N milliseconds of movie time, and prints its trace
// lines to stdout exactly as traced. Player errors go to stderr; the exit
// code is then 1 (2 for usage errors).
import { openMovie, shutdown } from "./lib/player.mjs";

function usage(msg) {
  console.error(`play: ${msg}\nusage: node play.mjs FILE.swf [--frames N | --ms N] [--screenshot OUT.png] [--width W --height H]`);
  process.exit(2);
}

const args = process.argv.slice(2);
const o = { file: null, frames: null, ms: null, screenshot: null, width: undefined, height: undefined };
for (let i = 0; i < args.length; i++) {
  const a = args[i];
  const num = () => {
    const v = Number(args[++i]);
    if (!Number.isFinite(v) || v < 0) usage(`${a} needs a number`);
    return v;
  };
  if (a === "--frames") o.frames = Math.floor(num());
  else if (a === "--ms") o.ms = num();
  else if (a === "--width") o.width = Math.floor(num());
  else if (a === "--height") o.height = Math.floor(num());
  else if (a === "--screenshot") { if (i + 1 >= args.length) usage("--screenshot needs a file"); o.screenshot = args[++i]; }
  else if (a.startsWith("--")) usage(`unknown option ${a}`);
  else if (o.file) usage("only one movie");
  else o.file = a;
}
if (!o.file) usage("no movie given");
if (o.frames !== null && o.ms !== null) usage("--frames and --ms exclude each other");

let code = 0;
try {
  const movie = await openMovie(o.file, { width: o.width, height: o.height, startFrames: 0 });
  const frames = o.frames ?? (o.ms !== null ? Math.ceil(o.ms / movie.frameMs) : Math.max(1, movie.header.frameCount));
  await movie.waitFrames(frames);
  if (o.screenshot) await movie.screenshot(o.screenshot);
  for (const t of await movie.traces()) process.stdout.write(`${t}\n`);
  const errors = await movie.errors();
  for (const e of errors) console.error(`play: ${e}`);
  if (errors.length) code = 1;
  await movie.close();
} catch (e) {
  console.error(`play: ${e.message}`);
  code = 1;
} finally {
  await shutdown();
}
process.exit(code);
