#include "builder/bmpreader.h"

#include <algorithm>
#include <bit>

#include "builder/bytes.h"
#include "swf/errors.h"

namespace {

// File header (14 bytes), then the info header:
//
//   0  "BM"            2  file size (32)     6  reserved (32)   10 pixel offset (32)
//   14 header size (32)
//   core header (12):  18 width (16)  20 height (16)  22 planes (16)  24 bits (16)
//   info header (40+): 18 width (32)  22 height (32)  26 planes (16)  28 bits (16)
//                      30 compression (32)  34 image size  38/42 resolution
//                      46 colours used (32)  50 important colours
//                      54 red, green, blue masks (52+ bytes), 66 alpha mask (56+ bytes)
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

enum : uint32_t { kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

class TByteView {
 public:
  TByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Size() const { return size_; }
  const uint8_t* At(size_t offset) const { return data_ + offset; }
  bool Has(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
  uint16_t Word(size_t offset) const {
    Need(offset, 2);
    return LittleEndian16(data_ + offset);
  }
  uint32_t DWord(size_t offset) const {
    Need(offset, 4);
    return LittleEndian32(data_ + offset);
  }
  void Need(size_t offset, size_t n) const {
    if (!Has(offset, n)) ThrowFormatError("BMP file is truncated");
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// An 8-bit channel value from a bit-field mask (mask 0: missing channel).
uint8_t Channel(uint32_t pixel, uint32_t mask, uint8_t missing) {
  if (mask == 0) return missing;
  int shift = std::countr_zero(mask);
  uint32_t bits = mask >> shift;
  int width = std::bit_width(bits);
  uint32_t v = (pixel & mask) >> shift;
  if (width >= 8) return static_cast<uint8_t>(v >> (width - 8));
  return static_cast<uint8_t>(v * 255 / bits);
}

// Decodes RLE8 (bitCount 8) or RLE4 (bitCount 4) data into rows stored top
// first; the data's rows run bottom first. Pixels outside the image are
// dropped; the data must end with the end-of-bitmap escape or fill every row.
void DecodeRLE(TByteView src, size_t start, uint16_t bitCount, uint32_t width, uint32_t height,
               uint32_t stride, std::vector<uint8_t>& pixels) {
  auto put = [&](uint32_t x, uint32_t y, uint8_t v) {
    if (x >= width || y >= height) return;
    uint8_t* row = pixels.data() + static_cast<size_t>(height - 1 - y) * stride;
    if (bitCount == 8) {
      row[x] = v;
    } else if (x % 2 == 0) {
      row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0x0F) | (v << 4));
    } else {
      row[x / 2] = static_cast<uint8_t>((row[x / 2] & 0xF0) | (v & 0x0F));
    }
  };
  size_t p = start;
  uint32_t x = 0, y = 0;
  while (y < height) {
    if (!src.Has(p, 2)) ThrowFormatError("BMP run-length data ends early");
    uint8_t n = *src.At(p), v = *src.At(p + 1);
    p += 2;
    if (n > 0) {
      for (uint32_t i = 0; i < n; ++i, ++x) {
        uint8_t value = bitCount == 8 ? v : static_cast<uint8_t>(i % 2 == 0 ? v >> 4 : v & 0x0F);
        put(x, y, value);
      }
      continue;
    }
    switch (v) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (!src.Has(p, 2)) ThrowFormatError("BMP run-length data ends early");
        x += *src.At(p);
        y += *src.At(p + 1);
        p += 2;
        break;
      default: {  // absolute run of v values, padded to 16 bits
        size_t bytes = bitCount == 8 ? v : (v + 1u) / 2;
        if (!src.Has(p, bytes)) ThrowFormatError("BMP run-length data ends early");
        for (uint32_t i = 0; i < v; ++i, ++x) {
          uint8_t b = *src.At(p + (bitCount == 8 ? i : i / 2));
          uint8_t value = bitCount == 8 ? b : static_cast<uint8_t>(i % 2 == 0 ? b >> 4 : b & 0x0F);
          put(x, y, value);
        }
        p += bytes + (bytes & 1);
        break;
      }
    }
  }
}

}  // namespace

void TBMPReader::Clear() {
  Width_ = Height_ = 0;
  BitCount_ = 0;
  Compression_ = 0;
  TopDown_ = false;
  ColorCount_ = 0;
  Palette_.fill(TBMPColor{});
  MaskR_ = MaskG_ = MaskB_ = MaskA_ = 0;
  Stride_ = 0;
  Pixels_.clear();
  Pixels_.shrink_to_fit();
  Offset_ = 0;
  Flipped_ = false;
}

void TBMPReader::LoadFromFile(const std::string& path) {
  LoadFromBytes(ReadWholeFile(path));
}

void TBMPReader::LoadFromStream(TStream& stream) {
  int64_t n = stream.Remaining();
  std::vector<uint8_t> data(static_cast<size_t>(std::max<int64_t>(n, 0)));
  stream.ReadBuffer(data.data(), data.size());
  LoadFromBytes(std::move(data));
}

void TBMPReader::LoadFromBytes(const uint8_t* data, size_t size) { Load(data, size, nullptr); }

void TBMPReader::LoadFromBytes(std::vector<uint8_t>&& file) { Load(file.data(), file.size(), &file); }

void TBMPReader::Load(const uint8_t* data, size_t size, std::vector<uint8_t>* owned) {
  Clear();
  try {
    TByteView file(data, size);
    if (size < kFileHeaderSize + 4 || data[0] != 'B' || data[1] != 'M')
      ThrowFormatError("Not a BMP file");
    const uint32_t pixelOffset = file.DWord(10);
    const uint32_t headerSize = file.DWord(14);
    int64_t width = 0, height = 0;
    uint32_t compression = kRGB, colorsUsed = 0;
    uint16_t bitCount = 0;
    size_t paletteStart = kFileHeaderSize + headerSize;
    size_t paletteEntrySize = 4;
    if (headerSize == kCoreHeaderSize) {
      width = file.Word(18);
      height = file.Word(20);
      bitCount = file.Word(24);
      paletteEntrySize = 3;
    } else if (headerSize >= kInfoHeaderSize && headerSize <= 1024) {
      file.Need(kFileHeaderSize, headerSize);
      width = static_cast<int32_t>(file.DWord(18));
      height = static_cast<int32_t>(file.DWord(22));
      bitCount = file.Word(28);
      compression = file.DWord(30);
      colorsUsed = file.DWord(46);
      if (compression == kBitFields || compression == kAlphaBitFields) {
        // Masks sit inside the longer headers, after the 40-byte one.
        size_t masks = kFileHeaderSize + kInfoHeaderSize;
        MaskR_ = file.DWord(masks);
        MaskG_ = file.DWord(masks + 4);
        MaskB_ = file.DWord(masks + 8);
        if (compression == kAlphaBitFields || headerSize >= 56) MaskA_ = file.DWord(masks + 12);
        if (headerSize == kInfoHeaderSize) paletteStart += compression == kAlphaBitFields ? 16 : 12;
        compression = kBitFields;
      }
    } else {
      ThrowFormatError("Unsupported BMP header size " + std::to_string(headerSize));
    }

    if (height < 0) {
      TopDown_ = true;
      height = -height;
    }
    if (width <= 0 || height <= 0) ThrowFormatError("BMP file without pixels");
    if (width > kMaxImageSide || height > kMaxImageSide) {
      ThrowFormatError("BMP picture larger than " + std::to_string(kMaxImageSide) +
                       " pixels per side");
    }
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxImagePixels) {
      ThrowFormatError("BMP picture of " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels is larger than " + std::to_string(kMaxImagePixels) + " pixels in all");
    }
    switch (bitCount) {
      case 1:
      case 4:
      case 8:
      case 16:
      case 24:
      case 32:
        break;
      default:
        ThrowFormatError("Unsupported BMP pixel depth " + std::to_string(bitCount));
    }
    bool valid = compression == kRGB || (compression == kRLE8 && bitCount == 8) ||
                 (compression == kRLE4 && bitCount == 4) ||
                 (compression == kBitFields && (bitCount == 16 || bitCount == 32));
    if (!valid) ThrowFormatError("Unsupported BMP compression " + std::to_string(compression));
    if ((compression == kRLE8 || compression == kRLE4) && TopDown_) {
      ThrowFormatError("Run-length BMP data cannot be stored top first");
    }

    if (compression != kBitFields) {
      if (bitCount == 16) {
        MaskR_ = 0x7C00;
        MaskG_ = 0x03E0;
        MaskB_ = 0x001F;
      } else if (bitCount == 32) {
        // The fourth byte of our own 32-bit files is alpha.
        MaskR_ = 0x00FF0000;
        MaskG_ = 0x0000FF00;
        MaskB_ = 0x000000FF;
        MaskA_ = 0xFF000000;
      }
    }

    if (bitCount <= 8) {
      uint32_t entries = 1u << bitCount;
      if (colorsUsed != 0 && colorsUsed < entries) entries = colorsUsed;
      // The palette ends where the pixels start: old headers have no colour
      // count, and some writers store fewer entries than a count of 0 implies.
      if (pixelOffset > paletteStart) {
        entries = std::min<uint32_t>(
            entries, static_cast<uint32_t>((pixelOffset - paletteStart) / paletteEntrySize));
      }
      file.Need(paletteStart, entries * paletteEntrySize);
      for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = file.At(paletteStart + i * paletteEntrySize);
        Palette_[i] = TBMPColor{e[0], e[1], e[2], 255};
      }
    }

    if (pixelOffset < paletteStart || pixelOffset >= size)
      ThrowFormatError("BMP pixel data offset out of range");
    const uint64_t rowBits = static_cast<uint64_t>(width) * bitCount;
    Stride_ = static_cast<uint32_t>((rowBits + 31) / 32 * 4);
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);

