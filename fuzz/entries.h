// Entry functions of the fuzz targets. Each takes one input and must return
// without a crash, a sanitizer report or a leak whatever the bytes are;
// malformed input ends in the reader's own error. The libFuzzer mains call
// them, and the regression test replays every saved input through them.
#pragma once

#include <cstddef>
#include <cstdint>

// Picture loaders: the decoded picture goes the converter's way, as a 32-bit
// BMP file read back by the builder's BMP reader and made into SWF pixels.
int FuzzBmp(const uint8_t* data, size_t size);
int FuzzPng(const uint8_t* data, size_t size);
int FuzzGif(const uint8_t* data, size_t size);
int FuzzJpeg(const uint8_t* data, size_t size);
// A whole presentation document converted in memory: parser, translator,
// elements, behaviours and the writing of the movie (into a private
// temporary directory; the movie is thrown away).
int FuzzConvert(const uint8_t* data, size_t size);
// An element's flash script run into a movie's frame script.
int FuzzFlashScript(const uint8_t* data, size_t size);
// ActionScript source through the compiler: lexer, parser, code generation
// and the movie it makes.
int FuzzCompiler(const uint8_t* data, size_t size);
// An SWF file read, parsed down to every tag and script, renumbered and
// written; what we wrote must read and write again.
int FuzzReader(const uint8_t* data, size_t size);
// The builder's sound and video readers: the first byte picks WAV, MP3 or
// FLV, the rest is the file, built into a movie when it loads.
int FuzzMedia(const uint8_t* data, size_t size);

struct TFuzzEntry {
  const char* name;  // the target, and its folder under fuzz/seeds and fuzz/regressions
  int (*run)(const uint8_t* data, size_t size);
};
inline constexpr TFuzzEntry kFuzzEntries[] = {
    {"bmp_fuzz", FuzzBmp},       {"png_fuzz", FuzzPng},
    {"gif_fuzz", FuzzGif},       {"jpeg_fuzz", FuzzJpeg},
    {"convert_fuzz", FuzzConvert}, {"flashscript_fuzz", FuzzFlashScript},
    {"compiler_fuzz", FuzzCompiler}, {"reader_fuzz", FuzzReader},
    {"media_fuzz", FuzzMedia},
};
