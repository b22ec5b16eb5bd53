// MD5 digest and the MD5-based password hash ("$1$" crypt) of the Protect tags.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class TMD5 {
 public:
  TMD5();
  void Update(const void* data, size_t length);
  void Update(const std::string& s) { Update(s.data(), s.size()); }
  std::array<uint8_t, 16> Final();

 private:
  void Transform(const uint8_t block[64]);
  uint32_t state_[4];
  uint64_t length_ = 0;  // bytes fed so far
  uint8_t buffer_[64];
  size_t used_ = 0;
};

std::array<uint8_t, 16> MD5Digest(const std::string& s);
std::string MD5Hex(const std::string& s);
// "$1$" + salt + "$" + 22 characters; the salt is cut to 8 characters.
std::string MD5Crypt(const std::string& password, const std::string& salt);
