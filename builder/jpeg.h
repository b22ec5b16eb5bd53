// JPEG helpers of the image builder: the size scan of a JPEG file, decoding
// through libjpeg and the re-encoding of progressive files as baseline (the
// player of SWF 8 shows only baseline JPEG data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "swf/stream.h"

// Width and height from the first baseline or extended frame header (markers
// C0, C1). Reads from the stream's current position; returns false and leaves
// both values 0 when the data does not start with FF D8 or no such header is
// met before the marker chain breaks or the data ends.
bool ReadJPEGSize(TStream& stream, uint16_t& width, uint16_t& height);

// A decoded JPEG picture: RGB samples, 3 bytes per pixel, rows top first.
struct TJPEGPicture {
  uint32_t Width = 0;
  uint32_t Height = 0;
  bool Progressive = false;
  // YCbCr or grey: a player shows the file's own data as these pixels
  // (CMYK and other colour spaces only reach the movie decoded).
  bool PlainColour = false;
  std::vector<uint8_t> RGB;
};

// Decodes a whole JPEG file held in memory. Damaged data, an unsupported
// colour space or a side above kMaxImageSide raise ESWFFormatError.
TJPEGPicture DecodeJPEG(const uint8_t* data, size_t size);

// Encodes RGB samples as a baseline JPEG with the library's default settings.
std::vector<uint8_t> EncodeBaselineJPEG(const TJPEGPicture& picture);

// When the file is a progressive JPEG, re-encodes it as baseline into
// baseline and returns true; otherwise returns false and leaves baseline
// untouched. width and height get the decoded sizes in both cases.
bool ReencodeProgressiveJPEG(const std::vector<uint8_t>& file, std::vector<uint8_t>& baseline,
                             uint16_t& width, uint16_t& height);
