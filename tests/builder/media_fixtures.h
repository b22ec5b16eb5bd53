// Sound and video fixtures made in the tests: WAV files, hand-made MPEG
// audio frames (silent: a header and zero side information), ID3 tags, FLV
// files with Screen Video frames, and a splitter of a built movie's body
// into its tags.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "builder/soundreader.h"
#include "swf/stream.h"

namespace media {

using Bytes = std::vector<uint8_t>;

// A working file of the running test: ctest runs tests side by side, so a
// name shared by two tests lets one overwrite the other's file.
inline std::string TestFile(const std::string& name) {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string prefix = info ? std::string(info->test_suite_name()) + "." + info->name() + "-" : std::string();
  for (char& c : prefix)
    if (c == '/') c = '_';
  return testing::TempDir() + "/" + prefix + name;
}

inline void PutLE(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutBE(Bytes& b, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Byte by byte: inserting the range makes GCC 12 -O3 warn wrongly (-Wstringop-overflow).
inline void PutText(Bytes& b, const std::string& s) {
  for (char c : s) b.push_back(static_cast<uint8_t>(c));
}

inline Bytes Chunk(const std::string& id, const Bytes& body) {
  Bytes b;
  PutText(b, id);
  PutLE(b, static_cast<uint32_t>(body.size()), 4);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() % 2) b.push_back(0);
  return b;
}

inline Bytes FormatChunkBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  Bytes f;
  PutLE(f, tag, 2);
  PutLE(f, channels, 2);
  PutLE(f, rate, 4);
  PutLE(f, rate * channels * bits / 8, 4);
  PutLE(f, channels * bits / 8, 2);
  PutLE(f, bits, 2);
  return f;
}

// RIFF WAVE around the given chunks.
inline Bytes Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  PutText(body, "WAVE");
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes b;
  PutText(b, "RIFF");
  PutLE(b, static_cast<uint32_t>(body.size()), 4);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A 440 Hz sine, 16-bit signed or 8-bit unsigned samples, channels interleaved.
inline Bytes Sine(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t samples) {
  Bytes d;
  for (uint32_t i = 0; i < samples; ++i) {
    const double s = std::sin(2 * 3.14159265358979 * 440 * i / rate) * 0.5;
    for (uint16_t c = 0; c < channels; ++c) {
      if (bits == 8) {
        d.push_back(static_cast<uint8_t>(128 + std::lround(s * 127)));
      } else {
        PutLE(d, static_cast<uint16_t>(static_cast<int16_t>(std::lround(s * 32767))), 2);
      }
    }
  }
  return d;
}

inline Bytes SineWave(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t samples) {
  return Riff({Chunk("fmt ", FormatChunkBody(1, channels, rate, bits)), Chunk("data", Sine(rate, channels, bits, samples))});
}

// count frames of the given header word, each its decoded length with zero side information.
inline Bytes MP3Frames(uint32_t header, uint32_t count) {
  TMPEGFrameHeader h;
  if (!TMPEGFrameHeader::Decode(header, h)) return {};
  Bytes b;
  for (uint32_t i = 0; i < count; ++i) {
    PutBE(b, header, 4);
    b.resize(b.size() + h.FrameLength - 4, 0);
  }
  return b;
}

// ID3v2.3 with one TIT2 frame, padded to bodySize bytes.
inline Bytes ID3v2(const std::string& title, uint32_t bodySize) {
  Bytes frame;
  PutText(frame, "TIT2");
  PutBE(frame, static_cast<uint32_t>(title.size() + 1), 4);
  PutBE(frame, 0, 2);
  frame.push_back(0);  // Latin-1
  PutText(frame, title);
  Bytes b;
  PutText(b, "ID3");
  b.push_back(3);
  b.push_back(0);
  b.push_back(0);
  for (int shift : {21, 14, 7, 0}) b.push_back(static_cast<uint8_t>((bodySize >> shift) & 0x7F));
  b.insert(b.end(), frame.begin(), frame.end());
  b.resize(10 + bodySize, 0);
  return b;
}

inline Bytes ID3v1(const std::string& title, const std::string& artist, uint8_t track, uint8_t genre) {
  Bytes b(128, 0);
  b[0] = 'T';
  b[1] = 'A';
  b[2] = 'G';
  std::copy(title.begin(), title.end(), b.begin() + 3);
  std::copy(artist.begin(), artist.end(), b.begin() + 33);
  std::copy(std::begin("2001"), std::begin("2001") + 4, b.begin() + 93);
  b[126] = track;
  b[127] = genre;
  return b;
}

// A Screen Video key frame of one colour: one block per 16 x 16 pixels, each
// zlib-compressed BGR rows from the bottom up.
inline Bytes ScreenVideoFrame(uint16_t width, uint16_t height, uint8_t r, uint8_t g, uint8_t b) {
  Bytes f;
  PutBE(f, (0u << 12) | width, 2);  // block width (16 * (0 + 1))
  PutBE(f, (0u << 12) | height, 2);
  for (uint32_t by = 0; by < height; by += 16) {
    for (uint32_t bx = 0; bx < width; bx += 16) {
      const uint32_t w = std::min<uint32_t>(16, width - bx);
      const uint32_t h = std::min<uint32_t>(16, height - by);
      Bytes pixels;
      for (uint32_t i = 0; i < w * h; ++i) {
        pixels.push_back(b);
        pixels.push_back(g);
        pixels.push_back(r);
      }
      uLongf n = compressBound(static_cast<uLong>(pixels.size()));
      Bytes z(n);
      compress(z.data(), &n, pixels.data(), static_cast<uLong>(pixels.size()));
      PutBE(f, static_cast<uint32_t>(n), 2);
      f.insert(f.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }
  return f;
}

struct FLVTag {
  uint8_t type;  // 8 audio, 9 video
  Bytes body;
};

inline Bytes FLV(const std::vector<FLVTag>& tags, uint8_t flags = 5) {
  Bytes b;
  PutText(b, "FLV");
  b.push_back(1);
  b.push_back(flags);
  PutBE(b, 9, 4);
  PutBE(b, 0, 4);
  uint32_t time = 0;
  for (const FLVTag& t : tags) {
    b.push_back(t.type);
    PutBE(b, static_cast<uint32_t>(t.body.size()), 3);
    PutBE(b, time, 3);
    b.push_back(0);
    PutBE(b, 0, 3);
    b.insert(b.end(), t.body.begin(), t.body.end());
    PutBE(b, static_cast<uint32_t>(11 + t.body.size()), 4);
    if (t.type == 9) time += 83;
  }
  return b;
}

// A video tag: frame type (1 key, 2 inter) and codec, then the frame.
// The body is made at its full size: inserting into a one-byte vector makes
// GCC 12 -O3 warn wrongly (-Warray-bounds).
inline Bytes TagBody(uint8_t first, const Bytes& rest) {
  Bytes body(1 + rest.size());
  body[0] = first;
  std::copy(rest.begin(), rest.end(), body.begin() + 1);
  return body;
}

inline FLVTag VideoTag(uint8_t codec, const Bytes& frame, uint8_t frameType = 1) {
  return FLVTag{9, TagBody(static_cast<uint8_t>((frameType << 4) | codec), frame)};
}

// An MP3 audio tag (44 kHz, 16-bit, stereo).
inline FLVTag MP3Tag(const Bytes& frames) { return FLVTag{8, TagBody(0x2F, frames)}; }

struct Tag {
  uint16_t code;
  Bytes bytes;  // header and body
  size_t head;  // header length
  Bytes Body() const { return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end()); }
};

// The tags of a body stream (no SWF header), End included.
inline std::vector<Tag> SplitTags(const Bytes& body) {
  std::vector<Tag> tags;
  size_t pos = 0;
  while (pos + 2 <= body.size()) {
    const uint16_t word = static_cast<uint16_t>(body[pos] | (body[pos + 1] << 8));
    uint32_t len = word & 63;
    size_t head = 2;
    if (len == 63) {
      len = body[pos + 2] | (body[pos + 3] << 8) | (body[pos + 4] << 16) | (uint32_t{body[pos + 5]} << 24);
      head = 6;
    }
    const size_t end = std::min(body.size(), pos + head + len);
    tags.push_back({static_cast<uint16_t>(word >> 6), Bytes(body.begin() + static_cast<std::ptrdiff_t>(pos),
                                                            body.begin() + static_cast<std::ptrdiff_t>(end)),
                    head});
    pos = end;
  }
  return tags;
}

// The codes of tags, in order; the tags of one code.
inline std::vector<uint16_t> Codes(const std::vector<Tag>& tags) {
  std::vector<uint16_t> c;
  for (const auto& t : tags) c.push_back(t.code);
  return c;
}

inline std::vector<Tag> OfCode(const std::vector<Tag>& tags, uint16_t code) {
  std::vector<Tag> out;
  for (const auto& t : tags)
    if (t.code == code) out.push_back(t);
  return out;
}

}  // namespace media