    if (compression == kRLE8 || compression == kRLE4) {
      Pixels_.assign(static_cast<size_t>(Stride_) * h, 0);
      DecodeRLE(file, pixelOffset, bitCount, w, h, Stride_, Pixels_);
    } else {
      // The last row may omit its padding.
      const uint64_t needed = static_cast<uint64_t>(Stride_) * (h - 1) + (rowBits + 7) / 8;
      if (needed > size - pixelOffset) ThrowFormatError("BMP file is truncated");
      if (owned && static_cast<uint64_t>(Stride_) * h <= size - pixelOffset) {
        Pixels_ = std::move(*owned);  // data still points into it: a move keeps the buffer
        Offset_ = pixelOffset;
        Flipped_ = !TopDown_;
      } else {
        Pixels_.assign(static_cast<size_t>(Stride_) * h, 0);
        for (uint32_t r = 0; r < h; ++r) {
          size_t from = pixelOffset + static_cast<size_t>(r) * Stride_;
          size_t n = std::min<size_t>(Stride_, size - from);
          uint32_t target = TopDown_ ? r : h - 1 - r;
          std::copy_n(file.At(from), n, Pixels_.data() + static_cast<size_t>(target) * Stride_);
        }
      }
    }

    Width_ = w;
    Height_ = h;
    BitCount_ = bitCount;
    Compression_ = compression;
    if (bitCount <= 8) ReducePalette();
  } catch (...) {
    Clear();
    throw;
  }
}

