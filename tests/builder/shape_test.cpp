// Builder shapes: the pen's records (line splitting, degenerate curves,
// ellipses), style selection, gradients, the written tag and dashed outlines.
#include "builder/shape.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "builder/image.h"
#include "builder/movie.h"

namespace {

// Records as text: S(...) style change, L straight edge, C curve, E end.
std::string Describe(const TSWFShapeRecord& r) {
  // Only the flags set on a style change are printed, so a fresh pen's first record reads
  // "S(f1=0)".
  switch (r.ShapeRecType) {
    case rtEndShape:
      return "E";
    case rtStraightEdge: {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(r);
      return "L" + std::to_string(e.X) + "," + std::to_string(e.Y);
    }
    case rtCurvedEdge: {
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(r);
      return "C" + std::to_string(c.ControlX) + "," + std::to_string(c.ControlY) + "," +
             std::to_string(c.AnchorX) + "," + std::to_string(c.AnchorY);
    }
    case rtStyleChange: {
      auto& s = static_cast<const TSWFStyleChangeRecord&>(r);
      std::string out = "S(";
      std::string sep;
      auto add = [&](const std::string& part) {
        out += sep;
        out += part;
        sep = " ";
      };
      if (s.StateMoveTo) add("m" + std::to_string(s.X) + "," + std::to_string(s.Y));
      if (s.StateFillStyle0) add("f0=" + std::to_string(s.FillStyle0));
      if (s.StateFillStyle1) add("f1=" + std::to_string(s.FillStyle1));
      if (s.StateLineStyle) add("l=" + std::to_string(s.LineStyle));
      return out + ")";
    }
  }
  // Reached only for a record type that none of the cases above covers.
  return "?";
}

std::string Describe(const TSWFShapeRecords& recs) {
  std::string out;
  for (auto& r : recs) {
    if (!out.empty()) out += ' ';
    out += Describe(*r);
  }
  return out;
}

// Sum of all edge offsets, and whether every edge fits 17 signed bits.
struct TWalk {
  int64_t x = 0, y = 0;
  bool fits = true;
};

TWalk Walk(const TSWFShapeRecords& recs) {
  TWalk w;
  auto fit = [&](int64_t v) {
    // The bound of 65535 is the largest magnitude the tests accept for one edge offset.
    if (std::abs(v) > 65535) w.fits = false;
  };
  for (auto& r : recs) {
    // A move sets an absolute position, while edges add offsets. Resetting at each move makes the
    // sum end at the last point drawn.
    if (r->ShapeRecType == rtStyleChange) {
      auto& s = static_cast<const TSWFStyleChangeRecord&>(*r);
      if (s.StateMoveTo) w.x = s.X, w.y = s.Y;
    } else if (r->ShapeRecType == rtStraightEdge) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
      fit(e.X), fit(e.Y);
      w.x += e.X, w.y += e.Y;
    } else if (r->ShapeRecType == rtCurvedEdge) {
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(*r);
      fit(c.ControlX), fit(c.ControlY), fit(c.AnchorX), fit(c.AnchorY);
      // A curve's end is its control offset plus its anchor offset, because the anchor is stored
      // relative to the control point.
      w.x += c.ControlX + c.AnchorX, w.y += c.ControlY + c.AnchorY;
    }
  }
  return w;
}

std::unique_ptr<TFlashMovie> PixelMovie() {
  // With system coordinates set, pen, shape and image values are taken as pixels and multiplied by
  // 20 into twips, as the tests below check.
  auto movie = std::make_unique<TFlashMovie>(0, 0, 20480, 15360, 12);
  movie->SetSystemCoord(true);
  return movie;
}

// A w x h 24-bit BMP file, for images of a known size, in the temporary
// folder under a name of this process (the caller removes it).
std::string WriteBMP(const std::string& name, int w, int h) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
  // Each BMP pixel row is padded to a multiple of 4 bytes. For example, w = 4 gives 12 bytes and w
  // = 5 gives (15 + 3) / 4 * 4 = 16.
  const int row = (w * 3 + 3) / 4 * 4;
  // 54 is the 14-byte file header plus the 40-byte info header that precede the pixels.
  const uint32_t size = 54 + row * h;
  // Every pixel byte is 0x80. Only the size matters to the tests.
  std::vector<uint8_t> b(size, 0x80);
  // Stores v little-endian in n bytes, as the BMP header fields require.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, size, 4), put(6, 0, 4), put(10, 54, 4);
  put(14, 40, 4), put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2);
  put(30, 0, 4), put(34, row * h, 4), put(38, 2835, 4), put(42, 2835, 4), put(46, 0, 4),
      put(50, 0, 4);
  TMemoryStream ms(b);
  ms.SaveToFile(path);
  return path;
}

// Writes the shape and reads its tag back.
struct TWritten {
  uint16_t code = 0;
  std::unique_ptr<TSWFDefineShape> tag;
};

