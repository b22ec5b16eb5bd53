// Fonts and static texts: characters in code order, the 8-bit or wide
// decision, the DefineFont2 and DefineText that a caption writes (read back
// through our own reader), glyph outlines from the installed faces, the
// fallback to another face and the log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "builder/font.h"
#include "builder/fontface.h"
#include "builder/movie.h"
#include "builder/sprite.h"
#include "common/log.h"
#include "common/report.h"
#include "swf/fonts.h"
#include "swf/stream.h"
#include "swf/swfstream.h"

namespace {

// A pixel movie as the converter makes it.
std::unique_ptr<TFlashMovie> NewMovie() {
  // Builds the movie uncompressed, in system coordinates and at version 8, so that point sizes
  // turn into pixel heights as in the converter.
  auto movie = std::make_unique<TFlashMovie>(0, 0, 20480, 15360, 12);
  movie->SetCompressed(false);
  movie->SetSystemCoord(true);
  movie->SetVersion(8);
  return movie;
}

// Each call asks for Arial at the given size without the device flag and with layout. In a compact
// movie, calls of the same style return the same font (see FontSharing).
TFlashFont* Caption(TFlashMovie& movie, int points) {
  TSystemFont sys("Arial");
  sys.SetPointSize(points);
  TFlashFont* font = movie.AddFont(sys, false);
  font->SetHasLayout(true);
  return font;
}

// Writes one builder object and reads the tag back with our reader.
template <class Tag>
std::unique_ptr<Tag> WriteAndRead(TBasedSWFObject& obj) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  obj.WriteToStream(be);
  ms.Seek(0);
  TBitsEngine re(ms);
  uint16_t header = re.ReadWord();
  uint32_t length = header & 0x3F;
  if (length == 0x3F) length = re.ReadDWord();
  auto tag = std::make_unique<Tag>();
  EXPECT_EQ(header >> 6, tag->TagID);
  tag->BodySize = length;
  // DefineFont2 is read with SWFVersion set to 8 to match the version NewMovie sets.
  if constexpr (std::is_same_v<Tag, TSWFDefineFont2>) tag->SWFVersion = 8;
  tag->ReadFromStream(re);
  EXPECT_EQ(ms.Position(), ms.Size());
  return tag;
}

std::string LogText() { return TWarnErrorLog::getInstance().getLogText(); }

}  // namespace

TEST(FontText, Cp1252MappingBothWays) {
  struct Case {
    uint32_t unicode;
    int code;  // -1: not in the code page
  };
  // ASCII and most of Latin-1 keep their values, while U+20AC, U+2026, U+0178 and U+2019 move into
  // 0x80–0x9F. 0x81 maps to itself. Unicode 0x80 has no code, because that slot holds the euro
  // sign. Each code found must map back to the same code point.
  const Case cases[] = {{'A', 'A'},     {0xE4, 0xE4},   {0xDF, 0xDF},  {0x20AC, 0x80}, {0x2026, 0x85},
                        {0x0178, 0x9F}, {0x81, 0x81},   {0x80, -1},    {0x0100, -1},   {0x03A9, -1},
                        {0x1F600, -1},  {0x2019, 0x92}, {0xA0, 0xA0}};
  for (const Case& c : cases) {
    uint8_t code = 0;
    EXPECT_EQ(UnicodeToCp1252(c.unicode, code), c.code >= 0) << std::hex << c.unicode;
    if (c.code >= 0) {
      EXPECT_EQ(code, c.code);
      EXPECT_EQ(Cp1252ToUnicode(code), c.unicode);
    }
  }
}

TEST(FontText, Utf8DecodingKeepsEveryByte) {
  // Valid sequences of two, three and four bytes decode to single code points, such as F0 9F 98 80
  // to U+1F600.
  EXPECT_EQ(DecodeUTF8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80"),
            (std::u32string{U'G', U'r', 0xFC, 0xDF, U'e', U' ', 0x20AC, U' ', 0x1F600}));
  // Latin-1 bytes that are not UTF-8 stay as their characters.
  EXPECT_EQ(DecodeUTF8("M\xFC" "de\x80"), (std::u32string{U'M', 0xFC, U'd', U'e', 0x20AC}));
  // An overlong form is not UTF-8 either.
  EXPECT_EQ(DecodeUTF8("\xC0\xAF"), (std::u32string{0xC0, 0xAF}));
}

TEST(FontText, PointSizeToPixelHeight) {
  TSystemFont sys;
  sys.SetPointSize(12);
  // The results match points × 96 / 72, negated: 12 gives −16, and 10 gives −13.33, kept as −13.
  EXPECT_EQ(sys.Height, -16);
  sys.SetPointSize(10);
  EXPECT_EQ(sys.Height, -13);
  auto movie = NewMovie();
  // 260 is 13 pixels at 20 twips each.
  EXPECT_EQ(movie->AddFont(sys)->Size, 260);
}

