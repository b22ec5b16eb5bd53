#include "swf/bits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "swf/errors.h"

namespace {

uint32_t AbsValue(int32_t v) {
  // Through 64 bits so that INT32_MIN has a magnitude too.
  int64_t w = v;
  return static_cast<uint32_t>(w < 0 ? -w : w);
}

// Classic desktop scheme; index = the platform's COLOR_xxx number.
constexpr uint32_t kSysColors[] = {
    0xC8D0D4,  // 0 scroll bar
    0xA56E3A,  // 1 desktop
    0x6A240A,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC8D0D4,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3D dark shadow
    0xC8D0D4,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0xB5B5B5,  // 25 (unused slot)
    0x800000,  // 26 hot-tracked item
    0xF0CAA6,  // 27 gradient active caption
    0xC0C0C0,  // 28 gradient inactive caption
    0xC56A31,  // 29 menu highlight
    0xC8D0D4,  // 30 menu bar
};

}  // namespace

// ---- bit counts and fixed point ------------------------------------------------

uint8_t GetBitsCount(uint32_t value) {
  if (value == 0) return 0;
  for (uint8_t n = 1; n <= 31; ++n) {
    if (value < (1u << n)) return n;
  }
  return 0;  // 0 and values of 2^31 and above
}

uint8_t GetSignedBitsCount(int32_t value, uint8_t extra) {
  if (value == 0) return 0;
  return static_cast<uint8_t>(GetBitsCount(AbsValue(value)) + extra);
}

uint8_t SignedGroupBits(std::initializer_list<int32_t> values, uint8_t maxBits, const char* what) {
  uint32_t maxAbs = 0;
  for (int32_t v : values) maxAbs = std::max(maxAbs, AbsValue(v));
  uint8_t usual = GetSignedBitsCount(static_cast<int32_t>(std::min<uint32_t>(maxAbs, 0x7FFFFFFF)), 1);
  if (usual <= maxBits) return usual;
  uint8_t exact = 0;
  for (int32_t v : values) {
    if (v == 0) continue;
    // ~v of a negative value is its magnitude less one, below 2^31
    uint32_t magnitude = v > 0 ? static_cast<uint32_t>(v) : ~static_cast<uint32_t>(v);
    exact = std::max<uint8_t>(exact, GetBitsCount(magnitude) + 1);
  }
  if (exact > maxBits) {
    ThrowFormatError(std::string(what) + " out of range: " + std::to_string(maxAbs) + " needs more than " +
                     std::to_string(maxBits) + " bits");
  }
  return exact;
}

uint32_t MaxAbsValue(int32_t a, int32_t b) { return std::max(AbsValue(a), AbsValue(b)); }

uint32_t MaxAbsValue(int32_t a, int32_t b, int32_t c, int32_t d) {
  return std::max(MaxAbsValue(a, b), MaxAbsValue(c, d));
}

bool CheckBit(uint32_t value, unsigned n) {
  if (n < 1 || n > 16) return false;
  return ((value & 0xFFFFu) >> (n - 1)) & 1u;
}

float WordToSingle(uint16_t w) { return static_cast<float>(w >> 8) + static_cast<float>(w & 0xFF) / 256.0f; }

uint16_t SingleToWord(float x) {
  // Rounding the whole value carries a fraction of .999 into the integer byte.
  double v = std::round(static_cast<double>(x) * 256.0);
  v = std::clamp(v, 0.0, 65535.0);
  return static_cast<uint16_t>(v);
}

float IntToSingle(int32_t v) { return static_cast<float>(static_cast<double>(v) / 65536.0); }

int32_t SingleToInt(float x) {
  double v = std::trunc(static_cast<double>(x) * 65536.0);
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(v);
}

TSWFRGBRec SWFRGB(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

uint32_t SWFRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
         (static_cast<uint32_t>(a) << 24);
}

uint32_t GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kSysColors))) return 0;
  return kSysColors[index];
}

uint32_t ColorToSWFRGBA(int32_t color, uint8_t alpha) {
  uint32_t rgb = color < 0 ? GetSysColor(static_cast<uint32_t>(color) & 0xFF) : static_cast<uint32_t>(color);
  return SWFRGBA(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF, alpha);
}