TWritten WriteAndRead(TFlashShape& shape) {
  TMemoryStream ms;
  TBitsEngine out(ms);
  shape.WriteToStream(out);
  // The stream is rewound so that reading starts at the tag header just written.
  ms.Seek(0);
  TBitsEngine in(ms);
  uint16_t head = in.ReadWord();
  TWritten w;
  // The top 10 bits of the header word are the tag code, and the low 6 bits are the length. A
  // length of 0x3F means a 32-bit length follows.
  w.code = head >> 6;
  uint32_t size = head & 0x3F;
  if (size == 0x3F) size = in.ReadDWord();
  if (w.code == 32) {
    w.tag = std::make_unique<TSWFDefineShape3>();
  } else {
    w.tag = std::make_unique<TSWFDefineShape2>();
  }
  // The body size is set before reading, because the tag reads its body from the stream with this
  // size.
  w.tag->BodySize = size;
  w.tag->ReadFromStream(in);
  return w;
}

// ---- the pen -------------------------------------------------------------------------------

struct TPenCase {
  const char* name;
  std::function<void(TFlashEdges&)> draw;
  std::string records;
  // The pen position expected after drawing, in twips.
  int32_t penX, penY;
};

TEST(FlashEdges, RecordsInTwips) {
  const std::vector<TPenCase> cases = {
      {"LineSplitEvenly", [](TFlashEdges& e) { e.LineDelta(200000, 0); },
       "S(f1=0) L50000,0 L50000,0 L50000,0 L50000,0", 200000, 0},
      {"LineSplitRoundsTiesToEven", [](TFlashEdges& e) { e.LineDelta(200001, -70000); },
       "S(f1=0) L50000,-17500 L50000,-17500 L50001,-17500 L50000,-17500", 200001, -70000},
      {"LongestAxisSetsPieces", [](TFlashEdges& e) { e.LineDelta(3, 65536); },
       "S(f1=0) L2,32768 L1,32768", 3, 65536},
      {"ZeroLineAddsNothing", [](TFlashEdges& e) { e.LineDelta(0, 0); }, "S(f1=0)", 0, 0},
      {"LineToSplitsTheOffset",
       [](TFlashEdges& e) {
         e.MoveTo(100, 100);
         // LineTo turns the absolute point into the offset -70100, which is too long for one
         // piece, so it becomes two offsets of -35050.
         e.LineTo(-70000, 100);
       },
       "S(m100,100 f1=0) L-35050,0 L-35050,0", -70000, 100},
      {"MoveToThePenOnFirstRecordDoesNothing", [](TFlashEdges& e) { e.MoveTo(0, 0); }, "S(f1=0)", 0,
       0},
      {"MoveToThePenLaterIsAMove",
       [](TFlashEdges& e) {
         // After an edge, moving to the pen's own point still adds a style-change move.
         e.LineDelta(10, 0);
         e.MoveTo(10, 0);
       },
       "S(f1=0) L10,0 S(m10,0)", 10, 0},
      {"MoveDeltaJoinsTheLastStyleChange",
       [](TFlashEdges& e) {
         // Each move is merged into the last style change, giving 5+0+1 = 6 and 5+0+2 = 7 in one
         // record.
         e.MoveDelta(5, 5);
         e.MoveDelta(0, 0);
         e.MoveDelta(1, 2);
       },
       "S(m6,7 f1=0)", 6, 7},
      {"CurveWithoutControlIsALine", [](TFlashEdges& e) { e.CurveDelta(0, 0, 30, 40); },
       "S(f1=0) L30,40", 30, 40},
      {"CurveWithoutAnchorIsALine", [](TFlashEdges& e) { e.CurveDelta(30, 40, 0, 0); },
       "S(f1=0) L30,40", 30, 40},
      {"FlatHorizontalCurveIsOneLine", [](TFlashEdges& e) { e.CurveDelta(50000, 0, 50000, 0); },
       "S(f1=0) L50000,0 L50000,0", 100000, 0},
      {"FlatVerticalCurveIsOneLine", [](TFlashEdges& e) { e.CurveDelta(0, 10, 0, -30); },
       "S(f1=0) L0,-20", 0, -20},
      {"RealCurve", [](TFlashEdges& e) { e.CurveDelta(10, 20, 30, -5); }, "S(f1=0) C10,20,30,-5",
       40, 15},
      {"CurveToTakesAbsolutePoints",
       [](TFlashEdges& e) {
         e.MoveTo(100, 100);
         // The control (150,100) minus the pen (100,100) is the offset 50,0. The anchor (150,150)
         // minus the control is 0,50.
         e.CurveTo(150, 100, 150, 150);
       },
       "S(m100,100 f1=0) C50,0,0,50", 150, 150},
      {"CurveToThePenAddsNothing", [](TFlashEdges& e) { e.CurveTo(50, 50, 0, 0); }, "S(f1=0)", 0,
       0},
      {"CloseShapeReturnsToTheMove",
       [](TFlashEdges& e) {
         e.MoveTo(10, 10);
         e.LineDelta(100, 0);
         e.LineDelta(0, 50);
         // The first close draws back to the MoveTo point (10,10). The second close finds the pen
         // already there and adds nothing.
         e.CloseShape();
         e.CloseShape();
       },
       "S(m10,10 f1=0) L100,0 L0,50 L-100,-50", 10, 10},
      {"FlipMirrorsRecordsNotThePen",
       [](TFlashEdges& e) {
         e.MoveTo(10, 20);
         e.LineDelta(5, 6);
         e.CurveDelta(1, 2, 3, 4);
         // Only the x offsets in the records change sign. The pen stays at 10+5+1+3 = 19 and
         // 20+6+2+4 = 32.
         e.Flip(true, false);
       },
       "S(m-10,20 f1=0) L-5,6 C-1,2,-3,4", 19, 32},
      {"EndRecord", [](TFlashEdges& e) { e.EndEdges(); }, "S(f1=0) E", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSWFShapeRecords recs;
    TFlashEdges edges(recs);
    c.draw(edges);
    EXPECT_EQ(Describe(recs), c.records);
    EXPECT_EQ(edges.CurrentX, c.penX);
    EXPECT_EQ(edges.CurrentY, c.penY);
  }
}

TEST(FlashEdges, StartsOnTheListsLastStyleChange) {
  TSWFShapeRecords recs;
  // The list ends in a style change, so the new pen uses that record instead of adding another.
  recs.push_back(std::make_unique<TSWFStraightEdgeRecord>(1, 1));
  recs.push_back(std::make_unique<TSWFStyleChangeRecord>());
  TFlashEdges edges(recs);
  EXPECT_EQ(Describe(recs), "L1,1 S(f1=0)");
  edges.LineDelta(1, 0);
  // Now the list ends in an edge, so this pen adds a new style change.
  TFlashEdges again(recs);
  EXPECT_EQ(Describe(recs), "L1,1 S(f1=0) L1,0 S(f1=0)");
}

TEST(FlashEdges, PixelMovieMultipliesBy20) {
  auto movie = PixelMovie();
  TSWFShapeRecords recs;
  TFlashEdges edges(recs, movie.get());
  edges.MoveTo(1, 2);
  edges.LineDelta(3, 0);
  edges.CurveDelta(1, 1, 1, -1);
  // Once IgnoreMultiplier is set, later offsets are taken as twips. The pen ends at 20+60+40+7 =
  // 127.
  edges.IgnoreMultiplier = true;
  edges.LineDelta(7, 0);
  EXPECT_EQ(Describe(recs), "S(m20,40 f1=0) L60,0 C20,20,20,-20 L7,0");
  EXPECT_EQ(edges.CurrentX, 127);
}

// A curve too long for one record is halved until it fits, ending exactly
// where the whole curve ends.
TEST(FlashEdges, OversizedCurveIsHalved) {
  TSWFShapeRecords recs;
  TFlashEdges edges(recs);
  // The whole curve ends at 300001-3 = 299998 and 100000+250001 = 350001. The halves must add up
  // to exactly these values.
  edges.CurveDelta(300001, 100000, -3, 250001);
  TWalk w = Walk(recs);
  EXPECT_TRUE(w.fits);
  EXPECT_EQ(w.x, 299998);
  EXPECT_EQ(w.y, 350001);
  EXPECT_EQ(edges.CurrentX, 299998);
  EXPECT_EQ(edges.CurrentY, 350001);
  EXPECT_GT(recs.size(), 3u);
}

// ---- ellipses -------------------------------------------------------------------------------

TEST(FlashEdges, EllipseInPixelMovie) {
  auto movie = PixelMovie();
  // The ellipse is 2000 x 1000 twips and starts at its rightmost point, (2000,500). It has 8
  // curves between the opening style change and the end record.
  auto* s = movie->AddEllipse(0, 0, 100, 50);
  const auto& recs = s->ShapeTag.Edges;
  ASSERT_EQ(recs.size(), 10u);
  EXPECT_EQ(Describe(*recs[0]), "S(m2000,500 f1=0)");
  EXPECT_EQ(Describe(*recs[1]), "C0,207,-293,146");
  EXPECT_EQ(Describe(*recs[9]), "E");
  TWalk w = Walk(recs);
  EXPECT_EQ(w.x, 2000);
  EXPECT_EQ(w.y, 500);
  EXPECT_EQ(s->Edges.CurrentX, s->Edges.StartX);
  EXPECT_EQ(s->Edges.CurrentY, s->Edges.StartY);
  EXPECT_FALSE(s->Edges.IgnoreMultiplier);
  EXPECT_EQ(s->Bounds.Xmax, 2000);
  EXPECT_EQ(s->Bounds.Ymax, 1000);
}

TEST(FlashEdges, RingIsTwoCircles) {
  for (auto [r1, r2] : {std::pair{10, 30}, std::pair{30, 10}}) {
    auto movie = PixelMovie();
    // In twips the radii are 200 and 600 about (2000,2000), whichever order they are given in. The
    // big circle comes first, from x = 2600, and the small one follows, from x = 2200.
    auto* s = movie->AddRing(100, 100, r1, r2);
    const auto& recs = s->ShapeTag.Edges;
    ASSERT_EQ(recs.size(), 19u);
    EXPECT_EQ(Describe(*recs[0]), "S(m2600,2000 f1=0)");  // rightmost point of the big circle
    EXPECT_EQ(Describe(*recs[1]), "C0,248,-175,175");
    EXPECT_EQ(Describe(*recs[9]), "S(m2200,2000)");  // then of the small one
    EXPECT_EQ(Describe(*recs[10]), "C0,82,-58,58");
    EXPECT_EQ(Describe(*recs[18]), "E");
    // 2000 - 600 = 1400, and 2000 + 600 = 2600.
    EXPECT_EQ(s->Bounds.Xmin, 1400);
    EXPECT_EQ(s->Bounds.Ymax, 2600);
  }
}

TEST(FlashEdges, FlatEllipsesAreLines) {
  for (bool flatWidth : {true, false}) {
    SCOPED_TRACE(flatWidth ? "width 0" : "height 0");
    TSWFShapeRecords recs;
    TFlashEdges edges(recs);
    edges.MoveTo(100, 100);
    if (flatWidth) {
      edges.MakeEllipse(0, 1000);
    } else {
      edges.MakeEllipse(1000, 0);
    }
    // Record 0 is the style change. Every record after it must be a straight edge with no offset
    // on the flat axis.
    for (size_t i = 1; i < recs.size(); ++i) {
      ASSERT_EQ(recs[i]->ShapeRecType, rtStraightEdge) << Describe(recs);
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(*recs[i]);
      EXPECT_EQ(flatWidth ? e.X : e.Y, 0);
    }
    EXPECT_EQ(edges.CurrentX, edges.StartX);
    EXPECT_EQ(edges.CurrentY, edges.StartY);
  }
}

// Texts joined by ","; built with += because "C" + std::to_string(...) makes
// GCC 12 -O3 warn wrongly (-Wrestrict).
std::string Csv(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ',';
    out += part;
  }
  return out;
}