TEST(FontText, CharactersInUnicodeOrderEachOnce) {
  TFlashFont font(nullptr, false, "Arial", false, false, 12);
  // "Hello" holds l twice, so four characters remain, ordered by code: H 72, e 101, l 108, o 111.
  font.AddChars("Hello");
  ASSERT_EQ(font.CharList().size(), 4u);
  const uint16_t expected[] = {72, 101, 108, 111};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(font.CharList()[i]->WideCode, expected[i]);
  EXPECT_FALSE(font.AddChar('l'));
  // The euro sign's 8-bit code 0x80 sorts by its Unicode value U+20AC.
  EXPECT_TRUE(font.AddChar(0x80));
  EXPECT_EQ(font.CharList().back()->Code, 0x80);
  EXPECT_EQ(font.CharList().back()->WideCode, 0x20AC);
  EXPECT_FALSE(font.WideCodes);
  // The same character given wide is the same glyph.
  EXPECT_FALSE(font.AddWideChar(0x20AC));
  EXPECT_TRUE(font.WideCodes);
}

TEST(FontText, CharSetSetsEncodingAndLanguage) {
  struct Case {
    uint8_t charSet, language, encoding;
  };
  // Each case sets both language and encoding, so the results do not depend on the earlier cases
  // run against the same font.
  const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {1, 0, 2}, {128, 2, 1}, {129, 3, 1}, {77, 64, 2}};
  TFlashFont font(nullptr, false, "Arial", false, false, 12);
  for (const Case& c : cases) {
    font.SetCharSet(c.charSet);
    EXPECT_EQ(font.LanguageCode, c.language) << int(c.charSet);
    EXPECT_EQ(font.Encoding, c.encoding) << int(c.charSet);
  }
}

TEST(FontText, TextKeptEightBitOnlyWhenCp1252HoldsIt) {
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  struct Case {
    const char* utf8;
    bool wide;
  };
  // „ and “ exist in Windows-1252, so they stay 8-bit. Ω, Ł and ź, and the emoji, do not, and make
  // the text wide.
  const Case cases[] = {
      {"Hello", false},
      {"\xC3\x84pfel \xC3\xB6l \xC3\x9F \xE2\x82\xAC", false},  // Äpfel öl ß €
      {"\xE2\x80\x9Equoted\xE2\x80\x9C", false},               // „quoted“
      {"\xCE\xA9 ohm", true},                                   // Ω
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", true},                   // Łódź
      {"smile \xF0\x9F\x98\x80", true},
  };
  for (const Case& c : cases) {
    TFlashText* text = movie->AddText(c.utf8, 0xFF000000, font, {0, 0}, TFlashText::alLeft);
    EXPECT_EQ(text->IsWide(), c.wide) << c.utf8;
    EXPECT_EQ(text->CodePoints(), DecodeUTF8(c.utf8)) << c.utf8;
    if (!c.wide) {
      // An 8-bit text holds one byte per character, so its length equals the count of code points.
      EXPECT_EQ(text->Text().size(), DecodeUTF8(c.utf8).size());
    }
  }
  EXPECT_EQ(movie->AddText("\xE2\x82\xAC", 0xFF000000, font, {0, 0}, 0)->Text(), "\x80");
  // Every character has its own glyph; none became '?'.
  EXPECT_EQ(font->CharInfoByCodePoint('?'), nullptr);
  EXPECT_NE(font->CharInfoByCodePoint(0x1F600), nullptr);
  EXPECT_NE(font->CharInfoByCodePoint(0x0141), nullptr);
}

TEST(FontText, Font2WithWideCodesAndLayout) {
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  movie->AddText("Hello", 0xFF000000, font, {0, 0}, 0);
  // This font was made without setting Charset, and it writes wide, non-ANSI codes, in code point
  // order.
  auto tag = WriteAndRead<TSWFDefineFont2>(*font);
  EXPECT_TRUE(tag->WideCodes);
  EXPECT_TRUE(tag->HasLayout);
  EXPECT_FALSE(tag->ANSI);
  EXPECT_EQ(tag->Codes, (std::vector<uint16_t>{72, 101, 108, 111}));
  EXPECT_EQ(tag->GlyphShapes.size(), 4u);
  EXPECT_EQ(tag->Advances.size(), 4u);
  EXPECT_EQ(tag->Bounds.size(), 4u);
  EXPECT_EQ(tag->FontName, "Arial");
  // Ascent and descent of an Arial-metric face in a 1024-unit em.
  EXPECT_NEAR(tag->Ascent, 927, 40);
  EXPECT_NEAR(tag->Descent, 217, 40);
  // The leading is what ascent plus descent exceed the 1024-unit em by.
  EXPECT_EQ(tag->Leading, tag->Ascent + tag->Descent - 1024);
  for (int16_t a : tag->Advances) {
    EXPECT_GT(a, 100);
    EXPECT_LT(a, 1024);
  }
}

TEST(FontText, AnsiFontWritesEightBitCodesAscending) {
  auto movie = NewMovie();
  TSystemFont sys("Arial", 16);
  sys.Charset = 0;
  // Charset 0 makes an ANSI font that writes 8-bit codes.
  TFlashFont* font = movie->AddFont(sys);
  // 0x80 (euro, U+20AC) and 0xE4 (ä): by Unicode ä comes first, by code the euro.
  TFlashText* text = movie->AddText("\xC3\xA4\xE2\x82\xAC", 0xFF000000, font, {0, 0}, 0);
  auto tag = WriteAndRead<TSWFDefineFont2>(*font);
  EXPECT_FALSE(tag->WideCodes);
  EXPECT_TRUE(tag->ANSI);
  // The written codes ascend by their 8-bit value, so the euro (0x80) is glyph 0 and ä (0xE4) is
  // glyph 1. Text entries must use these indices, not their order by Unicode.
  EXPECT_EQ(tag->Codes, (std::vector<uint16_t>{0x80, 0xE4}));
  auto t = WriteAndRead<TSWFDefineText>(*text);
  ASSERT_EQ(t->TextRecords.size(), 1u);
  auto& entries = t->TextRecords[0]->GlyphEntries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].GlyphIndex, 1);  // ä
  EXPECT_EQ(entries[1].GlyphIndex, 0);  // euro
}

