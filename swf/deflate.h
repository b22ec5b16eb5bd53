// zlib compression of data handed over a piece at a time: the same bytes as
// compressing it whole, without ever holding the whole (a movie body, the
// pixels of a large picture).
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TDeflater {
 public:
  using TSink = std::function<void(const uint8_t* data, size_t size)>;

  // The compressed bytes go to sink as they come. ESWFFormatError when zlib
  // cannot start or fails.
  explicit TDeflater(TSink sink);
  ~TDeflater();
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Add(const uint8_t* data, size_t size);
  // Ends the stream; nothing may be added afterwards.
  void Finish();

  // The compressed bytes of data, whole.
  static std::vector<uint8_t> Compress(const uint8_t* data, size_t size);
  // The compressed bytes of what produce hands, a piece at a time, to the
  // sink it is given.
  static std::vector<uint8_t> Compress(const std::function<void(const TSink& add)>& produce);

 private:
  void Run(const uint8_t* data, size_t size, int flush);

  TSink sink_;
  z_stream z_{};
  std::vector<uint8_t> out_;
};