// Every ellipse size up to 200000 twips truncates its offsets exactly as
// decimal arithmetic does (Trunc(0.1465 * 54000) is 7911; double gives 7910).
TEST(FlashEdges, EllipseOffsetsAreExactForEverySize) {
  TSWFShapeRecords recs;
  int mismatches = 0;
  for (int64_t size = 1; size <= 200000 && mismatches < 5; ++size) {
    recs.clear();
    TFlashEdges edges(recs);
    edges.MakeEllipse(static_cast<int32_t>(size), static_cast<int32_t>(size));
    // Curves 0 and 1 use every constant with both signs.
    const int64_t c = 207 * size / 1000, a = 1465 * size / 10000;
    const std::string want0 = Csv({"C0", std::to_string(c), std::to_string(-a), std::to_string(a)});
    std::string want1 = Csv({std::to_string(-a), std::to_string(a), std::to_string(-c), "0"});
    want1.insert(0, 1, 'C');
    if (size < 7) continue;  // smaller ellipses have zero offsets and become lines
    // MakeEllipse adds no end record here, so the count is 1 style change plus 8 curves.
    ASSERT_EQ(recs.size(), 9u) << size;
    std::string got0 = Describe(*recs[1]), got1 = Describe(*recs[2]);
    // The loop stops after five bad sizes, so one fault does not flood the output.
    if (got0 != want0 || got1 != want1) {
      ADD_FAILURE() << "size " << size << ": " << got0 << " " << got1 << " want " << want0 << " "
                    << want1;
      ++mismatches;
    }
  }
}