TSWFRGBRec ColorToSWFRGB(uint32_t packed) {
  return {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>((packed >> 8) & 0xFF),
          static_cast<uint8_t>((packed >> 16) & 0xFF)};
}

TSWFRectRec NormalizeRect(const TRect& rect, bool toTwips) {
  int32_t f = toTwips ? 20 : 1;
  TSWFRectRec r;
  r.Xmin = std::min(rect.Left, rect.Right) * f;
  r.Xmax = std::max(rect.Left, rect.Right) * f;
  r.Ymin = std::min(rect.Top, rect.Bottom) * f;
  r.Ymax = std::max(rect.Top, rect.Bottom) * f;
  return r;
}

TSWFMatrixRec MakeMatrix(bool hasScale, bool hasSkew, int32_t scaleX, int32_t scaleY, int32_t skewX, int32_t skewY,
                         int32_t translateX, int32_t translateY) {
  TSWFMatrixRec m;
  m.HasScale = hasScale;
  m.HasSkew = hasSkew;
  m.ScaleX = scaleX;
  m.ScaleY = scaleY;
  m.SkewX = skewX;
  m.SkewY = skewY;
  m.TranslateX = translateX;
  m.TranslateY = translateY;
  return m;
}

// ---- Latin-1 <-> UTF-8 ---------------------------------------------------------------

std::string AnsiToUTF8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string UTF8ToAnsi(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    bool ok = len > 0 && i + len <= s.size();
    uint32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      // Not UTF-8: keep the byte as it is.
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    out += cp < 0x100 ? static_cast<char>(cp) : '?';
    i += len;
  }
  return out;
}

// ---- the engine: writing --------------------------------------------------------------

void TBitsEngine::WriteBits(uint32_t value, unsigned n) {
  if (n == 0) return;
  if (n > 32) n = 32;
  uint64_t c = n == 32 ? value : (value & ((1u << n) - 1));
  unsigned total = LastBitCount + n;
  unsigned whole = total / 8;
  if (whole == 0) {
    LastByte = static_cast<uint8_t>((LastByte << n) | c);
    LastBitCount = static_cast<uint8_t>(total);
    return;
  }
  unsigned rest = total % 8;
  uint64_t out;
  if (rest == 0) {
    out = (static_cast<uint64_t>(LastByte) << n) + c;
    LastByte = 0;
    LastBitCount = 0;
  } else {
    out = (static_cast<uint64_t>(LastByte) << (n - rest)) + (c >> rest);
    LastBitCount = static_cast<uint8_t>(rest);
    LastByte = static_cast<uint8_t>(c & ((1u << rest) - 1));
  }
  uint8_t bytes[5];
  for (unsigned i = 0; i < whole; ++i) bytes[i] = static_cast<uint8_t>(out >> (8 * (whole - 1 - i)));
  Stream.Write(bytes, whole);
}

void TBitsEngine::FlushLastByte(bool write) {
  if (LastBitCount > 0 && write) {
    WriteBits(0, 8 - LastBitCount);
  }
  LastByte = 0;
  LastBitCount = 0;
}

void TBitsEngine::WriteByte(uint8_t b) {
  if (LastBitCount > 0) {
    WriteBits(b, 8);
  } else {
    Stream.Write(&b, 1);
  }
}

void TBitsEngine::WriteWord(uint16_t w) {
  FlushLastByte(true);
  uint8_t b[2] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)};
  Stream.Write(b, 2);
}

void TBitsEngine::WriteDWord(uint32_t d) {
  FlushLastByte(true);
  uint8_t b[4] = {static_cast<uint8_t>(d), static_cast<uint8_t>(d >> 8), static_cast<uint8_t>(d >> 16),
                  static_cast<uint8_t>(d >> 24)};
  Stream.Write(b, 4);
}

void TBitsEngine::WriteSingle(float f) {
  uint32_t d;
  static_assert(sizeof d == sizeof f);
  std::memcpy(&d, &f, sizeof d);
  WriteDWord(d);
}

void TBitsEngine::WriteRGB(uint32_t packed) {
  uint8_t b[3] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16)};
  Stream.Write(b, 3);
}

