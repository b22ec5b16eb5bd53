#include "swf/bitmaps.h"

#include <string>

#include "swf/errors.h"

namespace {

template <class T>
const T& SourceAs(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  return *s;
}

constexpr uint16_t kSOI = 0xD8FF;  // the bytes FF D8, read or written little-endian
constexpr uint16_t kEOI = 0xD9FF;  // FF D9

// Bytes of the body still unread, by the declared size and by the stream.
int64_t BodyLeft(const TBitsEngine& be, int64_t start, uint32_t bodySize) {
  int64_t left = start + static_cast<int64_t>(bodySize) - be.Position();
  if (left > be.Remaining()) ThrowStreamError("Tag body shorter than its declared size");
  return left;
}

// Skips 16-bit values up to and including the first start-of-image marker;
// returns the length of the data block: what is left but the closing two bytes.
int64_t SkipToJPEGStart(TBitsEngine& be, int64_t start, uint32_t bodySize) {
  for (;;) {
    if (BodyLeft(be, start, bodySize) < 2) ThrowFormatError("JPEG data without start marker");
    if (be.ReadWord() == kSOI) break;
  }
  int64_t n = BodyLeft(be, start, bodySize) - 2;
  if (n < 0) ThrowFormatError("JPEG data without end marker");
  return n;
}

// The closing value must be the end-of-image marker: the writer puts one there
// again, so dropping anything else (a PNG or GIF block, bytes after the image)
// would change the data. Such a tag is left unparsed instead.
void ReadEndMarker(TBitsEngine& be) {
  if (be.ReadWord() != kEOI) ThrowFormatError("JPEG data does not end with the end-of-image marker");
}

void WriteHandlerOrBlock(TSWFDataObject& sender, TBitsEngine& be, const TSWFDataWriteEvent& handler,
                         const TSWFDataBlock& block) {
  if (handler) {
    handler(sender, be);
  } else {
    block.Write(be);
  }
}

}  // namespace

// ---- data block ----------------------------------------------------------------------------

void TSWFDataBlock::Set(std::vector<uint8_t> data) {
  if (data.size() > INT32_MAX) throw ESWFError("Data block too large");
  owned_ = std::move(data);
  lent_ = nullptr;
  size_ = static_cast<int32_t>(owned_.size());
  owns_ = true;
}

void TSWFDataBlock::SetRef(const uint8_t* data, size_t size) {
  if (size > INT32_MAX) throw ESWFError("Data block too large");
  owned_.clear();
  owned_.shrink_to_fit();
  lent_ = data;
  size_ = data ? static_cast<int32_t>(size) : 0;
  owns_ = false;
}

void TSWFDataBlock::CopyFrom(const TSWFDataBlock& source) {
  const uint8_t* p = source.Data();
  Set(p ? std::vector<uint8_t>(p, p + source.Size()) : std::vector<uint8_t>());
}

void TSWFDataBlock::Read(TBitsEngine& be, int64_t n) {
  // Checked before allocating: a size field may claim more than the body holds.
  if (n < 0 || n > be.Remaining() || n > INT32_MAX) ThrowStreamError("Data block runs past the tag body");
  std::vector<uint8_t> data(static_cast<size_t>(n));
  if (n > 0) be.Stream.ReadBuffer(data.data(), data.size());
  Set(std::move(data));
}

void TSWFDataBlock::Write(TBitsEngine& be) const {
  if (size_ > 0) be.WriteBytes(Data(), static_cast<size_t>(size_));
}

// ---- data object and image tag -------------------------------------------------------------

void TSWFDataObject::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDataObject>(source);
  if (s.OnDataWrite) {
    OnDataWrite = s.OnDataWrite;
    data_.Clear();
  } else {
    OnDataWrite = nullptr;
    data_.CopyFrom(s.data_);
  }
}

void TSWFDataObject::WriteData(TBitsEngine& be) { WriteHandlerOrBlock(*this, be, OnDataWrite, data_); }

void TSWFImageTag::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  CharacterId = SourceAs<TSWFImageTag>(source).CharacterId;
}

// ---- JPEG tags -----------------------------------------------------------------------------

void TSWFDefineBits::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  CharacterId = be.ReadWord();
  ReadData(be, SkipToJPEGStart(be, start, BodySize));
  ReadEndMarker(be);
}

void TSWFDefineBits::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(kSOI);
  WriteData(be);
  be.WriteWord(kEOI);
}

void TSWFJPEGTables::ReadFromStream(TBitsEngine& be) {
  ReadData(be, SkipToJPEGStart(be, be.Position(), BodySize));
  ReadEndMarker(be);
}

void TSWFJPEGTables::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(kSOI);
  WriteData(be);
  be.WriteWord(kEOI);
}

void TSWFDefineBitsJPEG3::Assign(const TBasedSWFObject& source) {
  TSWFDefineBitsJPEG2::Assign(source);
  auto& s = SourceAs<TSWFDefineBitsJPEG3>(source);
  if (s.OnAlphaDataWrite) {
    OnAlphaDataWrite = s.OnAlphaDataWrite;
    alpha_.Clear();
  } else {
    OnAlphaDataWrite = nullptr;
    alpha_.CopyFrom(s.alpha_);
  }
}

void TSWFDefineBitsJPEG3::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  CharacterId = be.ReadWord();
  uint32_t offset = be.ReadDWord();
  // The offset covers both markers; what follows the JPEG part is alpha.
  int64_t left = BodyLeft(be, start, BodySize);
  if (offset < 4 || offset > left) ThrowFormatError("Bad alpha data offset " + std::to_string(offset));
  // Only a JPEG part survives a re-write, which adds both markers again.
  if (be.ReadWord() != kSOI) ThrowFormatError("JPEG data does not start with the start-of-image marker");
  ReadData(be, static_cast<int64_t>(offset) - 4);
  ReadEndMarker(be);
  alpha_.Read(be, left - offset);
}

void TSWFDefineBitsJPEG3::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  int64_t offsetAt = be.Position();
  be.WriteDWord(0);
  be.WriteWord(kSOI);
  WriteData(be);
  be.WriteWord(kEOI);
  int64_t end = be.Position();
  be.Stream.Seek(offsetAt);
  be.WriteDWord(static_cast<uint32_t>(end - offsetAt - 4));
  be.Stream.Seek(end);
  WriteHandlerOrBlock(*this, be, OnAlphaDataWrite, alpha_);
}

// ---- lossless tags -------------------------------------------------------------------------

void TSWFDefineBitsLossless::Assign(const TBasedSWFObject& source) {
  TSWFImageTag::Assign(source);
  auto& s = SourceAs<TSWFDefineBitsLossless>(source);
  BitmapColorTableSize = s.BitmapColorTableSize;
  BitmapFormat = s.BitmapFormat;
  BitmapHeight = s.BitmapHeight;
  BitmapWidth = s.BitmapWidth;
}

void TSWFDefineBitsLossless::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  CharacterId = be.ReadWord();
  BitmapFormat = be.ReadByte();
  BitmapWidth = be.ReadWord();
  BitmapHeight = be.ReadWord();
  if (BitmapFormat == 3) BitmapColorTableSize = be.ReadByte();
  ReadData(be, BodyLeft(be, start, BodySize));
}

void TSWFDefineBitsLossless::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteByte(BitmapFormat);
  be.WriteWord(BitmapWidth);
  be.WriteWord(BitmapHeight);
  if (BitmapFormat == 3) be.WriteByte(BitmapColorTableSize);
  WriteData(be);
}