// ---- styles and the written tag ------------------------------------------------------------

TEST(FlashShape, RectangleInPixelMovie) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(0, 0, 10, 10);
  // 10 pixels is 200 twips, so each side is one edge of 200.
  EXPECT_EQ(Describe(s->ShapeTag.Edges), "S(f1=0) L200,0 L0,200 L-200,0 L0,-200 E");
  EXPECT_EQ(s->Bounds.Xmin, 0);
  EXPECT_EQ(s->Bounds.Xmax, 200);
  EXPECT_EQ(s->Bounds.Ymax, 200);
  // XMax and Width report pixels, while Width(true) reports twips.
  EXPECT_EQ(s->XMax(), 10);
  EXPECT_EQ(s->Width(), 10);
  EXPECT_EQ(s->Width(true), 200);
  EXPECT_EQ(s->ShapeTag.ShapeId, s->CharacterId);
}

TEST(FlashShape, SetBoundsNormalises) {
  auto movie = PixelMovie();
  auto* s = movie->AddShape();
  // The corners are swapped into order before scaling: x from 10 to 30 becomes 200 to 600, and y
  // from 5 to 40 becomes 100 to 800.
  s->SetBounds(30, 40, 10, 5);
  EXPECT_EQ(s->Bounds.Xmin, 200);
  EXPECT_EQ(s->Bounds.Xmax, 600);
  EXPECT_EQ(s->Bounds.Ymin, 100);
  EXPECT_EQ(s->Bounds.Ymax, 800);
}

// Styles chosen after drawing still select on the first record.
TEST(FlashShape, SelectionsActOnTheFirstRecord) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(0, 0, 10, 10);
  s->Edges.MoveTo(20, 20);
  s->Edges.LineDelta(5, 0);
  s->SetSolidColor(0xFF0000FF);
  s->SetLineStyle(2, 0xFF000000);
  s->SetFillStyle0(1);
  // Style numbers count from 1. The later MoveTo record does not take the selections.
  EXPECT_EQ(Describe(*s->ShapeTag.Edges[0]), "S(f0=1 f1=1 l=1)");
  EXPECT_EQ(s->FillStyle1, 1);
  EXPECT_EQ(s->LineStyleNum, 1);
  // A width of 2 pixels is stored as 40 twips.
  EXPECT_EQ(s->ShapeTag.LineStyles[0]->Width, 40);

  // Re-selecting a style in the list does not add it again.
  auto* second = s->SetSolidColor(0xFF00FF00);
  EXPECT_EQ(s->FillStyle1, 2);
  // Passing a style that is already in the list selects its number and returns true, leaving the
  // list at 2 entries.
  EXPECT_TRUE(s->AddFillStyle(static_cast<const TSWFFillStyle*>(s->ShapeTag.FillStyles[0].get())));
  EXPECT_EQ(s->FillStyle1, 1);
  EXPECT_EQ(s->ShapeTag.FillStyles.size(), 2u);
  EXPECT_TRUE(s->AddFillStyle(static_cast<const TSWFFillStyle*>(second)));
  EXPECT_EQ(s->FillStyle1, 2);

  // A list that does not start with a style change stores the selection as 0.
  TFlashShape bare;
  // The first record is an end record, not a style change, so the selection has nowhere to go and
  // LineStyleNum is 0.
  bare.ShapeTag.Edges.insert(bare.ShapeTag.Edges.begin(), std::make_unique<TSWFEndShapeRecord>());
  bare.SetLineStyleNum(3);
  EXPECT_EQ(bare.LineStyleNum, 0);
}

