#!/usr/bin/env node
// usage: node play_probes.mjs DEMO.swf shapes|images
//
// Plays a builder demo movie in Ruffle and probes pixels at known places.
// shapes: the shapes drawn in the lower left quarter: solid and
// half-transparent fills, both ends of a linear gradient, the centre of a
// radial one, the hole of a ring, and a dash and a gap of a dashed ellipse.
// images: the PNG's opaque red half, its transparent half (the white stage
// shows through; a lost alpha channel would show black there), and the
// JPEG's solid blue.
import { openMovie, shutdown } from "../../tests/play/lib/player.mjs";

// [x, y], expected [r, g, b], tolerance, what
const sets = {
  shapes: [
    [[60, 290], [0, 0, 255], 8, "solid blue rectangle"],
    [[132, 290], [255, 0, 0], 16, "red start of the linear gradient"],
    [[288, 290], [0, 0, 255], 16, "blue end of the linear gradient"],
    [[360, 275], [255, 127, 127], 8, "half-transparent red over white"],
    [[70, 390], [255, 255, 255], 16, "white centre of the radial gradient"],
    [[22, 390], [0, 64, 0], 24, "dark green rim of the radial gradient"],
    [[392, 420], [255, 128, 0], 8, "orange body of the ring"],
    [[360, 420], [255, 255, 255], 8, "hole of the ring"],
    [[289, 394], [255, 0, 255], 24, "first dash of the dashed ellipse"],
    [[287, 405], [255, 255, 255], 8, "first gap of the dashed ellipse"],
    [[220, 390], [255, 255, 255], 8, "inside of the dashed ellipse stays unfilled"],
  ],
  images: [
    [[270, 200], [255, 0, 0], 8, "opaque red half of the PNG"],
    [[262, 183], [255, 0, 0], 8, "top left corner of the PNG"],
    [[292, 200], [255, 255, 255], 8, "transparent half of the PNG shows the background"],
    [[298, 218], [255, 255, 255], 8, "bottom right corner of the PNG stays transparent"],
    [[360, 200], [0, 0, 255], 24, "blue JPEG"],
    [[342, 182], [0, 0, 255], 24, "top left corner of the JPEG"],
    [[320, 200], [255, 255, 255], 8, "background between the pictures"],
  ],
};

const [file, set] = process.argv.slice(2);
if (!file || !sets[set]) {
  console.error("usage: node play_probes.mjs DEMO.swf shapes|images");
  process.exit(2);
}

const failures = [];
const near = (rgb, want, tolerance) => rgb.every((c, i) => Math.abs(c - want[i]) <= tolerance);

try {
  const movie = await openMovie(file);
  await movie.waitFrames(1);
  for (const [[x, y], want, tolerance, what] of sets[set]) {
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
  for (const f of failures) console.error(`play_probes ${set}: ${f}`);
  process.exit(1);
}
console.log(`play_probes ${set}: ok`);
