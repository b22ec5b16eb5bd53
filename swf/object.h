// The root of everything that writes itself into a movie, and the SWF tag base.
#pragma once

#include <cstdint>
#include <memory>

#include "swf/bits.h"

class TBasedSWFObject {
 public:
  TBasedSWFObject() = default;
  virtual ~TBasedSWFObject() = default;
  TBasedSWFObject(const TBasedSWFObject&) = delete;
  TBasedSWFObject& operator=(const TBasedSWFObject&) = delete;

  // Copies all fields from an object of the same class (deep copy of owned parts).
  virtual void Assign(const TBasedSWFObject& source) = 0;
  // 0 for tag objects, 1 for the builder's objects.
  virtual int LibraryLevel() const = 0;
  virtual uint8_t MinVersion() const { return 1; }
  virtual void WriteToStream(TBitsEngine& be) = 0;
  // The object's tags are written for good: drops what only their writing
  // needed (records, scripts, contained tags). Ids, depths and bounds stay.
  virtual void ReleaseWritten() {}
};

class TSWFObject : public TBasedSWFObject {
 public:
  TSWFObject() = default;

  uint32_t BodySize = 0;
  uint16_t TagID = 240;

  void Assign(const TBasedSWFObject& source) override;
  int LibraryLevel() const override { return 0; }
  // Measures the body in a scratch stream, then writes header and body.
  void WriteToStream(TBitsEngine& be) override;
  // Reads the body; the header is already read and BodySize set. The engine's
  // stream holds at least the body (the stream reader hands every tag a stream
  // of exactly its body, so a read past it throws).
  virtual void ReadFromStream(TBitsEngine& be) { (void)be; }
  virtual void WriteTagBody(TBitsEngine& be) { (void)be; }

  uint32_t GetFullSize() const;
  static bool IsLongHeader(uint16_t tagID, uint32_t bodySize);
};

// A tag whose body is already encoded: header by the same rule, then size
// bytes from data at its current position (size 0: the whole of data).
void WriteTagData(TStream& dest, uint16_t tagCode, TMemoryStream& data, uint32_t size = 0);
// Writes the 2- or 6-byte header for a body of bodySize bytes.
void WriteTagHeader(TStream& dest, uint16_t tagCode, uint32_t bodySize);