void TBMPReader::ReducePalette() {
  if (BitCount_ == 1) {
    ColorCount_ = 1;
    for (uint32_t y = 0; y < Height_ && ColorCount_ == 1; ++y) {
      for (uint32_t x = 0; x < Width_; ++x) {
        if (PixelIndex(x, y) != 0) {
          ColorCount_ = 2;
          break;
        }
      }
    }
    return;
  }
  const uint32_t entries = 1u << BitCount_;
  std::array<bool, 256> used{};
  for (uint32_t y = 0; y < Height_; ++y) {
    for (uint32_t x = 0; x < Width_; ++x) used[PixelIndex(x, y)] = true;
  }
  std::array<uint8_t, 256> remap{};
  uint32_t count = 0;
  for (uint32_t i = 0; i < entries; ++i) {
    if (used[i]) remap[i] = static_cast<uint8_t>(count++);
  }
  ColorCount_ = count;
  if (count == entries) return;
  std::array<TBMPColor, 256> moved{};
  for (uint32_t i = 0; i < entries; ++i) {
    if (used[i]) moved[remap[i]] = Palette_[i];
  }
  Palette_ = moved;
  for (uint32_t y = 0; y < Height_; ++y) {
    uint8_t* row = const_cast<uint8_t*>(ScanLine(y));
    for (uint32_t x = 0; x < Width_; ++x) {
      if (BitCount_ == 8) {
        row[x] = remap[row[x]];
      } else {
        uint8_t& b = row[x / 2];
        b = x % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | remap[b >> 4] << 4)
                       : static_cast<uint8_t>((b & 0xF0) | remap[b & 0x0F]);
      }
    }
  }
}

uint8_t TBMPReader::PixelIndex(uint32_t x, uint32_t y) const {
  const uint8_t* row = ScanLine(y);
  switch (BitCount_) {
    case 1:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
      return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0F;
    case 8:
      return row[x];
    default:
      return 0;
  }
}

uint32_t TBMPReader::PixelARGB(uint32_t x, uint32_t y) const {
  const uint8_t* row = ScanLine(y);
  switch (BitCount_) {
    case 24: {
      const uint8_t* p = row + static_cast<size_t>(x) * 3;
      return 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 |
             p[0];
    }
    case 16:
    case 32: {
      uint32_t v = BitCount_ == 16 ? LittleEndian16(row + static_cast<size_t>(x) * 2)
                                   : LittleEndian32(row + static_cast<size_t>(x) * 4);
      return static_cast<uint32_t>(Channel(v, MaskA_, 255)) << 24 |
             static_cast<uint32_t>(Channel(v, MaskR_, 0)) << 16 |
             static_cast<uint32_t>(Channel(v, MaskG_, 0)) << 8 | Channel(v, MaskB_, 0);
    }
    default: {
      const TBMPColor& c = Palette_[PixelIndex(x, y)];
      return static_cast<uint32_t>(c.A) << 24 | static_cast<uint32_t>(c.R) << 16 |
             static_cast<uint32_t>(c.G) << 8 | c.B;
    }
  }
}

