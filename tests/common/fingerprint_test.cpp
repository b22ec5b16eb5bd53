#include "common/fingerprint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::string Hex(const TFingerprint& f) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (uint8_t b : f) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(Fingerprint, KnownValues) {
  EXPECT_EQ(Hex(Fingerprint("", 0)), std::string(32, '0'));
  const std::string fox = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(Hex(Fingerprint(fox.data(), fox.size())), "6c1b07bc7bbc4be347939ac4a93c437a");
}

// Every length around the 16-byte blocks, and a change of any one bit of
// the last bytes, gives a fingerprint of its own.
TEST(Fingerprint, EveryLengthAndBitCounts) {
  std::set<TFingerprint> seen;
  std::vector<uint8_t> bytes;
  size_t made = 0;
  for (size_t length = 0; length <= 40; ++length) {
    seen.insert(Fingerprint(bytes.data(), bytes.size()));
    ++made;
    for (size_t back = 1; back <= std::min<size_t>(length, 17); ++back) {
      for (int bit = 0; bit < 8; ++bit) {
        std::vector<uint8_t> changed = bytes;
        changed[length - back] ^= static_cast<uint8_t>(1u << bit);
        seen.insert(Fingerprint(changed.data(), changed.size()));
        ++made;
      }
    }
    bytes.push_back(static_cast<uint8_t>(length * 37 + 11));
  }
  EXPECT_EQ(seen.size(), made);
}

}  // namespace
