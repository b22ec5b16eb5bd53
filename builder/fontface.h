// Installed faces through fontconfig and FreeType, scaled to a 1024-unit em.
//
// A face is looked up by family name, weight and slant the way fontconfig
// resolves it for any application ("Arial" becomes Liberation Sans where
// that is installed). Faces are opened once per process and shared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "swf/shapes.h"

// One outline segment list of a glyph in em units (1024 per em), y up: the
// contours of a FreeType outline with implied on-curve points made explicit.
struct TGlyphPoint {
  double X = 0;
  double Y = 0;
};

struct TGlyphSegment {
  bool Curve = false;  // a quadratic curve through Control, else a line
  TGlyphPoint Control;
  TGlyphPoint To;
};

struct TGlyphContour {
  TGlyphPoint Start;
  std::vector<TGlyphSegment> Segments;
};

class TFontFace {
 public:
  ~TFontFace();
  TFontFace(const TFontFace&) = delete;
  TFontFace& operator=(const TFontFace&) = delete;

  // The face fontconfig chooses for the description; nullptr when no scalable
  // face is installed at all.
  static std::shared_ptr<TFontFace> Find(const std::string& name, bool bold, bool italic);
  // An installed face that has a glyph for codePoint, preferring faces like
  // the description; nullptr when none has it.
  static std::shared_ptr<TFontFace> FindFor(uint32_t codePoint, const std::string& name, bool bold,
                                            bool italic);
  // Opens a font file directly (tests); throws ESWFError when it cannot.
  static std::shared_ptr<TFontFace> Open(const std::string& file, int index = 0);

  std::string Family;  // the face's family name
  std::string Style;   // "Regular", "Bold", ...
  std::string File;
  int Index = 0;       // face index inside File
  bool Cubic = false;  // CFF outlines: curves are approximated by quadratics
  // Whether family is one of the names this face answers to (letter case ignored).
  bool IsFamily(const std::string& family) const;
  // "Liberation Sans Bold" style display name.
  std::string DisplayName() const;

  // Metrics in em units: ascent and descent as the Windows metrics of the
  // face give them, leading the part of ascent + descent beyond the em.
  int32_t Ascent() const { return ascent_; }
  int32_t Descent() const { return descent_; }
  int32_t Leading() const { return ascent_ + descent_ > 1024 ? ascent_ + descent_ - 1024 : 0; }

  bool HasGlyph(uint32_t codePoint) const;
  // Advance of the character in em units (that of the missing glyph when
  // the face has none).
  int32_t Advance(uint32_t codePoint);
  // The outline; cubic segments become quadratics within maxError em units.
  // An empty list for a blank glyph (space) or one the face lacks.
  std::vector<TGlyphContour> Outline(uint32_t codePoint, double maxError = 0.5);

  // The FreeType side, opaque outside fontface.cpp.
  struct TImpl;
  static std::shared_ptr<TFontFace> MakeShared(std::unique_ptr<TImpl> impl);
  void AddFamily(const std::string& family);
  // Lets go of the FreeType face before the library ends; the face then
  // has no glyphs.
  void Close();

 private:
  explicit TFontFace(std::unique_ptr<TImpl> impl);
  std::unique_ptr<TImpl> impl_;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
};

// Turns contours into shape records through a pen without owner (em units
// taken as they are): move, lines, curves, close each contour, then mirror
// vertically (SWF's y axis points down).
void OutlineToRecords(const std::vector<TGlyphContour>& contours, TSWFShapeRecords& records);

// One cubic Bezier as quadratic segments whose distance from the cubic stays
// within maxError (appended to out; p0 is the current point).
void CubicToQuadratics(TGlyphPoint p0, TGlyphPoint p1, TGlyphPoint p2, TGlyphPoint p3, double maxError,
                       std::vector<TGlyphSegment>& out);
