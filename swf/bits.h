// The bit-level writer and reader of SWF records, the fixed-point helpers and
// the five basic records (RECT, RGB, RGBA, MATRIX, CXFORM).
//
// Units: twips (1/20 pixel) in signed 32-bit integers; matrix scale and skew
// terms 16.16 fixed point (65536 = 1.0); colour-transform multiply terms 8.8
// (256 = 1.0). Packed colour: red in bits 0-7, green 8-15, blue 16-23,
// alpha 24-31 (255 opaque).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "swf/stream.h"

// A rectangle as the callers hold it (pixels or twips, any corner order).
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

// Transfer records, in the order the engine consumes them.
struct TSWFRectRec {  // file order
  int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
};

struct TSWFMatrixRec {
  uint8_t HasScale = 0;
  uint8_t HasSkew = 0;
  int32_t ScaleX = 0, ScaleY = 0, SkewX = 0, SkewY = 0, TranslateX = 0, TranslateY = 0;
};

struct TSWFColorTransformRec {
  int16_t addR = 0, addG = 0, addB = 0, addA = 0;
  int16_t multR = 0, multG = 0, multB = 0, multA = 0;
  uint8_t hasAdd = 0, hasMult = 0, hasAlpha = 0;
};

struct TSWFRGBRec {
  uint8_t R = 0, G = 0, B = 0;
};

// ---- bit counts and fixed point ------------------------------------------------

uint8_t GetBitsCount(uint32_t value);
uint8_t GetSignedBitsCount(int32_t value, uint8_t extra);
uint32_t MaxAbsValue(int32_t a, int32_t b);
uint32_t MaxAbsValue(int32_t a, int32_t b, int32_t c, int32_t d);
// Width of a group of signed fields whose width is stored in a field of its
// own that holds at most maxBits. Usually one bit above the largest magnitude;
// a negative power of two at the very edge (as read from a file) takes its
// exact two's complement width instead, so a value we read can be written
// back. Values that fit in no allowed width throw a format error naming what.
uint8_t SignedGroupBits(std::initializer_list<int32_t> values, uint8_t maxBits, const char* what);
// Width of each coordinate of a RECT record.
uint8_t RectRecordBits(const TSWFRectRec& r);
bool CheckBit(uint32_t value, unsigned n);
float WordToSingle(uint16_t w);
uint16_t SingleToWord(float x);
float IntToSingle(int32_t v);
int32_t SingleToInt(float x);
TSWFRGBRec SWFRGB(uint8_t r, uint8_t g, uint8_t b);
uint32_t SWFRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// A negative colour names a system colour by the index in its low byte.
uint32_t ColorToSWFRGBA(int32_t color, uint8_t alpha);
TSWFRGBRec ColorToSWFRGB(uint32_t packed);
TSWFRectRec NormalizeRect(const TRect& rect, bool toTwips);
TSWFMatrixRec MakeMatrix(bool hasScale, bool hasSkew, int32_t scaleX, int32_t scaleY,
                         int32_t skewX, int32_t skewY, int32_t translateX, int32_t translateY);
// Platform system colours (window, button face, ...), fixed values on this port.
uint32_t GetSysColor(int index);

// ---- the engine --------------------------------------------------------------------

class TBitsEngine {
 public:
  explicit TBitsEngine(TStream& stream) : Stream(stream) {}

  TStream& Stream;  // not owned
  uint8_t LastByte = 0;
  uint8_t LastBitCount = 0;

  // writing
  void WriteBits(uint32_t value, unsigned n);
  void WriteBit(bool flag) { WriteBits(flag ? 1u : 0u, 1); }
  void FlushLastByte(bool write = true);
  void WriteByte(uint8_t b);
  void WriteWord(uint16_t w);
  void WriteDWord(uint32_t d);
  void WriteSingle(float f);  // bit pattern of the float through WriteDWord
  void WriteRGB(uint32_t packed);
  void WriteRGBA(uint32_t packed);
  void WriteRectRecord(const TSWFRectRec& r);
  void WriteRect(const TRect& r);
  void WriteMatrix(const TSWFMatrixRec& m);
  void WriteColorTransform(const TSWFColorTransformRec& c);
  // utf8: convert from the 8-bit code page (Latin-1) to UTF-8 first.
  void WriteString(const std::string& s, bool nullTerminated = true, bool utf8 = false);
  void WriteBytes(const void* buffer, size_t length, bool nullTerminated = false);

