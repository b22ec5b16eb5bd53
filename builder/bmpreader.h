// Reader of Windows bitmap files (BMP): 1, 4, 8, 16, 24 and 32 bits per
// pixel, RLE8 and RLE4 compression, bit-field masks, bottom-up and top-down
// row order. It keeps one copy of the pixels in the file's own pixel layout,
// rows top first, and produces the uncompressed pixel data of an SWF
// lossless bitmap from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/limits.h"
#include "swf/stream.h"

// A palette entry as stored in the file (B, G, R, reserved); the reader sets
// the fourth byte to 255 and uses it as alpha.
struct TBMPColor {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  uint8_t A = 255;
};

// SWF lossless bitmap formats.
enum : uint8_t {
  kBitmapFormatARGB32 = 1,  // our own tag for 32-bit with alpha; written as format 5
  kBitmapFormatColorMapped = 3,
  kBitmapFormatRGB15 = 4,
  kBitmapFormatRGB24 = 5,
};

class TBMPReader {
 public:
  // Reads a whole file. A missing file raises EStreamError; a damaged or
  // unsupported one ESWFFormatError, leaving the reader empty.
  void LoadFromFile(const std::string& path);
  // Reads from the stream's current position to its end.
  void LoadFromStream(TStream& stream);
  void LoadFromBytes(const uint8_t* data, size_t size);
  // Takes the file over: rows stored plainly are used where they lie
  // instead of being copied, so a large picture is held once.
  void LoadFromBytes(std::vector<uint8_t>&& file);

  bool Empty() const { return Width_ == 0 || Height_ == 0; }
  uint32_t Width() const { return Width_; }
  uint32_t Height() const { return Height_; }
  uint16_t BitCount() const { return BitCount_; }
  // 0 none, 1 RLE8, 2 RLE4, 3 bit-field masks.
  uint32_t Compression() const { return Compression_; }
  // The file stored its rows top first (negative height).
  bool TopDown() const { return TopDown_; }

  // Palette entries in use after palette reduction (1, 4 and 8 bits), else 0.
  uint32_t ColorCount() const { return ColorCount_; }
  std::array<TBMPColor, 256>& Palette() { return Palette_; }
  const std::array<TBMPColor, 256>& Palette() const { return Palette_; }

  // Row y counted from the top, in the file's pixel layout.
  const uint8_t* ScanLine(uint32_t y) const {
    return Pixels_.data() + Offset_ + static_cast<size_t>(Flipped_ ? Height_ - 1 - y : y) * Stride_;
  }
  uint32_t Stride() const { return Stride_; }
  // Palette index of a 1, 4 or 8-bit pixel (y from the top).
  uint8_t PixelIndex(uint32_t x, uint32_t y) const;
  // Colour of a 16, 24 or 32-bit pixel as 0xAARRGGBB; alpha is 255 unless
  // the image carries an alpha channel (32 bits).
  uint32_t PixelARGB(uint32_t x, uint32_t y) const;

  // The SWF lossless format of the image: 3 for 1, 4 and 8 bits, 4 for 16,
  // 5 for 24, 1 (32-bit with alpha) for 32; 0 for an empty reader.
  uint8_t BitmapFormat() const;
  // Pixels per written row including padding.
  uint32_t RowWidth() const;

  // Uncompressed data of a DefineBitsLossless(2) tag, rows top first, each
  // followed by (RowWidth - Width) zero pixels: for colour-mapped images the
  // first ColorCount palette entries (R, G, B and A when withAlpha) and one
  // index byte per pixel; 32-bit pixels as A, R, G, B with fully transparent
  // pixels all zero; 24-bit as 0, R, G, B; 16-bit as the 5-5-5 value high
  // byte first.
  std::vector<uint8_t> MakeLosslessPixels(bool withAlpha) const;
  // The same data handed to sink a piece at a time (the palette, then each
  // row), so that it can be compressed without holding it whole; and its
  // total size.
  void WriteLosslessPixels(bool withAlpha, const std::function<void(const uint8_t*, size_t)>& sink) const;
  size_t LosslessSize(bool withAlpha) const;

 private:
  void Clear();
  void Load(const uint8_t* data, size_t size, std::vector<uint8_t>* owned);
  void ReducePalette();

  uint32_t Width_ = 0;
  uint32_t Height_ = 0;
  uint16_t BitCount_ = 0;
  uint32_t Compression_ = 0;
  bool TopDown_ = false;
  uint32_t ColorCount_ = 0;
  std::array<TBMPColor, 256> Palette_{};
  // Bit-field masks of 16 and 32-bit pixels (alpha 0: no alpha channel).
  uint32_t MaskR_ = 0, MaskG_ = 0, MaskB_ = 0, MaskA_ = 0;
  uint32_t Stride_ = 0;
  // The rows, top first; or, when the reader holds the whole file, from
  // Offset_ on in the file's own order (Flipped_: bottom first).
  std::vector<uint8_t> Pixels_;
  size_t Offset_ = 0;
  bool Flipped_ = false;
};