TEST(FontText, AdvanceAlignmentAndRecord) {
  auto movie = NewMovie();
  TSystemFont sys("Arial", 12);  // 240 twips
  TFlashFont* font = movie->AddFont(sys);
  TFlashText* text = movie->AddText("ab", 0xFF000000, font, {10, 20}, TFlashText::alCenter);
  font->FillCharsInfo();
  font->CharInfo('a')->Advance = 512;
  // The advances are set directly so that the numbers are exact, whatever face is installed.
  font->CharInfo('b')->Advance = 489;  // box width 240 * 1001 / 1024 -> 235
  EXPECT_EQ(text->TextHeight, 240);
  auto t = WriteAndRead<TSWFDefineText>(*text);
  EXPECT_EQ(t->TagID, 11);
  auto& rec = *t->TextRecords[0];
  ASSERT_EQ(rec.GlyphEntries.size(), 2u);
  // 512 / 1024 × 240 = 120 twips.
  EXPECT_EQ(rec.GlyphEntries[0].GlyphAdvance, 120);  // 512 em units at 240 twips
  EXPECT_EQ(rec.GlyphEntries[0].GlyphIndex, 0);
  EXPECT_EQ(rec.GlyphEntries[1].GlyphIndex, 1);
  // lround(1001 / 1024 × 240) = lround(234.6) = 235. Centring at x = 10 pixels (200 twips) gives
  // Xmin = 200 − 117 = 83, and y = 20 pixels gives Ymin = 400.
  const int32_t w = static_cast<int32_t>(std::lround((512 + 489) / 1024.0 * 240));
  EXPECT_EQ(t->TextBounds.Xmin, 200 - w / 2);
  EXPECT_EQ(t->TextBounds.Xmax, t->TextBounds.Xmin + w);
  EXPECT_EQ(t->TextBounds.Ymin, 400);
  EXPECT_TRUE(rec.HasFont && rec.HasColor && rec.HasXOffset && rec.HasYOffset);
  EXPECT_EQ(rec.FontId, font->CharacterId);
  EXPECT_EQ(rec.TextHeight, 240);
  EXPECT_EQ(rec.XOffset, t->TextBounds.Xmin);
  // The baseline sits one ascent below the top of the box: the ascent scaled from 1024 units to
  // 240 twips, plus the 400-twip top.
  EXPECT_EQ(rec.YOffset, std::lround(font->Ascent / 1024.0 * 240) + 400);
}

TEST(FontText, CentreAlignmentOfAnOddWidthMovesByHalfRoundedDown) {
  // A box 1001 twips wide: characters whose advances add up to 1001 at 1024 twips.
  auto movie = NewMovie();
  // Without system coordinates the size is taken as twips, so at 1024 one em unit is one twip and
  // the box is exactly 1001 wide.
  movie->SetSystemCoord(false);  // twips: the size is the text height
  TFlashFont* font = movie->AddFont(TSystemFont("Arial", 1024));
  TFlashText* text = movie->AddText("ab", 0xFF000000, font, {0, 0}, TFlashText::alCenter);
  font->FillCharsInfo();
  font->CharInfo('a')->Advance = 500;
  font->CharInfo('b')->Advance = 501;
  TSWFRect box = text->TextBounds();
  // Half of 1001 is taken as 500, so the box spans −500 to 501 and keeps its full width.
  EXPECT_EQ(box.Xmin, -500);
  EXPECT_EQ(box.Xmax, 501);
  text->Align = TFlashText::alRight;
  EXPECT_EQ(text->TextBounds().Xmin, -1001);
  text->Align = TFlashText::alLeft;
  EXPECT_EQ(text->TextBounds().Xmin, 0);
  // Left-aligned at the origin: no x offset is stored.
  auto t = WriteAndRead<TSWFDefineText>(*text);
  // The offset flag is left out when the x offset would be zero.
  EXPECT_FALSE(t->TextRecords[0]->HasXOffset);
}

TEST(FontText, TranslucentColourMakesDefineText2) {
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  // The top byte 0x80 is alpha. The low byte becomes red and the third byte blue, as the
  // assertions below show. An alpha below 0xFF makes the tag DefineText2 with RGBA colours.
  TFlashText* text = movie->AddText("Hi", 0x80102030, font, {0, 0}, 0);
  EXPECT_EQ(text->MinVersion(), 3);
  auto t = WriteAndRead<TSWFDefineText2>(*text);
  const TSWFRGBA* c = t->TextRecords[0]->FindColor();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->A, 0x80);
  EXPECT_EQ(c->R, 0x30);
  EXPECT_EQ(c->B, 0x10);
}

