#include "swf/object.h"

#include "swf/errors.h"

void TSWFObject::Assign(const TBasedSWFObject& source) {
  if (auto* s = dynamic_cast<const TSWFObject*>(&source)) BodySize = s->BodySize;
}

bool TSWFObject::IsLongHeader(uint16_t tagID, uint32_t bodySize) {
  // Lossless bitmaps and video streams always get the long form.
  return bodySize >= 63 || tagID == 20 || tagID == 36 || tagID == 60;
}

uint32_t TSWFObject::GetFullSize() const { return 2 + BodySize + (IsLongHeader(TagID, BodySize) ? 4 : 0); }

void WriteTagHeader(TStream& dest, uint16_t tagCode, uint32_t bodySize) {
  bool isLong = TSWFObject::IsLongHeader(tagCode, bodySize);
  //  RECORDHEADER: code:10 | length:6 (63 = a 32-bit length follows), little-endian
  uint16_t head = static_cast<uint16_t>((tagCode << 6) | (isLong ? 63 : bodySize));
  uint8_t b[6] = {static_cast<uint8_t>(head), static_cast<uint8_t>(head >> 8), static_cast<uint8_t>(bodySize),
                  static_cast<uint8_t>(bodySize >> 8), static_cast<uint8_t>(bodySize >> 16),
                  static_cast<uint8_t>(bodySize >> 24)};
  dest.Write(b, isLong ? 6 : 2);
}

void TSWFObject::WriteToStream(TBitsEngine& be) {
  TMemoryStream body;
  TBitsEngine bodyEngine(body);
  WriteTagBody(bodyEngine);
  // A body that ends inside a bit field is padded rather than losing the bits.
  bodyEngine.FlushLastByte(true);
  if (body.Size() > UINT32_MAX) ThrowFormatError("Tag body too large");
  BodySize = static_cast<uint32_t>(body.Size());
  be.FlushLastByte(true);
  WriteTagHeader(be.Stream, TagID, BodySize);
  be.Stream.Write(body.Data().data(), body.Data().size());
}

void WriteTagData(TStream& dest, uint16_t tagCode, TMemoryStream& data, uint32_t size) {
  if (size == 0) {
    if (data.Size() > UINT32_MAX) ThrowFormatError("Tag body too large");
    WriteTagHeader(dest, tagCode, static_cast<uint32_t>(data.Size()));
    dest.Write(data.Data().data(), data.Data().size());
    return;
  }
  WriteTagHeader(dest, tagCode, size);
  dest.CopyFrom(data, size);
}