  // reading
  uint32_t ReadBits(unsigned n);
  int32_t ReadSBits(unsigned n);
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadDWord();
  float ReadSingle();
  uint32_t ReadRGB();
  uint32_t ReadRGBA();
  TRect ReadRect();
  TSWFMatrixRec ReadMatrix();
  TSWFColorTransformRec ReadColorTransform(bool withAlpha);
  std::string ReadString();
  std::string ReadFixedString(unsigned length);

  int64_t Position() const { return Stream.Position(); }
  int64_t Remaining() const { return Stream.Remaining(); }
};

// Latin-1 <-> UTF-8 (the 8-bit code page of the presentation texts).
std::string AnsiToUTF8(const std::string& s);
std::string UTF8ToAnsi(const std::string& s);

// ---- records ------------------------------------------------------------------------

class TSWFRect {
 public:
  int32_t Xmax = 0, Xmin = 0, Ymax = 0, Ymin = 0;

  void SetXmin(int32_t v);
  void SetXmax(int32_t v);
  void SetYmin(int32_t v);
  void SetYmax(int32_t v);
  void SetRect(const TRect& r);
  TRect GetRect() const;
  TSWFRectRec GetRec() const;
  void SetRec(const TSWFRectRec& r);
  void Assign(const TSWFRect& source) { *this = source; }
};

class TSWFRGB {
 public:
  TSWFRGB() = default;
  virtual ~TSWFRGB() = default;
  TSWFRGB(const TSWFRGB&) = default;
  TSWFRGB& operator=(const TSWFRGB&) = default;

  uint8_t B = 0, G = 0, R = 0;

  virtual void SetValue(uint32_t color);
  virtual void Assign(const TSWFRGB& source);
  TSWFRGBRec GetRec() const { return {R, G, B}; }
  uint32_t GetRGB() const { return R | (G << 8) | (B << 16); }
};

class TSWFRGBA : public TSWFRGB {
 public:
  explicit TSWFRGBA(bool hasAlpha = false);

  uint8_t A = 255;
  bool HasAlpha = false;

  void SetValue(uint32_t color) override;
  void Assign(const TSWFRGB& source) override;
  void SetAlpha(uint8_t a);
  void SetHasAlpha(bool flag);
  void SetRGBA(uint32_t packed);
  uint32_t GetRGBA() const;
};

class TSWFMatrix {
 public:
  bool HasScale = false;
  bool HasSkew = false;
  int32_t ScaleX = 0, ScaleY = 0;
  int32_t SkewX = 0;  // multiplies y into x' (RotateSkew1)
  int32_t SkewY = 0;  // multiplies x into y' (RotateSkew0)
  int32_t TranslateX = 0, TranslateY = 0;

  void SetScale(float sx, float sy);
  void SetSkew(float skewX, float skewY);
  void SetTranslate(int32_t x, int32_t y);
  void SetRotate(float degrees);
  float GetScaleX() const { return IntToSingle(ScaleX); }
  float GetScaleY() const { return IntToSingle(ScaleY); }
  float GetSkewX() const { return IntToSingle(SkewX); }
  float GetSkewY() const { return IntToSingle(SkewY); }
  TSWFMatrixRec GetRec() const;
  void SetRec(const TSWFMatrixRec& m);
  void Assign(const TSWFMatrix& source) { *this = source; }
};

class TSWFColorTransform {
 public:
  int32_t AddA = 0, AddB = 0, AddG = 0, AddR = 0;
  bool HasAddTerms = false;
  bool HasAlpha = false;
  bool HasMultTerms = false;
  int32_t MultA = 0, MultB = 0, MultG = 0, MultR = 0;

  void SetAddR(int32_t v);
  void SetAddG(int32_t v);
  void SetAddB(int32_t v);
  void SetAddA(int32_t v);
  void SetMultR(int32_t v);
  void SetMultG(int32_t v);
  void SetMultB(int32_t v);
  void SetMultA(int32_t v);
  TSWFColorTransformRec GetRec() const;
  void SetRec(const TSWFColorTransformRec& c);
  void Assign(const TSWFColorTransform& source) { SetRec(source.GetRec()); }
};