TEST(FontText, SpaceHasAdvanceButNoOutline) {
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  movie->AddText("a b", 0xFF000000, font, {0, 0}, 0);
  font->FillCharsInfo();
  TFlashChar* space = font->CharInfo(' ');
  ASSERT_NE(space, nullptr);
  ASSERT_EQ(space->Records.size(), 1u);
  EXPECT_EQ(space->Records[0]->ShapeRecType, rtStyleChange);
  // 569 / 2048 × 1024 ≈ 285 em units.
  EXPECT_NEAR(space->Advance, 285, 30);  // Arial's space: 569 of 2048
  auto tag = WriteAndRead<TSWFDefineFont2>(*font);
  // ' ' (32) sorts before 'a' and 'b', so it is glyph 0.
  ASSERT_EQ(tag->GlyphShapes.size(), 3u);
  // The space is the first glyph: no edges, just the style change and the end.
  for (const auto& r : tag->GlyphShapes[0]) {
    EXPECT_TRUE(r->ShapeRecType == rtStyleChange || r->ShapeRecType == rtEndShape);
  }
}

namespace {

// Walks the records of one glyph: contours (each from a move to the next)
// must close, and the bounds come out in em units, y down.
struct TGlyphWalk {
  int contours = 0;
  int edges = 0;
  int curves = 0;
  bool allClosed = true;
  // The bounds start at the opposite extremes, so the first point sets them.
  int32_t minY = INT32_MAX, maxY = INT32_MIN, minX = INT32_MAX, maxX = INT32_MIN;
};

// A move sets the absolute position and starts a contour, after checking that the previous contour
// ended where it began. Straight edges add their delta. Curved edges add control delta and anchor
// delta, since both are relative. Only the points edges end on count toward the bounds, not
// control points. The check after the loop closes the last contour.
TGlyphWalk Walk(const TSWFShapeRecords& records) {
  TGlyphWalk w;
  int32_t x = 0, y = 0, sx = 0, sy = 0;
  bool open = false;
  auto point = [&] {
    w.minX = std::min(w.minX, x);
    w.maxX = std::max(w.maxX, x);
    w.minY = std::min(w.minY, y);
    w.maxY = std::max(w.maxY, y);
  };
  for (const auto& r : records) {
    if (r->ShapeRecType == rtStyleChange) {
      auto& sc = static_cast<const TSWFStyleChangeRecord&>(*r);
      if (!sc.StateMoveTo) continue;
      if (open && (x != sx || y != sy)) w.allClosed = false;
      x = sx = sc.X;
      y = sy = sc.Y;
      open = true;
      ++w.contours;
      point();
    } else if (r->ShapeRecType == rtStraightEdge) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
      x += e.X;
      y += e.Y;
      ++w.edges;
      point();
    } else if (r->ShapeRecType == rtCurvedEdge) {
      auto& e = static_cast<const TSWFCurvedEdgeRecord&>(*r);
      x += e.ControlX + e.AnchorX;
      y += e.ControlY + e.AnchorY;
      ++w.edges;
      ++w.curves;
      point();
    }
  }
  if (open && (x != sx || y != sy)) w.allClosed = false;
  return w;
}

}  // namespace

TEST(FontText, OutlineOfKnownGlyphs) {
  auto face = TFontFace::Find("Arial", false, false);
  ASSERT_NE(face, nullptr);
  struct Case {
    uint32_t cp;
    int contours;
    bool curves;
    int minEdges, maxEdges;
  };
  // 'o' and 'O': two closed round contours; 'H' and 'L': straight lines only;
  // 'B': three contours.
  const Case cases[] = {{'o', 2, true, 8, 80}, {'O', 2, true, 8, 80}, {'H', 1, false, 12, 12},
                        {'L', 1, false, 6, 6},  {'B', 3, true, 12, 120}};
  for (const Case& c : cases) {
    TSWFShapeRecords records;
    OutlineToRecords(face->Outline(c.cp), records);
    TGlyphWalk w = Walk(records);
    EXPECT_EQ(w.contours, c.contours) << char(c.cp);
    EXPECT_TRUE(w.allClosed) << char(c.cp);
    EXPECT_EQ(w.curves > 0, c.curves) << char(c.cp);
    EXPECT_GE(w.edges, c.minEdges) << char(c.cp);
    EXPECT_LE(w.edges, c.maxEdges) << char(c.cp);
    // Flipped: the glyph stands above the baseline, so y is negative (down is positive).
    EXPECT_LT(w.minY, c.cp == 'o' ? -450 : -650) << char(c.cp);
    // Every glyph listed sits on the baseline, so its lowest point is within 30 units of y = 0.
    EXPECT_LE(w.maxY, 30) << char(c.cp);
    EXPECT_GE(w.maxY, -30) << char(c.cp);
    EXPECT_GE(w.minX, 0) << char(c.cp);
    EXPECT_LT(w.maxX, 1024) << char(c.cp);
  }
  // A descender reaches below the baseline.
  TSWFShapeRecords p;
  OutlineToRecords(face->Outline('p'), p);
  // y grows downward here, so a descender shows as a positive maxY.
  EXPECT_GT(Walk(p).maxY, 150);
}

