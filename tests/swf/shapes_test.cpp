#include "swf/shapes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteTag(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteToStream(be);
  return ms.Data();
}

// Reads a complete tag the way the stream reader hands it over: header
// parsed here, the body alone in its own stream.
template <class T>
std::unique_ptr<T> ReadTag(const Bytes& bytes) {
  uint16_t head = static_cast<uint16_t>(bytes.at(0) | (bytes.at(1) << 8));
  size_t len = head & 63, at = 2;
  if (len == 63) {
    len = bytes.at(2) | (bytes.at(3) << 8) | (bytes.at(4) << 16) | (static_cast<size_t>(bytes.at(5)) << 24);
    at = 6;
  }
  auto tag = std::make_unique<T>();
  EXPECT_EQ(head >> 6, tag->TagID);
  tag->BodySize = static_cast<uint32_t>(len);
  TMemoryStream body(bytes.data() + at, bytes.size() - at);
  TBitsEngine be(body);
  tag->ReadFromStream(be);
  EXPECT_EQ(body.Position(), body.Size());
  return tag;
}

std::unique_ptr<TSWFStraightEdgeRecord> Line(int32_t x, int32_t y) {
  return std::make_unique<TSWFStraightEdgeRecord>(x, y);
}

std::unique_ptr<TSWFCurvedEdgeRecord> Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  auto c = std::make_unique<TSWFCurvedEdgeRecord>();
  c->ControlX = cx;
  c->ControlY = cy;
  c->AnchorX = ax;
  c->AnchorY = ay;
  return c;
}

std::unique_ptr<TSWFStyleChangeRecord> Move(int32_t x, int32_t y) {
  auto sc = std::make_unique<TSWFStyleChangeRecord>();
  sc->X = x;
  sc->Y = y;
  sc->StateMoveTo = true;
  return sc;
}

// ---- single records: one record followed by the end record ---------------------------------

struct RecordCase {
  std::string name;
  std::function<std::unique_ptr<TSWFShapeRecord>()> make;
  uint8_t fillBits, lineBits;
  Bytes bytes;
};
// Test listings name the case instead of dumping its bytes.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

std::vector<RecordCase> RecordCases() {
  return {
      // 1 1 | n-2=6 | 0 0 | 100:8
      {"Horizontal100", [] { return Line(100, 0); }, 0, 0, {0xD8, 0x64, 0x00}},
      // 1 1 | n-2=0 | 0 1 | -1:2
      {"VerticalMinus1", [] { return Line(0, -1); }, 0, 0, {0xC1, 0xC0}},
      // 1 1 | n-2=2 | 1 | 3:4 -4:4   (-4 needs 4 bits, not 3)
      {"General3Minus4", [] { return Line(3, -4); }, 0, 0, {0xCA, 0x78, 0x00}},
      // widest representable delta: width code 15
      {"Horizontal65535", [] { return Line(65535, 0); }, 0, 0, {0xFC, 0x7F, 0xFF, 0x80}},
      // -65536 fits the same 17 bits, as a reader may hand it to us
      {"HorizontalMinus65536", [] { return Line(-65536, 0); }, 0, 0, {0xFC, 0x80, 0x00, 0x00}},
      // a zero edge contributes no bits at all
      {"ZeroEdge", [] { return Line(0, 0); }, 0, 0, {0x00}},
      // 1 0 | n-2=4 | control 10, -5 | anchor 3, 20 in 6 bits
      {"Curve", [] { return Curve(10, -5, 3, 20); }, 0, 0, {0x90, 0xAE, 0xC3, 0x50, 0x00}},
      {"ZeroCurve", [] { return Curve(0, 0, 0, 0); }, 0, 0, {0x00}},
      // flags 00001, width 0
      {"MoveToOrigin", [] { return Move(0, 0); }, 0, 0, {0x04, 0x00, 0x00}},
      // flags 01101, width 6, 20, -20, fill1 = 1 and line = 1 in one bit each
      {"MoveFillLine",
       [] {
         auto sc = Move(20, -20);
         sc->SetFillStyle1(1);
         sc->SetLineStyle(1);
         return sc;
       },
       1, 1, {0x34, 0xCA, 0x59, 0x80}},
      // flags 00010 and index 3 in two bits; no move is written
      {"Fill0Only",
       [] {
         auto sc = std::make_unique<TSWFStyleChangeRecord>();
         sc->SetFillStyle0(3);
         return sc;
       },
       2, 0, {0x0B, 0x00}},
  };
}

class ShapeRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(ShapeRecordTest, WritesGoldenBits) {
  const RecordCase& c = GetParam();
  auto rec = c.make();
  if (auto* sc = dynamic_cast<TSWFStyleChangeRecord*>(rec.get())) {
    sc->FillBits = c.fillBits;
    sc->LineBits = c.lineBits;
  }
  TMemoryStream ms;
  TBitsEngine be(ms);
  rec->WriteToStream(be);
  TSWFEndShapeRecord().WriteToStream(be);
  be.FlushLastByte(true);
  EXPECT_EQ(ms.Data(), c.bytes);
}

TEST_P(ShapeRecordTest, ReadsBackToTheSameBits) {
  const RecordCase& c = GetParam();
  TMemoryStream in(c.bytes);
  TBitsEngine rbe(in);
  TSWFShapeRecords list;
  ReadShapeRecords(rbe, list, c.fillBits, c.lineBits);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back()->ShapeRecType, rtEndShape);
  EXPECT_EQ(in.Position(), in.Size());

  TMemoryStream out;
  TBitsEngine wbe(out);
  for (auto& r : list) r->WriteToStream(wbe);
  wbe.FlushLastByte(true);
  EXPECT_EQ(out.Data(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Golden, ShapeRecordTest, testing::ValuesIn(RecordCases()),
                         [](const testing::TestParamInfo<RecordCase>& i) { return i.param.name; });

TEST(ShapeRecords, ReadsFieldsInFileOrder) {
  // curve: control before anchor; general line: x before y
  TMemoryStream in(Bytes{0x90, 0xAE, 0xC3, 0x50, 0x00});
  TBitsEngine be(in);
  TSWFShapeRecords list;
  ReadShapeRecords(be, list, 0, 0);
  ASSERT_EQ(list.size(), 2u);
  auto& c = static_cast<TSWFCurvedEdgeRecord&>(*list[0]);
  EXPECT_EQ(c.ControlX, 10);
  EXPECT_EQ(c.ControlY, -5);
  EXPECT_EQ(c.AnchorX, 3);
  EXPECT_EQ(c.AnchorY, 20);
}

TEST(ShapeRecords, DeltasBeyond17BitsAreRefused) {
  // The width code has 4 bits; a wider delta would silently corrupt the shape.
  for (auto make : std::vector<std::function<std::unique_ptr<TSWFShapeRecord>()>>{
           [] { return Line(65536, 0); }, [] { return Line(0, -70000); }, [] { return Line(-65537, 1); },
           [] { return Curve(1, 1, 1, 100000); }}) {
    TMemoryStream ms;
    TBitsEngine be(ms);
    EXPECT_THROW(make()->WriteToStream(be), ESWFFormatError);
  }
}

TEST(ShapeRecords, NewStylesOnlyRecordDoesNotMoveThePen) {
  // Only "all flags clear" needs the forced move; a record with new styles
  // but no move must not jump the pen to (0, 0).
  TSWFStyleChangeRecord sc;
  sc.NewFillStyles();
  TMemoryStream ms;
  TBitsEngine be(ms);
  sc.WriteToStream(be);
  // 0 1 0 0 0 0 | pad | 00 00 | bits 00
  EXPECT_EQ(ms.Data(), (Bytes{0x40, 0x00, 0x00, 0x00}));
}

TEST(ShapeRecords, StyleSettersAndListsSetTheirFlags) {
  TSWFStyleChangeRecord sc;
  EXPECT_FALSE(sc.StateNewStyles);
  EXPECT_EQ(sc.FindNewLineStyles(), nullptr);
  sc.NewLineStyles();
  EXPECT_TRUE(sc.StateNewStyles);
  sc.SetLineStyle(0);
  EXPECT_TRUE(sc.StateLineStyle);
  EXPECT_FALSE(sc.StateFillStyle0);
}

// ---- shape tags ------------------------------------------------------------------------------

struct ShapeCase {
  std::string name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;
  bool readsBack;  // reading and re-writing gives the same bytes
};
// Test listings name the case instead of dumping its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

std::unique_ptr<TSWFDefineShape> OneRedFillShape() {
  auto s = std::make_unique<TSWFDefineShape>();
  s->ShapeId = 1;
  s->ShapeBounds.SetRect({0, 0, 100, 100});
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetValue(0x0000FF);
  s->FillStyles.push_back(std::move(fill));
  auto sc = Move(20, 20);
  sc->SetFillStyle1(1);
  sc->SetLineStyle(1);  // no line styles: the flag is dropped
  s->Edges.push_back(std::move(sc));
  s->Edges.push_back(Line(100, 0));
  s->Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
  return s;
}

std::unique_ptr<TSWFDefineMorphShape> SmallMorph() {
  auto m = std::make_unique<TSWFDefineMorphShape>();
  m->CharacterId = 9;
  m->StartBounds.SetRect({0, 0, 100, 0});
  m->EndBounds.SetRect({0, 0, 100, 10});
  auto fill = std::make_unique<TSWFMorphColorFill>();
  fill->StartColor.SetRGBA(SWFRGBA(255, 0, 0, 255));
  fill->EndColor.SetRGBA(SWFRGBA(0, 0, 255, 128));
  m->MorphFillStyles.push_back(std::move(fill));
  auto ls = std::make_unique<TSWFMorphLineStyle>();
  ls->StartWidth = 20;
  ls->EndWidth = 40;
  ls->StartColor.SetRGBA(SWFRGBA(0, 0, 0, 255));
  ls->EndColor.SetRGBA(SWFRGBA(255, 255, 255, 255));
  m->MorphLineStyles.push_back(std::move(ls));
  auto sc = Move(0, 0);
  sc->SetFillStyle0(1);
  sc->SetLineStyle(1);
  m->StartEdges.push_back(std::move(sc));
  m->StartEdges.push_back(Line(100, 0));
  auto esc = Move(0, 10);
  esc->SetFillStyle0(1);  // end edges carry no style selections
  m->EndEdges.push_back(std::move(esc));
  m->EndEdges.push_back(Line(100, 0));
  return m;
}

std::vector<ShapeCase> ShapeCases() {
  return {
      {"OneFillNoLineStyles", [] { return OneRedFillShape(); },
       {0x94, 0x00,                                // code 2, 20 bytes
        0x01, 0x00, 0x40, 0x03, 0x20, 0x03, 0x20,  // id, RECT 0..100 (8-bit fields)
        0x01, 0x00, 0xFF, 0x00, 0x00,              // one solid fill, RGB red
        0x00, 0x10,                                // no line styles; 1 fill bit, 0 line bits
        0x14, 0xCA, 0x29,                          // 00101 move(20,20) fill1=1, no line index
        0xD8, 0x64, 0x00},                         // line (100,0), end
       true},
      {"Shape3LineRGBA",
       [] {
         auto s = std::make_unique<TSWFDefineShape3>();
         s->ShapeId = 7;
         auto ls = std::make_unique<TSWFLineStyle>();
         ls->Width = 20;
         ls->Color.SetRGBA(SWFRGBA(0, 0, 255, 128));
         s->LineStyles.push_back(std::move(ls));
         auto sc = Move(0, 0);
         sc->SetLineStyle(1);
         s->Edges.push_back(std::move(sc));
         return s;
       },
       {0x0F, 0x08, 0x07, 0x00, 0x00, 0x00, 0x01, 0x14, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x01, 0x24, 0x10, 0x00},
       true},
      {"EmptyRecordList",
       [] {
         auto s = std::make_unique<TSWFDefineShape2>();
         s->ShapeId = 1;
         return s;
       },
       {0x87, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {"OnlyAZeroEdge",
       [] {
         auto s = std::make_unique<TSWFDefineShape2>();
         s->ShapeId = 1;
         s->Edges.push_back(Line(0, 0));
         return s;
       },
       {0x87, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, true},
      {"InnerEndRecordDropped",
       [] {
         auto s = std::make_unique<TSWFDefineShape2>();
         s->ShapeId = 1;
         s->Edges.push_back(Line(100, 0));
         s->Edges.push_back(std::make_unique<TSWFEndShapeRecord>());
         s->Edges.push_back(Line(0, -1));
         return s;
       },
       {0x8A, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x64, 0xC1, 0xC0}, true},
      {"Morph", [] { return SmallMorph(); },
       {0xB4, 0x0B,                                                  // code 46, 52 bytes
        0x09, 0x00, 0x40, 0x03, 0x20, 0x00, 0x00,                    // id, start bounds
        0x40, 0x03, 0x20, 0x00, 0x50,                                // end bounds
        0x1D, 0x00, 0x00, 0x00,                                      // offset 29
        0x01, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0x80,  // solid, start/end RGBA
        0x01, 0x14, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0xFF,        // line 20 -> 40
        0xFF, 0xFF, 0xFF, 0xFF,                                      //
        0x11, 0x2C, 0x1E, 0xC3, 0x20, 0x00,                          // start edges
        0x00, 0x04, 0xA0, 0x56, 0xC3, 0x20, 0x00},                   // end edges: no bits, move only
       true},
      // start and end edges pair up one to one, so zero edges keep their place
      {"MorphKeepsZeroEdges",
       [] {
         auto m = std::make_unique<TSWFDefineMorphShape>();
         m->CharacterId = 3;
         m->StartEdges.push_back(Line(0, 0));
         m->StartEdges.push_back(Curve(0, 0, 0, 0));
         return m;
       },
       {0x91, 0x0B, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0xC1, 0x20, 0x00, 0x00,  // 11 0000 01 00 | 10 0000 0000 0000 | end
        0x00, 0x00},
       true},
      // a morph shape keeps an inner end record; its offset still points at the end edges
      {"MorphKeepsInnerEnd",
       [] {
         auto m = std::make_unique<TSWFDefineMorphShape>();
         m->CharacterId = 2;
         m->StartEdges.push_back(Line(100, 0));
         m->StartEdges.push_back(std::make_unique<TSWFEndShapeRecord>());
         m->StartEdges.push_back(Line(0, -1));
         return m;
       },
       {0x92, 0x0B, 0x02, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0xD8, 0x64, 0x03, 0x07, 0x00, 0x00, 0x00},
       false},
  };
}

class ShapeTagTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTagTest, WritesGoldenBytes) {
  auto tag = GetParam().make();
  EXPECT_EQ(WriteTag(*tag), GetParam().bytes);
  // a second write gives the same bytes (styles and flags settle on the first)
  EXPECT_EQ(WriteTag(*tag), GetParam().bytes);
}

class ShapeTagReadTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTagReadTest, ReadsBackToTheSameBytes) {
  const ShapeCase& c = GetParam();
  uint16_t code = (c.bytes[0] | (c.bytes[1] << 8)) >> 6;
  std::unique_ptr<TSWFObject> tag;
  if (code == 46) {
    tag = ReadTag<TSWFDefineMorphShape>(c.bytes);
  } else if (code == 32) {
    tag = ReadTag<TSWFDefineShape3>(c.bytes);
  } else if (code == 22) {
    tag = ReadTag<TSWFDefineShape2>(c.bytes);
  } else {
    tag = ReadTag<TSWFDefineShape>(c.bytes);
  }
  EXPECT_EQ(WriteTag(*tag), c.bytes);
}

std::vector<ShapeCase> ReadableShapeCases() {
  auto all = ShapeCases();
  std::vector<ShapeCase> out;
  for (auto& c : all) {
    if (c.readsBack) out.push_back(c);
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Golden, ShapeTagTest, testing::ValuesIn(ShapeCases()),
                         [](const testing::TestParamInfo<ShapeCase>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Golden, ShapeTagReadTest, testing::ValuesIn(ReadableShapeCases()),
                         [](const testing::TestParamInfo<ShapeCase>& i) { return i.param.name; });

TEST(DefineShape, MorphReaderFollowsTheOffsetPastAnInnerEnd) {
  auto cases = ShapeCases();
  auto m = ReadTag<TSWFDefineMorphShape>(cases.back().bytes);
  ASSERT_EQ(m->StartEdges.size(), 2u);  // line, end
  ASSERT_EQ(m->EndEdges.size(), 1u);    // end only
  EXPECT_EQ(m->EndEdges[0]->ShapeRecType, rtEndShape);
}

TEST(DefineShape, StyleCountEscapesAt255) {
  struct Case {
    size_t count;
    Bytes prefix;  // the count as written
    uint8_t bitsByte;
  };
  for (const Case& c : std::vector<Case>{{254, {0xFE}, 0x80}, {255, {0xFF, 0xFF, 0x00}, 0x80},
                                         {300, {0xFF, 0x2C, 0x01}, 0x90}}) {
    TSWFDefineShape2 s;
    for (size_t i = 0; i < c.count; ++i) s.FillStyles.push_back(std::make_unique<TSWFColorFill>());
    Bytes out = WriteTag(s);
    size_t at = 6 + 3;  // long header, id, empty RECT
    ASSERT_GT(out.size(), at + c.prefix.size());
    EXPECT_EQ(Bytes(out.begin() + at, out.begin() + at + c.prefix.size()), c.prefix) << c.count;
    size_t bitsAt = at + c.prefix.size() + 4 * c.count + 1;  // fills, then line count 0
    EXPECT_EQ(out.at(bitsAt), c.bitsByte) << c.count;

    auto back = ReadTag<TSWFDefineShape2>(out);
    EXPECT_EQ(back->FillStyles.size(), c.count);
  }
}

TEST(DefineShape, AColorFillTakesItsAlphaFormFromTheTag) {
  struct Case {
    std::function<std::unique_ptr<TSWFDefineShape>()> make;
    size_t bodySize;
  };
  for (const Case& c : std::vector<Case>{{[] { return std::make_unique<TSWFDefineShape2>(); }, 3 + 1 + 4 + 1 + 1 + 1},
                                         {[] { return std::make_unique<TSWFDefineShape3>(); }, 3 + 1 + 5 + 1 + 1 + 1}}) {
    auto s = c.make();
    auto fill = std::make_unique<TSWFColorFill>();
    fill->Color.SetRGBA(SWFRGBA(1, 2, 3, 4));
    s->FillStyles.push_back(std::move(fill));
    WriteTag(*s);
    EXPECT_EQ(s->BodySize, c.bodySize);
  }
}

TEST(DefineShape, NewStylesSwitchTheIndexWidths) {
  TSWFDefineShape3 s;
  s.ShapeId = 3;
  s.FillStyles.push_back(std::make_unique<TSWFColorFill>());
  auto first = Move(10, 10);
  first->SetFillStyle1(1);
  s.Edges.push_back(std::move(first));
  s.Edges.push_back(Line(0, 50));
  auto fresh = Move(0, 0);
  for (int i = 0; i < 3; ++i) fresh->NewFillStyles().push_back(std::make_unique<TSWFColorFill>());
  auto bmp = std::make_unique<TSWFImageFill>();
  bmp->BitmapId = 5;
  fresh->NewFillStyles().push_back(std::move(bmp));
  fresh->NewLineStyles().push_back(std::make_unique<TSWFLineStyle>());
  s.Edges.push_back(std::move(fresh));
  auto select = std::make_unique<TSWFStyleChangeRecord>();
  select->SetFillStyle0(4);  // needs the 3 bits of the new styles
  select->SetLineStyle(1);
  s.Edges.push_back(std::move(select));
  s.Edges.push_back(Line(-5, 5));

  Bytes out = WriteTag(s);
  auto& written = static_cast<TSWFStyleChangeRecord&>(*s.Edges[2]);
  EXPECT_EQ(written.FillBits, 3);
  EXPECT_EQ(written.LineBits, 1);
  EXPECT_EQ(static_cast<TSWFStyleChangeRecord&>(*s.Edges[3]).FillBits, 3);

  auto back = ReadTag<TSWFDefineShape3>(out);
  ASSERT_EQ(back->Edges.size(), 6u);
  auto& sel = static_cast<TSWFStyleChangeRecord&>(*back->Edges[3]);
  EXPECT_EQ(sel.FillStyle0, 4);
  EXPECT_EQ(sel.LineStyle, 1);
  auto& ns = static_cast<TSWFStyleChangeRecord&>(*back->Edges[2]);
  ASSERT_NE(ns.FindNewFillStyles(), nullptr);
  EXPECT_EQ(ns.FindNewFillStyles()->size(), 4u);
  EXPECT_EQ(WriteTag(*back), out);
}

TEST(DefineShape, BitmapIdsAreReachableForRenumbering) {
  TSWFDefineShape2 s;
  auto bmp = std::make_unique<TSWFImageFill>();
  bmp->BitmapId = 4;
  s.FillStyles.push_back(std::move(bmp));
  s.FillStyles.push_back(std::make_unique<TSWFColorFill>());
  auto sc = Move(0, 0);
  auto inner = std::make_unique<TSWFImageFill>();
  inner->FillType = fsRepeatBitmapHard;
  inner->BitmapId = 6;
  sc->NewFillStyles().push_back(std::move(inner));
  s.Edges.push_back(std::move(sc));

  std::vector<uint16_t> seen;
  s.ForEachBitmapId([&](uint16_t& id) {
    seen.push_back(id);
    id = static_cast<uint16_t>(id + 100);
  });
  EXPECT_EQ(seen, (std::vector<uint16_t>{4, 6}));
  auto back = ReadTag<TSWFDefineShape2>(WriteTag(s));
  seen.clear();
  back->ForEachBitmapId([&](uint16_t& id) { seen.push_back(id); });
  EXPECT_EQ(seen, (std::vector<uint16_t>{104, 106}));

  TSWFDefineMorphShape m;
  auto mb = std::make_unique<TSWFMorphImageFill>();
  mb->BitmapId = 8;
  m.MorphFillStyles.push_back(std::move(mb));
  m.MorphFillStyles.push_back(std::make_unique<TSWFMorphColorFill>());
  seen.clear();
  m.ForEachBitmapId([&](uint16_t& id) { seen.push_back(id); });
  EXPECT_EQ(seen, (std::vector<uint16_t>{8}));
}

TEST(DefineShape, AssignIsADeepCopyThatKeepsFillTypes) {
  TSWFDefineShape3 src;
  src.ShapeId = 12;
  src.ShapeBounds.SetRect({-10, -10, 10, 10});
  auto grad = std::make_unique<TSWFGradientFill>();
  grad->FillType = fsRadialGradient;
  grad->Count = 3;
  grad->SetRatio(3, 255);
  grad->GradientColor(3).SetRGBA(SWFRGBA(9, 8, 7, 6));
  grad->Matrix.SetScale(2, 2);
  src.FillStyles.push_back(std::move(grad));
  src.LineStyles.push_back(std::make_unique<TSWFLineStyle>());
  auto sc = Move(5, 5);
  sc->SetFillStyle0(1);
  sc->NewLineStyles().push_back(std::make_unique<TSWFLineStyle>());
  src.Edges.push_back(std::move(sc));
  src.Edges.push_back(Curve(1, 2, 3, 4));
  Bytes expected = WriteTag(src);

  TSWFDefineShape3 copy;
  copy.Assign(src);
  src.FillStyles.clear();
  src.Edges.clear();
  EXPECT_EQ(copy.FillStyles.at(0)->FillType, fsRadialGradient);
  EXPECT_EQ(WriteTag(copy), expected);

  TSWFDefineMorphShape msrc;
  auto mb = std::make_unique<TSWFMorphImageFill>();
  mb->FillType = fsRepeatBitmap;
  mb->StartMatrix.SetTranslate(1, 2);
  mb->EndMatrix.SetScale(3, 4);
  msrc.MorphFillStyles.push_back(std::move(mb));
  TSWFDefineMorphShape mcopy;
  mcopy.Assign(msrc);
  auto& mc = static_cast<TSWFMorphImageFill&>(*mcopy.MorphFillStyles.at(0));
  EXPECT_EQ(mc.FillType, fsRepeatBitmap);
  EXPECT_EQ(mc.StartMatrix.TranslateY, 2);
  EXPECT_TRUE(mc.EndMatrix.HasScale);
  EXPECT_EQ(mc.EndMatrix.ScaleY, 4 * 65536);

  TSWFDefineShape2 other;
  EXPECT_THROW(other.Assign(mcopy), ESWFError);
}

TEST(DefineShape, GradientEntriesRoundTripWithAlpha) {
  TSWFDefineShape3 s;
  auto grad = std::make_unique<TSWFGradientFill>();
  grad->Count = 8;
  for (uint8_t i = 1; i <= 8; ++i) {
    grad->SetRatio(i, static_cast<uint8_t>(i * 30));
    grad->GradientColor(i).SetRGBA(SWFRGBA(i, 0, 0, static_cast<uint8_t>(i * 20)));
  }
  s.FillStyles.push_back(std::move(grad));
  auto back = ReadTag<TSWFDefineShape3>(WriteTag(s));
  auto& g = static_cast<TSWFGradientFill&>(*back->FillStyles.at(0));
  EXPECT_EQ(g.Count, 8);
  EXPECT_EQ(g.Ratio(8), 240);
  EXPECT_EQ(g.GradientColor(5).GetRGBA(), SWFRGBA(5, 0, 0, 100));
  EXPECT_THROW(g.GradientColor(9), ESWFError);
}

// Malformed bodies end in an exception (the stream reader keeps such a tag
// as an error tag), never in a crash or a huge allocation.
TEST(DefineShape, MalformedBodiesThrow) {
  struct Case {
    std::string name;
    uint16_t code;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"UnknownFillType", 2, {0x01, 0x00, 0x00, 0x01, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"UnknownFillTypeInNewStyles", 22, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x33, 0x00}},
      {"GradientOf9", 2, {0x01, 0x00, 0x00, 0x01, 0x10, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00}},
      {"TruncatedStyles", 2, {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00}},
      {"NoEndRecord", 2, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x64}},
      {"Empty", 32, {}},
      {"MorphUnknownFill", 46, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x30, 0x00}},
      {"MorphTruncated", 46, {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TSWFObject> tag;
    if (c.code == 46) {
      tag = std::make_unique<TSWFDefineMorphShape>();
    } else if (c.code == 22) {
      tag = std::make_unique<TSWFDefineShape2>();
    } else if (c.code == 32) {
      tag = std::make_unique<TSWFDefineShape3>();
    } else {
      tag = std::make_unique<TSWFDefineShape>();
    }
    tag->BodySize = static_cast<uint32_t>(c.body.size());
    TMemoryStream body(c.body);
    TBitsEngine be(body);
    EXPECT_THROW(tag->ReadFromStream(be), ESWFError) << c.name;
  }
}

}  // namespace
