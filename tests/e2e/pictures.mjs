#!/usr/bin/env node
// Compact pictures end to end: one picture shown by three elements is stored
// once and shown by all three in Ruffle; a JPEG picture is stored as its own
// JPEG data (when the converter makes image elements); -p=false stores every
// picture as its own lossless bitmap.
//
//   node pictures.mjs --vaz2swf PATH [--bench PATH_TO_vaz_bench] [--keep]
//
// Exit code 0 when every check passes, 1 otherwise.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { deflateSync, inflateSync, crc32 } from "node:zlib";
import { openMovie, playDir, shutdown } from "../play/lib/player.mjs";

const args = process.argv.slice(2);
const opt = { vaz2swf: null, bench: null, keep: false };
for (let i = 0; i < args.length; i++) {
  if (args[i] === "--vaz2swf") opt.vaz2swf = resolve(args[++i]);
  else if (args[i] === "--bench") opt.bench = resolve(args[++i]);
  else if (args[i] === "--keep") opt.keep = true;
  else {
    console.error(`pictures: unknown option ${args[i]}`);
    process.exit(2);
  }
}
if (!opt.vaz2swf) {
  console.error("usage: node pictures.mjs --vaz2swf PATH [--bench PATH] [--keep]");
  process.exit(2);
}
opt.bench ??= resolve(dirname(opt.vaz2swf), "../bench/vaz_bench");

const failures = [];
const check = (cond, what) => { if (!cond) failures.push(what); return !!cond; };
const work = mkdtempSync(join(tmpdir(), "vaz-pictures-"));

// A PNG of w x h: the left half red, the right half blue.
const RED = [200, 30, 30], BLUE = [30, 60, 200];
function png(w, h) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) raw.set(x < w / 2 ? RED : BLUE, y * (w * 3 + 1) + 1 + x * 3);
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(crc32(body) >>> 0);
    return Buffer.concat([len, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr.set([8, 2, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(raw)), chunk("IEND", Buffer.alloc(0))]);
}

// Boxes in percent of the 1024 x 768 board: three polygons showing the
// same snapshot picture, and an image element with a JPEG photo.
const BOXES = { A: [5, 10], B: [37, 10], C: [69, 10] };
function writeDeck(dir) {
  mkdirSync(join(dir, "vaz_img_vaz"), { recursive: true });
  const picture = png(64, 48);
  const prop = (k, v) => `        <Property name="${k}">${v}</Property>`;
  const lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<dedaCourse>"];
  for (const [k, v] of [["boardWidth", 1024], ["boardHeight", 768], ["frameRate", 12],
    ["boardRed", 255], ["boardGreen", 255], ["boardBlue", 255]]) lines.push(`  <Settings key="${k}" value="${v}"/>`);
  lines.push("  <TimeLine/>", '  <Layer name="L" level="0" visible="YES">', '    <Slide duration="1">',
    "      <SlideName>Pics</SlideName>");
  for (const [name, [x, y]] of Object.entries(BOXES)) {
    writeFileSync(join(dir, "vaz_img_vaz", `Pics_ses_${name}.png`), picture);
    lines.push('      <dedaElement elementType="AdvancedGraphic">', prop("name", name), prop("Geometry", "Polygon"),
      prop("x", x), prop("y", y), prop("width", 25), prop("height", 25), "      </dedaElement>");
  }
  lines.push('      <dedaElement elementType="Image">', prop("name", "Photo"), prop("x", 30), prop("y", 55),
    prop("width", 40), prop("height", 40), prop("imgSource", "photo.jpg"), "      </dedaElement>");
  lines.push("    </Slide>", "  </Layer>", "</dedaCourse>", "");
  writeFileSync(join(dir, "deck.vaz"), lines.join("\n"));
  const made = spawnSync(opt.bench, ["picture", "80", "60", "3", join(dir, "photo.jpg")]);
  if (made.status !== 0) throw new Error(`${opt.bench} could not write the JPEG: ${made.stderr}`);
}