TEST(FontText, CubicCurvesBecomeQuadraticsWithinOneUnit) {
  struct Cubic {
    TGlyphPoint p0, p1, p2, p3;
  };
  const Cubic cubics[] = {
      {{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}},  // a quarter circle
      {{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}},   // an S with a loop-like bend
      {{0, 0}, {300, 0}, {700, 0}, {1000, 0}},         // straight
  };
  for (const Cubic& c : cubics) {
    std::vector<TGlyphSegment> out;
    // 0.5 is passed as the tolerance. The assertions below allow up to one unit of distance
    // between cubic and quadratics.
    CubicToQuadratics(c.p0, c.p1, c.p2, c.p3, 0.5, out);
    ASSERT_FALSE(out.empty());
    EXPECT_LT(out.size(), 64u);
    // Sample the cubic and find the nearest point of the quadratic chain.
    std::vector<TGlyphPoint> chain;
    TGlyphPoint from = c.p0;
    for (const auto& s : out) {
      // Each quadratic segment is sampled at 1025 points, from the end of the previous segment, so
      // the check below finds a near point on the chain.
      for (int k = 0; k <= 1024; ++k) {
        double t = k / 1024.0, u = 1 - t;
        chain.push_back({u * u * from.X + 2 * u * t * s.Control.X + t * t * s.To.X,
                         u * u * from.Y + 2 * u * t * s.Control.Y + t * t * s.To.Y});
      }
      from = s.To;
    }
    // The chain must end exactly at the cubic's end point.
    EXPECT_NEAR(from.X, c.p3.X, 1e-9);
    EXPECT_NEAR(from.Y, c.p3.Y, 1e-9);
    for (int k = 0; k <= 200; ++k) {
      double t = k / 200.0, u = 1 - t;
      double x = u * u * u * c.p0.X + 3 * u * u * t * c.p1.X + 3 * u * t * t * c.p2.X + t * t * t * c.p3.X;
      double y = u * u * u * c.p0.Y + 3 * u * u * t * c.p1.Y + 3 * u * t * t * c.p2.Y + t * t * t * c.p3.Y;
      double best = 1e9;
      for (const auto& q : chain) best = std::min(best, std::hypot(q.X - x, q.Y - y));
      EXPECT_LT(best, 1.0) << "t=" << t;
    }
  }
}

// Two sizes of Arial are two fonts but resolve to one face. The resolution line must appear
// exactly once (find and rfind agree), and the report lists the face once.
TEST(FontText, ArialResolvesToAnInstalledFaceAndIsLoggedOnce) {
  TWarnErrorLog::getInstance().clear();
  TConversionReport::getInstance().clear();
  auto movie = NewMovie();
  TFlashFont* a = Caption(*movie, 12);
  TFlashFont* b = Caption(*movie, 20);
  movie->AddText("one", 0xFF000000, a, {0, 0}, 0);
  movie->AddText("two", 0xFF000000, b, {0, 0}, 0);
  a->FillCharsInfo();
  b->FillCharsInfo();
  EXPECT_FALSE(a->FaceName().empty());
  const std::string log = LogText();
  const std::string line = "Schriftart \"Arial\": verwendet wird \"" + a->FaceName();
  ASSERT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line), log.rfind(line)) << log;
  EXPECT_EQ(TConversionReport::getInstance().fontFaces().count(a->FaceName()), 1u);
  // A face of another name stands in for Arial: the report says so.
  if (a->FaceName() != "Arial") {
    const std::string json = TConversionReport::getInstance().toJson();
    EXPECT_NE(json.find("\"requested\": \"Arial\""), std::string::npos) << json;
  }
}

TEST(FontText, MissingGlyphComesFromAnotherFace) {
  TWarnErrorLog::getInstance().clear();
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  // Liberation Sans has no snowman; DejaVu Sans has one.
  auto primary = TFontFace::Find("Arial", false, false);
  ASSERT_NE(primary, nullptr);
  // The test depends on the installed faces, so it is skipped when the primary face has the
  // snowman or when no face has it.
  if (primary->HasGlyph(0x2603)) GTEST_SKIP() << "the Arial face draws U+2603 itself";
  auto other = TFontFace::FindFor(0x2603, "Arial", false, false);
  if (!other) GTEST_SKIP() << "no installed face has U+2603";
  movie->AddText("a\xE2\x98\x83", 0xFF000000, font, {0, 0}, 0);
  font->FillCharsInfo();
  TFlashChar* snowman = font->CharInfoByCodePoint(0x2603);
  ASSERT_NE(snowman, nullptr);
  EXPECT_GT(Walk(snowman->Records).edges, 10);
  EXPECT_GT(snowman->Advance, 300);
  // The log line names the missing code point with its UTF-8 form, the face that lacks it and the
  // face it was taken from.
  const std::string line = "Zeichen U+2603 (\xE2\x98\x83) fehlt in \"" + primary->DisplayName() +
                           "\": genommen aus \"" + other->DisplayName() + "\"";
  EXPECT_NE(LogText().find(line), std::string::npos) << LogText();
}

