// Test movies for the engine: ActionScript compiled with asc, then spliced
// into a movie with several labelled main-timeline frames, each with its own
// frame script, and optional exported multi-frame sprites (the arrangement
// clip). Tags are copied byte for byte; only headers are written here.
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { inflateSync } from "node:zlib";

const TAG = { End: 0, ShowFrame: 1, DoAction: 12, DefineSprite: 39, FrameLabel: 43, ExportAssets: 56 };

export function tag(code, body) {
  const long = body.length >= 63;
  const head = Buffer.alloc(long ? 6 : 2);
  head.writeUInt16LE((code << 6) | (long ? 0x3f : body.length), 0);
  if (long) head.writeUInt32LE(body.length, 2);
  return Buffer.concat([head, body]);
}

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
    if (code === TAG.End) break;
  }
  return { version: data[3], rect: data.subarray(8, rectEnd), rate: data.readUInt16LE(rectEnd), tags };
}

export function writeMovie({ version, rect, rate, frames, tags }) {
  const head = Buffer.alloc(4);
  head.writeUInt16LE(rate, 0);
  head.writeUInt16LE(frames, 2);
  const body = Buffer.concat([rect, head, ...tags]);
  const out = Buffer.concat([Buffer.from("FWS"), Buffer.from([version]), Buffer.alloc(4), body]);
  out.writeUInt32LE(out.length, 4);
  return out;
}

export class MovieMaker {
  constructor(asc, workDir) {
    this.asc = asc;
    this.dir = workDir;
    this.count = 0;
    mkdirSync(workDir, { recursive: true });
  }

  // Compiles files (paths) with asc and returns the parsed movie.
  compile(files, extra = []) {
    const out = join(this.dir, `part${++this.count}.swf`);
    try {
      execFileSync(this.asc, ["--uncompressed", ...extra, "-o", out, ...files], { stdio: ["ignore", "pipe", "pipe"] });
    } catch (e) {
      throw new Error(`asc failed: ${e.stderr ? e.stderr.toString() : e.message}`);
    }
    return readMovie(readFileSync(out));
  }

  // The DoAction tag of a plain script (no classes).
  script(text) {
    const file = join(this.dir, `script${++this.count}.as`);
    writeFileSync(file, text);
    const m = this.compile([file]);
    const action = m.tags.find((t) => t.code === TAG.DoAction);
    return action ? action.bytes : null;
  }

  // An exported sprite whose frames run the given scripts (null: no script).
  sprite(id, name, frameScripts) {
    const inner = [];
    for (const s of frameScripts) {
      const a = s ? this.script(s) : null;
      if (a) inner.push(a);
      inner.push(tag(TAG.ShowFrame, Buffer.alloc(0)));
    }
    inner.push(tag(TAG.End, Buffer.alloc(0)));
    const head = Buffer.alloc(4);
    head.writeUInt16LE(id, 0);
    head.writeUInt16LE(frameScripts.length, 2);
    const exp = Buffer.alloc(4);
    exp.writeUInt16LE(1, 0);
    exp.writeUInt16LE(id, 2);
    return [
      tag(TAG.DefineSprite, Buffer.concat([head, ...inner])),
      tag(TAG.ExportAssets, Buffer.concat([exp, Buffer.from(name + "\0", "latin1")])),
    ];
  }

  // files: the sources of frame 1 (engine, test library, test script);
  // frames: [{ label, script }] for frames 1..n (frame 1's script runs
  // after the files' script); sprites: [{ name, frames: [script...] }].
  build(name, { files, frames = [{ label: "S1" }], sprites = [], debug = true, engineMovie = null }) {
    const main = this.compile(files);
    let defs = [];
    let firstScript = [];
    let nextId = 1;
    for (const t of main.tags) {
      if (t.code === TAG.DefineSprite) nextId = Math.max(nextId, t.body.readUInt16LE(0) + 1);
    }
    if (engineMovie) {
      // The packed engine first, as the converter includes it; its class ids
      // are moved above the test movie's own.
      const eng = readMovie(readFileSync(engineMovie));
      const shift = nextId + 100;
      for (const t of eng.tags) {
        if (t.code === TAG.End || t.code === TAG.ShowFrame || t.code === 9 || t.code === 69) continue;
        defs.push(shiftIds(t, shift));
      }
      nextId = shift + 100;
    }
    for (const t of main.tags) {
      if (t.code === TAG.End || t.code === TAG.ShowFrame) continue;
      if (t.code === TAG.DoAction) firstScript.push(t.bytes);
      else defs.push(t.bytes);
    }
    for (const s of sprites) defs.push(...this.sprite(nextId++, s.name, s.frames));
    const tags = [...defs];
    frames.forEach((f, i) => {
      if (f.label) tags.push(tag(TAG.FrameLabel, Buffer.from(f.label + "\0", "latin1")));
      if (i === 0) tags.push(...firstScript);
      if (f.script) {
        const a = this.script(f.script);
        if (a) tags.push(a);
      }
      tags.push(tag(TAG.ShowFrame, Buffer.alloc(0)));
    });
    tags.push(tag(TAG.End, Buffer.alloc(0)));
    const bytes = writeMovie({ version: main.version, rect: main.rect, rate: main.rate, frames: frames.length, tags });
    const path = join(this.dir, `${name}.swf`);
    writeFileSync(path, bytes);
    return path;
  }
}

// Moves the character ids of an engine movie's tags by `shift`: the
// definitions, the exports, the marker shapes' bitmap fills and the
// placements inside the marker sprites.
function shiftIds(t, shift) {
  const copy = Buffer.from(t.bytes);
  const bodyAt = t.bytes.length - t.body.length;
  const w = (at) => copy.writeUInt16LE(copy.readUInt16LE(bodyAt + at) + shift, bodyAt + at);
  switch (t.code) {
    case 39: case 59: case 36: case 20: case 35: case 2: case 32: case 22: // id first
      w(0);
      break;
    case 56: { // ExportAssets: count, then id + name
      const n = copy.readUInt16LE(bodyAt);
      let at = 2;
      for (let i = 0; i < n; i++) {
        w(at);
        at += 2;
        while (copy[bodyAt + at] !== 0) at++;
        at++;
      }
      break;
    }
    default:
      break;
  }
  if (t.code === 2) {
    // DefineShape: id, RECT, fill style count, fill type, bitmap id.
    const nb = copy[bodyAt + 2] >> 3;
    const at = 2 + Math.ceil((5 + 4 * nb) / 8);
    if (copy[bodyAt + at] >= 1 && copy[bodyAt + at + 1] >= 0x40) w(at + 2);
  }
  if (t.code === 39) {
    // PlaceObject2 inside the marker sprite names the shape by id.
    let at = bodyAt + 4;
    while (at < copy.length) {
      const head = copy.readUInt16LE(at);
      let len = head & 0x3f;
      let hl = 2;
      if (len === 0x3f) { len = copy.readUInt32LE(at + 2); hl = 6; }
      if (head >> 6 === 26 && (copy[at + hl] & 0x02)) {
        const idAt = at + hl + 3;
        copy.writeUInt16LE(copy.readUInt16LE(idAt) + shift, idAt);
      }
      at += hl + len;
    }
  }
  return copy;
}
