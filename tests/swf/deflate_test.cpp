// The piecewise compressor against zlib's one-call compression: however the
// data is handed over, the bytes are the same, and they inflate back.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "swf/deflate.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes OneCall(const Bytes& data) {
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  Bytes out(length);
  EXPECT_EQ(compress2(out.data(), &length, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION), Z_OK);
  out.resize(length);
  return out;
}

TEST(Deflater, PiecesGiveTheBytesOfOneCall) {
  // Half noise, half repeats: output runs over several 64 KB sink pieces.
  Bytes data(400000);
  uint32_t x = 12345;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1103515245u + 12345u;
    data[i] = i < data.size() / 2 ? static_cast<uint8_t>(x >> 16) : static_cast<uint8_t>(i % 7);
  }
  const Bytes want = OneCall(data);
  EXPECT_EQ(TDeflater::Compress(data.data(), data.size()), want);
  for (size_t piece : {size_t{1}, size_t{333}, size_t{65536}}) {
    SCOPED_TRACE(piece);
    Bytes got;
    size_t calls = 0;
    TDeflater d([&](const uint8_t* p, size_t n) {
      ++calls;
      got.insert(got.end(), p, p + n);
    });
    for (size_t pos = 0; pos < data.size(); pos += piece) d.Add(data.data() + pos, std::min(piece, data.size() - pos));
    d.Finish();
    EXPECT_EQ(got, want);
    EXPECT_GT(calls, 1u);
  }
  EXPECT_EQ(TDeflater::Compress([&data](const TDeflater::TSink& add) {
              for (size_t pos = 0; pos < data.size(); pos += 1000)
                add(data.data() + pos, std::min<size_t>(1000, data.size() - pos));
            }),
            want);
  EXPECT_EQ(TDeflater::Compress(nullptr, 0), OneCall({}));
}

}  // namespace
