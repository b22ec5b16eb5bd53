// A very small hand assembler for SWF 8 movies, used only to prove the play
// harness on movies whose behaviour is known exactly (frame traces, mouse and
// key listeners, coloured rectangles). Not a general writer.

class Bits {
  constructor() { this.bytes = []; this.acc = 0; this.n = 0; }
  put(value, nbits) {
    for (let i = nbits - 1; i >= 0; i--) {
      this.acc = (this.acc << 1) | (Math.floor(value / 2 ** i) & 1);
      if (++this.n === 8) { this.bytes.push(this.acc); this.acc = 0; this.n = 0; }
    }
  }
  flush() { if (this.n) this.put(0, 8 - this.n); return this.bytes; }
}

const u16 = (v) => [v & 0xff, (v >> 8) & 0xff];
const u32 = (v) => [v & 0xff, (v >> 8) & 0xff, (v >> 16) & 0xff, (v >>> 24) & 0xff];
const cstr = (s) => [...Buffer.from(s, "utf8"), 0];
// Signed values in two's complement of nbits.
const sbits = (v, n) => (v < 0 ? 2 ** n + v : v);
const bitsFor = (...vals) => 1 + Math.max(1, ...vals.map((v) => Math.abs(v).toString(2).length));

function rect(b, xmin, xmax, ymin, ymax) {
  const n = bitsFor(xmin, xmax, ymin, ymax);
  b.put(n, 5);
  for (const v of [xmin, xmax, ymin, ymax]) b.put(sbits(v, n), n);
}

function tag(code, body) {
  body = [...body];
  if (body.length < 63) return [...u16((code << 6) | body.length), ...body];
  return [...u16((code << 6) | 63), ...u32(body.length), ...body];
}

// --- actions -----------------------------------------------------------------
// Each helper returns the bytes of one action record.
const rec = (code, body = []) => (code >= 0x80 ? [code, ...u16(body.length), ...body] : [code]);
export const A = {
  push: (...values) =>
    rec(0x96, values.flatMap((v) => {
      if (typeof v === "string") return [0, ...cstr(v)];
      if (Number.isInteger(v) && v >= 0) return [7, ...u32(v)];
      throw new Error(`tinyswf: cannot push ${v}`);
    })),
  getVariable: () => rec(0x1c),
  setVariable: () => rec(0x1d),
  getMember: () => rec(0x4e),
  setMember: () => rec(0x4f),
  add2: () => rec(0x47),
  trace: () => rec(0x26),
  pop: () => rec(0x17),
  initObject: () => rec(0x43),
  callMethod: () => rec(0x52),
  stop: () => rec(0x07),
  // Anonymous function: pushes the function object.
  func: (body) => {
    const code = body.flat();
    return [...rec(0x9b, [0, ...u16(0), ...u16(code.length)]), ...code];
  },
};

// trace("<prefix>" + _root[prop] + "," + _root[prop2]) as action bytes.
function traceRootPair(prefix, p1, p2) {
  return [
    A.push(prefix, "_root"), A.getVariable(), A.push(p1), A.getMember(), A.add2(),
    A.push(","), A.add2(),
    A.push("_root"), A.getVariable(), A.push(p2), A.getMember(), A.add2(),
    A.trace(),
  ];
}

