// Vector shapes of the builder: a pen over a shape record list (TFlashEdges),
// the dash pattern of a stroke (TFlashLineStyle) and the shape itself
// (TFlashShape), written as one DefineShape2 or DefineShape3 tag.
//
// Shape and edge coordinates are in movie units (pixels when the movie uses
// system coordinates) and are stored in twips.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "builder/object.h"
#include "swf/shapes.h"

class TFlashImage;

// The pen. Appends moves, lines and curves to a record list it does not own;
// every record written fits the 17-bit edge deltas of the format.
class TFlashEdges {
 public:
  // Selects fill style 1 on the last style-change record of the list (adding
  // one when the list does not end with one) and puts the pen at (0, 0).
  explicit TFlashEdges(TSWFShapeRecords& records, TFlashMovie* owner = nullptr);

  int32_t CurrentX = 0;  // pen, twips
  int32_t CurrentY = 0;
  bool IgnoreMultiplier = false;  // arguments are twips already
  int32_t StartX = 0;             // point of the last move, twips
  int32_t StartY = 0;
  TSWFShapeRecords* Records;
  TFlashMovie* Owner;

  // 1 when IgnoreMultiplier is set or there is no owner, else the movie's factor.
  int32_t Multiplier() const;

  // The last record when it is a style-change record, else a new one appended.
  TSWFStyleChangeRecord* LastStyleChange();

  void MoveTo(int32_t x, int32_t y);
  void MoveDelta(int32_t dx, int32_t dy);
  // Lines longer than 65535 twips are cut into equal pieces. Both return the
  // last edge added, or nullptr when nothing was added.
  TSWFStraightEdgeRecord* LineDelta(int32_t dx, int32_t dy);
  TSWFStraightEdgeRecord* LineTo(int32_t x, int32_t y);
  // Control offset from the pen, anchor offset from the control point. A curve
  // that is really straight becomes lines (and nullptr is returned).
  TSWFCurvedEdgeRecord* CurveDelta(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  // Absolute control and anchor points.
  TSWFCurvedEdgeRecord* CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  // A line back to the point of the last move, when the pen is elsewhere.
  void CloseShape();
  // Right, down, left, up from the pen.
  void MakeRectangle(int32_t w, int32_t h);
  // Eight curves inside the w x h box whose top-left corner is the pen; the
  // pen ends where the ellipse starts, on the right-hand side of the box.
  void MakeEllipse(int32_t w, int32_t h);
  // Mirrors every record already made; the pen stays.
  void Flip(bool flipX, bool flipY);
  void EndEdges();

 private:
  // Lines and curves in twips.
  TSWFStraightEdgeRecord* AddLine(int64_t dx, int64_t dy);
  TSWFCurvedEdgeRecord* AddCurve(int64_t cx, int64_t cy, int64_t ax, int64_t ay);
};

// A dash pattern: dash, gap, dash, ... in pixels (20 twips each, whatever the
// movie's units), repeated along the outline.
class TFlashLineStyle {
 public:
  size_t Count() const { return items_.size(); }
  uint8_t Items(size_t index) const { return items_.at(index); }
  // Pads with zeros or truncates.
  void SetCount(size_t n) { items_.resize(n, 0); }
  void SetItem(size_t index, uint8_t value) { items_.at(index) = value; }
  void SetStyle(std::initializer_list<uint8_t> values) { items_.assign(values); }
  void SetStyle(const std::vector<uint8_t>& values) { items_ = values; }
  // No entry, or only zero entries: nothing to walk, the outline stays solid.
  bool IsEmpty() const;

 private:
  std::vector<uint8_t> items_;
};

class TFlashShape : public TFlashVisualObject {
 public:
  explicit TFlashShape(TFlashMovie* owner = nullptr);
  ~TFlashShape() override;

  TSWFRect Bounds;            // twips; only SetBounds changes it
  TSWFDefineShape3 ShapeTag;  // id, styles and records; written as 22 or 32
  TFlashEdges Edges;          // the pen over ShapeTag.Edges
  uint16_t FillStyle0 = 0;
  uint16_t FillStyle1 = 0;
  uint16_t LineStyleNum = 0;
  bool HasAlpha = false;  // some colour is translucent: DefineShape3 with RGBA

  void SetCharacterId(uint16_t id) override;
  void ChangeOwner() override;
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return HasAlpha ? 3 : 2; }
  void WriteToStream(TBitsEngine& be) override;
  void ReleaseWritten() override;

  // ---- geometry ------------------------------------------------------------------------

  void SetBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t XMin() const;
  int32_t XMax() const;
  int32_t YMin() const;
  int32_t YMax() const;
  int32_t Width(bool inTwips = false) const;
  int32_t Height(bool inTwips = false) const;

  // ---- styles ----------------------------------------------------------------------------

  // Appends the fill and selects it as fill style 1.
  TSWFFillStyle* AddFillStyle(std::unique_ptr<TSWFFillStyle> fill);
  // Selects a fill already in the list; false when it is not there.
  bool AddFillStyle(const TSWFFillStyle* fill);
  // Appends the style (a black hairline when none is given) and selects it.
  TSWFLineStyle* AddLineStyle(std::unique_ptr<TSWFLineStyle> style = nullptr);
  // Selects a line style already in the list; false when it is not there.
  bool AddLineStyle(const TSWFLineStyle* style);
  // Width in movie units; colours are packed RGBA (red in the low byte).
  TSWFLineStyle* SetLineStyle(int32_t width, uint32_t color);
  TSWFColorFill* SetSolidColor(uint32_t color);
  TSWFColorFill* SetSolidColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

  // Gradients over the bounds. The first 8 colours are used with evenly
  // spread ratios; one colour gives a solid fill of it, none gives nothing.
  TSWFFillStyle* SetLinearGradient(uint32_t color1, uint32_t color2, float angle = 0);
  TSWFFillStyle* SetLinearGradientColors(const std::vector<uint32_t>& colors, float angle = 0);
  // Centre in percent of the bounds.
  TSWFFillStyle* SetRadialGradient(uint32_t color1, uint32_t color2, uint8_t xCenter = 50,
                                   uint8_t yCenter = 50);
  TSWFFillStyle* SetRadialGradientColors(const std::vector<uint32_t>& colors, uint8_t xCenter = 50,
                                         uint8_t yCenter = 50);

  // Bitmap fill modes: 0 clipped at the given scale (1.0 = one bitmap pixel
  // per pixel), 1 clipped and stretched over the bounds, 2 repeated at the
  // given scale; others clipped with an identity matrix. Moves the image
  // ahead of the shape in the movie so that it is defined first.
  TSWFImageFill* SetImageFill(TFlashImage& image, uint8_t mode, float scaleX = 1, float scaleY = 1);

  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyleNum(uint16_t index);

  // The dash pattern, created on first use; any use makes the outline dashed.
  TFlashLineStyle& ExtLineStyle();
  bool Dashed() const { return dashed_; }

  // The records as written for a dashed outline: a copy of the outline that
  // only fills (when the path is closed and there are fills), then the
  // outline cut into dashes with moves over the gaps.
  TSWFShapeRecords MakeDashedRecords() const;

 private:
  TSWFStyleChangeRecord* FirstStyleChange() const;
  TSWFGradientFill* MakeGradient(const std::vector<uint32_t>& colors, uint8_t fillType);

  std::unique_ptr<TFlashLineStyle> extLineStyle_;
  bool dashed_ = false;
};
