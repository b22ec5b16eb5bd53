// Image decoders of the movie builder: the BMP reader and its lossless pixel
// data, the JPEG size scan and baseline re-encoding, the GIF/JPEG/PNG
// front end and the 32-bit BMP it writes. Fixtures are made in code.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "builder/bmpreader.h"
#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "swf/bits.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put(Bytes& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// ---- BMP fixtures -------------------------------------------------------------------

struct BmpSpec {
  int32_t Width = 0;
  int32_t Height = 0;  // negative: rows top first
  uint16_t Bits = 24;
  uint32_t Compression = 0;
  uint32_t HeaderSize = 40;
  std::vector<uint32_t> Palette{};  // 0xRRGGBB
  std::array<uint32_t, 4> Masks{};  // R, G, B, A
  Bytes Pixels{};                   // as stored in the file
};

Bytes BuildBMP(const BmpSpec& s) {
  Bytes header;
  const bool core = s.HeaderSize == 12;
  Put(header, s.HeaderSize, 4);
  if (core) {
    Put(header, static_cast<uint32_t>(s.Width), 2);
    Put(header, static_cast<uint32_t>(s.Height), 2);
    Put(header, 1, 2);
    Put(header, s.Bits, 2);
  } else {
    Put(header, static_cast<uint32_t>(s.Width), 4);
    Put(header, static_cast<uint32_t>(s.Height), 4);
    Put(header, 1, 2);
    Put(header, s.Bits, 2);
    Put(header, s.Compression, 4);
    Put(header, static_cast<uint32_t>(s.Pixels.size()), 4);
    Put(header, 2835, 4);
    Put(header, 2835, 4);
    Put(header, static_cast<uint32_t>(s.Palette.size()), 4);
    Put(header, 0, 4);
    if (s.HeaderSize > 40) {  // masks inside the longer header
      for (uint32_t m : s.Masks) Put(header, m, 4);
      header.resize(s.HeaderSize, 0);
    } else if (s.Compression == 3) {  // three masks after the 40-byte header
      for (int i = 0; i < 3; ++i) Put(header, s.Masks[static_cast<size_t>(i)], 4);
    }
  }
  for (uint32_t c : s.Palette) Put(header, c, core ? 3 : 4);
  Bytes file{'B', 'M'};
  const uint32_t offset = 14 + static_cast<uint32_t>(header.size());
  Put(file, offset + static_cast<uint32_t>(s.Pixels.size()), 4);
  Put(file, 0, 4);
  Put(file, offset, 4);
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), s.Pixels.begin(), s.Pixels.end());
  return file;
}