void TBitsEngine::WriteRGBA(uint32_t packed) {
  uint8_t b[4] = {static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
                  static_cast<uint8_t>(packed >> 24)};
  Stream.Write(b, 4);
}

uint8_t RectRecordBits(const TSWFRectRec& r) {
  return SignedGroupBits({r.Xmin, r.Xmax, r.Ymin, r.Ymax}, 31, "Rectangle coordinate");
}

//  RECT:  nbits:5 | Xmin:nbits | Xmax:nbits | Ymin:nbits | Ymax:nbits | pad
void TBitsEngine::WriteRectRecord(const TSWFRectRec& r) {
  uint8_t nbits = RectRecordBits(r);
  WriteBits(nbits, 5);
  WriteBits(static_cast<uint32_t>(r.Xmin), nbits);
  WriteBits(static_cast<uint32_t>(r.Xmax), nbits);
  WriteBits(static_cast<uint32_t>(r.Ymin), nbits);
  WriteBits(static_cast<uint32_t>(r.Ymax), nbits);
  FlushLastByte(true);
}

void TBitsEngine::WriteRect(const TRect& r) { WriteRectRecord(NormalizeRect(r, false)); }


//  MATRIX: HasScale:1 [n:5 ScaleX:n ScaleY:n] HasRotate:1 [n:5 RotateSkew0:n RotateSkew1:n]
//          n:5 TranslateX:n TranslateY:n | pad
void TBitsEngine::WriteMatrix(const TSWFMatrixRec& m) {
  WriteBit(m.HasScale != 0);
  if (m.HasScale) {
    uint8_t n = SignedGroupBits({m.ScaleX, m.ScaleY}, 31, "Matrix scale");
    WriteBits(n, 5);
    WriteBits(static_cast<uint32_t>(m.ScaleX), n);
    WriteBits(static_cast<uint32_t>(m.ScaleY), n);
  }
  WriteBit(m.HasSkew != 0);
  if (m.HasSkew) {
    uint8_t n = SignedGroupBits({m.SkewX, m.SkewY}, 31, "Matrix skew");
    WriteBits(n, 5);
    WriteBits(static_cast<uint32_t>(m.SkewY), n);
    WriteBits(static_cast<uint32_t>(m.SkewX), n);
  }
  uint8_t n = SignedGroupBits({m.TranslateX, m.TranslateY}, 31, "Matrix translation");
  WriteBits(n, 5);
  if (n > 0) {
    WriteBits(static_cast<uint32_t>(m.TranslateX), n);
    WriteBits(static_cast<uint32_t>(m.TranslateY), n);
  }
  FlushLastByte(true);
}

//  CXFORM: HasAdd:1 HasMult:1 [n:4] [MultR MultG MultB (MultA):n] [AddR AddG AddB (AddA):n] | pad
void TBitsEngine::WriteColorTransform(const TSWFColorTransformRec& c) {
  uint8_t nAdd = 0, nMult = 0;
  // the width field has 4 bits
  if (c.hasAdd) nAdd = SignedGroupBits({c.addR, c.addG, c.addB, c.hasAlpha ? c.addA : int16_t{0}}, 15, "Colour offset");
  if (c.hasMult) {
    nMult = SignedGroupBits({c.multR, c.multG, c.multB, c.hasAlpha ? c.multA : int16_t{0}}, 15, "Colour factor");
  }
  uint8_t n = std::max(nAdd, nMult);
  WriteBit(c.hasAdd != 0);
  WriteBit(c.hasMult != 0);
  if (c.hasAdd || c.hasMult) {
    WriteBits(n, 4);
    if (c.hasMult) {
      WriteBits(static_cast<uint32_t>(c.multR), n);
      WriteBits(static_cast<uint32_t>(c.multG), n);
      WriteBits(static_cast<uint32_t>(c.multB), n);
      if (c.hasAlpha) WriteBits(static_cast<uint32_t>(c.multA), n);
    }
    if (c.hasAdd) {
      WriteBits(static_cast<uint32_t>(c.addR), n);
      WriteBits(static_cast<uint32_t>(c.addG), n);
      WriteBits(static_cast<uint32_t>(c.addB), n);
      if (c.hasAlpha) WriteBits(static_cast<uint32_t>(c.addA), n);
    }
  }
  FlushLastByte(true);
}

