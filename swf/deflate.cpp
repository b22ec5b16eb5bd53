/*
 * Compresses input given a piece at a time; whenever zlib fills part of the 64 KiB buffer, those
 * bytes go straight to the sink, and Compress gathers them into one vector.
 */
#include "swf/deflate.h"

#include <algorithm>

#include "swf/errors.h"

TDeflater::TDeflater(TSink sink) : sink_(std::move(sink)), out_(65536) {
  if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) ThrowFormatError("Cannot start zlib compression");
}

TDeflater::~TDeflater() { deflateEnd(&z_); }

void TDeflater::Add(const uint8_t* data, size_t size) { Run(data, size, Z_NO_FLUSH); }

void TDeflater::Finish() { Run(nullptr, 0, Z_FINISH); }

void TDeflater::Run(const uint8_t* data, size_t size, int flush) {
  // zlib counts in 32 bits: large inputs go in slices.
  do {
    // Slices hold at most 2^30 bytes, so 3 GiB goes in as three 1 GiB slices; the outer do-while
    // still runs once for the empty input of Finish.
    const size_t slice = std::min<size_t>(size, size_t{1} << 30);
    z_.next_in = const_cast<Bytef*>(data);
    z_.avail_in = static_cast<uInt>(slice);
    // Only the last slice gets the caller's flush mode, so Z_FINISH is never issued while input
    // remains.
    const int mode = slice == size ? flush : Z_NO_FLUSH;
    int rc;
    // Deflate again while the buffer came back full, or, when finishing, until zlib reports the
    // end of the stream.
    do {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      rc = deflate(&z_, mode);
      if (rc == Z_STREAM_ERROR) ThrowFormatError("zlib compression failed");
      if (out_.size() > z_.avail_out) sink_(out_.data(), out_.size() - z_.avail_out);
    } while (z_.avail_out == 0 || (mode == Z_FINISH && rc != Z_STREAM_END));
    data += slice;
    size -= slice;
  } while (size > 0);
}

std::vector<uint8_t> TDeflater::Compress(const std::function<void(const TSink& add)>& produce) {
  std::vector<uint8_t> out;
  TDeflater deflater([&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); });
  produce([&deflater](const uint8_t* p, size_t n) { deflater.Add(p, n); });
  deflater.Finish();
  out.shrink_to_fit();
  return out;
}

std::vector<uint8_t> TDeflater::Compress(const uint8_t* data, size_t size) {
  return Compress([data, size](const TSink& add) { add(data, size); });
}
