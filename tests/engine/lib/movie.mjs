// Test movies for the engine: ActionScript compiled with asc, then assembled
// by the playmovie tool (the movie builder) into a movie with several labelled
// main-timeline frames, each with its own frame script, and optional exported
// multi-frame sprites (the arrangement clip).
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

// Header fields and the tags (with their raw bytes) of a movie, FWS or CWS.
export function readMovie(bytes) {
  const sig = bytes.toString("latin1", 0, 3);
  let data;
  if (sig === "CWS") data = Buffer.concat([bytes.subarray(0, 8), inflateSync(bytes.subarray(8))]);
  else if (sig === "FWS") data = bytes;
  else throw new Error("not a SWF movie");
  const nbits = data[8] >> 3;
  const rectEnd = 8 + Math.ceil((5 + 4 * nbits) / 8);
  const tags = [];
  let at = rectEnd + 4;
  while (at < data.length) {
    const start = at;
    const head = data.readUInt16LE(at);
    at += 2;
    let len = head & 0x3f;
    if (len === 0x3f) { len = data.readUInt32LE(at); at += 4; }
    const code = head >> 6;
    const bodyAt = at;
    at += len;
    tags.push({ code, bytes: data.subarray(start, at), body: data.subarray(bodyAt, at) });
    if (code === 0) break;  // End
  }
  return { version: data[3], rect: data.subarray(8, rectEnd), rate: data.readUInt16LE(rectEnd), tags };
}

// A manifest field: quoted, so blanks, '#' and '-' in paths and labels stay literal.
function field(text) {
  return `"${text.replace(/[\\"]/g, "\\$&")}"`;
}

function run(tool, args, what) {
  try {
    execFileSync(tool, args, { stdio: ["ignore", "pipe", "pipe"] });
  } catch (e) {
    throw new Error(`${what} failed: ${e.stderr ? e.stderr.toString() : e.message}`);
  }
}

export class MovieMaker {
  constructor(asc, playmovie, workDir) {
    this.asc = asc;
    this.playmovie = playmovie;
    this.dir = workDir;
    this.count = 0;
    mkdirSync(workDir, { recursive: true });
  }

  // Compiles files (paths) with asc; returns the movie's path.
  compile(files, extra = []) {
    const out = join(this.dir, `part${++this.count}.swf`);
    run(this.asc, ["--uncompressed", ...extra, "-o", out, ...files], "asc");
    return out;
  }

  // The compiled movie of a plain script (no classes), or "-" for none.
  script(text) {
    if (!text) return "-";
    const file = join(this.dir, `script${++this.count}.as`);
    writeFileSync(file, text);
    return field(this.compile([file]));
  }

  // files: the sources of frame 1 (engine, test library, test script);
  // frames: [{ label, script }] for frames 1..n (frame 1's script runs
  // after the files' script); sprites: [{ name, frames: [script...] }],
  // exported. The packed engine movie, when given, is included first, the
  // way the converter includes it.
  build(name, { files, frames = [{ label: "S1" }], sprites = [], engineMovie = null }) {
    const path = join(this.dir, `${name}.swf`);
    const lines = [`out ${field(path)}`, `main ${field(this.compile(files))}`];
    if (engineMovie) lines.push(`engine ${field(engineMovie)}`);
    for (const s of sprites) lines.push(`sprite ${field(s.name)} ${s.frames.map((f) => this.script(f)).join(" ")}`);
    for (const f of frames) lines.push(`frame ${f.label ? field(f.label) : "-"} ${this.script(f.script)}`);
    const manifest = join(this.dir, `${name}.manifest`);
    writeFileSync(manifest, lines.join("\n") + "\n");
    run(this.playmovie, [manifest], "playmovie");
    return path;
  }
}
