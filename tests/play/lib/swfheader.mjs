// Reads the fixed part of a SWF file: signature, version, declared length,
// stage rectangle, frame rate and frame count. Handles FWS and CWS (zlib).
import { readFileSync } from "node:fs";
import { inflateSync } from "node:zlib";

export class SwfFormatError extends Error {}

// Returns the uncompressed movie bytes (8-byte file header followed by the body).
export function uncompressedSwf(bytes, where = "SWF") {
  if (bytes.length < 8) throw new SwfFormatError(`${where}: too short for a SWF header (${bytes.length} bytes)`);
  const sig = String.fromCharCode(bytes[0], bytes[1], bytes[2]);
  if (sig === "FWS") return bytes;
  if (sig === "CWS") {
    let body;
    try {
      body = inflateSync(bytes.subarray(8));
    } catch (e) {
      throw new SwfFormatError(`${where}: compressed body does not inflate (${e.message})`);
    }
    const out = Buffer.alloc(8 + body.length);
    Buffer.from(bytes.subarray(0, 8)).copy(out, 0);
    out[0] = 0x46; // 'F'
    body.copy(out, 8);
    return out;
  }
  if (sig === "ZWS") throw new SwfFormatError(`${where}: LZMA-compressed SWF (ZWS) is not supported`);
  throw new SwfFormatError(`${where}: not a SWF file (signature ${JSON.stringify(sig)})`);
}

// Parses the header of an in-memory SWF (FWS or CWS).
//   RECT: | nbits:5 | xmin:n | xmax:n | ymin:n | ymax:n | pad to byte |
//   then  | rate:u16 (8.8, low byte is the fraction) | frames:u16 |
export function parseSwfHeader(bytes, where = "SWF") {
  const raw = Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length);
  const signature = String.fromCharCode(raw[0] ?? 0, raw[1] ?? 0, raw[2] ?? 0);
  const movie = uncompressedSwf(raw, where);
  const version = movie[3];
  const declaredLength = movie.readUInt32LE(4);
  let bitPos = 8 * 8;
  const need = (bits) => {
    if (bitPos + bits > movie.length * 8) throw new SwfFormatError(`${where}: header truncated`);
  };
  const readBits = (n, signed) => {
    need(n);
    let v = 0;
    for (let i = 0; i < n; i++) {
      const byte = movie[bitPos >> 3];
      const bit = (byte >> (7 - (bitPos & 7))) & 1;
      v = v * 2 + bit;
      bitPos++;
    }
    if (signed && n > 0 && v >= 2 ** (n - 1)) v -= 2 ** n;
    return v;
  };
  const nbits = readBits(5, false);
  const xmin = readBits(nbits, true);
  const xmax = readBits(nbits, true);
  const ymin = readBits(nbits, true);
  const ymax = readBits(nbits, true);
  let pos = (bitPos + 7) >> 3;
  if (pos + 4 > movie.length) throw new SwfFormatError(`${where}: header truncated`);
  const frameRate = movie[pos + 1] + movie[pos] / 256;
  const frameCount = movie.readUInt16LE(pos + 2);
  pos += 4;
  return {
    signature,
    version,
    declaredLength,
    actualLength: movie.length, // uncompressed length, comparable with declaredLength
    frame: { xmin, xmax, ymin, ymax }, // twips
    width: Math.round((xmax - xmin) / 20),
    height: Math.round((ymax - ymin) / 20),
    frameRate,
    frameCount,
    headerSize: pos, // offset of the first tag in the uncompressed movie
    movie,
  };
}

export function readSwfHeader(path) {
  return parseSwfHeader(readFileSync(path), path);
}
