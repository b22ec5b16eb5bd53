// The converter's picture decoding front end: GIF, JPEG and PNG files become
// a 32-bit bitmap with alpha, which the converter saves as a 32-bit BMP file
// and hands to the image builder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A 32-bit bitmap: one word per pixel, alpha in bits 24-31, red 16-23,
// green 8-15, blue 0-7; rows top first.
class TBitmap32 {
 public:
  enum class TDrawMode : uint8_t { Opaque, Blend };

  TBitmap32() = default;
  // Every pixel set to fill (opaque black by default).
  TBitmap32(uint32_t width, uint32_t height, uint32_t fill = 0xFF000000u);
  // Takes over pixels decoded elsewhere (width x height, rows top first).
  TBitmap32(uint32_t width, uint32_t height, std::vector<uint32_t>&& pixels);

  uint32_t Width() const { return Width_; }
  uint32_t Height() const { return Height_; }
  bool Empty() const { return Width_ == 0 || Height_ == 0; }
  uint32_t* ScanLine(uint32_t y) { return Pixels_.data() + static_cast<size_t>(y) * Width_; }
  const uint32_t* ScanLine(uint32_t y) const {
    return Pixels_.data() + static_cast<size_t>(y) * Width_;
  }
  uint32_t& Pixel(uint32_t x, uint32_t y) { return ScanLine(y)[x]; }
  uint32_t Pixel(uint32_t x, uint32_t y) const { return ScanLine(y)[x]; }
  std::vector<uint32_t>& Pixels() { return Pixels_; }
  const std::vector<uint32_t>& Pixels() const { return Pixels_; }

  // Blend after a decoder gave the picture transparency.
  TDrawMode DrawMode = TDrawMode::Opaque;

  // A bitmap decoded from an opaque baseline JPEG file keeps that file, so
  // that the BMP file it is saved as can be stored in a movie as the JPEG
  // data itself (see JPEGSourceOf). Pixels changed since the decode drop
  // the link.
  void SetJPEGSource(std::shared_ptr<const std::vector<uint8_t>> jpeg);
  // That JPEG file, while the pixels are still the decoded ones; else null.
  std::shared_ptr<const std::vector<uint8_t>> JPEGSource() const;

  // A 32-bit BMP file: 40-byte info header, rows bottom first, each pixel
  // B, G, R, A. An empty bitmap gives a valid file without pixels.
  std::vector<uint8_t> SaveToBMP() const;
  void SaveToFile(const std::string& path) const;
  // Reads any BMP file the builder's reader knows (ESWFFormatError when
  // damaged, EStreamError when it cannot be opened).
  void LoadFromFile(const std::string& path);

 private:
  uint64_t PixelsHash() const;
  std::shared_ptr<const std::vector<uint8_t>> JPEGSource_;
  uint64_t JPEGPixelsHash_ = 0;
  uint32_t Width_ = 0;
  uint32_t Height_ = 0;
  std::vector<uint32_t> Pixels_;
};

// The JPEG file whose decoded pixels the BMP file at path holds, when
// SaveToFile wrote that file from a bitmap with a JPEG source and bmpBytes
// are still its bytes; null otherwise.
std::shared_ptr<const std::vector<uint8_t>> JPEGSourceOf(const std::string& path,
                                                        const std::vector<uint8_t>& bmpBytes);

// "No transparent colour" as a packed colour value.
constexpr int32_t kNoTransparentColor = 0x1FFFFFFF;

// One decoder per file format. Damaged data raises ESWFFormatError with a
// message naming the problem; the caller logs it and goes on without picture.
class TAbstractImages {
 public:
  virtual ~TAbstractImages() = default;
  TAbstractImages() = default;
  TAbstractImages(const TAbstractImages&) = delete;
  TAbstractImages& operator=(const TAbstractImages&) = delete;

  // Reads the file (EStreamError when it cannot be read) and decodes it.
  virtual std::unique_ptr<TBitmap32> LoadImage(const std::string& fileName);
  // Decodes a whole file held in memory; never returns null.
  virtual std::unique_ptr<TBitmap32> Decode(const uint8_t* data, size_t size) = 0;
  // Packed colour (red in bits 0-7) of the transparency found by the last decode.
  virtual int32_t TransparentColor() const = 0;
  virtual bool IsTransparent() const { return false; }

 protected:
  std::string FileName;
};

class TJpgImages : public TAbstractImages {
 public:
  std::unique_ptr<TBitmap32> Decode(const uint8_t* data, size_t size) override;
  int32_t TransparentColor() const override { return 255; }
};

// The first image of the file, drawn on the logical screen. Pixels of the
// transparent index, the screen outside the image, and every pixel of the
// background colour are made fully transparent.
class TGifImages : public TAbstractImages {
 public:
  std::unique_ptr<TBitmap32> Decode(const uint8_t* data, size_t size) override;
  // Low byte (red) of the transparent index's colour; 0 without transparency.
  int32_t TransparentColor() const override { return Transparent_ ? TransparentColor_ & 0xFF : 0; }
  bool IsTransparent() const override { return Transparent_; }

 private:
  bool Transparent_ = false;
  int32_t TransparentColor_ = 0;
};

// Transparency rules: (a) a grey or true-colour key, or a palette whose
// transparency table has exactly one entry below 255 and that entry is 0:
// every pixel of that colour gets alpha 0; (b) an alpha channel, or a
// palette whose single entry below 255 is partly transparent: the alpha
// values are kept; (c) any other palette transparency table: opaque.
class TPngImages : public TAbstractImages {
 public:
  std::unique_ptr<TBitmap32> Decode(const uint8_t* data, size_t size) override;
  // The key colour of rule (a), else kNoTransparentColor.
  int32_t TransparentColor() const override { return TransparentColor_; }

 private:
  int32_t TransparentColor_ = kNoTransparentColor;
};

// Process-wide; keeps the decoder of the last load.
class TImageLoader {
 public:
  static TImageLoader& getInstance();

  // A new bitmap; null when the file does not exist or its lower-cased
  // extension is none of ".gif", ".jpg", ".png". A damaged file raises
  // ESWFFormatError.
  std::unique_ptr<TBitmap32> LoadImage(const std::string& fileName);
  // Asked of the decoder of the last load (255 and false before any load).
  int32_t TransparentColor() const { return Last_ ? Last_->TransparentColor() : 255; }
  bool IsTransparent() const { return Last_ ? Last_->IsTransparent() : false; }

 private:
  std::unique_ptr<TAbstractImages> Last_;
};
