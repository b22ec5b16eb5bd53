#include "swf/md5.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr unsigned kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t Rotl(uint32_t x, unsigned c) { return (x << c) | (x >> (32 - c)); }

const char kItoa64[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

void To64(std::string& out, uint32_t v, int n) {
  while (n-- > 0) {
    out += kItoa64[v & 0x3F];
    v >>= 6;
  }
}

}  // namespace

TMD5::TMD5() : state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, buffer_{} {}

void TMD5::Transform(const uint8_t block[64]) {
  uint32_t m[16];
  for (int i = 0; i < 16; ++i) {
    m[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
           (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
  }
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (unsigned i = 0; i < 64; ++i) {
    uint32_t f;
    unsigned g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + Rotl(a + f + kK[i] + m[g], kShift[i]);
    a = t;
  }
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void TMD5::Update(const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length_ += length;
  while (length > 0) {
    size_t n = std::min(length, sizeof buffer_ - used_);
    std::memcpy(buffer_ + used_, p, n);
    used_ += n;
    p += n;
    length -= n;
    if (used_ == sizeof buffer_) {
      Transform(buffer_);
      used_ = 0;
    }
  }
}

std::array<uint8_t, 16> TMD5::Final() {
  uint64_t bits = length_ * 8;
  uint8_t pad = 0x80;
  Update(&pad, 1);
  uint8_t zero = 0;
  while (used_ != 56) Update(&zero, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = static_cast<uint8_t>(bits >> (8 * i));
  Update(len, 8);
  std::array<uint8_t, 16> out;
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[i * 4 + k] = static_cast<uint8_t>(state_[i] >> (8 * k));
  return out;
}

std::array<uint8_t, 16> MD5Digest(const std::string& s) {
  TMD5 md;
  md.Update(s);
  return md.Final();
}

std::string MD5Hex(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : MD5Digest(s)) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::string MD5Crypt(const std::string& password, const std::string& salt) {
  const std::string magic = "$1$";
  std::string s = salt.substr(0, 8);
  if (auto p = s.find('$'); p != std::string::npos) s.resize(p);

  TMD5 alt;
  alt.Update(password);
  alt.Update(s);
  alt.Update(password);
  auto altSum = alt.Final();

  TMD5 ctx;
  ctx.Update(password);
  ctx.Update(magic);
  ctx.Update(s);
  for (size_t n = password.size(); n > 0; n -= std::min<size_t>(n, 16)) ctx.Update(altSum.data(), std::min<size_t>(n, 16));
  for (size_t n = password.size(); n > 0; n >>= 1) {
    if (n & 1) {
      uint8_t z = 0;
      ctx.Update(&z, 1);
    } else {
      ctx.Update(password.data(), 1);
    }
  }
  auto sum = ctx.Final();

  for (int i = 0; i < 1000; ++i) {
    TMD5 r;
    if (i & 1) r.Update(password); else r.Update(sum.data(), 16);
    if (i % 3) r.Update(s);
    if (i % 7) r.Update(password);
    if (i & 1) r.Update(sum.data(), 16); else r.Update(password);
    sum = r.Final();
  }

  std::string out = magic + s + "$";
  To64(out, (uint32_t(sum[0]) << 16) | (uint32_t(sum[6]) << 8) | sum[12], 4);
  To64(out, (uint32_t(sum[1]) << 16) | (uint32_t(sum[7]) << 8) | sum[13], 4);
  To64(out, (uint32_t(sum[2]) << 16) | (uint32_t(sum[8]) << 8) | sum[14], 4);
  To64(out, (uint32_t(sum[3]) << 16) | (uint32_t(sum[9]) << 8) | sum[15], 4);
  To64(out, (uint32_t(sum[4]) << 16) | (uint32_t(sum[10]) << 8) | sum[5], 4);
  To64(out, sum[11], 2);
  return out;
}
