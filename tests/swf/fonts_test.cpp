// Font and text tags: golden bytes written and read back, and the readers'
// handling of bad offsets and widths.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "swf/errors.h"
#include "swf/fonts.h"

#include "tests/swf/tag_io.h"

namespace {

using tagio::Bytes;
using tagio::ReadTag;
using tagio::Write;

// Reads a bare body (no header).
template <class T>
void ReadBody(T& tag, const Bytes& body) {
  // The bytes are wrapped in a bit reader with no tag header parsed, so the caller's first byte
  // must be the first body field.
  TMemoryStream ms(body.data(), body.size());
  TBitsEngine be(ms);
  // BodySize has to be set by hand because no header supplies it, and readers such as
  // DefineFontInfo read their codes up to the end of the body (see FontInfoReadsCodesToBodyEnd),
  // so a wrong size changes what is read.
  tag.BodySize = static_cast<uint32_t>(body.size());
  tag.ReadFromStream(be);
}

// A fresh object of the same class and version as tag.
std::unique_ptr<TSWFObject> BlankLike(const TSWFObject& tag) {
  // Chooses the class from TagID so the object read in ReadGoldenBytesBack is of the same class as
  // the one that wrote the golden bytes; each TagID listed maps to exactly one class.
  std::unique_ptr<TSWFObject> r;
  switch (tag.TagID) {
    case 10: r = std::make_unique<TSWFDefineFont>(); break;
    case 11: r = std::make_unique<TSWFDefineText>(); break;
    case 13: r = std::make_unique<TSWFDefineFontInfo>(); break;
    case 33: r = std::make_unique<TSWFDefineText2>(); break;
    case 37: r = std::make_unique<TSWFDefineEditText>(); break;
    case 48: r = std::make_unique<TSWFDefineFont2>(); break;
    case 62: r = std::make_unique<TSWFDefineFontInfo2>(); break;
  }
  // The version is carried over because it decides how names and text are encoded: the goldens
  // expect an 8-bit name below version 6 and UTF-8 from 6 on, so reading with a default version
  // could give other bytes on the second write. The cast on *r matches because r was built from
  // the same TagID.
  if (auto* s = dynamic_cast<const TSWFDefineFontInfo*>(&tag)) dynamic_cast<TSWFDefineFontInfo&>(*r).SWFVersion = s->SWFVersion;
  if (auto* s = dynamic_cast<const TSWFDefineFont2*>(&tag)) dynamic_cast<TSWFDefineFont2&>(*r).SWFVersion = s->SWFVersion;
  if (auto* s = dynamic_cast<const TSWFDefineEditText*>(&tag)) dynamic_cast<TSWFDefineEditText&>(*r).SWFVersion = s->SWFVersion;
  return r;
}

// A glyph: style change (move to 10,10, no fill selected), edge (20,0).
TSWFShapeRecords MoveAndLineGlyph() {
  // The outline holds just the style change and one straight edge; no end record is added here.
  TSWFShapeRecords g;
  auto sc = std::make_unique<TSWFStyleChangeRecord>();
  sc->StateMoveTo = true;
  sc->X = 10;
  sc->Y = 10;
  g.push_back(std::move(sc));
  g.push_back(std::make_unique<TSWFStraightEdgeRecord>(20, 0));
  return g;
}

// One golden case: a name for failure messages, a factory that builds the tag afresh on every call
// (so a test may change the object freely), and the exact bytes Write must produce, tag header
// included.
struct TGolden {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;
};

// Built once, on first use. Later tests index this table by position ([6] the layout font, [12]
// DefineText2, [14] the plain edit text), so inserting or reordering entries moves those indexes.
const std::vector<TGolden>& Goldens() {
  static const std::vector<TGolden> table = {
      {"DefineFont empty",
       [] {
         auto f = std::make_unique<TSWFDefineFont>();
         f->FontId = 1;
         return f;
       },
       {0x84, 0x02, 0x01, 0x00, 0x00, 0x00}},
      {"DefineFont glyph kept as given",
       [] {
         auto f = std::make_unique<TSWFDefineFont>();
         f->FontId = 1;
         f->GlyphShapes.push_back(MoveAndLineGlyph());
         return f;
       },
       {0x8B, 0x02, 0x01, 0x00, 0x02, 0x00, 0x10, 0x04, 0xAA, 0x56, 0x82, 0x80, 0x00}},
      {"DefineFont two empty glyphs",
       [] {
         auto f = std::make_unique<TSWFDefineFont>();
         f->FontId = 1;
         f->GlyphShapes.resize(2);
         return f;
       },
       {0x8A, 0x02, 0x01, 0x00, 0x04, 0x00, 0x06, 0x00, 0x10, 0x00, 0x10, 0x00}},
      {"DefineFont2 without codes: no layout, ANSI",
       [] {
         auto f = std::make_unique<TSWFDefineFont2>();
         f->FontId = 1;
         // HasLayout is set with no codes and no glyphs; the golden bytes give what the writer is
         // expected to produce from exactly this state.
         f->HasLayout = true;
         return f;
       },
       {0x09, 0x0C, 0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00}},
      {"DefineFont2 without codes, wide offsets",
       [] {
         auto f = std::make_unique<TSWFDefineFont2>();
         f->FontId = 1;
         f->WideOffsets = true;
         return f;
       },
       {0x0B, 0x0C, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00}},
      {"DefineFont2 first glyph record selects fill 1",
       [] {
         auto f = std::make_unique<TSWFDefineFont2>();
         f->FontId = 1;
         f->GlyphShapes.push_back(MoveAndLineGlyph());
         // One code for the one glyph; DefineFont2 needs the two counts to match (see
         // Font2NeedsOneGlyphPerCode).
         f->Codes = {0x41};
         return f;
       },
       {0x13, 0x0C, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x0B, 0x00,
        0x10, 0x34, 0xAA, 0x57, 0x41, 0x40, 0x00, 0x41}},
      {"DefineFont2 layout and kerning",
       [] {
         auto f = std::make_unique<TSWFDefineFont2>();
         f->FontId = 1;
         f->HasLayout = true;
         f->ANSI = true;
         f->FontName = "Ar";
         f->GlyphShapes.resize(1);
         f->Codes = {0x41};
         f->Ascent = 1024;
         f->Descent = 256;
         f->Advances = {512};
         f->Bounds.resize(1);
         // The single kerning pair has adjustment -50; ReadFieldsOfLayoutFontAndText reads it back
         // out of these bytes.
         f->KerningTable().push_back({-50, 0x41, 0x56});
         return f;
       },
       {0x1F, 0x0C, 0x01, 0x00, 0x90, 0x00, 0x02, 0x41, 0x72, 0x01, 0x00, 0x04, 0x00, 0x06, 0x00, 0x10, 0x00,
        0x41, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x41, 0x56, 0xCE, 0xFF}},
      {"DefineFont2 UTF-8 name from version 6",
       [] {
         auto f = std::make_unique<TSWFDefineFont2>();
         f->FontId = 1;
         f->SWFVersion = 8;
         // "\xDC" is one 8-bit byte; with SWFVersion 8 the writer encodes it as UTF-8, which is
         // why the expected bytes hold 0xC3, 0x9C after the length 0x02.
         f->FontName = "\xDC";
         return f;
       },
       {0x0B, 0x0C, 0x01, 0x00, 0x10, 0x00, 0x02, 0xC3, 0x9C, 0x00, 0x00, 0x02, 0x00}},
      {"DefineFontInfo 8-bit name below version 6",
       [] {
         auto f = std::make_unique<TSWFDefineFontInfo>();
         f->FontId = 1;
         // Below version 6 the name goes out as the same 8-bit bytes, preceded by the length 0x05
         // for "Arial".
         f->SWFVersion = 5;
         f->FontName = "Arial";
         f->ANSI = true;
         f->Codes = {0x41, 0x42};
         return f;
       },
       {0x4B, 0x03, 0x01, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l', 0x08, 0x41, 0x42}},
      {"DefineFontInfo UTF-8 length from version 6, wide codes",
       [] {
         auto f = std::make_unique<TSWFDefineFontInfo>();
         f->FontId = 1;
         f->SWFVersion = 6;
         f->FontName = "\xDC";
         f->WideCodes = true;
         // 0x100 does not fit in 8 bits; with WideCodes set it is written as 0x00, 0x01, low byte
         // first.
         f->Codes = {0x100};
         return f;
       },
       {0x48, 0x03, 0x01, 0x00, 0x02, 0xC3, 0x9C, 0x01, 0x00, 0x01}},
      {"DefineFontInfo2 always wide codes",
       [] {
         auto f = std::make_unique<TSWFDefineFontInfo2>();
         f->FontId = 1;
         f->FontName = "Arial";
         f->Bold = true;
         // No WideCodes flag is set, yet code 0x41 is still expected as the two bytes 0x41, 0x00.
         f->LanguageCode = 1;
         f->Codes = {0x41};
         return f;
       },
       {0x8C, 0x0F, 0x01, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l', 0x03, 0x01, 0x41, 0x00}},
      {"DefineText font-only record, 8+10 bit entries",
       [] {
         auto t = std::make_unique<TSWFDefineText>();
         t->CharacterId = 2;
         t->GlyphBits = 8;
         t->AdvanceBits = 10;
         auto& r = *t->TextRecords.emplace_back(std::make_unique<TSWFTextRecord>());
         r.SetFontId(1);
         r.SetTextHeight(240);
         // Each pair is {advance, index}, as LongTextRecordIsSplit shows; 8 glyph bits hold
         // indexes 1 and 2, and 10 advance bits hold 100 and -3 as signed values.
         r.GlyphEntries = {{100, 1}, {-3, 2}};
         return t;
       },
       {0xD2, 0x02, 0x02, 0x00, 0x00, 0x00, 0x08, 0x0A, 0x88, 0x01, 0x00, 0xF0, 0x00, 0x02,
        0x01, 0x19, 0x00, 0xBF, 0xD0, 0x00}},
      {"DefineText2 RGBA colour and offsets",
       [] {
         auto t = std::make_unique<TSWFDefineText2>();
         t->CharacterId = 3;
         t->GlyphBits = 1;
         t->AdvanceBits = 1;
         auto& r = *t->TextRecords.emplace_back(std::make_unique<TSWFTextRecord>());
         r.SetFontId(1);
         r.SetTextHeight(240);
         // DefineText2 keeps the alpha 0x80 of the record's colour, while DefineText drops it (see
         // TextRecordColourFollowsTheTag).
         r.Color().SetRGBA(SWFRGBA(0x10, 0x20, 0x30, 0x80));
         // Both offsets are expected as signed 16-bit values, low byte first: -20 as 0xEC, 0xFF
         // and 100 as 0x64, 0x00.
         r.SetXOffset(-20);
         r.SetYOffset(100);
         // With AdvanceBits 1 the only nonzero signed advance is -1.
         r.GlyphEntries = {{-1, 1}};
         return t;
       },
       {0x56, 0x08, 0x03, 0x00, 0x00, 0x00, 0x01, 0x01, 0x8F, 0x01, 0x00, 0x10, 0x20, 0x30,
        0x80, 0xEC, 0xFF, 0x64, 0x00, 0xF0, 0x00, 0x01, 0xC0, 0x00}},
      {"DefineEditText HTML text stays 8-bit in version 8, was-static kept",
       [] {
         auto e = std::make_unique<TSWFDefineEditText>();
         e->CharacterId = 4;
         // Version 8 writes plain text as UTF-8 (see the next entry), but with HTML set the single
         // byte 0xC4 is expected unchanged.
         e->SWFVersion = 8;
         e->HasText = true;
         e->HTML = true;
         e->NoSelect = true;
         e->WasStatic = true;
         e->HasFont = true;
         e->FontId = 1;
         e->FontHeight = 240;
         e->TextColor().SetRGBA(SWFRGBA(0, 0, 0xFF, 0xFF));
         e->VariableName = "v";
         e->InitialText = "\xC4";
         return e;
       },
       {0x51, 0x09, 0x04, 0x00, 0x00, 0x85, 0x16, 0x01, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF, 0xFF,
        0x76, 0x00, 0xC4, 0x00}},
      {"DefineEditText plain text UTF-8 in version 8, layout, max length",
       [] {
         auto e = std::make_unique<TSWFDefineEditText>();
         e->CharacterId = 4;
         e->SWFVersion = 8;
         e->HasText = true;
         e->NoSelect = true;
         e->AutoSize = true;
         e->HasFont = true;
         e->FontId = 1;
         e->FontHeight = 240;
         e->TextColor().SetRGBA(SWFRGBA(0, 0, 0xFF, 0xFF));
         e->HasMaxLength = true;
         e->MaxLength = 10;
         e->HasLayout = true;
         // The layout fields appear in the output only because HasLayout is set, as do MaxLength
         // and HasMaxLength above.
         e->Align = 2;
         e->LeftMargin = 1;
         e->RightMargin = 2;
         e->Indent = 3;
         e->Leading = 4;
         e->VariableName = "v";
         // Here HTML is off, so in version 8 the byte 0xC4 is written as the UTF-8 pair 0xC3,
         // 0x84.
         e->InitialText = "\xC4";
         return e;
       },
       {0x5D, 0x09, 0x04, 0x00, 0x00, 0x87, 0x70, 0x01, 0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x0A,
        0x00, 0x02, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, 0x76, 0x00, 0xC3, 0x84, 0x00}},
      {"DefineEditText wide text as UTF-8",
       [] {
         auto e = std::make_unique<TSWFDefineEditText>();
         e->CharacterId = 4;
         e->HasText = true;
         // The wide text is what gets written, as UTF-8 (0xE2, 0x82, 0xAC for U+20AC); the bytes
         // of InitialText are expected not to appear.
         e->WideInitialText = std::u16string(1, u'\u20AC');
         e->InitialText = "ignored";
         return e;
       },
       {0x4A, 0x09, 0x04, 0x00, 0x00, 0x80, 0x00, 0x00, 0xE2, 0x82, 0xAC, 0x00}},
  };
  return table;
}

TEST(FontTags, WriteGoldenBytes) {
  for (const auto& g : Goldens()) {
    auto tag = g.make();
    // Each factory's tag must write exactly its golden bytes.
    EXPECT_EQ(Write(*tag), g.bytes) << g.name;
  }
}

// Reading the golden bytes and writing the result again reproduces them.
TEST(FontTags, ReadGoldenBytesBack) {
  for (const auto& g : Goldens()) {
    // The factory's object serves only to pick class and version; the golden bytes are then read
    // into the blank and written again.
    auto tag = BlankLike(*g.make());
    ReadTag(*tag, g.bytes);
    EXPECT_EQ(Write(*tag), g.bytes) << g.name;
  }
}

TEST(FontTags, ReadFieldsOfLayoutFontAndText) {
  TSWFDefineFont2 f;
  // Index 6 is the layout-and-kerning font.
  ReadTag(f, Goldens()[6].bytes);
  EXPECT_TRUE(f.HasLayout);
  EXPECT_EQ(f.FontName, "Ar");
  ASSERT_EQ(f.GlyphShapes.size(), 1u);
  ASSERT_EQ(f.GlyphShapes[0].size(), 1u);
  // The golden glyph was left empty, so the outline read back consists of the end record alone.
  EXPECT_EQ(f.GlyphShapes[0][0]->ShapeRecType, rtEndShape);
  EXPECT_EQ(f.Codes, std::vector<uint16_t>{0x41});
  EXPECT_EQ(f.Ascent, 1024);
  EXPECT_EQ(f.Advances, std::vector<int16_t>{512});
  // FindKerningTable gives a pointer, checked for null before it is dereferenced on the next line.
  ASSERT_NE(f.FindKerningTable(), nullptr);
  EXPECT_EQ((*f.FindKerningTable())[0].Adjustment, -50);

  TSWFDefineText2 t;
  // Index 12 is the DefineText2 entry with an RGBA colour and both offsets.
  ReadTag(t, Goldens()[12].bytes);
  ASSERT_EQ(t.TextRecords.size(), 1u);
  const TSWFTextRecord& r = *t.TextRecords[0];
  // Each Has flag must come from the record read, matching the setters called in the golden
  // factory.
  EXPECT_TRUE(r.HasFont && r.HasColor && r.HasXOffset && r.HasYOffset);
  EXPECT_EQ(r.XOffset, -20);
  EXPECT_EQ(r.FindColor()->GetRGBA(), SWFRGBA(0x10, 0x20, 0x30, 0x80));
  ASSERT_EQ(r.GlyphEntries.size(), 1u);
  EXPECT_EQ(r.GlyphEntries[0].GlyphAdvance, -1);
}

// A name read from a version-8 file is UTF-8 already and must not be encoded
// a second time when written back.
TEST(FontTags, Utf8NamesAreNotEncodedTwice) {
  TSWFDefineFontInfo info;
  info.SWFVersion = 8;
  // Id 1, name length 2, the UTF-8 bytes 0xC3, 0x9C, then a flags byte of 0; with version 8 the
  // reader marks the name as UTF-8.
  ReadBody(info, {0x01, 0x00, 0x02, 0xC3, 0x9C, 0x00});
  EXPECT_TRUE(info.NameIsUTF8);
  Bytes out = Write(info);
  // Skipping two bytes drops the short tag header, so the written body must equal the body that
  // was read.
  EXPECT_EQ(Bytes(out.begin() + 2, out.end()), (Bytes{0x01, 0x00, 0x02, 0xC3, 0x9C, 0x00}));
  // The same name written into an older file goes back to 8-bit text.
  info.SWFVersion = 5;
  // Lowering the version to 5 makes the writer turn the UTF-8 name back into the single byte 0xDC,
  // and the length drops from 2 to 1.
  out = Write(info);
  EXPECT_EQ(Bytes(out.begin() + 2, out.end()), (Bytes{0x01, 0x00, 0x01, 0xDC, 0x00}));

  TSWFDefineEditText e;
  e.SWFVersion = 8;
  // The same check for DefineEditText: in version 8 UTF-8 initial text that was read in must be
  // written back byte for byte.
  ReadBody(e, {0x04, 0x00, 0x00, 0x80, 0x00, 'v', 0x00, 0xC3, 0x84, 0x00});
  out = Write(e);
  EXPECT_EQ(Bytes(out.begin() + 2, out.end()), (Bytes{0x04, 0x00, 0x00, 0x80, 0x00, 'v', 0x00, 0xC3, 0x84, 0x00}));
}

// DefineFontInfo has no count of its own: the codes are whatever the body holds.
TEST(FontTags, FontInfoReadsCodesToBodyEnd) {
  TSWFDefineFontInfo info;
  // Id 7, empty name, a flags byte, then three bytes; with no count, each remaining byte becomes
  // one code.
  ReadBody(info, {0x07, 0x00, 0x00, 0x08, 0x61, 0x62, 0x63});
  EXPECT_EQ(info.FontId, 7);
  EXPECT_EQ(info.Codes, (std::vector<uint16_t>{0x61, 0x62, 0x63}));
  TSWFDefineFontInfo2 info2;
  // DefineFontInfo2 reads what follows id, name and the two flag bytes as 16-bit codes, low byte
  // first: 0x61, 0x00 gives 0x61 and 0x62, 0x01 gives 0x162.
  ReadBody(info2, {0x07, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00, 0x62, 0x01});
  EXPECT_EQ(info2.Codes, (std::vector<uint16_t>{0x61, 0x162}));
}

TEST(FontTags, MalformedBodiesThrow) {
  struct TCase {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    Bytes body;
  };
  // Each case is a bare body that the reader must reject with ESWFError; any other exception type,
  // or a normal return, fails under the case's name.
  const std::vector<TCase> cases = {
      {"DefineFont offset past the body", [] { return std::make_unique<TSWFDefineFont>(); },
       {0x01, 0x00, 0x04, 0x00, 0x40, 0x00, 0x10, 0x00}},
      {"DefineFont first offset past the body", [] { return std::make_unique<TSWFDefineFont>(); },
       {0x01, 0x00, 0xFE, 0xFF}},
      {"DefineFont2 offset table larger than the body", [] { return std::make_unique<TSWFDefineFont2>(); },
       {0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x04, 0x00}},
      {"DefineFont2 glyph offset past the body", [] { return std::make_unique<TSWFDefineFont2>(); },
       {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x30, 0x00, 0x06, 0x00, 0x10, 0x00, 0x41}},
      {"DefineFont2 code table offset past the body", [] { return std::make_unique<TSWFDefineFont2>(); },
       {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x60, 0x00, 0x10, 0x00, 0x41}},
      {"DefineText glyph width above 32", [] { return std::make_unique<TSWFDefineText>(); },
       {0x01, 0x00, 0x00, 0x00, 0x28, 0x01, 0x00}},
      {"DefineText record cut short", [] { return std::make_unique<TSWFDefineText>(); },
       {0x01, 0x00, 0x00, 0x00, 0x08, 0x08, 0x88, 0x01}},
      {"DefineEditText without variable name end", [] { return std::make_unique<TSWFDefineEditText>(); },
       {0x01, 0x00, 0x00, 0x00, 0x00, 'a', 'b'}},
  };
  for (const auto& c : cases) {
    auto tag = c.make();
    TMemoryStream ms(c.body.data(), c.body.size());
    TBitsEngine be(ms);
    // Set as in ReadBody, since several cases are rejected by comparing an offset with the body
    // size.
    tag->BodySize = static_cast<uint32_t>(c.body.size());
    EXPECT_THROW(tag->ReadFromStream(be), ESWFError) << c.name;
  }
}

// Glyph offsets may share an outline, but all of them pointing at one large
// outline must not read it over and over (each read allocates its records).
TEST(FontTags, SharedGlyphOutlinesAreBoundedByTheBody) {
  TSWFDefineFont one;
  one.FontId = 1;
  one.GlyphShapes.emplace_back();
  // Twenty edges make an outline far larger than the two-byte emptyGlyph.
  for (int i = 0; i < 20; ++i) one.GlyphShapes.back().push_back(std::make_unique<TSWFStraightEdgeRecord>(100, 0));
  Bytes written = Write(one);
  const Bytes bigGlyph(written.begin() + 2 + 4, written.end());  // after header, id and the one offset
  const Bytes emptyGlyph{0x10, 0x00};

  // DefineFont: id, three 16-bit offsets all 6, the glyph.
  auto font = [](const Bytes& glyph) {
    // The offset table starts after the two-byte id and fills six bytes, so offset 6 is the first
    // byte after it, and all three glyphs point there.
    Bytes b{0x01, 0x00, 0x06, 0x00, 0x06, 0x00, 0x06, 0x00};
    b.insert(b.end(), glyph.begin(), glyph.end());
    return b;
  };
  // DefineFont2: id, flags, language, empty name, count 3, four 16-bit offsets
  // (the glyphs all at 8, the code table after the glyph), three codes.
  auto font2 = [](const Bytes& glyph) {
    // Four offsets take 8 bytes, so the glyphs start at 8 and the code table at 8 plus the glyph
    // size; the cast to uint8_t holds only while the glyph stays under 248 bytes.
    uint8_t codes = static_cast<uint8_t>(8 + glyph.size());
    Bytes b{0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x08, 0x00, 0x08, 0x00, 0x08, 0x00, codes, 0x00};
    b.insert(b.end(), glyph.begin(), glyph.end());
    b.insert(b.end(), {0x61, 0x62, 0x63});
    return b;
  };

  TSWFDefineFont shared;
  // Three glyphs sharing the two-byte empty outline are accepted.
  ReadBody(shared, font(emptyGlyph));
  EXPECT_EQ(shared.GlyphShapes.size(), 3u);
  TSWFDefineFont2 shared2;
  ReadBody(shared2, font2(emptyGlyph));
  EXPECT_EQ(shared2.GlyphShapes.size(), 3u);
  EXPECT_EQ(shared2.Codes, (std::vector<uint16_t>{0x61, 0x62, 0x63}));

  TSWFDefineFont big;
  // Reading the twenty-edge outline once for each of the three offsets is expected to exceed what
  // the body allows, so both readers throw rather than rebuild it for every offset.
  EXPECT_THROW(ReadBody(big, font(bigGlyph)), ESWFError);
  TSWFDefineFont2 big2;
  EXPECT_THROW(ReadBody(big2, font2(bigGlyph)), ESWFError);
}

TEST(FontTags, Font2NeedsOneGlyphPerCode) {
  TSWFDefineFont2 f;
  f.Codes = {0x41, 0x42};
  f.GlyphShapes.resize(1);
  // Two codes but only one glyph: Write must throw instead of writing tables of different lengths.
  EXPECT_THROW(Write(f), ESWFError);
}

// Glyph data beyond the reach of 16-bit offsets switches to 32-bit offsets.
TEST(FontTags, LargeFont2GetsWideOffsets) {
  TSWFDefineFont2 f;
  for (int g = 0; g < 4; ++g) {
    f.Codes.push_back(static_cast<uint16_t>(0x41 + g));
    auto& glyph = f.GlyphShapes.emplace_back();
    // Four glyphs of 8000 edges each are more glyph data than 16-bit offsets can reach.
    for (int i = 0; i < 8000; ++i) glyph.push_back(std::make_unique<TSWFStraightEdgeRecord>(100, -100));
  }
  Bytes out = Write(f);
  // Write sets WideOffsets on the object itself; the caller never asked for it.
  EXPECT_TRUE(f.WideOffsets);
  TSWFDefineFont2 back;
  ReadTag(back, out);
  ASSERT_EQ(back.GlyphShapes.size(), 4u);
  EXPECT_EQ(back.GlyphShapes[3].size(), 8001u);  // edges and the end record
  EXPECT_EQ(back.Codes[3], 0x44);
}

// More than 255 glyphs go on in further records that set nothing.
TEST(FontTags, LongTextRecordIsSplit) {
  TSWFDefineText t;
  t.GlyphBits = 9;
  t.AdvanceBits = 8;
  auto& r = *t.TextRecords.emplace_back(std::make_unique<TSWFTextRecord>());
  r.SetFontId(1);
  r.SetTextHeight(200);
  // Entry i gets advance i % 100 and index i, so the last entry (i = 299) has advance 99 and index
  // 299; 9 glyph bits hold indexes up to 511.
  for (int i = 0; i < 300; ++i) r.GlyphEntries.push_back({i % 100, static_cast<uint16_t>(i)});
  Bytes out = Write(t);
  TSWFDefineText back;
  ReadTag(back, out);
  ASSERT_EQ(back.TextRecords.size(), 2u);
  EXPECT_TRUE(back.TextRecords[0]->HasFont);
  // The 300 entries come back as a first record of 255 and a second of 45.
  EXPECT_EQ(back.TextRecords[0]->GlyphEntries.size(), 255u);
  const TSWFTextRecord& rest = *back.TextRecords[1];
  // The continuation record sets no font, colour or offsets of its own.
  EXPECT_FALSE(rest.HasFont || rest.HasColor || rest.HasXOffset || rest.HasYOffset);
  ASSERT_EQ(rest.GlyphEntries.size(), 45u);
  EXPECT_EQ(rest.GlyphEntries[44].GlyphIndex, 299);
  EXPECT_EQ(rest.GlyphEntries[44].GlyphAdvance, 99);
}

// The colour of a DefineText record loses its alpha; DefineText2 keeps it.
TEST(FontTags, TextRecordColourFollowsTheTag) {
  TSWFDefineText t;
  auto& r = *t.TextRecords.emplace_back(std::make_unique<TSWFTextRecord>());
  // Alpha 0x80 is set, but a DefineText record has room only for the RGB part.
  r.Color().SetRGBA(SWFRGBA(1, 2, 3, 0x80));
  Bytes out = Write(t);
  // header, id, RECT, MATRIX, two widths, flags 0x84, RGB, count, end
  EXPECT_EQ(Bytes(out.begin() + 8, out.end()), (Bytes{0x84, 0x01, 0x02, 0x03, 0x00, 0x00}));
}

TEST(FontTags, AssignCopiesDeeply) {
  // The same layout font as in ReadFieldsOfLayoutFontAndText.
  auto src = Goldens()[6].make();
  TSWFDefineFont2 copy;
  copy.Assign(*src);
  EXPECT_EQ(Write(copy), Goldens()[6].bytes);
  auto& s2 = dynamic_cast<TSWFDefineFont2&>(*src);
  // Clearing the source's kerning afterwards must leave the copy's single pair, so Assign has to
  // copy the table itself.
  s2.KerningTable().clear();
  EXPECT_EQ(copy.FindKerningTable()->size(), 1u);

  auto text = Goldens()[12].make();
  TSWFDefineText2 tcopy;
  tcopy.Assign(*text);
  // Changing the source record's colour after Assign must not show up in the copy's bytes.
  dynamic_cast<TSWFDefineText2&>(*text).TextRecords[0]->Color().SetRGBA(0);
  EXPECT_EQ(Write(tcopy), Goldens()[12].bytes);

  auto edit = Goldens()[14].make();
  TSWFDefineEditText ecopy;
  ecopy.Assign(*edit);
  EXPECT_EQ(ecopy.SWFVersion, 0);  // not copied
  // The colour is copied even though the version is not.
  EXPECT_EQ(ecopy.TextColor().GetRGBA(), SWFRGBA(0, 0, 0xFF, 0xFF));
}

TEST(FontTags, MinVersions) {
  EXPECT_EQ(TSWFDefineFont().MinVersion(), 1);
  EXPECT_EQ(TSWFDefineFont2().MinVersion(), 3);
  EXPECT_EQ(TSWFDefineFontInfo().MinVersion(), 1);
  EXPECT_EQ(TSWFDefineFontInfo2().MinVersion(), 6);
  EXPECT_EQ(TSWFDefineText().MinVersion(), 1);
  EXPECT_EQ(TSWFDefineText2().MinVersion(), 3);
  TSWFDefineEditText e;
  EXPECT_EQ(e.MinVersion(), 4);
  // Setting AutoSize raises the minimum version from 4 to 6.
  e.AutoSize = true;
  EXPECT_EQ(e.MinVersion(), 6);
}

}  // namespace