TEST(FlashShape, AlphaChoosesDefineShape3) {
  struct TCase {
    const char* name;
    std::function<void(TFlashShape&)> style;
    uint16_t code;
    size_t colourBytes;  // of the one colour in the style arrays
  };
  const std::vector<TCase> cases = {
      {"OpaqueFill", [](TFlashShape& s) { s.SetSolidColor(0xFF112233); }, 22, 3},
      {"TranslucentFill", [](TFlashShape& s) { s.SetSolidColorRGBA(1, 2, 3, 128); }, 32, 4},
      {"TranslucentLine", [](TFlashShape& s) { s.SetLineStyle(1, 0x7F000000); }, 32, 4},
      {"TranslucentGradientEnd",
       [](TFlashShape& s) { s.SetLinearGradient(0xFF000000, 0x00FFFFFF); }, 32, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto movie = PixelMovie();
    auto* s = movie->AddRectangle(0, 0, 10, 10);
    c.style(*s);
    EXPECT_EQ(s->MinVersion(), c.code == 32 ? 3 : 2);
    TWritten w = WriteAndRead(*s);
    EXPECT_EQ(w.code, c.code);
    EXPECT_EQ(w.tag->ShapeId, s->CharacterId);
    EXPECT_EQ(Describe(w.tag->Edges), Describe(s->ShapeTag.Edges)) << "records survive the write";
    // The gradient case has two colours, so the one-byte difference checked below does not apply
    // to it.
    if (c.colourBytes == 0) continue;
    // Only the colour's size differs between the two forms.
    TMemoryStream ms;
    TBitsEngine be(ms);
    s->WriteToStream(be);
    const size_t withAlpha = ms.Data().size();
    // Flipping HasAlpha writes the other form through the same engine after the stream is cleared.
    // The single colour then takes 3 bytes instead of 4, or the reverse.
    s->HasAlpha = !s->HasAlpha;
    ms.Clear();
    s->WriteToStream(be);
    const size_t other = ms.Data().size();
    EXPECT_EQ(c.colourBytes == 4 ? withAlpha - other : other - withAlpha, 1u);
  }
}

TEST(FlashShape, WrittenBoundsGrowByHalfTheWidestLine) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(10, 10, 20, 30);
  s->SetLineStyle(1, 0xFF000000);  // 20 twips
  s->SetLineStyle(3, 0xFF000000);  // 60 twips: the widest
  s->SetLineStyle(2, 0xFF000000);
  TWritten w = WriteAndRead(*s);
  // The rectangle covers 200 to 400 by 200 to 600 twips. Half of the widest line, 60 twips, is 30,
  // and that margin is added on every side.
  EXPECT_EQ(w.tag->ShapeBounds.Xmin, 200 - 30);
  EXPECT_EQ(w.tag->ShapeBounds.Ymin, 200 - 30);
  EXPECT_EQ(w.tag->ShapeBounds.Xmax, 400 + 30);
  EXPECT_EQ(w.tag->ShapeBounds.Ymax, 600 + 30);
  EXPECT_EQ(s->Bounds.Xmin, 200) << "the shape keeps its own bounds";
  // Writing twice does not grow them twice.
  TWritten again = WriteAndRead(*s);
  // The bounds are still 170, not 140, so the margin is applied only to the written copy.
  EXPECT_EQ(again.tag->ShapeBounds.Xmin, 170);
}

