#include "builder/image.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "builder/imageloader.h"
#include "builder/jpeg.h"
#include "builder/movie.h"
#include "common/fingerprint.h"
#include "swf/bitmaps.h"
#include "swf/deflate.h"
#include "swf/errors.h"

namespace {

// A fingerprint of bytes as text, for telling pictures apart.
std::string DigestText(const std::vector<uint8_t>& bytes) {
  const TFingerprint d = Fingerprint(bytes.data(), bytes.size());
  return std::string(d.begin(), d.end());
}

// The JPEG tags add the first start-of-image and the last end-of-image
// marker themselves.
void SetJPEGData(TSWFDataObject& tag, const std::vector<uint8_t>& file) {
  size_t begin = 0, end = file.size();
  if (end >= 2 && file[0] == 0xFF && file[1] == 0xD8) begin = 2;
  if (end - begin >= 2 && file[end - 2] == 0xFF && file[end - 1] == 0xD9) end -= 2;
  tag.SetDataRef(file.data() + begin, end - begin);
}

}  // namespace

TFlashImage::TFlashImage(TFlashMovie* owner, const std::string& fileName) : TFlashIDObject(owner) {
  if (!fileName.empty()) LoadDataFromFile(fileName);
}

TBMPReader& TFlashImage::BMP() {
  if (!BMP_) BMP_ = std::make_unique<TBMPReader>();
  return *BMP_;
}

TMemoryStream& TFlashImage::AlphaData() {
  if (!AlphaData_) AlphaData_ = std::make_unique<TMemoryStream>();
  return *AlphaData_;
}

bool TFlashImage::Compacting() const { return Owner && Owner->Compact; }

void TFlashImage::LoadDataFromFile(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // Everything is read before the image changes: a file that fails leaves
  // the image as it was, not half JPEG and half bitmap.
  if (ext == "JPG" || ext == "JPEG") {
    TFlashImage loaded;
    loaded.ConvertProgressiveJPEG_ = ConvertProgressiveJPEG_;
    loaded.Data_ = ReadWholeFile(fileName);
    loaded.IsJPEG_ = true;
    loaded.DataState_ = dsJPEGFile;
    TMemoryStream scan(loaded.Data_.data(), loaded.Data_.size());
    ReadJPEGSize(scan, loaded.Width_, loaded.Height_);
    if (loaded.ConvertProgressiveJPEG_) loaded.CheckProgressiveJPEG();
    ContentKey_.clear();
    IsJPEG_ = true;
    HasAlpha_ = false;
    BMP_.reset();
    Data_ = std::move(loaded.Data_);
    DataState_ = loaded.DataState_;
    Width_ = loaded.Width_;
    Height_ = loaded.Height_;
    if (Compacting()) ContentKey_ = "J" + DigestText(Data_);
  } else if (ext == "BMP") {
    std::vector<uint8_t> bytes = ReadWholeFile(fileName);
    auto jpeg = Compacting() ? JPEGSourceOf(fileName, bytes) : nullptr;
    // Known already: nothing to convert or compress.
    if (TakeBMP(std::move(bytes), std::move(jpeg))) return;
  } else {
    throw ESWFError("Image format \"" + ext + "\" not supported!");
  }
  SharedWith_ = nullptr;
  if (Compacting() && !ContentKey_.empty()) Owner->ShareImage(*this);
}

uint16_t TFlashImage::GetCharacterId() const {
  return SharedWith_ ? SharedWith_->GetCharacterId() : CharacterId;
}

void TFlashImage::ShareWith(TFlashImage& source) {
  if (&source == this) return;
  SharedWith_ = source.SharedWith_ ? source.SharedWith_ : &source;
  IsJPEG_ = SharedWith_->IsJPEG_;
  HasAlpha_ = SharedWith_->HasAlpha_;
  Width_ = SharedWith_->Width_;
  Height_ = SharedWith_->Height_;
  BitmapFormat_ = SharedWith_->BitmapFormat_;
  DataState_ = SharedWith_->DataState_;
  Data_.clear();
  Data_.shrink_to_fit();
  BMP_.reset();
  AlphaData_.reset();
}

