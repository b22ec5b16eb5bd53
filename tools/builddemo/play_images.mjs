#!/usr/bin/env node
// usage: node play_images.mjs DEMO.swf
//
// Plays the builder demo in Ruffle and probes its two pictures: the PNG's
// opaque red half, its transparent half (the white stage shows through; a
// lost alpha channel would show black there), and the JPEG's solid blue.
import { openMovie, shutdown } from "../../tests/play/lib/player.mjs";

const file = process.argv[2];
if (!file) {
  console.error("usage: node play_images.mjs DEMO.swf");
  process.exit(2);
}

const failures = [];
const near = (rgb, want, tolerance) => rgb.every((c, i) => Math.abs(c - want[i]) <= tolerance);

// [x, y], expected [r, g, b], tolerance, what
const probes = [
  [[270, 200], [255, 0, 0], 8, "opaque red half of the PNG"],
  [[262, 183], [255, 0, 0], 8, "top left corner of the PNG"],
  [[292, 200], [255, 255, 255], 8, "transparent half of the PNG shows the background"],
  [[298, 218], [255, 255, 255], 8, "bottom right corner of the PNG stays transparent"],
  [[360, 200], [0, 0, 255], 24, "blue JPEG"],
  [[342, 182], [0, 0, 255], 24, "top left corner of the JPEG"],
  [[320, 200], [255, 255, 255], 8, "background between the pictures"],
];

try {
  const movie = await openMovie(file);
  await movie.waitFrames(1);
  for (const [[x, y], want, tolerance, what] of probes) {
    const got = await movie.pixel(x, y);
    if (!near(got, want, tolerance)) failures.push(`${what} at (${x}, ${y}): got ${got}, want ${want}`);
  }
  const errors = await movie.errors();
  if (errors.length) failures.push(`player errors: ${errors.join("; ")}`);
  await movie.close();
} catch (e) {
  failures.push(String((e && e.stack) || e));
} finally {
  await shutdown();
}

if (failures.length) {
  for (const f of failures) console.error(`play_images: ${f}`);
  process.exit(1);
}
console.log("play_images: ok");
