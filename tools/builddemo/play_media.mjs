#!/usr/bin/env node
// usage: node play_media.mjs MEDIA.swf
//
// Plays the builder's sound and video demo (builddemo OUT.swf media) in
// Ruffle, in real time, since a player keeps a timeline with a stream sound
// in step with the sound's clock:
// - the looping video, on the main timeline and in a sprite with the video's
//   MP3 audio as stream sound, shows its three colours (red, green, blue) in turn;
// - pressing the button (which plays the event sound) runs its release script;
// - every frame's script runs, in order, and the frames keep the movie's
//   12 fps on average against getTimer();
// - no page error, and no error logged by the player.
import { openMovie, shutdown } from "../../tests/play/lib/player.mjs";

const file = process.argv[2];
if (!file) {
  console.error("usage: node play_media.mjs MEDIA.swf");
  process.exit(2);
}

const failures = [];
const colours = { red: [255, 0, 0], green: [0, 255, 0], blue: [0, 0, 255] };
const near = (rgb, want) => rgb.every((c, i) => Math.abs(c - want[i]) <= 40);

// Page errors and errors the player logged (a video frame or a sound it
// cannot decode is logged, not thrown).
async function playerErrors(movie) {
  const out = (await movie.errors()).map((e) => `page error: ${e}`);
  for (const e of await movie.console()) {
    if (e.type === "error" || /ERROR/.test(e.text)) out.push(`player logged: ${e.text.replace(/%c|color:[^%]*/g, "").trim()}`);
  }
  return out.slice(0, 5);
}

// Plays the movie for 4 s of real time; the frames must follow each other
// and keep about 12 fps by getTimer() while the stream sounds play.
async function timing() {
  const problems = [];
  const timed = await openMovie(file, { realTime: true });
  await timed.waitMs(4000);
  const frames = [];
  for (const line of await timed.traces()) {
    const m = /^frame (\d+) t=(\d+)$/.exec(line);
    if (m) frames.push([Number(m[1]), Number(m[2])]);
  }
  problems.push(...(await playerErrors(timed)));
  await timed.close();
  if (frames.length < 24) problems.push(`only ${frames.length} frames traced`);
  for (let i = 1; i < frames.length; i++) {
    const want = (frames[i - 1][0] % 24) + 1;
    if (frames[i][0] !== want) {
      problems.push(`frame ${frames[i][0]} traced after frame ${frames[i - 1][0]}`);
      break;
    }
  }
  // The average after the first second (loading); single frames may bunch
  // up when the player catches up with the sound.
  const steady = frames.slice(12);
  if (steady.length >= 2) {
    const perFrame = (steady.at(-1)[1] - steady[0][1]) / (steady.length - 1);
    console.log(`play_media: ${frames.length} frames, ${perFrame.toFixed(1)} ms a frame`);
    if (perFrame < 60 || perFrame > 130) problems.push(`${perFrame.toFixed(1)} ms a frame, want about 83`);
  }
  return problems;
}

try {
  // Virtual time: the video and the button.
  const movie = await openMovie(file);
  // The video (64 x 48) at (200, 20) and in the sprite at (300, 20): their
  // centres, frame by frame, until each showed all colours.
  const places = { "main timeline": [232, 44], sprite: [332, 44] };
  const seen = Object.fromEntries(Object.keys(places).map((k) => [k, new Set()]));
  for (let i = 0; i < 24 && Object.values(seen).some((s) => s.size < 3); i++) {
    for (const [where, [x, y]] of Object.entries(places)) {
      const rgb = await movie.pixel(x, y);
      for (const [name, want] of Object.entries(colours)) if (near(rgb, want)) seen[where].add(name);
    }
    await movie.waitFrames(1);
  }
  for (const [where, s] of Object.entries(seen)) {
    if (s.size < 3) failures.push(`video on the ${where} showed only ${[...s].join(", ") || "no colour"}`);
  }
  // The button at (100, 200).
  await movie.mouse.click(100, 200);
  await movie.waitForTrace("button released", 3000).catch((e) => failures.push(String(e.message || e)));
  failures.push(...(await playerErrors(movie)));
  await movie.close();

  // Real time: the frames against getTimer(). A loaded machine may slow the
  // player down, so a run off the mark gets one more try on a fresh page.
  for (let attempt = 1; attempt <= 2; attempt++) {
    const problems = await timing();
    if (!problems.length) break;
    if (attempt === 2) failures.push(...problems);
    else console.log(`play_media: retrying the timing (${problems.join("; ")})`);
  }
} catch (e) {
  failures.push(String((e && e.stack) || e));
} finally {
  await shutdown();
}

if (failures.length) {
  for (const f of failures) console.error(`play_media: ${f}`);
  process.exit(1);
}
console.log("play_media: ok");
