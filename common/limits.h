// Hard limits on what one input may ask of the converter. Each is far above
// anything a real presentation, picture or script needs; beyond it the record
// or file is refused with a clear error instead of exhausting memory, the
// stack or a 16-bit field of the movie. Header only, so every layer (the SWF
// library and the builder included) can use it.
#pragma once

#include <cstddef>
#include <cstdint>

// Pictures (BMP, PNG, GIF, JPEG): the longest side, and the decoded pixels of
// one picture (8192 x 8192; 256 MB as 32-bit pixels).
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint64_t kMaxImagePixels = uint64_t{8192} * 8192;

// Presentation document: how deeply records may nest in each other, and how
// many slides, elements and behaviours one document may hold. A slide takes
// at least one of the movie's 65535 frames when it is shown, an element at
// least one of its 65535 depths: no movie could hold more. Beyond a limit the
// run fails without a movie.
constexpr size_t kMaxRecordDepth = 128;
constexpr size_t kMaxSlides = 65535;
constexpr size_t kMaxElements = 65535;
constexpr size_t kMaxBehaviours = 65535;

// Action lists: the commands of one flash script (each makes an action or
// a few), and the strings of one constant pool (its index is 16-bit; the
// pool's bytes must also fit the action's 16-bit length). A behaviour's
// action list holds behaviours and is bounded by kMaxBehaviours.
constexpr size_t kMaxScriptCommands = 10000;
constexpr size_t kMaxPoolConstants = 65535;

// ActionScript sources: nesting of statements and expressions, depth of
// #include chains, and the size of one source file. The nesting bound keeps
// the compiler's recursion well inside an 8 MB stack even with the large
// frames of a sanitizer build.
constexpr int kMaxScriptNesting = 256;
constexpr size_t kMaxIncludeDepth = 32;
constexpr size_t kMaxSourceBytes = size_t{16} << 20;
