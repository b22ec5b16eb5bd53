#include "builder/imageloader.h"

#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "builder/bmpreader.h"
#include "builder/bytes.h"
#include "builder/jpeg.h"
#include "common/fingerprint.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

void PutLittle(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Compressed data expands by a bounded factor (deflate about 1032:1; an LZW
// code of at least 2 bits gives at most 4096 pixels). A header whose picture
// could not come from the bytes left is refused before anything is allocated.
constexpr uint64_t kMaxDeflateRatio = 1100;
constexpr uint64_t kMaxGifPixelsPerByte = 16384;

void CheckSides(const char* format, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) ThrowFormatError(std::string(format) + " picture without pixels");
  if (width > kMaxImageSide || height > kMaxImageSide) {
    ThrowFormatError(std::string(format) + " picture larger than " + std::to_string(kMaxImageSide) +
                     " pixels per side");
  }
  if (width * height > kMaxImagePixels) {
    ThrowFormatError(std::string(format) + " picture of " + std::to_string(width) + " x " + std::to_string(height) +
                     " pixels is larger than " + std::to_string(kMaxImagePixels) + " pixels in all");
  }
}

// ---- PNG -------------------------------------------------------------------------
//
// libpng reports errors through a handler that must not return: it jumps
// back to the setjmp in RunPngDecode, which keeps only trivially
// destructible locals after it; buffers live in TPngDecoder.

struct TPngDecoder {
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  size_t Pos = 0;
  char Message[256] = {};
  // results
  uint32_t Width = 0, Height = 0;
  int ColorType = 0;
  std::vector<uint32_t> Pixels;  // 0xAARRGGBB, or palette indices for palette images
  std::vector<uint8_t> Indices;  // palette images: one index per pixel
  std::vector<png_bytep> Rows;
  png_colorp Palette = nullptr;
  int PaletteSize = 0;
  png_bytep Trans = nullptr;
  int TransCount = 0;
  png_color_16p TransKey = nullptr;
  bool HasKey = false;
  int BitDepth = 0;

  ~TPngDecoder() {
    if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

void PngError(png_structp png, png_const_charp message) {
  auto* d = static_cast<TPngDecoder*>(png_get_error_ptr(png));
  std::snprintf(d->Message, sizeof d->Message, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* d = static_cast<TPngDecoder*>(png_get_io_ptr(png));
  if (n > d->Size - d->Pos) png_error(png, "PNG data ends early");
  std::memcpy(out, d->Data + d->Pos, n);
  d->Pos += n;
}

bool RunPngDecode(TPngDecoder& d) {
  if (setjmp(png_jmpbuf(d.Png))) return false;
  png_set_read_fn(d.Png, &d, PngRead);
  png_set_user_limits(d.Png, kMaxImageSide, kMaxImageSide);
  png_read_info(d.Png, d.Info);
  png_uint_32 width = 0, height = 0;
  int interlace = 0;
  png_get_IHDR(d.Png, d.Info, &width, &height, &d.BitDepth, &d.ColorType, &interlace, nullptr,
               nullptr);
  d.Width = width;
  d.Height = height;
  if (uint64_t{width} * height > kMaxImagePixels) png_error(d.Png, "PNG picture has too many pixels");
  const uint64_t channels = png_get_channels(d.Png, d.Info);
  if (uint64_t{width} * height * channels * d.BitDepth / 8 > kMaxDeflateRatio * (d.Size - d.Pos)) {
    png_error(d.Png, "PNG data too short for its picture size");
  }
  if (d.ColorType == PNG_COLOR_TYPE_PALETTE) {
    png_get_PLTE(d.Png, d.Info, &d.Palette, &d.PaletteSize);
    if (png_get_valid(d.Png, d.Info, PNG_INFO_tRNS)) {
      png_get_tRNS(d.Png, d.Info, &d.Trans, &d.TransCount, nullptr);
    }
    png_set_packing(d.Png);  // one index byte per pixel
  } else {
    if (png_get_valid(d.Png, d.Info, PNG_INFO_tRNS)) {
      png_get_tRNS(d.Png, d.Info, nullptr, nullptr, &d.TransKey);
      d.HasKey = d.TransKey != nullptr;
    }
    if (d.BitDepth < 8) png_set_expand_gray_1_2_4_to_8(d.Png);
    if (d.BitDepth == 16) png_set_strip_16(d.Png);
    if (!(d.ColorType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(d.Png);
    if (!(d.ColorType & PNG_COLOR_MASK_ALPHA)) png_set_filler(d.Png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(d.Png);  // B, G, R, A in memory: a little-endian 0xAARRGGBB word
  }
  png_set_interlace_handling(d.Png);
  png_read_update_info(d.Png, d.Info);
  const bool palette = d.ColorType == PNG_COLOR_TYPE_PALETTE;
  const size_t rowBytes = png_get_rowbytes(d.Png, d.Info);
  if (rowBytes != static_cast<size_t>(width) * (palette ? 1 : 4))
    png_error(d.Png, "unexpected PNG row layout");
  d.Rows.resize(height);
  if (palette) {
    d.Indices.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y)
      d.Rows[y] = d.Indices.data() + static_cast<size_t>(y) * width;
  } else {
    d.Pixels.resize(static_cast<size_t>(width) * height);
    for (png_uint_32 y = 0; y < height; ++y) {
      d.Rows[y] = reinterpret_cast<png_bytep>(d.Pixels.data() + static_cast<size_t>(y) * width);
    }
  }
  png_read_image(d.Png, d.Rows.data());
  png_read_end(d.Png, nullptr);
  return true;
}

// libpng allocates a chunk's declared length before it reads the chunk (its
// own length check only warns while reading), so a 100-byte file could ask
// for gigabytes: a chunk longer than the rest of the file is refused first.
void CheckPngChunkLengths(const uint8_t* data, size_t size) {
  size_t pos = 8;
  while (pos + 8 <= size) {
    const uint32_t length = BigEndian32(data + pos);
    const std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
    if (length > size - pos - 8) {
      ThrowFormatError("PNG chunk " + type + " claims " + std::to_string(length) + " bytes, more than the file holds");
    }
    if (type == "IEND") return;
    pos += 12 + static_cast<size_t>(length);
  }
}

uint32_t RGBKey(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) << 16 | g << 8 | b;
}

// ---- GIF -------------------------------------------------------------------------

struct TGifSource {
  const uint8_t* Data;
  size_t Size;
  size_t Pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* s = static_cast<TGifSource*>(gif->UserData);
  size_t k = std::min(static_cast<size_t>(std::max(n, 0)), s->Size - s->Pos);
  if (k == 0) return 0;
  std::memcpy(out, s->Data + s->Pos, k);
  s->Pos += k;
  return static_cast<int>(k);
}

struct TGifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void ThrowGifError(int code) {
  const char* text = GifErrorString(code);
  ThrowFormatError(std::string("GIF decoding failed: ") + (text ? text : "unknown error"));
}

uint32_t GifColor(const GifColorType& c) { return 0xFF000000u | RGBKey(c.Red, c.Green, c.Blue); }

}  // namespace

// ---- TBitmap32 ---------------------------------------------------------------------

TBitmap32::TBitmap32(uint32_t width, uint32_t height, uint32_t fill)
    : Width_(width), Height_(height), Pixels_(static_cast<size_t>(width) * height, fill) {}

TBitmap32::TBitmap32(uint32_t width, uint32_t height, std::vector<uint32_t>&& pixels)
    : Width_(width), Height_(height), Pixels_(std::move(pixels)) {
  Pixels_.resize(static_cast<size_t>(width) * height);
}

std::vector<uint8_t> TBitmap32::SaveToBMP() const {
  const uint32_t imageSize = Width_ * Height_ * 4;
  std::vector<uint8_t> out;
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  PutLittle(out, 54 + imageSize, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 54, 4);
  PutLittle(out, 40, 4);
  PutLittle(out, Width_, 4);
  PutLittle(out, Height_, 4);  // positive: rows bottom first
  PutLittle(out, 1, 2);
  PutLittle(out, 32, 2);
  PutLittle(out, 0, 4);  // no compression
  PutLittle(out, imageSize, 4);
  PutLittle(out, 2835, 4);  // 72 dpi
  PutLittle(out, 2835, 4);
  PutLittle(out, 0, 4);
  PutLittle(out, 0, 4);
  // Rows bottom first, each pixel a little-endian word (B, G, R, A): the
  // pixels' own layout, so whole rows are copied.
  static_assert(std::endian::native == std::endian::little);
  const size_t rowBytes = size_t{Width_} * 4;
  for (uint32_t y = Height_; y-- > 0;) {
    const auto* row = reinterpret_cast<const uint8_t*>(ScanLine(y));
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

namespace {

// The BMP files written from bitmaps with a JPEG source, by path: the
// digest of the bytes written and the JPEG file. One entry per path, as
// every picture passes through the same working file.
struct TJPEGOrigin {
  TFingerprint Digest{};
  std::shared_ptr<const std::vector<uint8_t>> JPEG;
};

std::map<std::string, TJPEGOrigin>& JPEGOrigins() {
  static std::map<std::string, TJPEGOrigin> origins;
  return origins;
}

TFingerprint DigestOf(const std::vector<uint8_t>& bytes) { return Fingerprint(bytes.data(), bytes.size()); }

}  // namespace

void TBitmap32::SetJPEGSource(std::shared_ptr<const std::vector<uint8_t>> jpeg) {
  JPEGSource_ = std::move(jpeg);
  JPEGPixelsHash_ = JPEGSource_ ? PixelsHash() : 0;
}

std::shared_ptr<const std::vector<uint8_t>> TBitmap32::JPEGSource() const {
  return JPEGSource_ && PixelsHash() == JPEGPixelsHash_ ? JPEGSource_ : nullptr;
}

uint64_t TBitmap32::PixelsHash() const {
  // FNV-1a over whole pixels: fast, and only has to notice a change.
  uint64_t h = 1469598103934665603ull ^ (uint64_t{Width_} << 32 | Height_);
  for (uint32_t p : Pixels_) h = (h ^ p) * 1099511628211ull;
  return h;
}

void TBitmap32::SaveToFile(const std::string& path) const {
  std::vector<uint8_t> bytes = SaveToBMP();
  TFileStream f(path, TFileStream::Mode::Create);
  f.Write(bytes.data(), bytes.size());
  f.Close();
  auto& origins = JPEGOrigins();
  if (JPEGSource_ && PixelsHash() == JPEGPixelsHash_) {
    origins[path] = {DigestOf(bytes), JPEGSource_};
  } else {
    origins.erase(path);
  }
}

std::shared_ptr<const std::vector<uint8_t>> JPEGSourceOf(const std::string& path,
                                                        const std::vector<uint8_t>& bmpBytes) {
  const auto& origins = JPEGOrigins();
  const auto it = origins.find(path);
  if (it == origins.end() || it->second.Digest != DigestOf(bmpBytes)) return nullptr;
  return it->second.JPEG;
}

void TBitmap32::LoadFromFile(const std::string& path) {
  TBMPReader bmp;
  bmp.LoadFromFile(path);
  TBitmap32 loaded(bmp.Width(), bmp.Height());
  for (uint32_t y = 0; y < bmp.Height(); ++y) {
    for (uint32_t x = 0; x < bmp.Width(); ++x) loaded.Pixel(x, y) = bmp.PixelARGB(x, y);
  }
  loaded.DrawMode = bmp.BitCount() == 32 ? TDrawMode::Blend : TDrawMode::Opaque;
  *this = std::move(loaded);
}

// ---- decoders ----------------------------------------------------------------------

std::unique_ptr<TBitmap32> TAbstractImages::LoadImage(const std::string& fileName) {
  FileName = fileName;
  std::vector<uint8_t> data = ReadWholeFile(fileName);
  try {
    return Decode(data.data(), data.size());
  } catch (const ESWFFormatError& e) {
    ThrowFormatError(fileName + ": " + e.what());
  }
}

std::unique_ptr<TBitmap32> TJpgImages::Decode(const uint8_t* data, size_t size) {
  TJPEGPicture picture = DecodeJPEG(data, size);
  auto bitmap = std::make_unique<TBitmap32>(picture.Width, picture.Height);
  const uint8_t* p = picture.RGB.data();
  for (uint32_t& pixel : bitmap->Pixels()) {
    pixel = 0xFF000000u | RGBKey(p[0], p[1], p[2]);
    p += 3;
  }
  // A player shows baseline data only (progressive files are re-encoded).
  if (!picture.Progressive && picture.PlainColour) {
    bitmap->SetJPEGSource(std::make_shared<const std::vector<uint8_t>>(data, data + size));
  }
  return bitmap;
}

std::unique_ptr<TBitmap32> TPngImages::Decode(const uint8_t* data, size_t size) {
  TransparentColor_ = kNoTransparentColor;
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) ThrowFormatError("Not a PNG file");
  CheckPngChunkLengths(data, size);
  TPngDecoder d;
  d.Data = data;
  d.Size = size;
  d.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, PngError, PngWarning);
  if (!d.Png) ThrowFormatError("PNG decoder could not be created");
  d.Info = png_create_info_struct(d.Png);
  if (!d.Info) ThrowFormatError("PNG decoder could not be created");
  if (!RunPngDecode(d)) ThrowFormatError(std::string("PNG decoding failed: ") + d.Message);
  CheckSides("PNG", d.Width, d.Height);

  auto bitmap = std::make_unique<TBitmap32>();
  bool hasKey = false;
  uint32_t key = 0;
  if (d.ColorType == PNG_COLOR_TYPE_PALETTE) {
    int below = 0, last = -1;
    for (int i = 0; i < d.TransCount; ++i) {
      if (d.Trans[i] < 255) {
        ++below;
        last = i;
      }
    }
    const bool single = below == 1 && last < d.PaletteSize;
    const bool keyed = single && d.Trans[last] == 0;
    const bool alpha = single && !keyed;
    if (keyed) {
      hasKey = true;
      key = RGBKey(d.Palette[last].red, d.Palette[last].green, d.Palette[last].blue);
    }
    *bitmap = TBitmap32(d.Width, d.Height);
    std::vector<uint32_t>& pixels = bitmap->Pixels();
    for (size_t i = 0; i < pixels.size(); ++i) {
      uint8_t index = d.Indices[i];
      if (index >= d.PaletteSize) continue;  // out of the palette: black
      const png_color& c = d.Palette[index];
      uint32_t a = alpha && index < d.TransCount ? d.Trans[index] : 255;
      pixels[i] = a << 24 | RGBKey(c.red, c.green, c.blue);
    }
    if (alpha) bitmap->DrawMode = TBitmap32::TDrawMode::Blend;
  } else {
    *bitmap = TBitmap32(d.Width, d.Height, std::move(d.Pixels));
    if (d.ColorType & PNG_COLOR_MASK_ALPHA) {
      bitmap->DrawMode = TBitmap32::TDrawMode::Blend;
    } else if (d.HasKey) {
      // The key in the samples' own depth, brought to 8 bits as the samples were.
      auto scale = [&](uint16_t v) -> uint8_t {
        if (d.BitDepth == 16) return static_cast<uint8_t>(v >> 8);
        if (d.BitDepth < 8)
          return static_cast<uint8_t>((v & ((1u << d.BitDepth) - 1)) * 255 /
                                      ((1u << d.BitDepth) - 1));
        return static_cast<uint8_t>(v);
      };
      hasKey = true;
      if (d.ColorType & PNG_COLOR_MASK_COLOR) {
        key = RGBKey(scale(d.TransKey->red), scale(d.TransKey->green), scale(d.TransKey->blue));
      } else {
        uint8_t g = scale(d.TransKey->gray);
        key = RGBKey(g, g, g);
      }
    }
  }
  if (hasKey) {
    for (uint32_t& pixel : bitmap->Pixels()) {
      if ((pixel & 0xFFFFFF) == key) pixel &= 0xFFFFFF;
    }
    bitmap->DrawMode = TBitmap32::TDrawMode::Blend;
    TransparentColor_ =
        static_cast<int32_t>((key >> 16 & 0xFF) | (key & 0xFF00) | (key & 0xFF) << 16);
  }
  return bitmap;
}

std::unique_ptr<TBitmap32> TGifImages::Decode(const uint8_t* data, size_t size) {
  Transparent_ = false;
  TransparentColor_ = 0;
  TGifSource source{data, size, 0};
  int error = 0;
  std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&source, GifRead, &error));
  if (!gif) ThrowGifError(error);

  int transparentIndex = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) ThrowGifError(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) ThrowFormatError("GIF file without image");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) ThrowGifError(gif->Error);
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
        transparentIndex = (block[1] & 1) ? block[4] : -1;
      }
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) ThrowGifError(gif->Error);
      }
      continue;
    }
    if (type == IMAGE_DESC_RECORD_TYPE) break;
  }
  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) ThrowGifError(gif->Error);

  const GifImageDesc& desc = gif->Image;
  if (desc.Left < 0 || desc.Top < 0) ThrowFormatError("GIF image position out of range");
  CheckSides("GIF", static_cast<uint64_t>(std::max(desc.Width, 0)),
             static_cast<uint64_t>(std::max(desc.Height, 0)));
  const uint64_t canvasWidth = std::max<uint64_t>(static_cast<uint64_t>(gif->SWidth),
                                                  static_cast<uint64_t>(desc.Left) + desc.Width);
  const uint64_t canvasHeight = std::max<uint64_t>(static_cast<uint64_t>(gif->SHeight),
                                                   static_cast<uint64_t>(desc.Top) + desc.Height);
  CheckSides("GIF", canvasWidth, canvasHeight);
  const uint64_t imagePixels =
      static_cast<uint64_t>(desc.Width) * static_cast<uint64_t>(desc.Height);
  if (imagePixels > kMaxGifPixelsPerByte * (size - source.Pos) ||
      canvasWidth * canvasHeight > kMaxGifPixelsPerByte * size) {
    ThrowFormatError("GIF data too short for its picture size");
  }
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0)
    ThrowFormatError("GIF image without colour table");

  // The background colour, compared in the bitmap's own channel order.
  bool hasBackground = false;
  uint32_t background = 0;
  if (gif->SColorMap && gif->SBackGroundColor >= 0 &&
      gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    hasBackground = true;
    background = GifColor(gif->SColorMap->Colors[gif->SBackGroundColor]) & 0xFFFFFF;
  }
  if (transparentIndex >= 0) {
    Transparent_ = true;
    if (transparentIndex < map->ColorCount) {
      const GifColorType& c = map->Colors[transparentIndex];
      TransparentColor_ = static_cast<int32_t>(c.Red | c.Green << 8 | c.Blue << 16);
    }
  }

  auto bitmap = std::make_unique<TBitmap32>(static_cast<uint32_t>(canvasWidth),
                                            static_cast<uint32_t>(canvasHeight), background);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  auto readRow = [&](int row) {
    if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) ThrowGifError(gif->Error);
    uint32_t* target = bitmap->ScanLine(static_cast<uint32_t>(desc.Top + row)) + desc.Left;
    for (int x = 0; x < desc.Width; ++x) {
      int index = line[static_cast<size_t>(x)];
      if (index == transparentIndex) {
        target[x] = background;  // alpha 0
      } else {
        target[x] = index < map->ColorCount ? GifColor(map->Colors[index]) : 0xFF000000u;
      }
    }
  };
  if (desc.Interlace) {
    static constexpr int kStart[] = {0, 4, 2, 1};
    static constexpr int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) readRow(row);
    }
  } else {
    for (int row = 0; row < desc.Height; ++row) readRow(row);
  }
  if (hasBackground) {
    for (uint32_t& pixel : bitmap->Pixels()) {
      if ((pixel & 0xFFFFFF) == background) pixel = background;
    }
  }
  bitmap->DrawMode = TBitmap32::TDrawMode::Blend;
  return bitmap;
}

// ---- TImageLoader -------------------------------------------------------------------

TImageLoader& TImageLoader::getInstance() {
  static TImageLoader instance;
  return instance;
}

std::unique_ptr<TBitmap32> TImageLoader::LoadImage(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return nullptr;
  std::string ext = std::filesystem::path(fileName).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".gif") {
    Last_ = std::make_unique<TGifImages>();
  } else if (ext == ".jpg") {
    Last_ = std::make_unique<TJpgImages>();
  } else if (ext == ".png") {
    Last_ = std::make_unique<TPngImages>();
  } else {
    return nullptr;
  }
  return Last_->LoadImage(fileName);
}