TEST(FontText, CharacterNoFaceHasIsEmptyButLogged) {
  TWarnErrorLog::getInstance().clear();
  TConversionReport::getInstance().clear();
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  // A private-use character no installed face draws.
  const uint32_t cp = 0xF0123;
  // F3 B0 84 A3 is U+F0123, four bytes and above 0xFFFF, so the text must be wide.
  if (TFontFace::FindFor(cp, "Arial", false, false)) GTEST_SKIP() << "some face draws U+F0123";
  TFlashText* text = movie->AddText("x\xF3\xB0\x84\xA3", 0xFF000000, font, {0, 0}, 0);
  EXPECT_TRUE(text->IsWide());
  font->FillCharsInfo();
  TFlashChar* ch = font->CharInfoByCodePoint(cp);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(Walk(ch->Records).edges, 0);
  // The glyph has no edges but still has a positive advance.
  EXPECT_GT(ch->Advance, 0);  // it still takes room
  EXPECT_NE(LogText().find("Zeichen U+F0123"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("bleibt leer"), std::string::npos);
  // Listed under a 16-bit private-use code, drawn by glyph index.
  EXPECT_GE(ch->WideCode, 0xE000);
  EXPECT_LE(ch->WideCode, 0xF8FF);
  auto t = WriteAndRead<TSWFDefineText>(*text);
  // x and the empty glyph both get an entry.
  EXPECT_EQ(t->TextRecords[0]->GlyphEntries.size(), 2u);
}

TEST(FontText, ControlCharacterTakesNoRoomAndIsLogged) {
  TWarnErrorLog::getInstance().clear();
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  TFlashText* text = movie->AddText("a\tb", 0xFF000000, font, {0, 0}, 0);
  auto t = WriteAndRead<TSWFDefineText>(*text);
  auto& entries = t->TextRecords[0]->GlyphEntries;
  // The tab keeps its entry but gets no advance, and the log names it.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].GlyphAdvance, 0);
  EXPECT_NE(LogText().find("Steuerzeichen U+0009"), std::string::npos) << LogText();
}

TEST(FontText, BoldAndItalicPickTheirStyles) {
  auto regular = TFontFace::Find("Arial", false, false);
  auto bold = TFontFace::Find("Arial", true, false);
  auto italic = TFontFace::Find("Arial", false, true);
  ASSERT_TRUE(regular && bold && italic);
  // Bold and italic must resolve to faces of their own, not to the regular face.
  EXPECT_NE(regular.get(), bold.get());
  EXPECT_NE(regular.get(), italic.get());
  EXPECT_NE(bold->DisplayName().find("Bold"), std::string::npos) << bold->DisplayName();
  EXPECT_NE(italic->DisplayName().find("Italic"), std::string::npos) << italic->DisplayName();
  // Bold strokes are wider.
  EXPECT_GT(bold->Advance('o'), regular->Advance('o'));
}

TEST(FontText, UnknownNameStillConverts) {
  TWarnErrorLog::getInstance().clear();
  auto movie = NewMovie();
  TSystemFont sys("No Such Face 4711", 16);
  TFlashFont* font = movie->AddFont(sys);
  TFlashText* text = movie->AddText("Ab", 0xFF000000, font, {0, 0}, 0);
  auto t = WriteAndRead<TSWFDefineText>(*text);
  EXPECT_EQ(t->TextRecords[0]->GlyphEntries.size(), 2u);
  EXPECT_GT(t->TextBounds.Xmax, t->TextBounds.Xmin);
  // An unknown name still resolves to some face, and the log line records which one.
  EXPECT_NE(LogText().find("Schriftart \"No Such Face 4711\": verwendet wird"), std::string::npos) << LogText();
}

TEST(FontText, MovieWritesFontBeforeText) {
  auto movie = NewMovie();
  TFlashFont* font = Caption(*movie, 12);
  // The text mixes ü and ß with Ω, so it is wide. It is centred through the plain alignment value
  // 2.
  TFlashText* text = movie->AddText("Gr\xC3\xBC\xC3\x9F" "e \xCE\xA9", 0xFF000000, font, {0, -7}, 2);
  movie->PlaceObject(text, 1);
  movie->ShowFrame();
  movie->MakeStream();
  EXPECT_GE(movie->Version, 8);
  EXPECT_GT(movie->BodyStream.Size(), 200);
  // The font is written before the text that uses it.
  EXPECT_LT(movie->IndexOfObject(font), movie->IndexOfObject(text));
}

// ---- fonts shared by the texts of a compact movie -----------------------------------------------

namespace {

// What a movie read back holds: its fonts, and each text as the characters
// its glyph indices select in the font it names (advances checked on the way).
struct TReadBack {
  // Points into tags owned by reader, which is kept in the struct so that these pointers stay
  // valid.
  std::map<uint16_t, const TSWFDefineFont2*> fonts;
  std::vector<std::u32string> texts;  // in writing order
  std::vector<uint16_t> textFonts;    // the font id of each text
  std::unique_ptr<TSWFStreamReader> reader;
};

// Saves and parses the whole movie and follows the tags in writing order. A text record without
// HasFont keeps the font id of the record before it. A font id with no DefineFont2 before it, or a
// glyph index past its codes, is recorded as a failure, and that record or entry is skipped.
TReadBack ReadMovie(TFlashMovie& movie) {
  movie.MakeStream();
  TMemoryStream out;
  movie.SaveToStream(out);
  out.Seek(0);
  TReadBack r;
  r.reader = std::make_unique<TSWFStreamReader>(out);
  EXPECT_TRUE(r.reader->IsValid);
  r.reader->ParseTags(true, false);
  for (const auto& info : r.reader->TagList) {
    if (auto* font = dynamic_cast<const TSWFDefineFont2*>(info->SWFObject.get())) {
      EXPECT_EQ(font->Codes.size(), font->GlyphShapes.size());
      r.fonts[font->FontId] = font;
    } else if (auto* text = dynamic_cast<const TSWFDefineText*>(info->SWFObject.get())) {
      std::u32string chars;
      uint16_t fontId = 0;
      for (const auto& record : text->TextRecords) {
        if (record->HasFont) fontId = record->FontId;
        // The font is defined before the text that uses it.
        auto it = r.fonts.find(fontId);
        if (it == r.fonts.end()) {
          ADD_FAILURE() << "text " << text->CharacterId << " uses font " << fontId << " not defined before it";
          continue;
        }
        const TSWFDefineFont2& font = *it->second;
        for (const TSWFGlyphEntry& e : record->GlyphEntries) {
          if (e.GlyphIndex >= font.Codes.size()) {
            ADD_FAILURE() << "glyph index " << e.GlyphIndex << " beyond " << font.Codes.size();
            continue;
          }
          const uint16_t code = font.Codes[e.GlyphIndex];
          // Wide fonts store code points, and 8-bit fonts store Windows-1252 codes, which are
          // mapped back to Unicode.
          chars += font.WideCodes ? char32_t{code} : char32_t{Cp1252ToUnicode(static_cast<uint8_t>(code))};
          if (font.HasLayout) {
            // With layout, each entry's advance must equal the font's advance scaled from 1024
            // units to the record's text height and rounded.
            EXPECT_EQ(e.GlyphAdvance, std::lround(font.Advances[e.GlyphIndex] / 1024.0 * record->TextHeight));
          }
        }
      }
      r.texts.push_back(chars);
      r.textFonts.push_back(fontId);
    }
  }
  return r;
}

TFlashText* AddCaptionText(TFlashMovie& movie, TFlashFont* font, const char* utf8, uint16_t depth) {
  // Each caption is centred at (0, −7) and placed at its own depth.
  TFlashText* text = movie.AddText(utf8, 0xFF000000, font, {0, -7}, TFlashText::alCenter);
  movie.PlaceObject(text, depth);
  return text;
}

}  // namespace

TEST(FontSharing, CaptionsOfOneStyleShareOneFontWithTheUnionOfTheirGlyphs) {
  TConversionReport::getInstance().clear();
  auto movie = NewMovie();
  const char* captions[] = {"Weiter", "Zur\u00FCck", "Men\xC3\xBC \xE2\x86\x92", "Weiter"};
  TFlashFont* first = nullptr;
  for (uint16_t i = 0; i < 4; ++i) {
    TFlashFont* font = Caption(*movie, 12);
    if (!first) first = font;
    EXPECT_EQ(font, first) << captions[i];
    AddCaptionText(*movie, font, captions[i], static_cast<uint16_t>(i + 1));
  }
  movie->ShowFrame();
  // The first Caption call makes the font, and each of the other three reuses it, giving 3.
  EXPECT_EQ(TConversionReport::getInstance().fontsShared(), 3u);

  TReadBack r = ReadMovie(*movie);
  ASSERT_EQ(r.fonts.size(), 1u);
  const TSWFDefineFont2& font = *r.fonts.begin()->second;
  // Each character once, ascending: the union of the four captions.
  const std::u32string all = U" MWZceiknrtu\u00FC\u2192";
  EXPECT_EQ(std::u32string(font.Codes.begin(), font.Codes.end()), all);
  ASSERT_EQ(r.texts.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.texts[i], DecodeUTF8(captions[i])) << captions[i];
    EXPECT_EQ(r.textFonts[i], font.FontId);
  }
}