// Packs rows of raw pixel values (top first) into padded file rows.
Bytes PackRows(const std::vector<std::vector<uint32_t>>& rows, uint16_t bits,
               bool bottomUp = true) {
  Bytes out;
  const size_t width = rows.empty() ? 0 : rows[0].size();
  const size_t stride = (width * bits + 31) / 32 * 4;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[bottomUp ? rows.size() - 1 - i : i];
    Bytes line(stride, 0);
    for (size_t x = 0; x < width; ++x) {
      uint32_t v = row[x];
      switch (bits) {
        case 1:
          line[x / 8] |= static_cast<uint8_t>(v << (7 - x % 8));
          break;
        case 4:
          line[x / 2] |= static_cast<uint8_t>(x % 2 == 0 ? v << 4 : v);
          break;
        case 8:
          line[x] = static_cast<uint8_t>(v);
          break;
        default:
          for (int b = 0; b < bits / 8; ++b)
            line[x * (bits / 8) + b] = static_cast<uint8_t>(v >> (8 * b));
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

TBMPReader ReadBMP(const Bytes& file) {
  TBMPReader r;
  r.LoadFromBytes(file.data(), file.size());
  return r;
}

std::vector<uint32_t> AllPixels(const TBMPReader& r) {
  std::vector<uint32_t> out;
  for (uint32_t y = 0; y < r.Height(); ++y)
    for (uint32_t x = 0; x < r.Width(); ++x) out.push_back(r.PixelARGB(x, y));
  return out;
}

// The fixture colours of the decoding table (opaque, 0xAARRGGBB).
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                   kBlack = 0xFF000000;

struct BmpCase {
  const char* Name;
  Bytes File;
  std::vector<uint32_t> Expected;  // top row first
};

std::vector<BmpCase> BmpDecodingCases() {
  std::vector<BmpCase> cases;
  const std::vector<uint32_t> rgbw = {kRed, kGreen, kBlue, kWhite, kBlack, kRed};  // 3 x 2
  const std::vector<uint32_t> pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000};
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 1, .Palette = {0x000000, 0xFFFFFF}};
    s.Pixels = PackRows({{1, 0, 1}, {0, 0, 1}}, 1);
    cases.push_back({"1-bit", BuildBMP(s), {kWhite, kBlack, kWhite, kBlack, kBlack, kWhite}});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 4, .Palette = pal};
    s.Pixels = PackRows({{0, 1, 2}, {3, 4, 0}}, 4);
    cases.push_back({"4-bit", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 8, .Palette = pal};
    s.Pixels = PackRows({{0, 1, 2}, {3, 4, 0}}, 8);
    cases.push_back({"8-bit", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 8, .HeaderSize = 12, .Palette = pal};
    s.Pixels = PackRows({{0, 1, 2}, {3, 4, 0}}, 8);
    cases.push_back({"8-bit, 12-byte header", BuildBMP(s), rgbw});
  }
  {
    // No colour count, yet only five entries before the pixels: a short
    // palette, not a damaged file.
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 8, .Palette = pal};
    s.Pixels = PackRows({{0, 1, 2}, {3, 4, 0}}, 8);
    Bytes file = BuildBMP(s);
    file[46] = 0;  // colours used
    cases.push_back({"8-bit, short palette without a colour count", file, rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 16};
    s.Pixels = PackRows({{0x7C00, 0x03E0, 0x001F}, {0x7FFF, 0x0000, 0x7C00}}, 16);
    cases.push_back({"16-bit 5-5-5", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3,
              .Height = 2,
              .Bits = 16,
              .Compression = 3,
              .Masks = {0xF800, 0x07E0, 0x001F, 0}};
    s.Pixels = PackRows({{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0xF800}}, 16);
    cases.push_back({"16-bit 5-6-5 masks", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 24};
    s.Pixels = PackRows({{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF0000}}, 24);
    cases.push_back({"24-bit", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = -2, .Bits = 24};
    s.Pixels =
        PackRows({{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0xFF0000}}, 24, false);
    cases.push_back({"24-bit top first", BuildBMP(s), rgbw});
  }
  {
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 32};
    s.Pixels =
        PackRows({{0x80FF0000, 0xFF00FF00, 0x000000FF}, {0xFFFFFFFF, 0xFF000000, 0xFFFF0000}}, 32);
    cases.push_back(
        {"32-bit alpha", BuildBMP(s), {0x80FF0000, kGreen, 0x000000FF, kWhite, kBlack, kRed}});
  }
  {
    // Bit fields without an alpha mask: the fourth byte is padding.
    BmpSpec s{.Width = 3,
              .Height = 2,
              .Bits = 32,
              .Compression = 3,
              .Masks = {0xFF0000, 0xFF00, 0xFF, 0}};
    s.Pixels =
        PackRows({{0x00FF0000, 0x0000FF00, 0x000000FF}, {0x00FFFFFF, 0x00000000, 0x00FF0000}}, 32);
    cases.push_back({"32-bit masks, no alpha", BuildBMP(s), rgbw});
  }
  {
    // Version 5 header, masks R G B A in the byte order A B G R.
    BmpSpec s{.Width = 3,
              .Height = -2,
              .Bits = 32,
              .Compression = 3,
              .HeaderSize = 124,
              .Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}};
    s.Pixels = PackRows(
        {{0xFF0000FF, 0xFF00FF00, 0x40FF0000}, {0xFFFFFFFF, 0xFF000000, 0xFF0000FF}}, 32, false);
    cases.push_back(
        {"32-bit version 5 header", BuildBMP(s), {kRed, kGreen, 0x400000FF, kWhite, kBlack, kRed}});
  }
  {
    // Bottom row: absolute run 3 3 4 (padded); end of line; top row: delta one
    // to the right (the skipped pixel keeps index 0), run of 2 x index 2; end.
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 8, .Compression = 1, .Palette = pal};
    s.Pixels = {0, 3, 3, 3, 4, 0, 0, 0, 0, 2, 1, 0, 2, 2, 0, 1};
    cases.push_back({"RLE8", BuildBMP(s), {kRed, kBlue, kBlue, kWhite, kWhite, kBlack}});
  }
  {
    // Bottom row: absolute 3 nibbles 3 4 0 (padded to 16 bits); end of line;
    // top row: run of 3 alternating 0 and 1, clipped at the row width (5 given).
    BmpSpec s{.Width = 3, .Height = 2, .Bits = 4, .Compression = 2, .Palette = pal};
    s.Pixels = {0, 3, 0x34, 0x00, 0, 0, 5, 0x01, 0, 1};
    cases.push_back({"RLE4", BuildBMP(s), {kRed, kGreen, kRed, kWhite, kBlack, kRed}});
  }
  return cases;
}

// ---- PNG fixtures -------------------------------------------------------------------

struct PngSpec {
  uint32_t Width = 0, Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int BitDepth = 8;
  bool Interlaced = false;
  std::vector<png_color> Palette{};
  Bytes Trans{};                      // palette transparency table
  std::optional<png_color_16> Key{};  // grey or colour key
  std::vector<Bytes> Rows{};          // packed samples as libpng expects them
};

void PngWriteToVector(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

Bytes BuildPNG(PngSpec s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWriteToVector, nullptr);
  png_set_benign_errors(png, 1);  // lets a fixture hold an index outside its palette
  png_set_IHDR(png, info, s.Width, s.Height, s.BitDepth, s.ColorType,
               s.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.Palette.empty())
    png_set_PLTE(png, info, s.Palette.data(), static_cast<int>(s.Palette.size()));
  if (!s.Trans.empty())
    png_set_tRNS(png, info, s.Trans.data(), static_cast<int>(s.Trans.size()), nullptr);
  if (s.Key) png_set_tRNS(png, info, nullptr, 0, &*s.Key);
  png_write_info(png, info);
  if (s.BitDepth == 16) png_set_swap(png);  // rows below are little-endian words
  std::vector<png_bytep> rows;
  for (auto& r : s.Rows) rows.push_back(r.data());
  png_write_image(png, rows.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::unique_ptr<TBitmap32> DecodePNG(const Bytes& file, TPngImages* decoder = nullptr) {
  TPngImages local;
  return (decoder ? *decoder : local).Decode(file.data(), file.size());
}

std::vector<uint32_t> BitmapPixels(const TBitmap32& b) { return b.Pixels(); }

// ---- GIF fixtures -------------------------------------------------------------------

struct GifSpec {
  int ScreenWidth = 0, ScreenHeight = 0, Background = 0;
  std::vector<GifColorType> Colors{};  // global colour table (size a power of two)
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  int TransparentIndex = -1;
  std::vector<Bytes> Rows{};  // image rows in picture order
};

int GifWriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

Bytes BuildGIF(const GifSpec& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(s.Colors.size()), s.Colors.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, s.ScreenWidth, s.ScreenHeight, 8, s.Background, map);
  if (s.TransparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = s.TransparentIndex;
    GifByteType ext[4];
    size_t n = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  }
  EGifPutImageDesc(gif, s.Left, s.Top, s.Width, s.Height, s.Interlaced, nullptr);
  std::vector<int> order;
  if (s.Interlaced) {
    for (int start : {0, 4, 2, 1}) {
      int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
      for (int r = start; r < s.Height; r += step) order.push_back(r);
    }
  } else {
    for (int r = 0; r < s.Height; ++r) order.push_back(r);
  }
  for (int r : order) {
    Bytes row = s.Rows[static_cast<size_t>(r)];
    EGifPutLine(gif, row.data(), s.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// ---- JPEG fixtures ------------------------------------------------------------------

TJPEGPicture Gradient(uint32_t w, uint32_t h) {
  TJPEGPicture p;
  p.Width = w;
  p.Height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      p.RGB.insert(p.RGB.end(), {uint8_t(x * 8), uint8_t(y * 8), 128});
  return p;
}

Bytes EncodeProgressive(const TJPEGPicture& p) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = p.Width;
  c.image_height = p.Height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(p.RGB.data() + c.next_scanline * p.Width * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

bool ScanSize(const Bytes& bytes, uint16_t& w, uint16_t& h) {
  TMemoryStream s(bytes);
  return ReadJPEGSize(s, w, h);
}

// ---- damaged input ------------------------------------------------------------------

// Runs decode on every truncation and on a flipped byte at every position.
// Every attempt must end in a picture or ESWFFormatError; returns how many
// truncations still decoded.
#ifndef IMAGES_RANDOM_DAMAGE
#define IMAGES_RANDOM_DAMAGE 300
#endif
constexpr int kRandomDamage = IMAGES_RANDOM_DAMAGE;

int Damage(const Bytes& file, const std::function<void(const Bytes&)>& decode) {
  int truncatedOk = 0;
  for (size_t n = 0; n < file.size(); ++n) {
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    try {
      decode(cut);
      ++truncatedOk;
    } catch (const ESWFFormatError&) {
    }
  }
  for (size_t i = 0; i < file.size(); ++i) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
      Bytes bad = file;
      bad[i] ^= mask;
      try {
        decode(bad);
      } catch (const ESWFFormatError&) {
      }
    }
  }
  // A few bytes changed at random places, with a fixed seed.
  std::mt19937 random(static_cast<uint32_t>(file.size()));
  for (int i = 0; i < kRandomDamage; ++i) {
    Bytes bad = file;
    for (int k = 1 + static_cast<int>(random() % 4); k > 0; --k)
      bad[random() % bad.size()] = static_cast<uint8_t>(random());
    try {
      decode(bad);
    } catch (const ESWFFormatError&) {
    }
  }
  return truncatedOk;
}

class TempDir {
 public:
  TempDir()
      : path_(std::filesystem::temp_directory_path() /
              ("vaz_images_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string File(const std::string& name, const Bytes& content = {}) const {
    std::string p = (path_ / name).string();
    if (!content.empty()) {
      TFileStream f(p, TFileStream::Mode::Create);
      f.Write(content.data(), content.size());
      f.Close();
    }
    return p;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace

// ---- BMP reader ---------------------------------------------------------------------

TEST(BMPReader, DecodesEveryDepthAndLayoutTopRowFirst) {
  for (const BmpCase& c : BmpDecodingCases()) {
    SCOPED_TRACE(c.Name);
    TBMPReader r = ReadBMP(c.File);
    EXPECT_EQ(r.Width(), 3u);
    EXPECT_EQ(r.Height(), 2u);
    EXPECT_EQ(AllPixels(r), c.Expected);
    // Taking the file over (rows used where they lie, bottom-up or not)
    // reads the same picture.
    TBMPReader owner;
    owner.LoadFromBytes(Bytes(c.File));
    EXPECT_EQ(AllPixels(owner), c.Expected);
    EXPECT_EQ(owner.MakeLosslessPixels(true), r.MakeLosslessPixels(true));
    EXPECT_EQ(owner.ColorCount(), r.ColorCount());
  }
}

TEST(BMPReader, ThirtyTwoBitLosslessRowsTopFirst) {
  // Bottom row first: red, green opaque; blue alpha 128, black alpha 0.
  BmpSpec s{.Width = 2, .Height = 2, .Bits = 32};
  s.Pixels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
              0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  TBMPReader r = ReadBMP(BuildBMP(s));
  EXPECT_EQ(r.BitmapFormat(), kBitmapFormatARGB32);
  EXPECT_EQ(r.RowWidth(), 2u);
  EXPECT_EQ(r.MakeLosslessPixels(true), (Bytes{0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,  //
                                               0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}));
}

TEST(BMPReader, TwentyFourAndSixteenBitLosslessRows) {
  BmpSpec s24{.Width = 3, .Height = 1, .Bits = 24};
  s24.Pixels = PackRows({{0x102030, 0x405060, 0x708090}}, 24);
  TBMPReader r24 = ReadBMP(BuildBMP(s24));
  EXPECT_EQ(r24.BitmapFormat(), kBitmapFormatRGB24);
  EXPECT_EQ(r24.RowWidth(), 3u);
  EXPECT_EQ(r24.MakeLosslessPixels(false),
            (Bytes{0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90}));

  // 5-5-5 values are written high byte first; rows padded to an even width.
  BmpSpec s16{.Width = 3, .Height = 1, .Bits = 16};
  s16.Pixels = PackRows({{0x7C00, 0x1234, 0x001F}}, 16);
  TBMPReader r16 = ReadBMP(BuildBMP(s16));
  EXPECT_EQ(r16.BitmapFormat(), kBitmapFormatRGB15);
  EXPECT_EQ(r16.RowWidth(), 4u);
  EXPECT_EQ(r16.MakeLosslessPixels(false), (Bytes{0x7C, 0x00, 0x12, 0x34, 0x00, 0x1F, 0, 0}));

  // 5-6-5 bit fields become 5-5-5.
  BmpSpec s565{
      .Width = 2, .Height = 1, .Bits = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F, 0}};
  s565.Pixels = PackRows({{0xF800, 0x07E0}}, 16);
  EXPECT_EQ(ReadBMP(BuildBMP(s565)).MakeLosslessPixels(false), (Bytes{0x7C, 0x00, 0x03, 0xE0}));
}

TEST(BMPReader, PaletteReductionMovesUsedEntriesToTheFront) {
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i << 16 | (255 - i);
  BmpSpec s{.Width = 5, .Height = 2, .Bits = 8, .Palette = palette};
  s.Pixels = PackRows({{7, 200, 7, 7, 200}, {200, 200, 7, 7, 7}}, 8);
  TBMPReader r = ReadBMP(BuildBMP(s));
  EXPECT_EQ(r.ColorCount(), 2u);
  EXPECT_EQ(r.RowWidth(), 8u);
  Bytes expected = {7, 0, 248, 200, 0, 55};  // entries 7 and 200 as R, G, B
  for (Bytes row : {Bytes{0, 1, 0, 0, 1}, Bytes{1, 1, 0, 0, 0}}) {
    expected.insert(expected.end(), row.begin(), row.end());
    expected.insert(expected.end(), 3, 0);
  }
  EXPECT_EQ(r.MakeLosslessPixels(false), expected);

  // With alpha every entry gets its fourth byte (255 as read).
  Bytes withAlpha = r.MakeLosslessPixels(true);
  EXPECT_EQ(Bytes(withAlpha.begin(), withAlpha.begin() + 8),
            (Bytes{7, 0, 248, 255, 200, 0, 55, 255}));
}

TEST(BMPReader, PaletteCounts) {
  struct Case {
    const char* Name;
    uint16_t Bits;
    std::vector<uint32_t> Row;
    uint32_t Count;
  };
  const std::vector<Case> cases = {
      {"1-bit all zero", 1, {0, 0, 0}, 1},
      {"1-bit only ones: not renumbered", 1, {1, 1, 1}, 2},
      {"4-bit two used", 4, {9, 3, 9}, 2},
      {"4-bit all sixteen", 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    BmpSpec s{.Width = static_cast<int32_t>(c.Row.size()), .Height = 1, .Bits = c.Bits};
    s.Palette.assign(1u << c.Bits, 0);
    for (uint32_t i = 0; i < s.Palette.size(); ++i) s.Palette[i] = i * 0x010101;
    s.Pixels = PackRows({c.Row}, c.Bits);
    TBMPReader r = ReadBMP(BuildBMP(s));
    EXPECT_EQ(r.ColorCount(), c.Count);
    // Colours survive the renumbering.
    for (uint32_t x = 0; x < c.Row.size(); ++x)
      EXPECT_EQ(r.PixelARGB(x, 0), 0xFF000000u | c.Row[x] * 0x010101);
  }
}

TEST(BMPReader, RejectsDamagedFiles) {
  BmpSpec base{.Width = 3, .Height = 2, .Bits = 24};
  base.Pixels = PackRows({{1, 2, 3}, {4, 5, 6}}, 24);
  struct Case {
    const char* Name;
    std::function<void(Bytes&)> Damage;
  };
  const std::vector<Case> cases = {
      {"wrong magic", [](Bytes& f) { f[0] = 'X'; }},
      {"width above the limit", [](Bytes& f) { f[18] = 0x21, f[19] = 0x40; }},  // 16417
      {"huge height, tiny file",
       [](Bytes& f) { f[22] = 0x00, f[23] = 0x40; }},  // 16384 rows missing
      {"most negative height", [](Bytes& f) { f[22] = f[23] = f[24] = 0, f[25] = 0x80; }},
      {"zero width", [](Bytes& f) { f[18] = 0; }},
      {"depth 7", [](Bytes& f) { f[28] = 7; }},
      {"RLE8 on 24 bits", [](Bytes& f) { f[30] = 1; }},
      {"JPEG compression", [](Bytes& f) { f[30] = 4; }},
      {"pixel offset past the end", [](Bytes& f) { f[10] = 0xFF, f[11] = 0xFF; }},
      {"header size 200000", [](Bytes& f) { f[14] = 0x40, f[15] = 0x0D, f[16] = 0x03; }},
      {"last row cut", [](Bytes& f) { f.erase(f.end() - 4, f.end()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes f = BuildBMP(base);
    c.Damage(f);
    TBMPReader r;
    EXPECT_THROW(r.LoadFromBytes(f.data(), f.size()), ESWFFormatError);
    EXPECT_TRUE(r.Empty());
  }
  // Only the last row's padding may be missing.
  Bytes f = BuildBMP(base);
  f.erase(f.end() - 3, f.end());
  EXPECT_NO_THROW(ReadBMP(f));

  // Run-length data must not be stored top first, nor end before its rows.
  BmpSpec rle{.Width = 2, .Height = -2, .Bits = 8, .Compression = 1, .Palette = {0, 0xFFFFFF}};
  rle.Pixels = {2, 1, 0, 0, 2, 0, 0, 1};
  EXPECT_THROW(ReadBMP(BuildBMP(rle)), ESWFFormatError);
  rle.Height = 2;
  EXPECT_NO_THROW(ReadBMP(BuildBMP(rle)));
  rle.Pixels = {2, 1, 0, 0, 2, 0};
  EXPECT_THROW(ReadBMP(BuildBMP(rle)), ESWFFormatError);
}

TEST(BMPReader, SurvivesTruncationAndBitFlips) {
  for (const BmpCase& c : BmpDecodingCases()) {
    SCOPED_TRACE(c.Name);
    int decoded = Damage(c.File, [](const Bytes& b) {
      TBMPReader r;
      r.LoadFromBytes(b.data(), b.size());
      (void)r.MakeLosslessPixels(true);
      (void)AllPixels(r);
    });
    // A cut file decodes only when just end padding is missing.
    EXPECT_LE(decoded, 3);
  }
}

// ---- JPEG -------------------------------------------------------------------------------

TEST(JPEGSize, ScansMarkersUpToTheFrameHeader) {
  const Bytes app0 = {0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB};
  const Bytes sof0 = {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80};
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  struct Case {
    const char* Name;
    Bytes Data;
    bool Found;
    uint16_t W, H;
  };
  const std::vector<Case> cases = {
      {"baseline 640x480", join({{0xFF, 0xD8}, app0, sof0}), true, 640, 480},
      {"extended frame",
       join({{0xFF, 0xD8}, {0xFF, 0xC1, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20}}), true, 32, 16},
      {"fill bytes and markers without length",
       join({{0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD3, 0xFF, 0x01}, app0, sof0}), true, 640, 480},
      {"progressive frame is not taken",
       join({{0xFF, 0xD8}, {0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0xE0, 0x02, 0x80}}), false, 0, 0},
      {"no start marker", join({{0xFF, 0xD9}, sof0}), false, 0, 0},
      {"chain broken", join({{0xFF, 0xD8}, app0, {0x00}, sof0}), false, 0, 0},
      {"cut inside the frame header", join({{0xFF, 0xD8}, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01}}),
       false, 0, 0},
      {"length past the end", join({{0xFF, 0xD8}, {0xFF, 0xE1, 0xFF, 0xFF, 0x00}}), false, 0, 0},
      {"length below 2", join({{0xFF, 0xD8}, {0xFF, 0xE1, 0x00, 0x01}, sof0}), false, 0, 0},
      {"empty", {}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    uint16_t w = 1, h = 1;
    EXPECT_EQ(ScanSize(c.Data, w, h), c.Found);
    EXPECT_EQ(w, c.W);
    EXPECT_EQ(h, c.H);
  }
}

TEST(JPEG, DecodesWhatItEncodes) {
  TJPEGPicture source = Gradient(24, 16);
  Bytes file = EncodeBaselineJPEG(source);
  uint16_t w = 0, h = 0;
  ASSERT_TRUE(ScanSize(file, w, h));
  EXPECT_EQ(w, 24);
  EXPECT_EQ(h, 16);
  TJPEGPicture decoded = DecodeJPEG(file.data(), file.size());
  EXPECT_FALSE(decoded.Progressive);
  ASSERT_EQ(decoded.RGB.size(), source.RGB.size());
  for (size_t i = 0; i < source.RGB.size(); ++i)
    EXPECT_NEAR(decoded.RGB[i], source.RGB[i], 12) << i;

  // The front end's bitmap: opaque 0xAARRGGBB words.
  std::unique_ptr<TBitmap32> bitmap = TJpgImages().Decode(file.data(), file.size());
  ASSERT_EQ(bitmap->Width(), 24u);
  uint32_t p = bitmap->Pixel(20, 10);
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 160, 12);
  EXPECT_NEAR(static_cast<int>(p >> 8 & 0xFF), 80, 12);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 12);
}

TEST(JPEG, ProgressiveFileIsReencodedAsBaseline) {
  Bytes progressive = EncodeProgressive(Gradient(40, 8));
  uint16_t w = 0, h = 0;
  EXPECT_FALSE(ScanSize(progressive, w, h));  // no baseline frame header

  Bytes baseline;
  ASSERT_TRUE(ReencodeProgressiveJPEG(progressive, baseline, w, h));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 8);
  uint16_t bw = 0, bh = 0;
  ASSERT_TRUE(ScanSize(baseline, bw, bh));
  EXPECT_EQ(bw, 40);
  EXPECT_EQ(bh, 8);
  EXPECT_FALSE(DecodeJPEG(baseline.data(), baseline.size()).Progressive);

  // A baseline file is left alone.
  Bytes untouched = {1, 2, 3};
  EXPECT_FALSE(ReencodeProgressiveJPEG(baseline, untouched, w, h));
  EXPECT_EQ(untouched, (Bytes{1, 2, 3}));
}

TEST(JPEG, AdobeCMYKBecomesRGB) {
  // Adobe files store CMYK inverted: pure red is C=0 M=255 Y=255 K=0, kept as 255 0 0 255.
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 8;
  c.image_height = 8;
  c.input_components = 4;
  c.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes row;
  for (int x = 0; x < 8; ++x) row.insert(row.end(), {255, 0, 0, 255});
  while (c.next_scanline < c.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  Bytes file(buffer, buffer + size);
  std::free(buffer);

  TJPEGPicture decoded = DecodeJPEG(file.data(), file.size());
  ASSERT_EQ(decoded.RGB.size(), 8u * 8 * 3);
  EXPECT_NEAR(decoded.RGB[0], 255, 3);
  EXPECT_NEAR(decoded.RGB[1], 0, 3);
  EXPECT_NEAR(decoded.RGB[2], 0, 3);
}

TEST(JPEG, DamagedFilesRaiseFormatErrors) {
  Bytes file = EncodeBaselineJPEG(Gradient(16, 16));
  auto decode = [](const Bytes& b) { (void)DecodeJPEG(b.data(), b.size()); };
  EXPECT_EQ(Damage(file, decode), 0);  // a cut file never yields a picture
  Damage(EncodeProgressive(Gradient(16, 16)), decode);

  // Frame headers above the side limit, and within it but far beyond what
  // the data can hold.
  for (uint8_t high : {0x4E, 0x3E}) {
    Bytes huge = file;
    for (size_t i = 2; i + 8 < huge.size(); ++i) {
      if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
        huge[i + 5] = huge[i + 7] = high;
        break;
      }
    }
    EXPECT_THROW(decode(huge), ESWFFormatError) << int{high};
  }
  EXPECT_THROW(decode(Bytes{0x89, 'P', 'N', 'G'}), ESWFFormatError);
}

// ---- PNG -------------------------------------------------------------------------------

TEST(PNG, AlphaChannelIsCopied) {
  PngSpec rgba{.Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_RGB_ALPHA};
  rgba.Rows = {{0xFF, 0x00, 0x00, 0x80, 0x10, 0x20, 0x30, 0x00}};
  auto b = DecodePNG(BuildPNG(rgba));
  EXPECT_EQ(BitmapPixels(*b), (std::vector<uint32_t>{0x80FF0000, 0x00102030}));
  EXPECT_EQ(b->DrawMode, TBitmap32::TDrawMode::Blend);

  PngSpec greyAlpha{
      .Width = 2, .Height = 1, .ColorType = PNG_COLOR_TYPE_GRAY_ALPHA, .BitDepth = 16};
  greyAlpha.Rows = {{0x00, 0x40, 0x00, 0xFF, 0x00, 0xC0, 0x00, 0x33}};  // little-endian words
  EXPECT_EQ(BitmapPixels(*DecodePNG(BuildPNG(greyAlpha))),
            (std::vector<uint32_t>{0xFF404040, 0x33C0C0C0}));
}

TEST(PNG, KeyColourBecomesTransparent) {
  PngSpec rgb{.Width = 3, .Height = 1, .Key = png_color_16{0, 0x10, 0x20, 0x30, 0}};
  rgb.Rows = {{0x10, 0x20, 0x30, 0x30, 0x20, 0x10, 0x10, 0x20, 0x30}};
  TPngImages decoder;
  auto b = DecodePNG(BuildPNG(rgb), &decoder);
  EXPECT_EQ(BitmapPixels(*b), (std::vector<uint32_t>{0x00102030, 0xFF302010, 0x00102030}));
  EXPECT_EQ(b->DrawMode, TBitmap32::TDrawMode::Blend);
  EXPECT_EQ(decoder.TransparentColor(), 0x302010);  // red in the low byte
  EXPECT_FALSE(decoder.IsTransparent());

  // A 2-bit grey key is compared at 8 bits, as the samples are.
  PngSpec grey{.Width = 4,
               .Height = 1,
               .ColorType = PNG_COLOR_TYPE_GRAY,
               .BitDepth = 2,
               .Key = png_color_16{0, 0, 0, 0, 2}};
  grey.Rows = {{0b00011011}};
  EXPECT_EQ(BitmapPixels(*DecodePNG(BuildPNG(grey))),
            (std::vector<uint32_t>{0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}));
}

TEST(PNG, PaletteTransparencyRules) {
  const std::vector<png_color> palette = {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
  struct Case {
    const char* Name;
    Bytes Trans;
    std::vector<uint32_t> Expected;
    TBitmap32::TDrawMode Mode;
  };
  const std::vector<Case> cases = {
      {"no table",
       {},
       {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000},
       TBitmap32::TDrawMode::Opaque},
      // The colour of the single clear entry is cleared everywhere, also
      // where another entry has the same colour.
      {"single clear entry",
       {0},
       {0x00FF0000, 0xFF0000FF, 0xFF00FF00, 0x00FF0000},
       TBitmap32::TDrawMode::Blend},
      {"single clear entry among opaque ones",
       {255, 255, 0},
       {0xFFFF0000, 0xFF0000FF, 0x0000FF00, 0xFFFF0000},
       TBitmap32::TDrawMode::Blend},
      {"single partly clear entry keeps its alpha",
       {255, 128},
       {0xFFFF0000, 0x800000FF, 0xFF00FF00, 0xFFFF0000},
       TBitmap32::TDrawMode::Blend},
      {"two entries below 255 stay opaque",
       {0, 128},
       {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000},
       TBitmap32::TDrawMode::Opaque},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PngSpec s{.Width = 4,
              .Height = 1,
              .ColorType = PNG_COLOR_TYPE_PALETTE,
              .BitDepth = 4,
              .Palette = palette,
              .Trans = c.Trans};
    s.Rows = {{0x01, 0x23}};
    auto b = DecodePNG(BuildPNG(s));
    EXPECT_EQ(BitmapPixels(*b), c.Expected);
    EXPECT_EQ(b->DrawMode, c.Mode);
  }
}

TEST(PNG, InterlacedEqualsPlain) {
  PngSpec s{.Width = 9, .Height = 9};
  for (uint8_t y = 0; y < 9; ++y) {
    Bytes row;
    for (uint8_t x = 0; x < 9; ++x)
      row.insert(row.end(), {uint8_t(x * 20), uint8_t(y * 20), uint8_t(x ^ y)});
    s.Rows.push_back(row);
  }
  auto plain = DecodePNG(BuildPNG(s));
  s.Interlaced = true;
  auto interlaced = DecodePNG(BuildPNG(s));
  EXPECT_EQ(BitmapPixels(*plain), BitmapPixels(*interlaced));
  EXPECT_EQ(plain->Pixel(4, 7), 0xFF508C03u);
}

TEST(PNG, DamagedFilesRaiseFormatErrors) {
  PngSpec s{.Width = 5,
            .Height = 4,
            .ColorType = PNG_COLOR_TYPE_PALETTE,
            .BitDepth = 8,
            .Palette = {{1, 2, 3}, {4, 5, 6}},
            .Trans = {0}};
  s.Rows.assign(4, Bytes{0, 1, 0, 1, 7});  // index 7 lies outside the palette: black
  Bytes file = BuildPNG(s);
  EXPECT_EQ(DecodePNG(file)->Pixel(4, 0), 0xFF000000u);
  auto decode = [](const Bytes& b) { (void)DecodePNG(b); };
  EXPECT_EQ(Damage(file, decode), 0);

  PngSpec rgba{.Width = 3, .Height = 3, .ColorType = PNG_COLOR_TYPE_RGB_ALPHA, .Interlaced = true};
  rgba.Rows.assign(3, Bytes(12, 0x5A));
  EXPECT_EQ(Damage(BuildPNG(rgba), decode), 0);

  // Headers claiming 20000 and 16000 pixels a side, with valid checksums.
  for (uint8_t high : {0x4E, 0x3E}) {
    Bytes huge = file;
    const uint8_t side[4] = {0x00, 0x00, high, 0x20};
    std::memcpy(&huge[16], side, 4);
    std::memcpy(&huge[20], side, 4);
    uint32_t crc = static_cast<uint32_t>(crc32(0, &huge[12], 17));
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    EXPECT_THROW(decode(huge), ESWFFormatError) << int{high};
  }
  EXPECT_THROW(decode(Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}), ESWFFormatError);

  // A chunk after the header claiming 1.6 GB: refused by its length before
  // anything is allocated for it.
  Bytes claim(file.begin(), file.begin() + 33);
  for (char b : {'\x60', '\0', '\0', '\x0C', 's', 'P', 'L', 'T', 'a', 'b', 'c'}) claim.push_back(static_cast<uint8_t>(b));
  try {
    decode(claim);
    ADD_FAILURE() << "no error";
  } catch (const ESWFFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("PNG chunk sPLT claims 1610612748 bytes"), std::string::npos) << e.what();
  }
}

// ---- GIF -------------------------------------------------------------------------------

TEST(GIF, TransparentIndexAndBackgroundColourAreCleared) {
  // Background (index 0) has different red and blue, so a swapped channel
  // order would miss it; index 3 is the same colour with red and blue swapped.
  GifSpec s{
      .ScreenWidth = 4,
      .ScreenHeight = 1,
      .Background = 0,
      .Colors = {{0x10, 0x20, 0x30}, {0xAA, 0xBB, 0xCC}, {0x01, 0x02, 0x03}, {0x30, 0x20, 0x10}},
      .Width = 4,
      .Height = 1,
      .TransparentIndex = 2};
  s.Rows = {{0, 1, 2, 3}};
  TGifImages decoder;
  Bytes file = BuildGIF(s);
  auto b = decoder.Decode(file.data(), file.size());
  ASSERT_EQ(b->Width(), 4u);
  EXPECT_EQ(b->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(b->Pixel(1, 0), 0xFFAABBCCu);
  EXPECT_EQ(b->Pixel(2, 0) >> 24, 0u);
  EXPECT_EQ(b->Pixel(3, 0), 0xFF302010u);
  EXPECT_TRUE(decoder.IsTransparent());
  EXPECT_EQ(decoder.TransparentColor(), 0x01);  // the red of the transparent entry
}

TEST(GIF, FirstImageIsPlacedOnTheScreen) {
  GifSpec s{.ScreenWidth = 3,
            .ScreenHeight = 10,
            .Background = 1,
            .Colors = {{0, 0, 0}, {9, 9, 9}, {255, 0, 0}, {0, 0, 255}},
            .Left = 1,
            .Top = 0,
            .Width = 2,
            .Height = 10,
            .Interlaced = true};
  for (uint8_t y = 0; y < 10; ++y) s.Rows.push_back(Bytes{uint8_t(y % 2 ? 2 : 3), 0});
  TGifImages decoder;
  Bytes file = BuildGIF(s);
  auto b = decoder.Decode(file.data(), file.size());
  ASSERT_EQ(b->Width(), 3u);
  ASSERT_EQ(b->Height(), 10u);
  for (uint32_t y = 0; y < 10; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(b->Pixel(0, y) >> 24, 0u);  // outside the image
    EXPECT_EQ(b->Pixel(1, y), y % 2 ? 0xFFFF0000u : 0xFF0000FFu);
    EXPECT_EQ(b->Pixel(2, y), 0xFF000000u);
  }
  EXPECT_FALSE(decoder.IsTransparent());
}

TEST(GIF, DamagedFilesRaiseFormatErrors) {
  GifSpec s{.ScreenWidth = 6,
            .ScreenHeight = 5,
            .Colors = {{0, 0, 0}, {255, 255, 255}},
            .Width = 6,
            .Height = 5,
            .TransparentIndex = 1};
  for (uint8_t y = 0; y < 5; ++y) s.Rows.push_back(Bytes{0, 1, uint8_t(y & 1), 1, 0, 1});
  Bytes file = BuildGIF(s);
  auto decode = [](const Bytes& b) { (void)TGifImages().Decode(b.data(), b.size()); };
  // Only the bytes after the image (the trailer) may be cut.
  EXPECT_LE(Damage(file, decode), 2);
  s.Interlaced = true;
  Damage(BuildGIF(s), decode);

  for (uint8_t high : {0x4E, 0x3E}) {  // screens of 20000 and 16000 squared
    Bytes huge = file;
    huge[6] = huge[8] = 0x20;
    huge[7] = huge[9] = high;
    EXPECT_THROW(decode(huge), ESWFFormatError) << int{high};
  }
  Bytes noImage = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
  EXPECT_THROW(decode(noImage), ESWFFormatError);
  EXPECT_THROW(decode(Bytes{'B', 'M', 0, 0}), ESWFFormatError);
}

// ---- the front end and its BMP file ----------------------------------------------------

TEST(Bitmap32, SavesA32BitBMPTheReaderReadsBack) {
  TBitmap32 b(2, 2);
  b.Pixel(0, 0) = 0x80FF0000;
  b.Pixel(1, 0) = 0x00123456;
  b.Pixel(0, 1) = 0xFF00FF00;
  b.Pixel(1, 1) = 0xFF0000FF;
  Bytes file = b.SaveToBMP();
  ASSERT_EQ(file.size(), 54u + 16);
  TBMPReader r = ReadBMP(file);
  EXPECT_EQ(r.BitCount(), 32);
  EXPECT_FALSE(r.TopDown());
  EXPECT_EQ(AllPixels(r), b.Pixels());
  EXPECT_EQ(r.MakeLosslessPixels(true),
            (Bytes{0x80, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0xFF}));

  // An empty bitmap still gives a well-formed file, which holds no picture.
  Bytes empty = TBitmap32().SaveToBMP();
  EXPECT_EQ(empty.size(), 54u);
  EXPECT_THROW(ReadBMP(empty), ESWFFormatError);
}

TEST(ImageLoader, ChoosesTheDecoderByExtension) {
  TempDir dir;
  PngSpec keyed{.Width = 2, .Height = 1, .Key = png_color_16{0, 1, 2, 3, 0}};
  keyed.Rows = {{1, 2, 3, 4, 5, 6}};
  const Bytes png = BuildPNG(keyed);
  const Bytes jpg = EncodeBaselineJPEG(Gradient(8, 8));
  TImageLoader& loader = TImageLoader::getInstance();
  EXPECT_EQ(&loader, &TImageLoader::getInstance());

  auto b = loader.LoadImage(dir.File("Pic.PNG", png));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->Pixels(), (std::vector<uint32_t>{0x00010203, 0xFF040506}));
  EXPECT_EQ(loader.TransparentColor(), 0x030201);

  ASSERT_TRUE(loader.LoadImage(dir.File("photo.jpg", jpg)));
  EXPECT_EQ(loader.TransparentColor(), 255);
  EXPECT_FALSE(loader.IsTransparent());

  EXPECT_FALSE(loader.LoadImage(dir.File("missing.png")));
  EXPECT_FALSE(loader.LoadImage(dir.File("photo.jpeg", jpg)));  // not an extension the loader knows
  EXPECT_FALSE(loader.LoadImage(dir.File("pic.bmp", TBitmap32(1, 1).SaveToBMP())));

  // A damaged file names itself in the error.
  const std::string broken = dir.File("broken.png", Bytes(png.begin(), png.begin() + 40));
  try {
    loader.LoadImage(broken);
    FAIL() << "no error";
  } catch (const ESWFFormatError& e) {
    EXPECT_NE(std::string(e.what()).find(broken), std::string::npos) << e.what();
  }

  // The converter's round trip: picture -> 32-bit BMP file -> bitmap.
  const std::string bmp = dir.File("ausgabe.bmp");
  b->SaveToFile(bmp);
  TBitmap32 back;
  back.LoadFromFile(bmp);
  EXPECT_EQ(back.Pixels(), b->Pixels());
}

// ---- TFlashImage: the bitmap tags -----------------------------------------------------

namespace {

struct Tag {
  uint16_t Code = 0;
  Bytes Body{};
};

Tag WriteImage(TFlashImage& image) {
  TMemoryStream s;
  TBitsEngine be(s);
  image.WriteToStream(be);
  const Bytes& d = s.Data();
  uint16_t header = static_cast<uint16_t>(d.at(0) | d.at(1) << 8);
  size_t length = header & 0x3F, offset = 2;
  if (length == 0x3F) {
    length = d.at(2) | d.at(3) << 8 | d.at(4) << 16 | static_cast<size_t>(d.at(5)) << 24;
    offset = 6;
  }
  EXPECT_EQ(d.size(), offset + length);
  return {static_cast<uint16_t>(header >> 6),
          Bytes(d.begin() + static_cast<std::ptrdiff_t>(offset), d.end())};
}

Bytes Inflate(const Bytes& body, size_t from) {
  uLongf length = 1 << 22;
  Bytes out(length);
  EXPECT_EQ(
      uncompress(out.data(), &length, body.data() + from, static_cast<uLong>(body.size() - from)),
      Z_OK);
  out.resize(length);
  return out;
}

Bytes Slice(const Bytes& b, size_t from, size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

}  // namespace

TEST(FlashImage, LosslessTagsFromBMPFiles) {
  TempDir dir;
  // 32-bit: DefineBitsLossless2, SWF format 5, rows top first.
  BmpSpec s32{.Width = 2, .Height = 2, .Bits = 32};
  s32.Pixels = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0xFF, 0x00, 0xFF,
                0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00};
  TFlashImage argb(nullptr, dir.File("argb.BMP", BuildBMP(s32)));
  argb.SetCharacterId(7);
  EXPECT_TRUE(argb.HasAlpha());
  EXPECT_EQ(argb.MinVersion(), 3);
  Tag t = WriteImage(argb);
  EXPECT_EQ(t.Code, 36);
  EXPECT_EQ(Slice(t.Body, 0, 7), (Bytes{7, 0, 5, 2, 0, 2, 0}));
  EXPECT_EQ(Inflate(t.Body, 7), (Bytes{0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,  //
                                       0xFF, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00}));

  // 24-bit: DefineBitsLossless without a colour-table byte; version 2.
  BmpSpec s24{.Width = 3, .Height = 1, .Bits = 24};
  s24.Pixels = PackRows({{0x102030, 0x405060, 0x708090}}, 24);
  TFlashImage rgb(nullptr, dir.File("rgb.bmp", BuildBMP(s24)));
  rgb.SetCharacterId(8);
  rgb.SetTransparentColor(0x00302010);  // not colour-mapped: no effect
  EXPECT_FALSE(rgb.HasAlpha());
  EXPECT_EQ(rgb.MinVersion(), 2);
  t = WriteImage(rgb);
  EXPECT_EQ(t.Code, 20);
  EXPECT_EQ(Slice(t.Body, 0, 7), (Bytes{8, 0, 5, 3, 0, 1, 0}));
  EXPECT_EQ(Inflate(t.Body, 7),
            (Bytes{0, 0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0x70, 0x80, 0x90}));
}

TEST(FlashImage, PaletteImageWithTransparentColour) {
  TempDir dir;
  std::vector<uint32_t> palette(256);
  for (uint32_t i = 0; i < 256; ++i) palette[i] = i << 16 | (255 - i);
  BmpSpec s{.Width = 5, .Height = 1, .Bits = 8, .Palette = palette};
  s.Pixels = PackRows({{7, 200, 7, 7, 200}}, 8);
  TFlashImage image(nullptr, dir.File("pal.bmp", BuildBMP(s)));
  image.SetCharacterId(3);
  EXPECT_EQ(image.ColorCount(), 2u);
  EXPECT_EQ(image.RowWidth(), 8);
  Tag opaque = WriteImage(image);
  EXPECT_EQ(opaque.Code, 20);
  EXPECT_EQ(Slice(opaque.Body, 0, 8), (Bytes{3, 0, 3, 5, 0, 1, 0, 1}));  // table size 2 - 1
  EXPECT_EQ(Inflate(opaque.Body, 8), (Bytes{7, 0, 248, 200, 0, 55, 0, 1, 0, 0, 1, 0, 0, 0}));

  // Entry 200 (red 200, blue 55) becomes fully transparent, also after the
  // data was made once; the palette turns RGBA.
  image.SetTransparentColor(0x00370000 | 200);
  EXPECT_TRUE(image.HasAlpha());
  TFlashImage copy;
  copy.Assign(image);
  for (TFlashImage* img : {&image, &copy}) {
    Tag t = WriteImage(*img);
    EXPECT_EQ(t.Code, 36);
    EXPECT_EQ(Inflate(t.Body, 8), (Bytes{7, 0, 248, 255, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
  }
}

TEST(FlashImage, JPEGFilesAreTheTagData) {
  TempDir dir;
  const Bytes file = EncodeBaselineJPEG(Gradient(640, 480));
  TFlashImage image(nullptr, dir.File("photo.jpeg", file));
  image.SetCharacterId(0x0102);
  EXPECT_TRUE(image.IsJPEG());
  EXPECT_EQ(image.Width(), 640);
  EXPECT_EQ(image.Height(), 480);
  EXPECT_EQ(image.DataState(), TFlashImage::dsJPEGFile);
  Tag t = WriteImage(image);
  EXPECT_EQ(t.Code, 21);
  Bytes expected = {0x02, 0x01};
  expected.insert(expected.end(), file.begin(), file.end());
  EXPECT_EQ(t.Body, expected);

  // With an alpha plane: DefineBitsJPEG3, offset = JPEG length, zlib alpha.
  const Bytes alpha(640 * 480, 0x7F);
  image.AlphaData().Write(alpha.data(), alpha.size());
  EXPECT_EQ(image.MinVersion(), 3);
  t = WriteImage(image);
  EXPECT_EQ(t.Code, 35);
  EXPECT_EQ(Slice(t.Body, 2, 4),
            (Bytes{static_cast<uint8_t>(file.size()), static_cast<uint8_t>(file.size() >> 8),
                   static_cast<uint8_t>(file.size() >> 16), 0}));
  EXPECT_EQ(Slice(t.Body, 6, file.size()), file);
  EXPECT_EQ(Inflate(t.Body, 6 + file.size()), alpha);
}

TEST(FlashImage, ProgressiveJPEGConvertedOnRequest) {
  TempDir dir;
  TFlashImage image(nullptr, dir.File("p.jpg", EncodeProgressive(Gradient(40, 8))));
  EXPECT_EQ(image.Width(), 0);  // no baseline frame header
  EXPECT_EQ(image.DataState(), TFlashImage::dsJPEGFile);
  image.SetConvertProgressiveJPEG(true);
  EXPECT_EQ(image.DataState(), TFlashImage::dsJPEGReencoded);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 8);
  uint16_t w = 0, h = 0;
  EXPECT_TRUE(ScanSize(image.Data(), w, h));
  EXPECT_EQ(w, 40);
}

TEST(FlashImage, UnsupportedAndDamagedFiles) {
  TempDir dir;
  try {
    TFlashImage image(nullptr, dir.File("anim.gif", Bytes{'G', 'I', 'F'}));
    FAIL() << "no error";
  } catch (const ESWFError& e) {
    EXPECT_STREQ(e.what(), "Image format \"GIF\" not supported!");
  }
  EXPECT_THROW(TFlashImage(nullptr, dir.File("cut.bmp", Bytes{'B', 'M', 1, 2, 3})),
               ESWFFormatError);
  EXPECT_THROW(TFlashImage(nullptr, dir.File("missing.bmp")), EStreamError);
}

// A load that fails leaves the image as it was: a translucent bitmap stays
// DefineBitsLossless2, a JPEG stays DefineBitsJPEG2 with its own bytes.
TEST(FlashImage, FailedLoadLeavesTheImageAsItWas) {
  TempDir dir;
  BmpSpec s32{.Width = 1, .Height = 1, .Bits = 32};
  s32.Pixels = {0x10, 0x20, 0x30, 0x80};
  const std::string bmp = dir.File("argb.bmp", BuildBMP(s32));
  const std::string jpg = dir.File("photo.jpg", EncodeBaselineJPEG(Gradient(16, 8)));
  const std::vector<std::string> failing = {
      dir.File("anim.gif", Bytes{'G', 'I', 'F'}),        // unsupported
      dir.File("cut.bmp", Bytes{'B', 'M', 1, 2, 3}),     // damaged
      dir.File("missing.jpg"), dir.File("missing.bmp"),  // not there
  };
  for (const std::string& good : {bmp, jpg}) {
    SCOPED_TRACE(good);
    TFlashImage image(nullptr, good);
    image.SetCharacterId(4);
    const Tag before = WriteImage(image);
    for (const std::string& bad : failing) {
      SCOPED_TRACE(bad);
      EXPECT_THROW(image.LoadDataFromFile(bad), ESWFError);
      const Tag after = WriteImage(image);
      EXPECT_EQ(after.Code, before.Code);
      EXPECT_EQ(after.Body, before.Body);
    }
  }
}