TEST(FlashShape, GradientRatiosAndMatrices) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(10, 20, 110, 70);  // 2000 x 1000 twips at (200, 400)
  std::vector<uint32_t> ten;
  for (uint32_t k = 0; k < 10; ++k) ten.push_back(0xFF000000 | (k * 25));
  auto* lin = static_cast<TSWFGradientFill*>(s->SetLinearGradientColors(ten, 0));
  ASSERT_EQ(lin->FillType, fsLinearGradient);
  // Ten colours are given but only 8 are kept, with ratios k * 255 / 7 rounded. For example, 36.43
  // gives 36 and 72.86 gives 73.
  ASSERT_EQ(lin->Count, 8);
  const uint8_t ratios[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (uint8_t k = 1; k <= 8; ++k) {
    EXPECT_EQ(lin->Ratio(k), ratios[k - 1]) << int(k);
    EXPECT_EQ(lin->GradientColor(k).R, (k - 1) * 25);
  }
  // The scale maps the gradient square of 32768 units onto the 2000 x 1000 twip rectangle. The
  // translation is the rectangle's centre: 200+1000 and 400+500.
  EXPECT_EQ(lin->Matrix.ScaleX, SingleToInt(2000.0f / 32768));
  EXPECT_EQ(lin->Matrix.ScaleY, SingleToInt(1000.0f / 32768));
  EXPECT_EQ(lin->Matrix.SkewX, 0);
  EXPECT_EQ(lin->Matrix.TranslateX, 1200);
  EXPECT_EQ(lin->Matrix.TranslateY, 900);
  EXPECT_FALSE(s->HasAlpha);

  // Three colours: the middle ratio is the tie 127.5, rounded to even.
  auto* rad = static_cast<TSWFGradientFill*>(
      s->SetRadialGradientColors({0xFF0000FF, 0xFF00FF00, 0xFFFF0000}, 25, 50));
  ASSERT_EQ(rad->FillType, fsRadialGradient);
  EXPECT_EQ(rad->Ratio(2), 128);
  EXPECT_FALSE(rad->Matrix.HasSkew);
  EXPECT_EQ(rad->Matrix.ScaleX, SingleToInt(2000.0f / 32768));
  // The 25 and 50 percent centre gives 200 + 2000*0.25 and 400 + 1000*0.5.
  EXPECT_EQ(rad->Matrix.TranslateX, 200 + 500);
  EXPECT_EQ(rad->Matrix.TranslateY, 400 + 500);
  EXPECT_EQ(s->FillStyle1, 2);

  // A rotated linear gradient puts sine terms in the skews.
  auto* turned = static_cast<TSWFGradientFill*>(s->SetLinearGradient(0xFF000000, 0xFFFFFFFF, 90));
  // At 90 degrees the cosine is near 0, so the scales vanish and the sizes move into the skews,
  // one of them negative.
  EXPECT_NEAR(turned->Matrix.GetSkewX(), 2000.0 / 32768, 1e-4);
  EXPECT_NEAR(turned->Matrix.GetSkewY(), -1000.0 / 32768, 1e-4);
  EXPECT_NEAR(turned->Matrix.GetScaleX(), 0, 1e-4);
}

TEST(FlashShape, GradientOfOneColourIsSolid) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(0, 0, 10, 10);
  // One colour gives a solid fill of that colour. Its alpha of 0x80 is what sets HasAlpha.
  auto* linear = s->SetLinearGradientColors({0x80123456});
  ASSERT_EQ(linear->FillType, fsSolid);
  EXPECT_EQ(static_cast<TSWFColorFill*>(linear)->Color.GetRGBA(), 0x80123456u);
  EXPECT_TRUE(s->HasAlpha);
  auto* radial = s->SetRadialGradientColors({0xFF00FF00});
  EXPECT_EQ(radial->FillType, fsSolid);
  // An empty list returns nullptr and adds no style, so only the two solid fills remain.
  EXPECT_EQ(s->SetLinearGradientColors({}), nullptr);
  EXPECT_EQ(s->ShapeTag.FillStyles.size(), 2u);
}

