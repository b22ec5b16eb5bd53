#!/usr/bin/env node
// Proves the play harness on its own: exact frame counts, trace capture,
// mouse and keyboard at stage coordinates, pixel probes, the swf-parser
// check, and a real corpus file ("add") against its recorded output.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, readFileSync, rmSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { deflateSync } from "node:zlib";
import { spawnSync } from "node:child_process";
import { checkPrerequisites, openMovie, shutdown, newStage } from "./lib/player.mjs";
import { A, buildSwf, frameTracerSwf, inputTracerActions } from "./lib/tinyswf.mjs";
import { parseSwfHeader } from "./lib/swfheader.mjs";
import { corpusDir, listCorpus, traceOutput, compareOutput } from "./lib/corpus.mjs";

const missing = checkPrerequisites();
if (missing.length) {
  console.error(`play harness cannot run:\n${missing.join("\n")}`);
  process.exit(1);
}
const { checkSwf } = await import("./lib/swfcheck.mjs");

const tmp = mkdtempSync(join(tmpdir(), "vaz-smoke-"));
after(async () => {
  await shutdown();
  rmSync(tmp, { recursive: true, force: true });
});

// The same movie stored compressed.
function compress(swf) {
  const out = Buffer.concat([swf.subarray(0, 8), deflateSync(swf.subarray(8))]);
  out[0] = 0x43; // 'C'
  return out;
}

test("header of plain and compressed movies", () => {
  const swf = buildSwf({ width: 321, height: 123, frameRate: 30, frames: [[], [], []] });
  for (const bytes of [swf, compress(swf)]) {
    const h = parseSwfHeader(bytes);
    assert.deepEqual([h.width, h.height, h.frameRate, h.frameCount, h.version], [321, 123, 30, 3, 8]);
    assert.equal(h.declaredLength, h.actualLength);
  }
  assert.throws(() => parseSwfHeader(Buffer.from("GIF89a0000")), /not a SWF/);
  assert.throws(() => parseSwfHeader(Buffer.from("FWS\x08\x20\x00\x00\x00\xff")), /truncated/);
});