// Tag codes of the main timeline (sprites are not entered).
function tagCodes(file) {
  const bytes = readFileSync(file);
  const body = bytes[0] === 0x43 ? inflateSync(bytes.subarray(8)) : bytes.subarray(8);
  const nbits = body[0] >> 3;
  let pos = Math.ceil((5 + 4 * nbits) / 8) + 4;
  const codes = [];
  while (pos + 2 <= body.length) {
    const header = body.readUInt16LE(pos);
    let len = header & 0x3f;
    pos += 2;
    if (len === 0x3f) { len = body.readUInt32LE(pos); pos += 4; }
    codes.push(header >> 6);
    if ((header >> 6) === 0) break;
    pos += len;
  }
  return codes;
}

function convert(dir, extra) {
  const report = join(dir, "report.json");
  const r = spawnSync(opt.vaz2swf, [`-f=${join(dir, "deck.vaz")}`, "-o=out/deck", "-t=s", "-l=en", "-m=embedded_xpc",
    `-r=${report}`, ...extra], { encoding: "latin1", timeout: 120000 });
  const swf = join(dir, "out", "deck.swf");
  check(r.status === 0 && existsSync(swf), `converter ${extra.join(" ")}: exit ${r.status}: ${r.stderr}`);
  const swfcheck = spawnSync(process.execPath, [join(playDir, "swfcheck.mjs"), swf], { encoding: "utf8" });
  check(swfcheck.status === 0, `swfcheck: ${swfcheck.stderr}`);
  return { swf, report: JSON.parse(readFileSync(report, "utf8")) };
}

const count = (codes, code) => codes.filter((c) => c === code).length;
const near = (got, want, tol = 24) => got.every((c, i) => Math.abs(c - want[i]) <= tol);

try {
  const dir = join(work, "deck");
  writeDeck(dir);
  mkdirSync(join(dir, "out"));
  const images = (report) => report.elements.byKind.Image?.made ?? 0;

  // Compacted (the default).
  const { swf, report } = convert(dir, []);
  const codes = tagCodes(swf);
  const jpegMade = images(report) > 0;
  check(report.pictures.lossless === 1 && report.pictures.shared === 2,
    `one lossless picture shared twice, report: ${JSON.stringify(report.pictures)}`);
  if (jpegMade) {
    check(report.pictures.jpeg === 1, `the photo as JPEG, report: ${JSON.stringify(report.pictures)}`);
    check(count(codes, 21) === 1, `one DefineBitsJPEG2 (the engine has none), codes: ${codes}`);
  } else {
    console.log("note: image elements are not converted by this build; the JPEG checks are skipped");
  }
  const movie = await openMovie(swf, { startFrames: 3 });
  try {
    for (const [name, [x, y]] of Object.entries(BOXES)) {
      const left = [Math.round((x + 6) * 10.24), Math.round((y + 12.5) * 7.68)];
      const right = [Math.round((x + 19) * 10.24), left[1]];
      const l = await movie.pixel(...left), r = await movie.pixel(...right);
      check(near(l, RED), `${name}: red left half at ${left}, got rgb(${l})`);
      check(near(r, BLUE), `${name}: blue right half at ${right}, got rgb(${r})`);
    }
    if (jpegMade) {
      const p = await movie.pixel(512, 576);
      check(!near(p, [255, 255, 255], 8), `Photo: the JPEG is shown at (512, 576), got rgb(${p})`);
    }
    const errors = await movie.errors();
    check(errors.length === 0, `player errors: ${errors}`);
  } finally {
    await movie.close();
  }

  // Classic: every picture its own lossless bitmap.
  const classic = convert(dir, ["-p=false"]);
  const classicCodes = tagCodes(classic.swf);
  check(classic.report.pictures.shared === 0 && classic.report.pictures.jpeg === 0,
    `-p=false shares nothing and stores no JPEG, report: ${JSON.stringify(classic.report.pictures)}`);
  // The engine brings bitmaps of its own: compare the two movies.
  check(count(classicCodes, 36) === count(codes, 36) + 2 + (jpegMade ? 1 : 0),
    `-p=false: a lossless tag per picture, codes: ${classicCodes} against ${codes}`);
  check(count(classicCodes, 21) === 0, `-p=false: no JPEG tag, codes: ${classicCodes}`);
} catch (e) {
  failures.push(`exception: ${e.stack || e}`);
} finally {
  await shutdown();
  if (!opt.keep) rmSync(work, { recursive: true, force: true });
}
for (const f of failures) console.log(`FAIL ${f}`);
console.log(failures.length ? `${failures.length} check(s) failed` : "ok pictures");
process.exit(failures.length ? 1 : 0);
