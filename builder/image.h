// A bitmap of the movie: a JPEG file becomes DefineBitsJPEG2 (DefineBitsJPEG3
// with an alpha plane), a BMP file DefineBitsLossless, or DefineBitsLossless2
// when it carries alpha. Shapes show it through a bitmap fill.
//
// In a compacting movie (TFlashMovie::Compact) a BMP file written from an
// opaque baseline JPEG (TBitmap32::SaveToFile) is stored as that JPEG's data,
// a picture whose decoded content an earlier image holds is stored once and
// shared, and lossless pixels are compressed when loaded, not kept decoded
// (colour-mapped pictures excepted: SetTransparentColor may still change them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/bmpreader.h"
#include "builder/object.h"
#include "swf/stream.h"

class TFlashImage : public TFlashIDObject {
 public:
  enum TDataState : uint8_t {
    dsNone = 0,
    dsEmpty = 1,
    dsLossless = 2,       // pixel format known; data made when written
    dsJPEGReencoded = 3,  // baseline JPEG made from a progressive file
    dsJPEGFile = 4,       // the JPEG file itself
  };

  // With a file name the file is loaded at once.
  explicit TFlashImage(TFlashMovie* owner = nullptr, const std::string& fileName = "");

  // ".jpg"/".jpeg" or ".bmp" (letter case ignored); any other extension
  // raises ESWFError "Image format "GIF" not supported!"; a damaged file
  // ESWFFormatError, a missing one EStreamError.
  void LoadDataFromFile(const std::string& fileName);
  // A whole BMP file held in memory, loaded as a ".bmp" file is
  // (ESWFFormatError when damaged; the image is then unchanged). When
  // compacting, jpegSource (the JPEG file the pixels were decoded from, see
  // TBitmap32::JPEGSource) is stored instead of the pixels.
  void LoadDataFromBMP(std::vector<uint8_t> bytes, std::shared_ptr<const std::vector<uint8_t>> jpegSource = nullptr);

  uint16_t Width() const { return Width_; }
  uint16_t Height() const { return Height_; }
  uint16_t RowWidth() const { return RowWidth_; }
  uint8_t BitmapFormat() const { return BitmapFormat_; }
  uint32_t ColorCount() const { return ColorCount_; }
  bool IsJPEG() const { return IsJPEG_; }
  bool HasAlpha() const { return HasAlpha_; }
  uint8_t DataState() const { return DataState_; }
  // An image whose picture an earlier image of the movie already holds
  // (compaction): it writes nothing and answers with that image's id.
  TFlashImage* SharedWith() const { return SharedWith_; }
  bool IsShared() const { return SharedWith_ != nullptr; }
  uint16_t GetCharacterId() const override;
  // What the picture is, for sharing: a digest of the decoded content; empty
  // until a compacting movie's image is loaded.
  const std::string& ContentKey() const { return ContentKey_; }
  // Makes this image stand for source, forgetting its own picture.
  void ShareWith(TFlashImage& source);
  // The tag's data part: JPEG bytes, or zlib-compressed pixels once made.
  const std::vector<uint8_t>& Data() const { return Data_; }
  // Decoded pixels of a BMP, created on first access.
  TBMPReader& BMP();
  // One byte per pixel for DefineBitsJPEG3, created on first access; not
  // yet compressed.
  TMemoryStream& AlphaData();

  // Colour-mapped images only: every palette entry in use with the packed
  // colour's red, green and blue (red in bits 0-7) takes its alpha; an alpha
  // of 0 clears the entry's colour too. The image then carries alpha.
  void SetTransparentColor(uint32_t color);
  // Switching on while the data is a JPEG file checks it again and converts
  // it when it is progressive.
  void SetConvertProgressiveJPEG(bool flag);
  bool GetConvertProgressiveJPEG() const { return ConvertProgressiveJPEG_; }

  // Compresses the reader's pixel data into Data.
  void MakeLosslessData();

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  void GetBMPInfo();
  // Loads the BMP bytes; true when an earlier image of the movie holds the
  // same picture and this one now shares it.
  bool TakeBMP(std::vector<uint8_t> bytes, std::shared_ptr<const std::vector<uint8_t>> jpeg);
  void CheckProgressiveJPEG();

  bool Compacting() const;

  TFlashImage* SharedWith_ = nullptr;
  std::string ContentKey_;
  std::unique_ptr<TMemoryStream> AlphaData_;
  bool IsJPEG_ = false;
  std::unique_ptr<TBMPReader> BMP_;
  uint32_t ColorCount_ = 0;
  bool ConvertProgressiveJPEG_ = false;
  std::vector<uint8_t> Data_;
  uint8_t DataState_ = dsNone;
  bool HasAlpha_ = false;
  uint16_t Height_ = 0;
  uint16_t RowWidth_ = 0;
  uint16_t Width_ = 0;
  uint8_t BitmapFormat_ = 0;
};
