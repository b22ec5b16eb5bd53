#!/usr/bin/env node
// usage: node play_text.mjs TEXT.swf
//
// Plays the caption demo (builddemo TEXT.swf text) in Ruffle and compares
// each caption region of the screen with FreeType's own rendering of the same
// string at the same size (TEXT.swf.ref.pgm, regions in TEXT.swf.regions.json).
// Ink is a dark pixel on the white stage (or coverage of at least 40 % in the
// reference); a pixel of one counts as matched when the other has ink within
// one pixel, which absorbs anti-aliasing and sub-pixel placement. Every
// region needs ink on both sides and most of each side's ink matched: a
// missing glyph, a glyph drawn in the wrong place, upside down or at the
// wrong size fails. The movie must also hold exactly the number of fonts in
// TEXT.swf.expect.json: captions of one style share one font.
import { existsSync, readFileSync } from "node:fs";
import { openMovie, shutdown } from "../../tests/play/lib/player.mjs";
import { readTags, TagType } from "../../tests/play/lib/swfcheck.mjs";

const file = process.argv[2];
if (!file) {
  console.error("usage: node play_text.mjs TEXT.swf");
  process.exit(2);
}

const MIN_MATCHED = 0.93;  // share of each side's ink matched by the other
const MIN_INK = 12;       // pixels of ink a region needs at all

function readPgm(path) {
  const data = readFileSync(path);
  const header = data.subarray(0, 32).toString("latin1");
  const m = /^P5\s+(\d+)\s+(\d+)\s+255\s/.exec(header);
  if (!m) throw new Error(`${path}: not a binary PGM`);
  return { width: +m[1], height: +m[2], pixels: data.subarray(m[0].length) };
}

const regions = JSON.parse(readFileSync(`${file}.regions.json`, "utf8"));
const ref = readPgm(`${file}.ref.pgm`);
const failures = [];
const lines = [];

if (existsSync(`${file}.expect.json`)) {
  const expected = JSON.parse(readFileSync(`${file}.expect.json`, "utf8")).fonts;
  const tags = readTags(readFileSync(file));
  const fonts = tags.filter((t) => t.type === TagType.DefineFont).length;
  const texts = tags.filter((t) => t.type === TagType.DefineText).length;
  lines.push(`${texts} captions, ${fonts} fonts`);
  if (fonts !== expected) failures.push(`the movie holds ${fonts} fonts, expected ${expected}`);
}

try {
  const movie = await openMovie(file);
  await movie.waitFrames(1);
  const png = await movie.screenshot();
  // Luminance of every stage pixel, decoded by the page itself.
  const b64 = await movie.page.evaluate(async (src) => {
    const img = new Image();
    img.src = `data:image/png;base64,${src}`;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const out = new Uint8Array(img.width * img.height);
    for (let i = 0; i < out.length; ++i) out[i] = Math.round(0.299 * d[4 * i] + 0.587 * d[4 * i + 1] + 0.114 * d[4 * i + 2]);
    let s = "";
    for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
    return btoa(s);
  }, png.toString("base64"));
  const screen = Buffer.from(b64, "base64");
  if (screen.length !== ref.width * ref.height) {
    failures.push(`screen has ${screen.length} pixels, reference ${ref.width}x${ref.height}`);
  }
  const shown = (x, y) => screen[y * ref.width + x] < 160;
  const drawn = (x, y) => ref.pixels[y * ref.width + x] >= 102;
  const near = (ink, x, y) => {
    for (let dy = -1; dy <= 1; ++dy) {
      for (let dx = -1; dx <= 1; ++dx) {
        const nx = x + dx, ny = y + dy;
        if (nx >= 0 && ny >= 0 && nx < ref.width && ny < ref.height && ink(nx, ny)) return true;
      }
    }
    return false;
  };
  for (const r of regions) {
    let a = 0, b = 0, aMatched = 0, bMatched = 0;
    for (let y = Math.max(0, r.y0); y < Math.min(ref.height, r.y1); ++y) {
      for (let x = Math.max(0, r.x0); x < Math.min(ref.width, r.x1); ++x) {
        if (shown(x, y)) {
          ++a;
          if (near(drawn, x, y)) ++aMatched;
        }
        if (drawn(x, y)) {
          ++b;
          if (near(shown, x, y)) ++bMatched;
        }
      }
    }
    const shownShare = a ? aMatched / a : 0;
    const drawnShare = b ? bMatched / b : 0;
    lines.push(`${r.name}: ink ${a} shown / ${b} FreeType, matched ${(100 * shownShare).toFixed(1)} % / ${(100 * drawnShare).toFixed(1)} %`);
    if (a < MIN_INK) failures.push(`${r.name}: no ink on the screen (${a} pixels)`);
    if (b < MIN_INK) failures.push(`${r.name}: no ink in FreeType's rendering (${b} pixels)`);
    if (shownShare < MIN_MATCHED || drawnShare < MIN_MATCHED) {
      failures.push(`${r.name}: ink overlaps too little (${(100 * shownShare).toFixed(1)} % of the screen's, ${(100 * drawnShare).toFixed(1)} % of FreeType's)`);
    }
  }
  const errors = await movie.errors();
  if (errors.length) failures.push(`player errors: ${errors.join("; ")}`);
  await movie.close();
} catch (e) {
  failures.push(String((e && e.stack) || e));
} finally {
  await shutdown();
}

for (const l of lines) console.log(`play_text: ${l}`);
if (failures.length) {
  for (const f of failures) console.error(`play_text: ${f}`);
  process.exit(1);
}
console.log("play_text: ok");