void TFlashImage::LoadDataFromBMP(std::vector<uint8_t> bytes, std::shared_ptr<const std::vector<uint8_t>> jpegSource) {
  if (TakeBMP(std::move(bytes), Compacting() ? std::move(jpegSource) : nullptr)) return;
  SharedWith_ = nullptr;
  if (Compacting() && !ContentKey_.empty()) Owner->ShareImage(*this);
}

bool TFlashImage::TakeBMP(std::vector<uint8_t> bytes, std::shared_ptr<const std::vector<uint8_t>> jpeg) {
  // Told apart by the file's bytes, which the reader then takes over.
  std::string key = Compacting() ? "B" + DigestText(bytes) : std::string();
  auto reader = std::make_unique<TBMPReader>();
  reader->LoadFromBytes(std::move(bytes));
  ContentKey_.clear();
  IsJPEG_ = false;
  HasAlpha_ = false;
  BMP_ = std::move(reader);
  Data_.clear();
  GetBMPInfo();
  // Colour-mapped pictures stay apart: SetTransparentColor may change them.
  if (!Compacting() || BitmapFormat_ == kBitmapFormatColorMapped) return false;
  ContentKey_ = std::move(key);
  if (TFlashImage* earlier = Owner->ImageWithContent(ContentKey_); earlier && earlier != this) {
    ShareWith(*earlier);
    return true;
  }
  uint16_t w = 0, h = 0;
  if (jpeg) {
    TMemoryStream scan(jpeg->data(), jpeg->size());
    ReadJPEGSize(scan, w, h);
  }
  if (jpeg && w == Width_ && h == Height_) {
    // The BMP holds exactly the decoded JPEG: its own data is far smaller.
    IsJPEG_ = true;
    HasAlpha_ = false;
    BMP_.reset();
    Data_ = *jpeg;
    DataState_ = dsJPEGFile;
  } else {
    // Compressed now, so that no picture stays decoded in memory.
    MakeLosslessData();
    BMP_.reset();
  }
  return false;
}

// A JPEG file without a baseline frame header may be progressive: decode it
// and, if so, keep a baseline copy instead.
void TFlashImage::CheckProgressiveJPEG() {
  if (DataState_ != dsJPEGFile || (Width_ != 0 && Height_ != 0)) return;
  std::vector<uint8_t> baseline;
  uint16_t w = 0, h = 0;
  bool converted = ReencodeProgressiveJPEG(Data_, baseline, w, h);
  Width_ = w;
  Height_ = h;
  if (converted) {
    Data_ = std::move(baseline);
    DataState_ = dsJPEGReencoded;
  }
}

void TFlashImage::SetConvertProgressiveJPEG(bool flag) {
  if (flag && DataState_ == dsJPEGFile) CheckProgressiveJPEG();
  ConvertProgressiveJPEG_ = flag;
}

void TFlashImage::GetBMPInfo() {
  const TBMPReader& bmp = *BMP_;
  Width_ = static_cast<uint16_t>(bmp.Width());
  Height_ = static_cast<uint16_t>(bmp.Height());
  BitmapFormat_ = bmp.BitmapFormat();
  RowWidth_ = static_cast<uint16_t>(bmp.RowWidth());
  ColorCount_ = BitmapFormat_ == kBitmapFormatColorMapped ? bmp.ColorCount() : 0;
  if (BitmapFormat_ == kBitmapFormatARGB32) HasAlpha_ = true;
  DataState_ = dsLossless;
}

