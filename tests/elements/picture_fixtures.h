// Small picture files made in the tests (PNG with alpha, JPEG, GIF with a
// transparent colour), a platform that swallows the driver's output, and
// helpers shared by the image and button element tests.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/mainform.h"
#include "app/platform.h"
#include "common/log.h"

namespace pictures {

// Each pixel as 0xAARRGGBB.
using PixelFn = uint32_t (*)(uint32_t x, uint32_t y, uint32_t w, uint32_t h);

inline bool writePng(const std::string& path, uint32_t w, uint32_t h, PixelFn pixel) {
  std::vector<uint8_t> rgba(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = pixel(x, y, w, h);
      uint8_t* p = &rgba[(size_t{y} * w + x) * 4];
      p[0] = c >> 16 & 0xFF, p[1] = c >> 8 & 0xFF, p[2] = c & 0xFF, p[3] = c >> 24;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

// Alpha is ignored: JPEG has none.
inline bool writeJpeg(const std::string& path, uint32_t w, uint32_t h, PixelFn pixel) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, file);
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t{w} * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y, w, h);
      row[x * 3] = p >> 16 & 0xFF, row[x * 3 + 1] = p >> 8 & 0xFF, row[x * 3 + 2] = p & 0xFF;
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(file) == 0;
}

// A GIF of the given palette (four entries) and indices per pixel; the entry
// transparent is the transparent colour and the screen's background.
inline bool writeGif(const std::string& path, uint32_t w, uint32_t h, const std::vector<GifColorType>& palette,
                     int transparent, uint8_t (*index)(uint32_t x, uint32_t y, uint32_t w, uint32_t h)) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, static_cast<int>(w), static_cast<int>(h), 8, transparent, map);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = transparent;
  GifByteType ext[4];
  const size_t n = EGifGCBToExtension(&gcb, ext);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
  EGifPutImageDesc(gif, 0, 0, static_cast<int>(w), static_cast<int>(h), false, nullptr);
  std::vector<GifByteType> row(w);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) row[x] = index(x, y, w, h);
    EGifPutLine(gif, row.data(), static_cast<int>(w));
  }
  const bool ok = EGifCloseFile(gif, &error) == GIF_OK;
  GifFreeMapObject(map);
  return ok;
}

// The driver's output goes nowhere.
class TQuietPlatform : public TPlatform {
 public:
  void showMessage(const std::string&) override {}
  void showError(const std::string&) override {}
  bool askYesNo(const std::string&) override { return false; }
  void drawProgress(int, int) override {}
  void endProgress() override {}
  void openFile(const std::string&) override {}
  void openHtml(const std::string&) override {}
  std::string programDirectory() override { return "/"; }
  void pause() override {}
};

// A folder name of its own for the running test: ctest runs the tests of one
// program side by side.
inline std::string testDirectory(const std::string& prefix) {
  return prefix + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

inline std::vector<std::string> logLines() {
  std::vector<std::string> lines;
  for (const auto& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
  return lines;
}

}  // namespace pictures