TEST(FlashShape, ImageFillModes) {
  const std::string bmp = WriteBMP("shape_test_4x2.bmp", 4, 2);
  struct TCase {
    uint8_t mode;
    uint8_t fillType;
    bool hasScale;
    int32_t scaleX, scaleY, translateX, translateY;
  };
  const std::vector<TCase> cases = {
      {0, fsClipBitmap, true, SingleToInt(30), SingleToInt(40), 195, 395},
      // Stretched: 2000 twips over 4 pixels and 1000 over 2, plus 15/4096.
      {1, fsClipBitmap, true, 500 * 65536 + 240, 500 * 65536 + 240, 195, 395},
      {2, fsRepeatBitmap, true, SingleToInt(30), SingleToInt(40), 195, 395},
      {7, fsClipBitmap, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    auto movie = PixelMovie();
    auto* s = movie->AddRectangle(10, 20, 110, 70);
    auto* image =
        movie->RegisterObject(std::make_unique<TFlashImage>(movie.get(), bmp), movie->ImageList);
    auto* fill = s->SetImageFill(*image, c.mode, 1.5f, 2.0f);
    EXPECT_EQ(fill->BitmapId, image->CharacterId);
    EXPECT_EQ(fill->FillType, c.fillType);
    EXPECT_EQ(fill->Matrix.HasScale, c.hasScale);
    EXPECT_EQ(fill->Matrix.ScaleX, c.scaleX);
    EXPECT_EQ(fill->Matrix.ScaleY, c.scaleY);
    EXPECT_EQ(fill->Matrix.TranslateX, c.translateX);
    EXPECT_EQ(fill->Matrix.TranslateY, c.translateY);
    EXPECT_EQ(s->FillStyle1, 1);
    // The bitmap must be defined before the shape that fills with it.
    EXPECT_LT(movie->IndexOfObject(image), movie->IndexOfObject(s))
        << "the bitmap is defined first";
  }
  std::filesystem::remove(bmp);
}

TEST(FlashShape, ImageFillKeepsOrderAndCopesWithEmptyImages) {
  auto movie = PixelMovie();
  auto* first = movie->AddRectangle(0, 0, 10, 10);
  // The image has no pixels and is registered between the two shapes.
  auto* image = movie->RegisterObject(std::make_unique<TFlashImage>(movie.get()), movie->ImageList);
  auto* later = movie->AddRectangle(0, 0, 10, 10);
  auto* fill = later->SetImageFill(*image, 1, 1, 1);
  EXPECT_EQ(fill->Matrix.ScaleX, SingleToInt(20)) << "an image without pixels stays 1:1";
  // The image is already ahead of later, so it stays where it is.
  EXPECT_EQ(movie->IndexOfObject(image), 1);
  first->SetImageFill(*image, 0, 1, 1);
  // Filling first with it moves the image in front of first, and the others shift down by one.
  EXPECT_EQ(movie->IndexOfObject(image), 0);
  EXPECT_EQ(movie->IndexOfObject(first), 1);
  EXPECT_EQ(movie->IndexOfObject(later), 2);
}

TEST(FlashShape, AssignCopiesTheWholeShape) {
  auto movie = PixelMovie();
  auto* s = movie->AddEllipse(0, 0, 40, 20);
  s->SetSolidColorRGBA(1, 2, 3, 4);
  s->SetLineStyle(1, 0xFF000000);
  s->ExtLineStyle().SetStyle({3, 2});
  TFlashShape copy;
  // Assign copies the id, owner, styles, alpha, dash pattern and records. Bounds stay in twips: 40
  // pixels gives 800.
  copy.Assign(*s);
  EXPECT_EQ(copy.CharacterId, s->CharacterId);
  EXPECT_EQ(copy.ShapeTag.ShapeId, s->CharacterId);
  EXPECT_EQ(copy.Owner, movie.get());
  EXPECT_EQ(copy.LineStyleNum, 1);
  EXPECT_TRUE(copy.HasAlpha);
  EXPECT_TRUE(copy.Dashed());
  EXPECT_EQ(copy.Bounds.Xmax, 800);
  EXPECT_EQ(Describe(copy.ShapeTag.Edges), Describe(s->ShapeTag.Edges));
  EXPECT_EQ(Describe(copy.MakeDashedRecords()), Describe(s->MakeDashedRecords()));
}

// ---- dashes ---------------------------------------------------------------------------------

TEST(FlashShape, DashedRectangle) {
  auto movie = PixelMovie();
  auto* s = movie->AddRectangle(0, 0, 10, 10);
  s->SetSolidColor(0xFF0000FF);
  s->SetLineStyle(1, 0xFF000000);
  s->ExtLineStyle().SetStyle({5, 5});
  const std::string own = Describe(s->ShapeTag.Edges);
  // The pattern entries 5,5 become dashes and gaps of 100 twips. Each 200-twip side therefore
  // gives one dash, and the gap becomes a move to the next corner.
  EXPECT_EQ(Describe(s->MakeDashedRecords()),
            // the fill without outline
            "S(f1=1 l=0) L200,0 L0,200 L-200,0 L0,-200 E "
            // the outline in dashes, every gap a move that selects the line again
            "S(f0=0 f1=0 l=1) L100,0 S(m200,0 l=1) L0,100 S(m200,200 l=1) L-100,0 S(m0,200 l=1) "
            "L0,-100 S(m0,0 l=1) E");
  TWritten w = WriteAndRead(*s);
  EXPECT_EQ(w.tag->Edges.size(), 15u) << Describe(w.tag->Edges);
  // MakeDashedRecords builds a new list and leaves the shape's records as they were.
  EXPECT_EQ(Describe(s->ShapeTag.Edges), own) << "the shape keeps its own records";
}

TEST(FlashShape, DashesCarryAcrossEdges) {
  struct TCase {
    const char* name;
    std::vector<uint8_t> pattern;
    std::vector<std::pair<int, int>> lines;  // twips
    std::string dashed;
  };
  const std::vector<TCase> cases = {
      // The dash ends at the corner: the next side starts with the gap.
      {"EndsAtCorner",
       {5, 5},
       {{100, 0}, {0, 200}},
       "S(f0=0 f1=0 l=1) L100,0 S(m100,100 l=1) L0,100"},
      // Cut at 30 of a 100 gap: the next side goes on with 70 of gap.
      {"CutGapContinues",
       {5, 5},
       {{130, 0}, {0, 200}},
       "S(f0=0 f1=0 l=1) L100,0 S(m130,0 l=1) S(m130,70 l=1) L0,100 S(m130,200 l=1)"},
      // Cut at 30 of a 100 dash: 70 more of dash.
      {"CutDashContinues",
       {5, 5},
       {{30, 0}, {0, 200}},
       "S(f0=0 f1=0 l=1) L30,0 L0,70 S(m30,170 l=1) L0,30"},
      // A zero entry among others only adds an empty gap.
      {"ZeroGap", {5, 0}, {{200, 0}}, "S(f0=0 f1=0 l=1) L100,0 S(m100,0 l=1) L100,0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashShape s;
    s.SetLineStyle(1, 0xFF000000);
    // Without an owning movie the lines are in twips, but each pattern entry of 5 still becomes a
    // length of 100, as the expected records show.
    for (auto [dx, dy] : c.lines) s.Edges.LineDelta(dx, dy);
    s.ExtLineStyle().SetStyle(c.pattern);
    EXPECT_EQ(Describe(s.MakeDashedRecords()), c.dashed);
  }
}

TEST(FlashShape, EmptyOrZeroPatternDrawsSolid) {
  // A Dashed shape whose pattern is empty or all zeros must write its own records unchanged.
  for (std::vector<uint8_t> pattern : {std::vector<uint8_t>{}, std::vector<uint8_t>{0, 0, 0}}) {
    SCOPED_TRACE(pattern.size());
    auto movie = PixelMovie();
    auto* s = movie->AddRectangle(0, 0, 10, 10);
    s->SetLineStyle(1, 0xFF000000);
    s->ExtLineStyle().SetStyle(pattern);
    EXPECT_TRUE(s->Dashed());
    TWritten w = WriteAndRead(*s);
    EXPECT_EQ(Describe(w.tag->Edges), Describe(s->ShapeTag.Edges));
  }
}

TEST(FlashShape, ExtLineStylePattern) {
  TFlashShape s;
  EXPECT_FALSE(s.Dashed());
  // Asking for the pattern creates it, and that alone makes the shape count as dashed.
  auto& p = s.ExtLineStyle();
  EXPECT_TRUE(s.Dashed());
  p.SetStyle({4, 2, 1});
  // Growing the pattern pads it with zeros, so item 4 reads 0. Shrinking it keeps the leading
  // entries.
  p.SetCount(5);
  EXPECT_EQ(p.Count(), 5u);
  EXPECT_EQ(p.Items(2), 1);
  EXPECT_EQ(p.Items(4), 0);
  p.SetItem(4, 9);
  p.SetCount(2);
  EXPECT_EQ(p.Count(), 2u);
  EXPECT_EQ(p.Items(1), 2);
}

// The dashed ellipse: dashes and gaps alternate around the outline, each
// about as long as the pattern says (a dash or gap that crosses from one
// curve to the next is made of two pieces), and the walk ends where the
// ellipse starts.
TEST(FlashShape, DashedEllipseFollowsTheCurve) {
  auto movie = PixelMovie();
  // The ellipse is 4000 x 2000 twips and starts at its rightmost point, (4000,1000). The dashed
  // walk must end there too.
  auto* s = movie->AddEllipse(0, 0, 200, 100);  // 4000 x 2000 twips
  s->SetLineStyle(2, 0xFF0000FF);
  s->ExtLineStyle().SetStyle({10, 10});  // 200 twips each
  TSWFShapeRecords dashed = s->MakeDashedRecords();
  TWalk w = Walk(dashed);
  EXPECT_TRUE(w.fits);
  EXPECT_EQ(w.x, 4000);
  EXPECT_EQ(w.y, 1000);

  // Lengths of the runs of dash pieces and of gap moves.
  struct TRun {
    bool dash;
    double length;
  };
  std::vector<TRun> runs;
  auto extend = [&](bool dash, double length) {
    if (runs.empty() || runs.back().dash != dash) runs.push_back({dash, 0});
    runs.back().length += length;
  };
  // The walk starts at the first move, because the loop skips record 0.
  int64_t x = 4000, y = 1000;
  size_t curves = 0;
  for (size_t i = 1; i < dashed.size(); ++i) {
    const auto& r = *dashed[i];
    if (r.ShapeRecType == rtCurvedEdge) {
      ++curves;
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(r);
      const int64_t dx = c.ControlX + c.AnchorX, dy = c.ControlY + c.AnchorY;
      extend(true, std::hypot(dx, dy));
      x += dx, y += dy;
    } else if (r.ShapeRecType == rtStraightEdge) {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(r);
      extend(true, std::hypot(e.X, e.Y));
      x += e.X, y += e.Y;
    } else if (r.ShapeRecType == rtStyleChange) {
      auto& sc = static_cast<const TSWFStyleChangeRecord&>(r);
      ASSERT_TRUE(sc.StateMoveTo);
      EXPECT_EQ(sc.LineStyle, 1);
      // A gap is the straight distance from the pen to the move's point.
      extend(false, std::hypot(sc.X - x, sc.Y - y));
      x = sc.X, y = sc.Y;
    }
  }
  // Perimeter about 9688 twips: some 24 dashes and 24 gaps.
  ASSERT_GE(runs.size(), 46u);
  EXPECT_LE(runs.size(), 50u);
  // The last run is skipped, because it holds whatever length is left of the perimeter.
  for (size_t i = 0; i + 1 < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].length, 200, 6) << "run " << i << (runs[i].dash ? " dash" : " gap");
  }
  EXPECT_GT(curves, 10u) << "dashes on the bend stay curved";

  TWritten written = WriteAndRead(*s);
  // The written tag holds the dashed records, the same number MakeDashedRecords gives.
  EXPECT_EQ(written.tag->Edges.size(), dashed.size());
}

// A curve that returns to its own start has no chord; the walk still ends.
TEST(FlashShape, DashedLoopingCurveEnds) {
  TFlashShape s;
  s.SetLineStyle(1, 0xFF000000);
  // The control 1000,500 and the anchor -1000,-500 bring the curve back to its start. The size
  // limit below catches a split that never ends.
  s.Edges.CurveDelta(1000, 500, -1000, -500);
  s.Edges.LineDelta(300, 0);
  s.ExtLineStyle().SetStyle({2, 3});
  TSWFShapeRecords dashed = s.MakeDashedRecords();
  EXPECT_TRUE(Walk(dashed).fits);
  EXPECT_LT(dashed.size(), 200u);
}

}  // namespace
