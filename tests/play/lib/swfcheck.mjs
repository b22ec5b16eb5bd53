// Cross-checks a SWF file with swf-parser, an independent reader.
//
// swf-parser never fails on a bad tag body: it keeps the bytes as a raw tag.
// So a file counts as parsed only when every tag of a known code (also inside
// sprites) decoded into a typed tag, no tag runs past the end of the data,
// and the length in the file header is the real length. On top of that the
// action records of DoAction/DoInitAction are walked: each record must fit,
// the list must end with an End action, and branch and function-body sizes
// must land on record boundaries. Static texts must name fonts defined
// before them and glyphs those fonts have.
import { parseSwf } from "swf-parser";
import { TagType } from "swf-types/tags/_type";
import { parseSwfHeader } from "./swfheader.mjs";

// Tag codes swf-parser decodes; other codes stay raw without being an error.
const KNOWN_CODES = new Set([
  1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 28, 32, 33, 34, 35,
  36, 37, 39, 43, 45, 46, 48, 56, 57, 58, 59, 60, 61, 62, 64, 65, 66, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78,
  82, 83, 84, 86, 87, 88, 89, 90, 91, 93,
]);

// Walks one action list; returns a problem text or null.
//   record: | code:u8 | (code >= 0x80) length:u16 body:length |
export function checkActions(bytes) {
  const starts = new Set();
  const targets = []; // [from, to]
  const blocks = []; // [start, end] of function/with/try bodies
  let pos = 0;
  let ended = false;
  while (pos < bytes.length) {
    starts.add(pos);
    const code = bytes[pos];
    if (code === 0) { ended = true; pos += 1; break; }
    let len = 0;
    if (code >= 0x80) {
      if (pos + 3 > bytes.length) return `action 0x${code.toString(16)} at ${pos}: header runs past the end`;
      len = bytes[pos + 1] | (bytes[pos + 2] << 8);
    }
    const body = pos + (code >= 0x80 ? 3 : 1);
    const next = body + len;
    if (next > bytes.length) return `action 0x${code.toString(16)} at ${pos}: length ${len} runs past the end`;
    const s16 = (o) => { const v = bytes[o] | (bytes[o + 1] << 8); return v >= 0x8000 ? v - 0x10000 : v; };
    const u16 = (o) => bytes[o] | (bytes[o + 1] << 8);
    if ((code === 0x99 || code === 0x9d) && len >= 2) targets.push([pos, next + s16(body)]);
    if (code === 0x9b) {
      // name, numParams, params..., codeSize
      let p = body;
      while (p < next && bytes[p] !== 0) p++;
      p++;
      const n = u16(p); p += 2;
      for (let i = 0; i < n; i++) { while (p < next && bytes[p] !== 0) p++; p++; }
      if (p + 2 !== next) return `DefineFunction at ${pos}: record length ${len} does not match its fields`;
      blocks.push([next, next + u16(p)]);
    } else if (code === 0x8e) {
      let p = body;
      while (p < next && bytes[p] !== 0) p++;
      p++;
      const n = u16(p); p += 2 + 1 + 2; // params, register count, flags
      for (let i = 0; i < n; i++) { p++; while (p < next && bytes[p] !== 0) p++; p++; }
      if (p + 2 !== next) return `DefineFunction2 at ${pos}: record length ${len} does not match its fields`;
      blocks.push([next, next + u16(p)]);
    } else if (code === 0x94 && len >= 2) {
      blocks.push([next, next + u16(body)]);
    } else if (code === 0x8f && len >= 7) {
      const flags = bytes[body];
      const t = u16(body + 1), c = u16(body + 3), f = u16(body + 5);
      blocks.push([next, next + t + c + f]);
      if (flags & 1) blocks.push([next, next + t]);
      if (flags & 3) blocks.push([next + t, next + t + c]);
    }
    pos = next;
  }
  if (!ended) return "action list has no End action";
  const end = pos;
  starts.add(end);
  for (const [from, to] of targets) {
    if (to < 0 || to > end || !starts.has(to)) return `branch at ${from} goes to ${to}, not to an action`;
  }
  for (const [from, to] of blocks) {
    if (to > end || !starts.has(to)) return `code block from ${from} ends at ${to}, not on an action`;
  }
  return null;
}

function walkTags(tags, path, problems) {
  tags.forEach((tag, i) => {
    const at = `${path}tag #${i}`;
    if (tag.type === TagType.Raw) {
      problems.push(`${at}: tag runs past the end of the data`);
      return;
    }
    if (tag.type === TagType.RawBody && KNOWN_CODES.has(tag.code)) {
      problems.push(`${at}: tag code ${tag.code} does not decode`);
      return;
    }
    if (tag.tags) walkTags(tag.tags, `${at} (sprite ${tag.id}) `, problems);
    if (tag.actions instanceof Uint8Array) {
      const p = checkActions(tag.actions);
      if (p) problems.push(`${at}: ${p}`);
    }
  });
}

// The top-level tags of a movie as swf-parser reads them (for checks of
// their own outside this directory, where its packages do not resolve).
export { TagType };
export function readTags(bytes) {
  return parseSwf(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length)).tags;
}

// Every static text names a font defined before it, and glyphs that font has.
function checkTextFonts(tags, problems) {
  const glyphCount = new Map();
  tags.forEach((tag, i) => {
    if (tag.type === TagType.DefineFont || tag.type === TagType.DefineGlyphFont) {
      glyphCount.set(tag.id, tag.glyphs ? tag.glyphs.length : 0);
      return;
    }
    if (tag.type !== TagType.DefineText) return;
    let fontId;
    for (const record of tag.records) {
      if (record.fontId !== undefined) fontId = record.fontId;
      if (!glyphCount.has(fontId)) {
        problems.push(`tag #${i}: text ${tag.id} uses font ${fontId}, which is not defined before it`);
        return;
      }
      const bad = record.entries.find((e) => e.index >= glyphCount.get(fontId));
      if (bad) {
        problems.push(`tag #${i}: text ${tag.id} uses glyph ${bad.index} of font ${fontId}, which has ${glyphCount.get(fontId)}`);
        return;
      }
    }
  });
}

// Returns the problems found in one SWF file (empty when it is sound).
export function checkSwf(bytes, where = "SWF") {
  const problems = [];
  let header;
  try {
    header = parseSwfHeader(bytes, where);
  } catch (e) {
    return [e.message];
  }
  if (header.declaredLength !== header.actualLength)
    problems.push(`file length in the header is ${header.declaredLength}, the uncompressed movie has ${header.actualLength} bytes`);
  let movie;
  try {
    movie = parseSwf(new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.length));
  } catch (e) {
    problems.push(`swf-parser failed: ${e.message.split("\n")[0]}`);
    return problems;
  }
  walkTags(movie.tags, "", problems);
  checkTextFonts(movie.tags, problems);
  return problems;
}