void TFlashImage::SetTransparentColor(uint32_t color) {
  if (BitmapFormat_ != kBitmapFormatColorMapped || !BMP_ || IsJPEG_) return;
  HasAlpha_ = true;
  const uint8_t r = color & 0xFF, g = color >> 8 & 0xFF, b = color >> 16 & 0xFF, a = color >> 24;
  auto& palette = BMP_->Palette();
  for (uint32_t i = 0; i < ColorCount_ && i < palette.size(); ++i) {
    TBMPColor& e = palette[i];
    if (e.R != r || e.G != g || e.B != b) continue;
    e.A = a;
    if (a == 0) e.R = e.G = e.B = 0;
  }
  Data_.clear();  // made again, with the RGBA palette, when written
}

void TFlashImage::MakeLosslessData() {
  if (!BMP_) return;
  Data_ = TDeflater::Compress(
      [this](const TDeflater::TSink& add) { BMP_->WriteLosslessPixels(HasAlpha_, add); });
  DataState_ = dsLossless;
}

uint8_t TFlashImage::MinVersion() const {
  if (SharedWith_) return 1;  // writes nothing
  // DefineBitsJPEG3 needs version 3 as well.
  bool jpegAlpha = IsJPEG_ && AlphaData_ && AlphaData_->Size() > 0;
  return HasAlpha_ || jpegAlpha ? 3 : 2;
}

void TFlashImage::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  auto* s = dynamic_cast<const TFlashImage*>(&source);
  if (!s) return;
  AlphaData_ = s->AlphaData_ ? std::make_unique<TMemoryStream>(s->AlphaData_->Data()) : nullptr;
  IsJPEG_ = s->IsJPEG_;
  BMP_ = s->BMP_ ? std::make_unique<TBMPReader>(*s->BMP_) : nullptr;
  ColorCount_ = s->ColorCount_;
  ConvertProgressiveJPEG_ = s->ConvertProgressiveJPEG_;
  Data_ = s->Data_;
  DataState_ = s->DataState_;
  HasAlpha_ = s->HasAlpha_;
  Height_ = s->Height_;
  RowWidth_ = s->RowWidth_;
  Width_ = s->Width_;
  BitmapFormat_ = s->BitmapFormat_;
  SharedWith_ = s->SharedWith_;
  ContentKey_ = s->ContentKey_;
}

void TFlashImage::WriteToStream(TBitsEngine& be) {
  if (SharedWith_) return;
  if (IsJPEG_) {
    if (AlphaData_ && AlphaData_->Size() > 0) {
      TSWFDefineBitsJPEG3 tag;
      tag.CharacterId = CharacterId;
      SetJPEGData(tag, Data_);
      const std::vector<uint8_t>& alpha = AlphaData_->Data();
      tag.SetAlphaData(TDeflater::Compress(alpha.data(), alpha.size()));
      tag.WriteToStream(be);
    } else {
      TSWFDefineBitsJPEG2 tag;
      tag.CharacterId = CharacterId;
      SetJPEGData(tag, Data_);
      tag.WriteToStream(be);
    }
    return;
  }
  if (Data_.empty()) MakeLosslessData();
  std::unique_ptr<TSWFDefineBitsLossless> tag = HasAlpha_
                                                    ? std::make_unique<TSWFDefineBitsLossless2>()
                                                    : std::make_unique<TSWFDefineBitsLossless>();
  tag->CharacterId = CharacterId;
  // Our 32-bit format is written as SWF format 5 in a DefineBitsLossless2.
  tag->BitmapFormat =
      BitmapFormat_ == kBitmapFormatARGB32 ? uint8_t{kBitmapFormatRGB24} : BitmapFormat_;
  tag->BitmapWidth = Width_;
  tag->BitmapHeight = Height_;
  if (BitmapFormat_ == kBitmapFormatColorMapped)
    tag->BitmapColorTableSize = static_cast<uint8_t>(ColorCount_ - 1);
  tag->SetDataRef(Data_.data(), Data_.size());
  tag->WriteToStream(be);
}
