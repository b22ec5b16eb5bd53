// Hostile sizes are refused with a clear error before anything is allocated:
// pictures whose header asks for more pixels than any real picture has, and
// constant pools that would not fit their action.
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "builder/bmpreader.h"
#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/script.h"
#include "common/limits.h"
#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

void PutLE(Bytes& out, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutBE(Bytes& out, uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 24-bit BMP header of any size, with a few bytes of pixels.
Bytes BmpHeader(uint32_t width, uint32_t height) {
  Bytes f = {'B', 'M'};
  PutLE(f, 14 + 40 + 16, 4);
  PutLE(f, 0, 4);
  PutLE(f, 14 + 40, 4);
  PutLE(f, 40, 4);
  PutLE(f, width, 4);
  PutLE(f, height, 4);
  PutLE(f, 1, 2);
  PutLE(f, 24, 2);
  for (int i = 0; i < 6; ++i) PutLE(f, 0, 4);
  f.resize(f.size() + 16, 0x55);
  return f;
}

void PngChunk(Bytes& f, const char* type, const Bytes& data) {
  PutBE(f, static_cast<uint32_t>(data.size()), 4);
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  f.insert(f.end(), body.begin(), body.end());
  PutBE(f, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))), 4);
}

// An RGB PNG whose IHDR claims the size; the image data is a few bytes.
Bytes PngHeader(uint32_t width, uint32_t height) {
  Bytes f = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  PutBE(ihdr, width, 4);
  PutBE(ihdr, height, 4);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PngChunk(f, "IHDR", ihdr);
  PngChunk(f, "IDAT", Bytes(64, 0));
  PngChunk(f, "IEND", {});
  return f;
}

// A GIF whose logical screen has the size; its one image is 1 x 1.
Bytes GifScreen(uint16_t width, uint16_t height) {
  Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
  PutLE(f, width, 2);
  PutLE(f, height, 2);
  f.insert(f.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  f.insert(f.end(), {',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'});
  return f;
}

// A real baseline JPEG whose frame header is changed to the size, padded so
// that its length alone does not give the size away.
Bytes JpegSized(uint16_t width, uint16_t height) {
  TJPEGPicture picture;
  picture.Width = picture.Height = 8;
  picture.RGB.assign(8 * 8 * 3, 128);
  Bytes f = EncodeBaselineJPEG(picture);
  for (size_t i = 2; i + 8 < f.size(); ++i) {
    if (f[i] == 0xFF && f[i + 1] == 0xC0) {
      f[i + 5] = static_cast<uint8_t>(height >> 8), f[i + 6] = static_cast<uint8_t>(height);
      f[i + 7] = static_cast<uint8_t>(width >> 8), f[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  f.insert(f.end() - 2, 16384, 0);
  return f;
}

std::string DecodeError(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const ESWFFormatError& e) {
    return e.what();
  }
  return "";
}

TEST(Limits, PicturesWithTooManyPixelsAreRefused) {
  static_assert(uint64_t{kMaxImageSide} * kMaxImageSide > kMaxImagePixels, "the pixel limit must bind");
  struct Case {
    const char* name;
    Bytes file;
    std::function<void(const Bytes&)> decode;
    bool overLimit;  // else the picture is within the limits (and damaged otherwise)
  };
  auto bmp = [](const Bytes& f) { TBMPReader().LoadFromBytes(f.data(), f.size()); };
  auto png = [](const Bytes& f) { TPngImages().Decode(f.data(), f.size()); };
  auto gif = [](const Bytes& f) { TGifImages().Decode(f.data(), f.size()); };
  auto jpeg = [](const Bytes& f) { TJpgImages().Decode(f.data(), f.size()); };
  const std::vector<Case> cases = {
      {"BMP 10000 x 10000", BmpHeader(10000, 10000), bmp, true},
      {"BMP 16384 x 4097", BmpHeader(16384, 4097), bmp, true},
      {"BMP 8192 x 8192", BmpHeader(8192, 8192), bmp, false},
      {"PNG 10000 x 10000", PngHeader(10000, 10000), png, true},
      {"PNG 8192 x 8192", PngHeader(8192, 8192), png, false},
      {"GIF screen 10000 x 10000", GifScreen(10000, 10000), gif, true},
      {"GIF screen 8192 x 8192", GifScreen(8192, 8192), gif, false},
      {"JPEG 10000 x 10000", JpegSized(10000, 10000), jpeg, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = DecodeError([&] { c.decode(c.file); });
    ASSERT_FALSE(error.empty());  // none of them has the pixels it claims
    EXPECT_EQ(error.find("pixels in all") != std::string::npos ||
                  error.find("too many pixels") != std::string::npos,
              c.overLimit)
        << error;
  }
}

TEST(Limits, ConstantPoolMustFitItsAction) {
  struct Case {
    const char* name;
    std::vector<std::string> strings;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"a few strings", {"_root", "x", "y"}, true},
      {"32766 strings of one byte: 65534 bytes", std::vector<std::string>(32766, "a"), true},
      {"32767 strings of one byte: 65536 bytes", std::vector<std::string>(32767, "a"), false},
      {"65536 strings", std::vector<std::string>(kMaxPoolConstants + 1, ""), false},
      {"strings of 70000 bytes", std::vector<std::string>(7, std::string(9999, 'n')), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashActionScript script;
    if (c.fits) {
      EXPECT_NO_THROW(script.ConstantPool(c.strings));
    } else {
      try {
        script.ConstantPool(c.strings);
        ADD_FAILURE() << "accepted";
      } catch (const ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find("Constant pool of " + std::to_string(c.strings.size()) + " strings"),
                  std::string::npos)
            << e.what();
      }
    }
  }
}

}  // namespace
