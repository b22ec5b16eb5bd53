// Tags carrying a block of data (bitmaps here; sound and video derive from the
// same data object), and the bitmap tags DefineBits, JPEGTables,
// DefineBitsJPEG2/3 and DefineBitsLossless/2.
//
// The library never compresses or decompresses image data: JPEG blocks are
// kept without their first start-of-image and last end-of-image marker (the
// tags add both), lossless blocks are the zlib stream as it stands in the file.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "swf/object.h"

class TSWFDataObject;

// Writes a data block through the tag body's engine at write time (called once
// per write of the tag). User data is whatever the handler captures.
using TSWFDataWriteEvent = std::function<void(TSWFDataObject& sender, TBitsEngine& be)>;

// A data block that is either owned by the tag or lent by the producer, who
// keeps it alive until the movie has been saved.
class TSWFDataBlock {
 public:
  void Set(std::vector<uint8_t> data);
  void SetRef(const uint8_t* data, size_t size);
  void Clear() { Set({}); }

  const uint8_t* Data() const { return owns_ ? owned_.data() : lent_; }
  int32_t Size() const { return size_; }
  bool Owns() const { return owns_; }
  // Copies the bytes; the copy always owns them.
  void CopyFrom(const TSWFDataBlock& source);
  // Reads n bytes, checking first that the stream holds them.
  void Read(TBitsEngine& be, int64_t n);
  void Write(TBitsEngine& be) const;

 private:
  std::vector<uint8_t> owned_;
  const uint8_t* lent_ = nullptr;
  int32_t size_ = 0;
  bool owns_ = true;
};

class TSWFDataObject : public TSWFObject {
 public:
  // Either the stored block or, when assigned, the handler is written.
  TSWFDataWriteEvent OnDataWrite;

  void SetData(std::vector<uint8_t> data) { data_.Set(std::move(data)); }
  void SetDataRef(const uint8_t* data, size_t size) { data_.SetRef(data, size); }
  const uint8_t* GetData() const { return data_.Data(); }
  int32_t GetDataSize() const { return data_.Size(); }
  bool GetOwnsData() const { return data_.Owns(); }

  // Copies the handler when the source has one, otherwise the bytes.
  void Assign(const TBasedSWFObject& source) override;

 protected:
  TSWFDataObject() = default;
  void WriteData(TBitsEngine& be);
  void ReadData(TBitsEngine& be, int64_t n) { data_.Read(be, n); }

 private:
  TSWFDataBlock data_;
};

class TSWFImageTag : public TSWFDataObject {
 public:
  uint16_t CharacterId = 0;
  void Assign(const TBasedSWFObject& source) override;

 protected:
  TSWFImageTag() = default;
};

//  DefineBits: CharacterId:16 FF D8 data FF D9
class TSWFDefineBits : public TSWFImageTag {
 public:
  TSWFDefineBits() { TagID = 6; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  JPEGTables: FF D8 data FF D9
class TSWFJPEGTables : public TSWFDataObject {
 public:
  TSWFJPEGTables() { TagID = 8; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineBitsJPEG2: as DefineBits
class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
 public:
  TSWFDefineBitsJPEG2() { TagID = 21; }
  uint8_t MinVersion() const override { return 2; }
};

//  DefineBitsJPEG3: CharacterId:16 AlphaOffset:32 FF D8 data FF D9 alpha
// AlphaOffset = length of the JPEG part including both markers.
class TSWFDefineBitsJPEG3 : public TSWFDefineBitsJPEG2 {
 public:
  TSWFDefineBitsJPEG3() { TagID = 35; }

  TSWFDataWriteEvent OnAlphaDataWrite;
  void SetAlphaData(std::vector<uint8_t> data) { alpha_.Set(std::move(data)); }
  void SetAlphaDataRef(const uint8_t* data, size_t size) { alpha_.SetRef(data, size); }
  const uint8_t* GetAlphaData() const { return alpha_.Data(); }
  int32_t GetAlphaDataSize() const { return alpha_.Size(); }
  bool GetOwnsAlphaData() const { return alpha_.Owns(); }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 private:
  TSWFDataBlock alpha_;
};

//  DefineBitsLossless: CharacterId:16 Format:8 Width:16 Height:16
//                      [ColorTableSize:8 only for format 3] zlib data
class TSWFDefineBitsLossless : public TSWFImageTag {
 public:
  TSWFDefineBitsLossless() { TagID = 20; }

  uint8_t BitmapColorTableSize = 0;  // entries - 1
  uint8_t BitmapFormat = 0;  // 3 colour-mapped, 4 15-bit, 5 24/32-bit
  uint16_t BitmapHeight = 0;
  uint16_t BitmapWidth = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 2; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

class TSWFDefineBitsLossless2 : public TSWFDefineBitsLossless {
 public:
  TSWFDefineBitsLossless2() { TagID = 36; }
  uint8_t MinVersion() const override { return 3; }
};
