#!/usr/bin/env node
// usage: node play_demo.mjs DEMO.swf
//
// Plays the builder demo in Ruffle and checks what the builder put there: the
// init, clip-event and frame scripts run in their order, the button's release
// script answers a click, and the placed shapes stand where they were put.
import { openMovie, shutdown } from "../../tests/play/lib/player.mjs";

const file = process.argv[2];
if (!file) {
  console.error("usage: node play_demo.mjs DEMO.swf");
  process.exit(2);
}

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
const near = (rgb, want) => rgb.every((c, i) => Math.abs(c - want[i]) <= 8);

try {
  const movie = await openMovie(file);
  await movie.waitFrames(3);
  const first = await movie.traces();
  const at = (line) => first.indexOf(line);
  check(at("ticker init") >= 0, "the sprite's init script ran");
  check(at("ticker init") < at("ticker loaded"), "init script before the clip's load event");
  check(at("main frame 1") >= 0 && at("main frame 1") < at("main frame 2"), "main frame scripts in order");
  check(first.filter((l) => l === "main frame 2").length === 1, "the main timeline stops in frame 2");
  check(at("ticker frame 2") >= 0, "the sprite plays its second frame");
  check(at("button released") < 0, "no release before the click");

  // Probes: background, the unrotated sprite's box, the button face.
  const probes = [
    [[20, 20], [255, 255, 255], "white background"],
    [[160, 120], [255, 0, 0], "red box of the sprite at (160, 120)"],
    [[480, 360], [0, 160, 0], "green button face at (480, 360)"],
  ];
  for (const [[x, y], want, what] of probes) {
    const got = await movie.pixel(x, y);
    check(near(got, want), `${what}: got ${got}`);
  }

  await movie.mouse.click(480, 360);
  await movie.waitFrames(1);
  const after = await movie.traces();
  check(after.includes("button released"), "the button's release script answers a click");
  const errors = await movie.errors();
  check(errors.length === 0, `player errors: ${errors.join("; ")}`);
  await movie.close();
} catch (e) {
  failures.push(String(e && e.stack || e));
} finally {
  await shutdown();
}

if (failures.length) {
  for (const f of failures) console.error(`play_demo: ${f}`);
  process.exit(1);
}
console.log("play_demo: ok");