TEST(FontSharing, OnlyFontsOfTheSameStyleAreShared) {
  auto movie = NewMovie();
  auto add = [&](const char* name, int32_t height, bool bold, bool italic, uint8_t charset, bool device) {
    TSystemFont sys(name, height);
    sys.Bold = bold;
    sys.Italic = italic;
    sys.Charset = charset;
    return movie->AddFont(sys, device);
  };
  TFlashFont* base = add("Arial", -16, false, false, 1, false);
  // −16 and 16 find the same font, because only the size counts, not its sign.
  EXPECT_EQ(add("Arial", 16, false, false, 1, false), base);  // a height is a size whatever its sign
  struct Case {
    const char* what;
    const char* name;
    int32_t height;
    bool bold, italic;
    uint8_t charset;
    bool device;
  };
  const Case others[] = {
      {"size", "Arial", -21, false, false, 1, false},   {"bold", "Arial", -16, true, false, 1, false},
      {"italic", "Arial", -16, false, true, 1, false},  {"charset", "Arial", -16, false, false, 0, false},
      {"device", "Arial", -16, false, false, 1, true},  {"name", "Verdana", -16, false, false, 1, false},
  };
  for (const Case& c : others) {
    TFlashFont* font = add(c.name, c.height, c.bold, c.italic, c.charset, c.device);
    EXPECT_NE(font, base) << c.what;
    // The next of the same kind finds it.
    EXPECT_EQ(add(c.name, c.height, c.bold, c.italic, c.charset, c.device), font) << c.what;
  }
  // One base font and one for each of the six differing cases: 7.
  EXPECT_EQ(movie->FontList.Count(), 1u + std::size(others));
}