void TBitsEngine::WriteString(const std::string& s, bool nullTerminated, bool utf8) {
  const std::string& out = utf8 ? AnsiToUTF8(s) : s;
  if (LastBitCount == 0) {
    Stream.Write(out.data(), out.size());
  } else {
    for (char c : out) WriteByte(static_cast<uint8_t>(c));
  }
  if (nullTerminated) WriteByte(0);
}

void TBitsEngine::WriteBytes(const void* buffer, size_t length, bool nullTerminated) {
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  if (LastBitCount == 0) {
    if (length) Stream.Write(p, length);
  } else {
    for (size_t i = 0; i < length; ++i) WriteByte(p[i]);
  }
  if (nullTerminated) WriteByte(0);
}

// ---- the engine: reading --------------------------------------------------------------

uint32_t TBitsEngine::ReadBits(unsigned n) {
  if (n > 32) n = 32;
  uint64_t result = 0;
  while (n > 0) {
    if (LastBitCount == 0) {
      Stream.ReadBuffer(&LastByte, 1);
      LastBitCount = 8;
    }
    unsigned take = std::min<unsigned>(n, LastBitCount);
    unsigned shift = LastBitCount - take;
    uint32_t bits = (static_cast<uint32_t>(LastByte) >> shift) & ((1u << take) - 1);
    result = (result << take) | bits;
    LastBitCount = static_cast<uint8_t>(LastBitCount - take);
    LastByte = static_cast<uint8_t>(LastByte & ((1u << LastBitCount) - 1));
    n -= take;
  }
  return static_cast<uint32_t>(result);
}

int32_t TBitsEngine::ReadSBits(unsigned n) {
  if (n == 0) return 0;
  if (n > 32) n = 32;
  uint32_t v = ReadBits(n);
  if (n < 32 && (v & (1u << (n - 1)))) v |= ~((1u << n) - 1);
  return static_cast<int32_t>(v);
}

// Byte-aligned reads drop what is left of a partial byte: the writer pads
// bit fields before aligned data, so those bits are padding.
uint8_t TBitsEngine::ReadByte() {
  FlushLastByte(false);
  uint8_t b;
  Stream.ReadBuffer(&b, 1);
  return b;
}

