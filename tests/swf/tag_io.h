// Test helpers shared by the tag tests: write a whole tag, read one back from
// a stream holding exactly its body (as the stream reader hands it over).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "swf/object.h"

namespace tagio {

using Bytes = std::vector<uint8_t>;

inline Bytes Write(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteToStream(be);
  return ms.Data();
}

// Reads a whole tag (header and body) into tag; the reader must stop at the body end.
inline void ReadTag(TSWFObject& tag, const Bytes& bytes) {
  ASSERT_GE(bytes.size(), 2u);
  uint32_t len = (bytes[0] | (bytes[1] << 8)) & 63;
  size_t head = 2;
  if (len == 63) {
    ASSERT_GE(bytes.size(), 6u);
    len = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (bytes[5] << 24);
    head = 6;
  }
  ASSERT_EQ(head + len, bytes.size());
  TMemoryStream body(bytes.data() + head, len);
  TBitsEngine be(body);
  tag.BodySize = len;
  tag.ReadFromStream(be);
  EXPECT_EQ(body.Position(), static_cast<int64_t>(len)) << "reader must end at the body end";
}

}  // namespace tagio