TEST(FontSharing, ClassicMovieKeepsOneFontPerCaption) {
  TConversionReport::getInstance().clear();
  auto movie = NewMovie();
  // Without compaction, each Caption call makes a new font, even for the same style.
  movie->Compact = false;
  TFlashFont* a = Caption(*movie, 12);
  AddCaptionText(*movie, a, "Weiter", 1);
  TFlashFont* b = Caption(*movie, 12);
  AddCaptionText(*movie, b, "Zur\xC3\xBC" "ck", 2);
  movie->ShowFrame();
  EXPECT_NE(a, b);
  EXPECT_EQ(TConversionReport::getInstance().fontsShared(), 0u);

  TReadBack r = ReadMovie(*movie);
  ASSERT_EQ(r.fonts.size(), 2u);
  // Each font has only its own caption's glyphs.
  EXPECT_EQ(r.fonts.at(a->CharacterId)->Codes.size(), 5u);  // W e i t r
  EXPECT_EQ(r.fonts.at(b->CharacterId)->Codes.size(), 6u);  // Z u r ü c k
  ASSERT_EQ(r.texts.size(), 2u);
  EXPECT_EQ(r.texts[0], U"Weiter");
  EXPECT_EQ(r.texts[1], U"Zur\u00FCck");
  EXPECT_EQ(r.textFonts, (std::vector<uint16_t>{a->CharacterId, b->CharacterId}));
}

TEST(FontSharing, EightBitFontTurnsWideForAllItsTextsWhenOneNeedsIt) {
  auto movie = NewMovie();
  TSystemFont sys("Arial", -16);
  sys.Charset = 0;  // ANSI: 8-bit codes while every text fits Windows-1252
  TFlashFont* font = movie->AddFont(sys);
  // The euro sign is 0x80 in the 8-bit table, U+20AC in a wide one.
  AddCaptionText(*movie, font, "\xC3\xA4" "b\xE2\x82\xAC", 1);  // äb€
  ASSERT_FALSE(font->WritesWideCodes());
  EXPECT_EQ(movie->AddFont(sys), font);
  // Ω is not in Windows-1252, so the whole font turns wide, including the first text already
  // added, whose euro is then written as U+20AC.
  AddCaptionText(*movie, font, "\xCE\xA9 \xE2\x82\xAC", 2);  // Ω €
  AddCaptionText(*movie, movie->AddFont(sys), "b\xC3\xA4", 3);   // bä, after the switch
  movie->ShowFrame();
  EXPECT_TRUE(font->WritesWideCodes());

  TReadBack r = ReadMovie(*movie);
  ASSERT_EQ(r.fonts.size(), 1u);
  const TSWFDefineFont2& tag = *r.fonts.begin()->second;
  EXPECT_TRUE(tag.WideCodes);
  // The codes ascend by code point: space, b, ä (E4), Ω (3A9), € (20AC).
  EXPECT_EQ(std::u32string(tag.Codes.begin(), tag.Codes.end()), U" b\u00E4\u03A9\u20AC");
  ASSERT_EQ(r.texts.size(), 3u);
  EXPECT_EQ(r.texts[0], U"\u00E4b\u20AC");
  EXPECT_EQ(r.texts[1], U"\u03A9 \u20AC");
  EXPECT_EQ(r.texts[2], U"b\u00E4");
  EXPECT_GE(movie->Version, 6);
}

TEST(FontSharing, FontStaysAheadOfATextPlacedInAnEarlierSprite) {
  for (bool compact : {true, false}) {
    auto movie = NewMovie();
    movie->Compact = compact;
    // The sprite is made before the captions it shows.
    TFlashSprite* face = movie->AddSprite();
    TFlashFont* font = Caption(*movie, 12);
    TFlashText* first = movie->AddText("Weiter", 0xFF000000, font, {0, -7}, TFlashText::alCenter);
    face->PlaceObject(first, 1);
    TFlashText* second = movie->AddText("Zur\xC3\xBC" "ck", 0xFF000000, Caption(*movie, 12), {0, -7}, 2);
    face->PlaceObject(second, 2);
    face->ShowFrame();
    movie->PlaceObject(face, 1);
    movie->ShowFrame();
    EXPECT_LT(movie->IndexOfObject(font), movie->IndexOfObject(first)) << compact;
    EXPECT_LT(movie->IndexOfObject(second->Font), movie->IndexOfObject(second)) << compact;
    EXPECT_LT(movie->IndexOfObject(second), movie->IndexOfObject(face)) << compact;
    TReadBack r = ReadMovie(*movie);  // fails on a text ahead of its font
    // With compaction, both captions share one font, and without it each has its own. The
    // read-back also fails if any text comes before its font.
    EXPECT_EQ(r.fonts.size(), compact ? 1u : 2u);
    EXPECT_EQ(r.texts, (std::vector<std::u32string>{U"Weiter", U"Zur\u00FCck"}));
  }
}