uint16_t TBitsEngine::ReadWord() {
  FlushLastByte(false);
  uint8_t b[2];
  Stream.ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TBitsEngine::ReadDWord() {
  FlushLastByte(false);
  uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

float TBitsEngine::ReadSingle() {
  uint32_t d = ReadDWord();
  float f;
  std::memcpy(&f, &d, sizeof f);
  return f;
}

uint32_t TBitsEngine::ReadRGB() {
  FlushLastByte(false);
  uint8_t b[3];
  Stream.ReadBuffer(b, 3);
  return SWFRGBA(b[0], b[1], b[2], 0) & 0xFFFFFF;
}

uint32_t TBitsEngine::ReadRGBA() {
  FlushLastByte(false);
  uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return SWFRGBA(b[0], b[1], b[2], b[3]);
}

TRect TBitsEngine::ReadRect() {
  unsigned n = ReadBits(5);
  TRect r;
  r.Left = ReadSBits(n);
  r.Right = ReadSBits(n);
  r.Top = ReadSBits(n);
  r.Bottom = ReadSBits(n);
  FlushLastByte(false);
  return r;
}

TSWFMatrixRec TBitsEngine::ReadMatrix() {
  TSWFMatrixRec m;
  m.HasScale = static_cast<uint8_t>(ReadBits(1));
  if (m.HasScale) {
    unsigned n = ReadBits(5);
    m.ScaleX = ReadSBits(n);
    m.ScaleY = ReadSBits(n);
  }
  m.HasSkew = static_cast<uint8_t>(ReadBits(1));
  if (m.HasSkew) {
    unsigned n = ReadBits(5);
    m.SkewY = ReadSBits(n);
    m.SkewX = ReadSBits(n);
  }
  unsigned n = ReadBits(5);
  m.TranslateX = ReadSBits(n);
  m.TranslateY = ReadSBits(n);
  FlushLastByte(false);
  return m;
}

TSWFColorTransformRec TBitsEngine::ReadColorTransform(bool withAlpha) {
  TSWFColorTransformRec c;
  c.hasAlpha = withAlpha;
  c.hasAdd = static_cast<uint8_t>(ReadBits(1));
  c.hasMult = static_cast<uint8_t>(ReadBits(1));
  if (c.hasAdd || c.hasMult) {
    unsigned n = ReadBits(4);
    if (c.hasMult) {
      c.multR = static_cast<int16_t>(ReadSBits(n));
      c.multG = static_cast<int16_t>(ReadSBits(n));
      c.multB = static_cast<int16_t>(ReadSBits(n));
      if (withAlpha) c.multA = static_cast<int16_t>(ReadSBits(n));
    }
    if (c.hasAdd) {
      c.addR = static_cast<int16_t>(ReadSBits(n));
      c.addG = static_cast<int16_t>(ReadSBits(n));
      c.addB = static_cast<int16_t>(ReadSBits(n));
      if (withAlpha) c.addA = static_cast<int16_t>(ReadSBits(n));
    }
  }
  FlushLastByte(false);
  return c;
}

std::string TBitsEngine::ReadString() {
  FlushLastByte(false);
  std::string s;
  for (;;) {
    uint8_t b;
    Stream.ReadBuffer(&b, 1);
    if (b == 0) break;
    s += static_cast<char>(b);
  }
  return s;
}

std::string TBitsEngine::ReadFixedString(unsigned length) {
  FlushLastByte(false);
  length = std::min(length, 255u);
  std::string s(length, '\0');
  Stream.ReadBuffer(s.data(), length);
  return s;
}

// ---- records ----------------------------------------------------------------------------

void TSWFRect::SetXmin(int32_t v) {
  Xmin = v;
  if (Xmax < Xmin) std::swap(Xmin, Xmax);
}

void TSWFRect::SetXmax(int32_t v) {
  Xmax = v;
  if (Xmax < Xmin) std::swap(Xmin, Xmax);
}

void TSWFRect::SetYmin(int32_t v) {
  Ymin = v;
  if (Ymax < Ymin) std::swap(Ymin, Ymax);
}

void TSWFRect::SetYmax(int32_t v) {
  Ymax = v;
  if (Ymax < Ymin) std::swap(Ymin, Ymax);
}

void TSWFRect::SetRect(const TRect& r) {
  Xmin = r.Left;
  Ymin = r.Top;
  Xmax = r.Right;
  Ymax = r.Bottom;
  if (Xmax < Xmin) std::swap(Xmin, Xmax);
  if (Ymax < Ymin) std::swap(Ymin, Ymax);
}

TRect TSWFRect::GetRect() const { return {Xmin, Ymin, Xmax, Ymax}; }

TSWFRectRec TSWFRect::GetRec() const { return {Xmin, Xmax, Ymin, Ymax}; }

void TSWFRect::SetRec(const TSWFRectRec& r) { SetRect({r.Xmin, r.Ymin, r.Xmax, r.Ymax}); }

void TSWFRGB::SetValue(uint32_t color) {
  R = static_cast<uint8_t>(color);
  G = static_cast<uint8_t>(color >> 8);
  B = static_cast<uint8_t>(color >> 16);
}

void TSWFRGB::Assign(const TSWFRGB& source) {
  R = source.R;
  G = source.G;
  B = source.B;
}

TSWFRGBA::TSWFRGBA(bool hasAlpha) : A(hasAlpha ? 0 : 255), HasAlpha(hasAlpha) {}

void TSWFRGBA::SetValue(uint32_t color) {
  TSWFRGB::SetValue(color);
  A = 255;
}

void TSWFRGBA::Assign(const TSWFRGB& source) {
  TSWFRGB::Assign(source);
  if (auto* rgba = dynamic_cast<const TSWFRGBA*>(&source)) {
    A = rgba->A;
  } else {
    A = 255;
  }
}

void TSWFRGBA::SetAlpha(uint8_t a) {
  A = a;
  if (a < 255) HasAlpha = true;
}

void TSWFRGBA::SetHasAlpha(bool flag) {
  HasAlpha = flag;
  if (!flag) A = 255;
}

void TSWFRGBA::SetRGBA(uint32_t packed) {
  TSWFRGB::SetValue(packed);
  SetAlpha(static_cast<uint8_t>(packed >> 24));
}

uint32_t TSWFRGBA::GetRGBA() const { return SWFRGBA(R, G, B, A); }

void TSWFMatrix::SetScale(float sx, float sy) {
  ScaleX = SingleToInt(sx);
  ScaleY = SingleToInt(sy);
  HasScale = true;
}

void TSWFMatrix::SetSkew(float skewX, float skewY) {
  SkewX = SingleToInt(skewX);
  SkewY = SingleToInt(skewY);
  HasSkew = true;
}

void TSWFMatrix::SetTranslate(int32_t x, int32_t y) {
  TranslateX = x;
  TranslateY = y;
}

void TSWFMatrix::SetRotate(float degrees) {
  double r = static_cast<double>(degrees) * 0.017453292519943295;
  double c = std::cos(r), s = std::sin(r);
  double sx = HasScale ? GetScaleX() : 1.0;
  double sy = HasScale ? GetScaleY() : 1.0;
  double kx = HasSkew ? GetSkewX() : 0.0;
  double ky = HasSkew ? GetSkewY() : 0.0;
  SetScale(static_cast<float>(c * sx + s * ky), static_cast<float>(c * sy - s * kx));
  SetSkew(static_cast<float>(s * sy + c * kx), static_cast<float>(-s * sx + c * ky));
}

TSWFMatrixRec TSWFMatrix::GetRec() const {
  return MakeMatrix(HasScale, HasSkew, ScaleX, ScaleY, SkewX, SkewY, TranslateX, TranslateY);
}

void TSWFMatrix::SetRec(const TSWFMatrixRec& m) {
  HasScale = m.HasScale != 0;
  HasSkew = m.HasSkew != 0;
  ScaleX = m.ScaleX;
  ScaleY = m.ScaleY;
  SkewX = m.SkewX;
  SkewY = m.SkewY;
  TranslateX = m.TranslateX;
  TranslateY = m.TranslateY;
}

void TSWFColorTransform::SetAddR(int32_t v) {
  AddR = v;
  HasAddTerms = true;
}
void TSWFColorTransform::SetAddG(int32_t v) {
  AddG = v;
  HasAddTerms = true;
}
void TSWFColorTransform::SetAddB(int32_t v) {
  AddB = v;
  HasAddTerms = true;
}
void TSWFColorTransform::SetAddA(int32_t v) {
  AddA = v;
  HasAddTerms = true;
  HasAlpha = true;
}
void TSWFColorTransform::SetMultR(int32_t v) {
  MultR = v;
  HasMultTerms = true;
}
void TSWFColorTransform::SetMultG(int32_t v) {
  MultG = v;
  HasMultTerms = true;
}
void TSWFColorTransform::SetMultB(int32_t v) {
  MultB = v;
  HasMultTerms = true;
}
void TSWFColorTransform::SetMultA(int32_t v) {
  MultA = v;
  HasMultTerms = true;
  HasAlpha = true;
}

TSWFColorTransformRec TSWFColorTransform::GetRec() const {
  TSWFColorTransformRec c;
  c.addR = static_cast<int16_t>(AddR);
  c.addG = static_cast<int16_t>(AddG);
  c.addB = static_cast<int16_t>(AddB);
  c.addA = static_cast<int16_t>(AddA);
  c.multR = static_cast<int16_t>(MultR);
  c.multG = static_cast<int16_t>(MultG);
  c.multB = static_cast<int16_t>(MultB);
  c.multA = static_cast<int16_t>(MultA);
  c.hasAdd = HasAddTerms;
  c.hasMult = HasMultTerms;
  c.hasAlpha = HasAlpha;
  return c;
}

void TSWFColorTransform::SetRec(const TSWFColorTransformRec& c) {
  HasAddTerms = c.hasAdd != 0;
  HasMultTerms = c.hasMult != 0;
  HasAlpha = c.hasAlpha != 0;
  AddR = c.addR;
  AddG = c.addG;
  AddB = c.addB;
  MultR = c.multR;
  MultG = c.multG;
  MultB = c.multB;
  if (c.hasAlpha) {
    AddA = c.addA;
    MultA = c.multA;
  }
}
