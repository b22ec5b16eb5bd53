#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "swf/bits.h"
#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const std::function<void(TBitsEngine&)>& write) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  write(be);
  return ms.Data();
}

// ---- raw bit packing ---------------------------------------------------------------

struct BitCase {
  const char* name;
  std::function<void(TBitsEngine&)> write;
  Bytes bytes;
};

TEST(BitsEngine, PackingGolden) {
  const std::vector<BitCase> cases = {
      {"5 in 3 bits, 1 in 1 bit, padded", [](TBitsEngine& be) { be.WriteBits(5, 3); be.WriteBits(1, 1); be.FlushLastByte(true); }, {0xB0}},
      {"byte packed across the boundary", [](TBitsEngine& be) { be.WriteBits(5, 3); be.WriteByte(0xFF); be.FlushLastByte(true); }, {0xBF, 0xE0}},
      {"word pads pending bits first", [](TBitsEngine& be) { be.WriteBits(5, 3); be.WriteWord(0x1234); }, {0xA0, 0x34, 0x12}},
      {"dword little-endian", [](TBitsEngine& be) { be.WriteDWord(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
      {"negative value keeps two's-complement low bits", [](TBitsEngine& be) { be.WriteBits(static_cast<uint32_t>(-1), 4); be.FlushLastByte(true); }, {0xF0}},
      {"32-bit field after 3 bits", [](TBitsEngine& be) { be.WriteBits(1, 3); be.WriteBits(0xFFFFFFFF, 32); be.FlushLastByte(true); }, {0x3F, 0xFF, 0xFF, 0xFF, 0xE0}},
      {"zero-width write is nothing", [](TBitsEngine& be) { be.WriteBits(7, 0); be.FlushLastByte(true); }, {}},
      {"flush without write drops bits", [](TBitsEngine& be) { be.WriteBits(7, 3); be.FlushLastByte(false); be.WriteByte(1); }, {0x01}},
      {"string with terminator", [](TBitsEngine& be) { be.WriteString("ab"); }, {0x61, 0x62, 0x00}},
      {"string converted to UTF-8", [](TBitsEngine& be) { be.WriteString("\xE4", false, true); }, {0xC3, 0xA4}},
      {"RGB and RGBA, red first", [](TBitsEngine& be) { be.WriteRGB(SWFRGBA(1, 2, 3, 4)); be.WriteRGBA(SWFRGBA(1, 2, 3, 4)); }, {1, 2, 3, 1, 2, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.write), c.bytes) << c.name;
}

TEST(BitsEngine, ReadsBitsAcrossBytes) {
  TMemoryStream ms(Bytes{0xB5, 0x80, 0xFF});
  TBitsEngine be(ms);
  EXPECT_EQ(be.ReadBits(3), 5u);
  EXPECT_EQ(be.ReadSBits(3), -3);      // 101 -> -3
  EXPECT_EQ(be.ReadBits(3), 0b011u);   // last two bits of 0xB5 and the first of 0x80
  EXPECT_EQ(be.ReadSBits(0), 0);
  EXPECT_EQ(be.ReadByte(), 0xFF);      // aligned read drops the rest of 0x80
  EXPECT_THROW(be.ReadBits(1), EStreamError);
}

TEST(BitsEngine, ReadsStrings) {
  TMemoryStream ms(Bytes{'h', 'i', 0, 'a', 'b', 'c'});
  TBitsEngine be(ms);
  EXPECT_EQ(be.ReadString(), "hi");
  EXPECT_EQ(be.ReadFixedString(2), "ab");
  EXPECT_THROW(be.ReadString(), EStreamError);  // no terminator before the end
}

// ---- records: one table, written and read back --------------------------------------

struct RectCase {
  TSWFRectRec rec;
  Bytes bytes;
};

TEST(Records, RectGolden) {
  const std::vector<RectCase> cases = {
      {{0, 0, 0, 0}, {0x00}},
      // 550 x 400 pixels: 15-bit fields, 9 bytes.
      {{0, 11000, 0, 8000}, {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}},
      {{-1000, 1000, -20, 0}, {0x5C, 0x18, 0x7D, 0x1F, 0xB0, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode([&](TBitsEngine& be) { be.WriteRectRecord(c.rec); }), c.bytes);
    TMemoryStream ms(c.bytes);
    TBitsEngine be(ms);
    TRect r = be.ReadRect();
    EXPECT_EQ(r.Left, c.rec.Xmin);
    EXPECT_EQ(r.Right, c.rec.Xmax);
    EXPECT_EQ(r.Top, c.rec.Ymin);
    EXPECT_EQ(r.Bottom, c.rec.Ymax);
    EXPECT_EQ(ms.Position(), ms.Size());
  }
  // Corner order does not matter to WriteRect.
  EXPECT_EQ(Encode([](TBitsEngine& be) { be.WriteRect({550 * 20, 400 * 20, 0, 0}); }), cases[1].bytes);
}

struct MatrixCase {
  const char* name;
  TSWFMatrixRec rec;
  Bytes bytes;
};

TEST(Records, MatrixGolden) {
  const std::vector<MatrixCase> cases = {
      {"identity", MakeMatrix(false, false, 0, 0, 0, 0, 0, 0), {0x00}},
      {"translate only", MakeMatrix(false, false, 0, 0, 0, 0, 100, 200), {0x12, 0x64, 0x64, 0x00}},
      {"scale 1 and 2, translate", MakeMatrix(true, false, 65536, 131072, 0, 0, 20, -40),
       {0xCC, 0x80, 0x00, 0x20, 0x00, 0x01, 0xCA, 0x58}},
      // Rotation by 90 degrees: RotateSkew0 (SkewY) = -1.0 is written before RotateSkew1 (SkewX) = 1.0.
      {"rotate 90", MakeMatrix(true, true, 0, 0, 65536, -65536, 0, 0), {0x83, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode([&](TBitsEngine& be) { be.WriteMatrix(c.rec); }), c.bytes) << c.name;
    TMemoryStream ms(c.bytes);
    TBitsEngine be(ms);
    TSWFMatrixRec m = be.ReadMatrix();
    EXPECT_EQ(m.HasScale, c.rec.HasScale) << c.name;
    EXPECT_EQ(m.HasSkew, c.rec.HasSkew) << c.name;
    EXPECT_EQ(m.ScaleX, c.rec.ScaleX) << c.name;
    EXPECT_EQ(m.ScaleY, c.rec.ScaleY) << c.name;
    EXPECT_EQ(m.SkewX, c.rec.SkewX) << c.name;
    EXPECT_EQ(m.SkewY, c.rec.SkewY) << c.name;
    EXPECT_EQ(m.TranslateX, c.rec.TranslateX) << c.name;
    EXPECT_EQ(m.TranslateY, c.rec.TranslateY) << c.name;
  }
}

struct CxformCase {
  const char* name;
  TSWFColorTransformRec rec;
  Bytes bytes;
};

TSWFColorTransformRec Cx(bool add, bool mult, bool alpha, std::vector<int16_t> addT, std::vector<int16_t> multT) {
  TSWFColorTransformRec c;
  c.hasAdd = add;
  c.hasMult = mult;
  c.hasAlpha = alpha;
  c.addR = addT[0], c.addG = addT[1], c.addB = addT[2], c.addA = addT[3];
  c.multR = multT[0], c.multG = multT[1], c.multB = multT[2], c.multA = multT[3];
  return c;
}

TEST(Records, ColorTransformGolden) {
  const std::vector<CxformCase> cases = {
      {"no terms", Cx(false, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}), {0x00}},
      {"multiply 1.0 in 10-bit fields", Cx(false, true, false, {0, 0, 0, 0}, {256, 256, 256, 0}),
       {0x69, 0x00, 0x40, 0x10, 0x00}},
      {"add with alpha", Cx(true, false, true, {-255, 0, 10, -128}, {0, 0, 0, 0}),
       {0xA6, 0x02, 0x00, 0x05, 0x60, 0x00}},
      {"add flag written before mult flag", Cx(true, true, false, {-1, 2, 3, 0}, {256, 128, 0, 0}),
       {0xE9, 0x00, 0x20, 0x00, 0x0F, 0xFC, 0x02, 0x00, 0xC0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode([&](TBitsEngine& be) { be.WriteColorTransform(c.rec); }), c.bytes) << c.name;
    TMemoryStream ms(c.bytes);
    TBitsEngine be(ms);
    TSWFColorTransformRec r = be.ReadColorTransform(c.rec.hasAlpha);
    EXPECT_EQ(Encode([&](TBitsEngine& e) { e.WriteColorTransform(r); }), c.bytes) << c.name;
    EXPECT_EQ(r.addR, c.rec.addR) << c.name;
    EXPECT_EQ(r.multG, c.rec.multG) << c.name;
    EXPECT_EQ(r.addA, c.rec.addA) << c.name;
  }
  // Alpha terms do not widen the fields of a transform without alpha.
  auto noAlpha = Cx(true, false, false, {1, 1, 1, 10000}, {0, 0, 0, 0});
  EXPECT_EQ(Encode([&](TBitsEngine& be) { be.WriteColorTransform(noAlpha); }).size(), 2u);
}

// A value read from a file may be a negative power of two at the very edge of
// its field (-2^30 in 31 bits, -2^14 in 15): writing it back must keep the
// width inside the width field instead of overflowing it into a corrupt
// record, and a value no width can hold is refused.
TEST(Records, EdgeValuesKeepTheirWidthFieldOrAreRefused) {
  const int32_t low31 = -(1 << 30);
  TSWFRectRec rect{low31, 0, 0, 5};
  Bytes bytes = Encode([&](TBitsEngine& be) { be.WriteRectRecord(rect); });
  EXPECT_EQ(bytes.front() >> 3, 31);
  TMemoryStream rs(bytes);
  TBitsEngine rbe(rs);
  TRect r = rbe.ReadRect();
  EXPECT_EQ(r.Left, low31);
  EXPECT_EQ(r.Bottom, 5);

  TSWFMatrixRec m = MakeMatrix(true, false, low31, 1, 0, 0, low31, 7);
  bytes = Encode([&](TBitsEngine& be) { be.WriteMatrix(m); });
  TMemoryStream ms(bytes);
  TBitsEngine mbe(ms);
  TSWFMatrixRec back = mbe.ReadMatrix();
  EXPECT_EQ(back.ScaleX, low31);
  EXPECT_EQ(back.TranslateX, low31);
  EXPECT_EQ(back.TranslateY, 7);

  auto cx = Cx(true, true, true, {-16384, 1, 2, 3}, {256, 256, 256, -16384});
  bytes = Encode([&](TBitsEngine& be) { be.WriteColorTransform(cx); });
  EXPECT_EQ((bytes.front() >> 2) & 0xF, 15);
  TMemoryStream cs(bytes);
  TBitsEngine cbe(cs);
  TSWFColorTransformRec c = cbe.ReadColorTransform(true);
  EXPECT_EQ(c.addR, -16384);
  EXPECT_EQ(c.multA, -16384);

  const std::vector<std::function<void(TBitsEngine&)>> refused = {
      [](TBitsEngine& be) { be.WriteRectRecord(TSWFRectRec{INT32_MIN, 0, 0, 0}); },
      [](TBitsEngine& be) { be.WriteRectRecord(TSWFRectRec{0, 1 << 30, 0, 0}); },
      [](TBitsEngine& be) { be.WriteMatrix(MakeMatrix(false, false, 0, 0, 0, 0, 0, INT32_MIN)); },
      [](TBitsEngine& be) { be.WriteColorTransform(Cx(true, false, false, {16384, 0, 0, 0}, {0, 0, 0, 0})); },
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    TMemoryStream out;
    TBitsEngine be(out);
    EXPECT_THROW(refused[i](be), ESWFFormatError) << i;
  }
}

// ---- free functions ------------------------------------------------------------------

TEST(BitCounts, Table) {
  const std::vector<std::pair<uint32_t, uint8_t>> unsignedCases = {
      {0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 8}, {256, 9}, {0x7FFFFFFF, 31}, {0x80000000u, 0}};
  for (auto [v, n] : unsignedCases) EXPECT_EQ(GetBitsCount(v), n) << v;
  const std::vector<std::pair<int32_t, uint8_t>> signedCases = {{0, 0}, {1, 2}, {-1, 2}, {-4, 4}, {3, 3}, {-65536, 18}};
  for (auto [v, n] : signedCases) EXPECT_EQ(GetSignedBitsCount(v, 1), n) << v;
  EXPECT_EQ(MaxAbsValue(-7, 3), 7u);
  EXPECT_EQ(MaxAbsValue(1, -2, 3, INT32_MIN), 0x80000000u);
  EXPECT_TRUE(CheckBit(0x8000, 16));
  EXPECT_FALSE(CheckBit(0x10000, 17));
  EXPECT_TRUE(CheckBit(1, 1));
}

TEST(FixedPoint, Conversions) {
  EXPECT_EQ(SingleToWord(12.0f), 0x0C00);
  EXPECT_EQ(SingleToWord(12.5f), 0x0C80);
  EXPECT_EQ(SingleToWord(12.999f), 0x0D00);  // rounding carries into the integer byte
  EXPECT_FLOAT_EQ(WordToSingle(0x0C80), 12.5f);
  EXPECT_EQ(SingleToInt(1.5f), 98304);
  EXPECT_EQ(SingleToInt(-0.00001f), 0);  // truncation toward zero
  EXPECT_EQ(SingleToInt(1e12f), INT32_MAX);
  EXPECT_FLOAT_EQ(IntToSingle(-32768), -0.5f);
}

TEST(Colors, PackingAndSystemColours) {
  EXPECT_EQ(SWFRGBA(1, 2, 3, 4), 0x04030201u);
  TSWFRGBRec rgb = ColorToSWFRGB(0x00332211);
  EXPECT_EQ(rgb.R, 0x11);
  EXPECT_EQ(rgb.B, 0x33);
  EXPECT_EQ(ColorToSWFRGBA(0x00FF0000, 128), 0x80FF0000u);
  // Negative values name a system colour by their low byte (5: window = white).
  EXPECT_EQ(ColorToSWFRGBA(static_cast<int32_t>(0xFF000005), 255), 0xFFFFFFFFu);
  TSWFRectRec r = NormalizeRect({10, 20, 5, 2}, true);
  EXPECT_EQ(r.Xmin, 100);
  EXPECT_EQ(r.Xmax, 200);
  EXPECT_EQ(r.Ymin, 40);
  EXPECT_EQ(r.Ymax, 400);
}

// ---- record objects ------------------------------------------------------------------

TEST(RecordObjects, RectKeepsOrder) {
  TSWFRect r;
  r.SetXmin(100);
  EXPECT_EQ(r.Xmin, 0);
  EXPECT_EQ(r.Xmax, 100);
  r.SetYmax(-5);
  EXPECT_EQ(r.Ymin, -5);
  EXPECT_EQ(r.Ymax, 0);
  r.SetRect({50, 60, 10, 20});
  EXPECT_EQ(r.Xmin, 10);
  EXPECT_EQ(r.Xmax, 50);
  EXPECT_EQ(r.Ymin, 20);
  EXPECT_EQ(r.Ymax, 60);
}

TEST(RecordObjects, RgbaAlphaRules) {
  EXPECT_EQ(TSWFRGBA(false).A, 255);
  EXPECT_EQ(TSWFRGBA(true).A, 0);
  TSWFRGBA c;
  c.SetRGBA(0x80112233);
  EXPECT_TRUE(c.HasAlpha);
  EXPECT_EQ(c.R, 0x33);
  EXPECT_EQ(c.GetRGBA(), 0x80112233u);
  c.SetAlpha(255);
  EXPECT_TRUE(c.HasAlpha);  // never cleared by a value
  c.SetHasAlpha(false);
  EXPECT_EQ(c.A, 255);
  TSWFRGB plain;
  plain.SetValue(0x0000FF);
  TSWFRGBA copy(true);
  copy.Assign(plain);
  EXPECT_EQ(copy.R, 255);
  EXPECT_EQ(copy.A, 255);
}

TEST(RecordObjects, MatrixRotate) {
  TSWFMatrix m;
  m.SetRotate(90);
  EXPECT_TRUE(m.HasScale);
  EXPECT_TRUE(m.HasSkew);
  EXPECT_EQ(m.ScaleX, 0);
  EXPECT_EQ(m.ScaleY, 0);
  EXPECT_EQ(m.SkewX, 65536);
  EXPECT_EQ(m.SkewY, -65536);
  EXPECT_EQ(Encode([&](TBitsEngine& be) { be.WriteMatrix(m.GetRec()); }),
            (Bytes{0x83, 0x2C, 0x00, 0x01, 0x00, 0x00, 0x00}));
  // Rotating a scaled matrix keeps the scale.
  TSWFMatrix s;
  s.SetScale(2.0f, 2.0f);
  s.SetRotate(180);
  EXPECT_EQ(s.ScaleX, -131072);
  EXPECT_EQ(s.ScaleY, -131072);
}

TEST(RecordObjects, ColorTransformFlags) {
  TSWFColorTransform t;
  EXPECT_EQ(t.MultR, 0);  // never set means 0, not 1.0
  t.SetMultR(128);
  EXPECT_TRUE(t.HasMultTerms);
  EXPECT_FALSE(t.HasAlpha);
  t.SetAddA(-10);
  EXPECT_TRUE(t.HasAddTerms);
  EXPECT_TRUE(t.HasAlpha);

  TSWFColorTransform u;
  u.SetAddA(99);
  u.SetMultR(1);
  TSWFColorTransformRec rec;
  rec.hasAdd = 1;
  rec.addR = 5;
  rec.addA = 7;  // ignored: the record has no alpha
  u.SetRec(rec);
  EXPECT_FALSE(u.HasMultTerms);
  EXPECT_FALSE(u.HasAlpha);
  EXPECT_EQ(u.AddR, 5);
  EXPECT_EQ(u.AddA, 99);
}

}  // namespace