uint8_t TBMPReader::BitmapFormat() const {
  switch (BitCount_) {
    case 1:
    case 4:
    case 8:
      return kBitmapFormatColorMapped;
    case 16:
      return kBitmapFormatRGB15;
    case 24:
      return kBitmapFormatRGB24;
    case 32:
      return kBitmapFormatARGB32;
    default:
      return 0;
  }
}

uint32_t TBMPReader::RowWidth() const {
  switch (BitmapFormat()) {
    case kBitmapFormatColorMapped:
      return (Width_ + 3) & ~3u;
    case kBitmapFormatRGB15:
      return (Width_ + 1) & ~1u;
    default:
      return Width_;
  }
}

size_t TBMPReader::LosslessSize(bool withAlpha) const {
  const size_t rows = static_cast<size_t>(RowWidth()) * Height_;
  switch (BitmapFormat()) {
    case kBitmapFormatColorMapped:
      return ColorCount_ * (withAlpha ? 4u : 3u) + rows;
    case kBitmapFormatRGB15:
      return rows * 2;
    case kBitmapFormatRGB24:
    case kBitmapFormatARGB32:
      return static_cast<size_t>(Width_) * Height_ * 4;
    default:
      return 0;
  }
}

void TBMPReader::WriteLosslessPixels(bool withAlpha, const std::function<void(const uint8_t*, size_t)>& sink) const {
  const uint8_t format = BitmapFormat();
  const uint32_t rowWidth = RowWidth();
  // One row at a time: a large picture is never held twice.
  std::vector<uint8_t> out;
  switch (format) {
    case kBitmapFormatColorMapped: {
      for (uint32_t i = 0; i < ColorCount_; ++i) {
        out.insert(out.end(), {Palette_[i].R, Palette_[i].G, Palette_[i].B});
        if (withAlpha) out.push_back(Palette_[i].A);
      }
      if (!out.empty()) sink(out.data(), out.size());
      out.assign(rowWidth, 0);
      for (uint32_t y = 0; y < Height_; ++y) {
        for (uint32_t x = 0; x < Width_; ++x) out[x] = PixelIndex(x, y);
        sink(out.data(), out.size());
      }
      break;
    }
    case kBitmapFormatRGB15: {
      const bool plain555 = MaskR_ == 0x7C00 && MaskG_ == 0x03E0 && MaskB_ == 0x001F;
      out.assign(static_cast<size_t>(rowWidth) * 2, 0);
      for (uint32_t y = 0; y < Height_; ++y) {
        const uint8_t* row = ScanLine(y);
        for (uint32_t x = 0; x < Width_; ++x) {
          uint32_t v = LittleEndian16(row + static_cast<size_t>(x) * 2);
          if (!plain555) {  // other masks (5-6-5) are brought to 5-5-5
            uint32_t c = PixelARGB(x, y);
            v = ((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F);
          }
          out[static_cast<size_t>(x) * 2] = static_cast<uint8_t>(v >> 8);
          out[static_cast<size_t>(x) * 2 + 1] = static_cast<uint8_t>(v);
        }
        sink(out.data(), out.size());
      }
      break;
    }
    case kBitmapFormatRGB24:
    case kBitmapFormatARGB32: {
      out.resize(static_cast<size_t>(Width_) * 4);
      // The usual 32-bit layout (B, G, R, A bytes) needs no bit-field work.
      const bool plainBGRA =
          BitCount_ == 32 && MaskA_ == 0xFF000000u && MaskR_ == 0x00FF0000u && MaskG_ == 0x0000FF00u && MaskB_ == 0xFFu;
      for (uint32_t y = 0; y < Height_; ++y) {
        const uint8_t* row = ScanLine(y);
        uint8_t* d = out.data();
        for (uint32_t x = 0; x < Width_; ++x, d += 4) {
          const uint32_t c =
              plainBGRA ? LittleEndian32(row + static_cast<size_t>(x) * 4) : PixelARGB(x, y);
          const uint8_t a = format == kBitmapFormatRGB24 ? 0 : static_cast<uint8_t>(c >> 24);
          if (format == kBitmapFormatARGB32 && a == 0) {
            d[0] = d[1] = d[2] = d[3] = 0;
            continue;
          }
          d[0] = a;
          d[1] = static_cast<uint8_t>(c >> 16);
          d[2] = static_cast<uint8_t>(c >> 8);
          d[3] = static_cast<uint8_t>(c);
        }
        sink(out.data(), out.size());
      }
      break;
    }
    default:
      break;
  }
}

std::vector<uint8_t> TBMPReader::MakeLosslessPixels(bool withAlpha) const {
  std::vector<uint8_t> out;
  out.reserve(LosslessSize(withAlpha));
  WriteLosslessPixels(withAlpha, [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  return out;
}