test("swf-parser check accepts sound files and names faults", () => {
  const good = frameTracerSwf(3);
  assert.deepEqual(checkSwf(good), []);
  assert.deepEqual(checkSwf(compress(good)), []);
  // wrong length in the header
  const badLen = Buffer.from(good);
  badLen.writeUInt32LE(good.length + 5, 4);
  assert.match(checkSwf(badLen).join(), /file length in the header/);
  // a tag that runs past the end of the file
  assert.ok(checkSwf(good.subarray(0, good.length - 6)).length > 0);
  // DoAction whose push record claims more bytes than there are
  const broken = buildSwf({ frames: [[[0x96, 0x40, 0x00, 0x00, 0x41, 0x00], A.trace()]] });
  assert.match(checkSwf(broken).join(), /runs past the end/);
  // branch into the middle of a record
  const badJump = buildSwf({ frames: [[[0x99, 0x02, 0x00, 0x01, 0x00], A.push("x"), A.trace()]] });
  assert.match(checkSwf(badJump).join(), /branch at 0 goes to 6, not to an action/);
  // the CLI reports the file and fails
  const f = join(tmp, "bad.swf");
  writeFileSync(f, broken);
  const r = spawnSync(process.execPath, [new URL("./swfcheck.mjs", import.meta.url).pathname, f], { encoding: "utf8" });
  assert.equal(r.status, 1);
  assert.match(r.stderr, /bad\.swf: tag #\d+: action 0x96 at 0/);
});

test("frames run exactly as asked, also when a stage is reused", async () => {
  const stage = await newStage();
  try {
    for (const n of [1, 2, 7]) {
      const movie = await stage.load(frameTracerSwf(10, { frameRate: 24 }), { startFrames: 0 });
      await movie.waitFrames(n);
      assert.deepEqual(await movie.traces(), Array.from({ length: n }, (_, i) => `frame ${i + 1}`));
      await movie.waitFrames(1);
      assert.equal((await movie.traces()).length, n + 1);
      assert.deepEqual(await movie.errors(), []);
    }
    // An odd frame rate: 37 frames of 1000/7 ms.
    const slow = await stage.load(frameTracerSwf(50, { frameRate: 7 }), { startFrames: 0 });
    await slow.waitMs(37000 / 7);
    assert.equal((await slow.traces()).length, 37);
  } finally {
    await stage.close();
  }
});

test("waitForTrace finds a later frame's line and times out clearly", async () => {
  const movie = await openMovie(frameTracerSwf(30));
  try {
    assert.equal(await movie.waitForTrace("frame 12", 2000), "frame 12");
    assert.equal(await movie.waitForTrace(/^frame 1[45]$/), "frame 14");
    await assert.rejects(movie.waitForTrace("frame 99", 200), /no trace matching frame 99 within 200 ms/);
  } finally {
    await movie.close();
  }
});

test("mouse, keyboard and pixels use stage coordinates", async () => {
  const swf = buildSwf({
    width: 300, height: 200, background: [0, 0, 255],
    rects: [{ x: 10, y: 20, w: 50, h: 40, color: [255, 0, 0] }, { x: 200, y: 100, w: 60, h: 60, color: [0, 200, 0] }],
    frames: [inputTracerActions(), [A.stop()]],
  });
  const movie = await openMovie(swf);
  try {
    assert.deepEqual([movie.width, movie.height], [300, 200]);
    await movie.mouse.drag([100, 50], [150, 120]);
    await movie.mouse.click(33, 44);
    assert.deepEqual(await movie.traces(), ["down 100,50", "up 150,120", "down 33,44", "up 33,44"]);
    await movie.focus(299, 199);
    await movie.keyboard.press("a");
    await movie.keyboard.press("ArrowLeft");
    await movie.keyboard.press("Enter");
    assert.deepEqual((await movie.traces()).slice(4), ["down 299,199", "up 299,199", "key 65/97", "key 37/0", "key 13/13"]);
    // inside and just outside both rectangles, and the background
    const probes = [
      [[10, 20], [255, 0, 0]], [[59, 59], [255, 0, 0]], [[9, 19], [0, 0, 255]], [[60, 60], [0, 0, 255]],
      [[230, 130], [0, 200, 0]], [[199, 99], [0, 0, 255]], [[150, 5], [0, 0, 255]],
    ];
    for (const [[x, y], rgb] of probes) assert.deepEqual(await movie.pixel(x, y), rgb, `pixel ${x},${y}`);
    const shot = join(tmp, "shot.png");
    await movie.screenshot(shot);
    assert.deepEqual([...readFileSync(shot).subarray(1, 4)], [0x50, 0x4e, 0x47]);
    await assert.rejects(movie.pixel(300, 0), /outside the 300x200 stage/);
    assert.deepEqual(await movie.errors(), []);
  } finally {
    await movie.close();
  }
});

test("a file that is not a movie fails clearly", async () => {
  const f = join(tmp, "not.swf");
  writeFileSync(f, "hello world");
  await assert.rejects(openMovie(f), /not a SWF file/);
});

test("play CLI prints the traces of a movie", () => {
  const f = join(tmp, "frames.swf");
  writeFileSync(f, compress(frameTracerSwf(5)));
  const cli = new URL("./play.mjs", import.meta.url).pathname;
  const r = spawnSync(process.execPath, [cli, f, "--frames", "3"], { encoding: "utf8", timeout: 120000 });
  assert.equal(r.status, 0, r.stderr);
  assert.equal(r.stdout, "frame 1\nframe 2\nframe 3\n");
  const all = spawnSync(process.execPath, [cli, f], { encoding: "utf8", timeout: 120000 });
  assert.equal(all.stdout.split("\n").filter(Boolean).length, 5);
});

const addDir = join(corpusDir(), "add");
test("corpus file 'add' plays with its recorded output", { skip: existsSync(addDir) ? false : "corpus not present" }, async () => {
  const folder = listCorpus().find((f) => f.name === "add");
  const movie = await openMovie(folder.swf, { startFrames: 0 });
  try {
    await movie.waitFrames(folder.frames);
    assert.equal(compareOutput(traceOutput(await movie.traces()), folder), "exact");
  } finally {
    await movie.close();
  }
  assert.deepEqual(checkSwf(readFileSync(folder.swf)), []);
});