// Script that traces mouse down/up positions and key codes:
//   "down X,Y", "up X,Y", "key CODE/ASCII".
export function inputTracerActions() {
  const keyBody = [
    A.push("key ", 0, "Key"), A.getVariable(), A.push("getCode"), A.callMethod(), A.add2(),
    A.push("/"), A.add2(),
    A.push(0, "Key"), A.getVariable(), A.push("getAscii"), A.callMethod(), A.add2(),
    A.trace(),
  ];
  return [
    // l = {}; l.onMouseDown = ...; l.onMouseUp = ...; l.onKeyDown = ...
    A.push("l", 0), A.initObject(), A.setVariable(),
    A.push("l"), A.getVariable(), A.push("onMouseDown"), A.func(traceRootPair("down ", "_xmouse", "_ymouse")), A.setMember(),
    A.push("l"), A.getVariable(), A.push("onMouseUp"), A.func(traceRootPair("up ", "_xmouse", "_ymouse")), A.setMember(),
    A.push("l"), A.getVariable(), A.push("onKeyDown"), A.func(keyBody), A.setMember(),
    // Mouse.addListener(l); Key.addListener(l)
    A.push("l"), A.getVariable(), A.push(1, "Mouse"), A.getVariable(), A.push("addListener"), A.callMethod(), A.pop(),
    A.push("l"), A.getVariable(), A.push(1, "Key"), A.getVariable(), A.push("addListener"), A.callMethod(), A.pop(),
  ];
}

// Builds an uncompressed SWF 8 movie.
//   width/height: stage in pixels; frameRate; background [r,g,b];
//   rects: [{x, y, w, h, color:[r,g,b]}] placed on frame 1 in order;
//   frames: array of arrays of action records (one DoAction per frame, omitted when empty).
export function buildSwf({ width = 200, height = 100, frameRate = 24, background = [255, 255, 255], rects = [], frames = [[]] }) {
  const header = new Bits();
  rect(header, 0, width * 20, 0, height * 20);
  const head = [...header.flush(), 0, frameRate & 0xff, ...u16(frames.length)];
  const tags = [];
  tags.push(tag(9, background));
  rects.forEach((r, i) => {
    const id = i + 1;
    const [x0, y0, x1, y1] = [r.x * 20, r.y * 20, (r.x + r.w) * 20, (r.y + r.h) * 20];
    const b = new Bits();
    rect(b, x0, x1, y0, y1);
    const bounds = b.flush();
    // one solid fill, no line styles
    const styles = [1, 0x00, ...r.color, 0];
    const s = new Bits();
    s.put(1, 4); // fill bits
    s.put(0, 4); // line bits
    // style change: move to (x0,y0), fill1 = 1
    s.put(0, 1); s.put(0b00101, 5);
    const mb = bitsFor(x0, y0);
    s.put(mb, 5); s.put(sbits(x0, mb), mb); s.put(sbits(y0, mb), mb);
    s.put(1, 1);
    const edge = (dx, dy) => {
      const nb = bitsFor(dx, dy);
      s.put(1, 1); s.put(1, 1); s.put(nb - 2, 4);
      if (dx === 0) { s.put(0, 1); s.put(1, 1); s.put(sbits(dy, nb), nb); }
      else { s.put(0, 1); s.put(0, 1); s.put(sbits(dx, nb), nb); }
    };
    edge(x1 - x0, 0); edge(0, y1 - y0); edge(x0 - x1, 0); edge(0, y0 - y1);
    s.put(0, 6); // end of shape
    tags.push(tag(2, [...u16(id), ...bounds, ...styles, ...s.flush()]));
    // PlaceObject2: flags HasCharacter (0x02), depth, id
    tags.push(tag(26, [0x02, ...u16(id), ...u16(id)]));
  });
  for (const actions of frames) {
    if (actions.length) tags.push(tag(12, [...actions.flat(), 0]));
    tags.push(tag(1, []));
  }
  tags.push(tag(0, []));
  const body = [...head, ...tags.flat()];
  const total = 8 + body.length;
  return Buffer.from([0x46, 0x57, 0x53, 8, ...u32(total), ...body]);
}

// One "frame N" trace per frame, stopping on the last frame.
export function frameTracerSwf(n, opts = {}) {
  const frames = [];
  for (let i = 1; i <= n; i++) {
    const f = [A.push(`frame ${i}`), A.trace()];
    if (i === n) f.push(A.stop());
    frames.push(f);
  }
  return buildSwf({ ...opts, frames });
}
