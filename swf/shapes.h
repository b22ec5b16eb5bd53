// Fill and line styles, the four shape records, DefineShape/2/3 and
// DefineMorphShape.
//
// Shapes choose every bit width themselves: edges per record from their own
// deltas, style indices once per shape from the style counts. Whether colours
// go out as RGB or RGBA is decided by the tag that carries a style, at each
// write (DefineShape/2: RGB, DefineShape3 and morph shapes: RGBA).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "swf/bits.h"
#include "swf/object.h"

// ---- fill and line styles ------------------------------------------------------------

// Fill-style type bytes.
constexpr uint8_t fsSolid = 0x00;
constexpr uint8_t fsLinearGradient = 0x10;
constexpr uint8_t fsRadialGradient = 0x12;
constexpr uint8_t fsRepeatBitmap = 0x40;
constexpr uint8_t fsClipBitmap = 0x41;
constexpr uint8_t fsRepeatBitmapHard = 0x42;  // not smoothed
constexpr uint8_t fsClipBitmapHard = 0x43;
constexpr bool IsBitmapFillType(uint8_t t) { return t >= fsRepeatBitmap && t <= fsClipBitmapHard; }

class TSWFLineStyle {
 public:
  TSWFRGBA Color{false};
  uint16_t Width = 0;  // twips

  void Assign(const TSWFLineStyle& source);
  //  LINESTYLE: Width:16 | RGB or RGBA (by the carrying tag)
  void ReadFromStream(TBitsEngine& be, bool hasAlpha);
  void WriteToStream(TBitsEngine& be, bool hasAlpha);
};

class TSWFFillStyle {
 public:
  virtual ~TSWFFillStyle() = default;
  TSWFFillStyle(const TSWFFillStyle&) = delete;
  TSWFFillStyle& operator=(const TSWFFillStyle&) = delete;

  // Set by the owning shape before each read and write.
  bool HasAlpha = false;
  uint8_t FillType = fsSolid;

  // Source must be of the same class; copies the fill type too.
  virtual void Assign(const TSWFFillStyle& source);
  // The type byte has already been read by the caller.
  virtual void ReadFromStream(TBitsEngine& be) = 0;
  // Writes the type byte and the body.
  virtual void WriteToStream(TBitsEngine& be) = 0;
  std::unique_ptr<TSWFFillStyle> Clone() const;

 protected:
  explicit TSWFFillStyle(uint8_t fillType) : FillType(fillType) {}
};

class TSWFColorFill : public TSWFFillStyle {
 public:
  TSWFColorFill() : TSWFFillStyle(fsSolid) {}
  TSWFRGBA Color{false};

  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

class TSWFImageFill : public TSWFFillStyle {
 public:
  TSWFImageFill() : TSWFFillStyle(fsClipBitmap) {}
  uint16_t BitmapId = 0;
  TSWFMatrix Matrix;

  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

class TSWFGradientFill : public TSWFFillStyle {
 public:
  static constexpr uint8_t MaxEntries = 8;

  TSWFGradientFill();
  uint8_t Count = 2;  // entries written, at most MaxEntries
  TSWFMatrix Matrix;

  // Entries are numbered 1..8; other numbers throw ESWFError.
  TSWFRGBA& GradientColor(uint8_t index);
  uint8_t Ratio(uint8_t index) const;
  void SetRatio(uint8_t index, uint8_t ratio);

  void Assign(const TSWFFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  struct TEntry {
    uint8_t Ratio = 0;
    std::unique_ptr<TSWFRGBA> Color;  // created on first access
  };
  std::array<TEntry, MaxEntries> entries_;
};

// A new fill object for a type byte, or nullptr for a type without a class.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(uint8_t fillType);

using TSWFFillStyles = std::vector<std::unique_ptr<TSWFFillStyle>>;
using TSWFLineStyles = std::vector<std::unique_ptr<TSWFLineStyle>>;

// Morph styles: colours always with alpha.
class TSWFMorphLineStyle {
 public:
  uint16_t StartWidth = 0;
  uint16_t EndWidth = 0;
  TSWFRGBA StartColor{true};
  TSWFRGBA EndColor{true};

  void Assign(const TSWFMorphLineStyle& source);
  //  MORPHLINESTYLE: StartWidth:16 EndWidth:16 StartColor:RGBA EndColor:RGBA
  void ReadFromStream(TBitsEngine& be);
  void WriteToStream(TBitsEngine& be);
};

class TSWFMorphFillStyle {
 public:
  virtual ~TSWFMorphFillStyle() = default;
  TSWFMorphFillStyle(const TSWFMorphFillStyle&) = delete;
  TSWFMorphFillStyle& operator=(const TSWFMorphFillStyle&) = delete;

  uint8_t FillType = fsSolid;

  virtual void Assign(const TSWFMorphFillStyle& source);
  virtual void ReadFromStream(TBitsEngine& be) = 0;  // type byte already read
  virtual void WriteToStream(TBitsEngine& be) = 0;   // type byte and body
  std::unique_ptr<TSWFMorphFillStyle> Clone() const;

 protected:
  explicit TSWFMorphFillStyle(uint8_t fillType) : FillType(fillType) {}
};

class TSWFMorphColorFill : public TSWFMorphFillStyle {
 public:
  TSWFMorphColorFill() : TSWFMorphFillStyle(fsSolid) {}
  TSWFRGBA StartColor{true};
  TSWFRGBA EndColor{true};

  void Assign(const TSWFMorphFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

struct TSWFMorphGradientEntry {
  uint8_t StartRatio = 0;
  TSWFRGBA StartColor{true};
  uint8_t EndRatio = 0;
  TSWFRGBA EndColor{true};
};

class TSWFMorphGradientFill : public TSWFMorphFillStyle {
 public:
  static constexpr uint8_t MaxEntries = 8;

  TSWFMorphGradientFill() : TSWFMorphFillStyle(fsLinearGradient) {}
  TSWFMatrix StartMatrix;
  TSWFMatrix EndMatrix;
  uint8_t Count = 2;

  // Entries are numbered 1..8; other numbers throw ESWFError.
  TSWFMorphGradientEntry& Entry(uint8_t index);

  void Assign(const TSWFMorphFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  std::array<TSWFMorphGradientEntry, MaxEntries> entries_;
};

class TSWFMorphImageFill : public TSWFMorphFillStyle {
 public:
  TSWFMorphImageFill() : TSWFMorphFillStyle(fsClipBitmap) {}
  uint16_t BitmapId = 0;
  TSWFMatrix StartMatrix;
  TSWFMatrix EndMatrix;

  void Assign(const TSWFMorphFillStyle& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

std::unique_ptr<TSWFMorphFillStyle> CreateMorphFillStyle(uint8_t fillType);

using TSWFMorphFillStyles = std::vector<std::unique_ptr<TSWFMorphFillStyle>>;
using TSWFMorphLineStyles = std::vector<std::unique_ptr<TSWFMorphLineStyle>>;

// ---- shape records ---------------------------------------------------------------------

enum TSWFShapeRecType : uint8_t { rtEndShape = 0, rtStyleChange = 1, rtStraightEdge = 2, rtCurvedEdge = 3 };

class TSWFShapeRecord {
 public:
  virtual ~TSWFShapeRecord() = default;
  TSWFShapeRecord(const TSWFShapeRecord&) = delete;
  TSWFShapeRecord& operator=(const TSWFShapeRecord&) = delete;

  const TSWFShapeRecType ShapeRecType;

  // Source must be of the same class.
  virtual void Assign(const TSWFShapeRecord& source);
  virtual void WriteToStream(TBitsEngine& be) = 0;
  std::unique_ptr<TSWFShapeRecord> Clone() const;

 protected:
  explicit TSWFShapeRecord(TSWFShapeRecType type) : ShapeRecType(type) {}
};

using TSWFShapeRecords = std::vector<std::unique_ptr<TSWFShapeRecord>>;

//  ENDSHAPERECORD: 0:1 0:5
class TSWFEndShapeRecord : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() : TSWFShapeRecord(rtEndShape) {}
  void WriteToStream(TBitsEngine& be) override;
};

//  STRAIGHTEDGERECORD: 1:1 1:1 (n-2):4 General:1
//                      General=1: DX:n DY:n   General=0: Vertical:1 (DY or DX):n
// Nothing at all is written for (0, 0). Deltas must stay within +-65535.
class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord() : TSWFShapeRecord(rtStraightEdge) {}
  TSWFStraightEdgeRecord(int32_t x, int32_t y) : TSWFShapeRecord(rtStraightEdge), X(x), Y(y) {}
  int32_t X = 0;  // delta x, twips
  int32_t Y = 0;  // delta y, twips

  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be) override;

 protected:
  explicit TSWFStraightEdgeRecord(TSWFShapeRecType type) : TSWFShapeRecord(type) {}
};

//  STYLECHANGERECORD: 0:1 NewStyles:1 LineStyle:1 FillStyle1:1 FillStyle0:1 MoveTo:1
//    [n:5 MoveX:n MoveY:n] [FillStyle0:FillBits] [FillStyle1:FillBits] [LineStyle:LineBits]
//    [pad FILLSTYLEARRAY LINESTYLEARRAY NewFillBits:4 NewLineBits:4]
// The inherited X, Y are the move-to point.
class TSWFStyleChangeRecord : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() : TSWFStraightEdgeRecord(rtStyleChange) {}

  // Index widths, set by the owner before writing; a write with new styles
  // replaces them with the widths for those styles.
  uint8_t FillBits = 0;
  uint8_t LineBits = 0;
  // 1-based indices, 0 = none.
  uint16_t FillStyle0 = 0;
  uint16_t FillStyle1 = 0;
  uint16_t LineStyle = 0;
  bool StateFillStyle0 = false;
  bool StateFillStyle1 = false;
  bool StateLineStyle = false;
  bool StateMoveTo = false;
  bool StateNewStyles = false;
  bool HasAlpha = false;  // for the new styles, set by the owner

  // Setting an index sets its state flag.
  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyle(uint16_t index);
  // Created on first access, which sets StateNewStyles.
  TSWFFillStyles& NewFillStyles();
  TSWFLineStyles& NewLineStyles();
  // Without creating anything: nullptr when never accessed.
  const TSWFFillStyles* FindNewFillStyles() const { return newFillStyles_.get(); }
  const TSWFLineStyles* FindNewLineStyles() const { return newLineStyles_.get(); }

  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  std::unique_ptr<TSWFFillStyles> newFillStyles_;
  std::unique_ptr<TSWFLineStyles> newLineStyles_;
};

//  CURVEDEDGERECORD: 1:1 0:1 (n-2):4 ControlDX:n ControlDY:n AnchorDX:n AnchorDY:n
// Nothing is written when all four are 0. Deltas must stay within +-65535.
class TSWFCurvedEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFCurvedEdgeRecord() : TSWFShapeRecord(rtCurvedEdge) {}
  int32_t AnchorX = 0;   // from the control point, twips
  int32_t AnchorY = 0;
  int32_t ControlX = 0;  // from the current point, twips
  int32_t ControlY = 0;

  void Assign(const TSWFShapeRecord& source) override;
  void WriteToStream(TBitsEngine& be) override;
};

class TSWFDefineShape;

// Parses records up to and including the end record, appending them to list,
// then drops the rest of the partial byte. New styles in style-change records
// take their alpha form from shape, or RGBA when there is none (glyphs, morph
// shapes).
void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecords& list, uint8_t fillBits, uint8_t lineBits,
                      const TSWFDefineShape* shape = nullptr);
// Appends deep copies of the source records to dest.
void CopyShapeRecords(const TSWFShapeRecords& source, TSWFShapeRecords& dest);

// Style arrays with their count (one byte, or 0xFF and 16 bits from 255 on).
void ReadFillStyles(TBitsEngine& be, TSWFFillStyles& list, bool hasAlpha);
void WriteFillStyles(TBitsEngine& be, const TSWFFillStyles& list, bool hasAlpha);
void ReadLineStyles(TBitsEngine& be, TSWFLineStyles& list, bool hasAlpha);
void WriteLineStyles(TBitsEngine& be, const TSWFLineStyles& list, bool hasAlpha);

// ---- shape tags ---------------------------------------------------------------------------

//  DefineShape: ShapeId:16 RECT FILLSTYLEARRAY LINESTYLEARRAY FillBits:4 LineBits:4 records | pad
class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() : TSWFDefineShape(2, false) {}

  uint16_t ShapeId = 0;
  TSWFRect ShapeBounds;
  TSWFFillStyles FillStyles;
  TSWFLineStyles LineStyles;
  TSWFShapeRecords Edges;
  bool HasAlpha = false;

  // nullptr past the end.
  TSWFShapeRecord* GetEdgeRecord(size_t index) const;

  // Every bitmap id referenced by a bitmap fill (fill types 0x40-0x43), in the
  // style array and in the new styles of style-change records; fn may change it.
  void ForEachBitmapId(const std::function<void(uint16_t& id)>& fn);

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  TSWFDefineShape(uint16_t tagID, bool hasAlpha);
};

class TSWFDefineShape2 : public TSWFDefineShape {
 public:
  TSWFDefineShape2() : TSWFDefineShape(22, false) {}
};

class TSWFDefineShape3 : public TSWFDefineShape {
 public:
  TSWFDefineShape3() : TSWFDefineShape(32, true) {}
};

//  DefineMorphShape: CharacterId:16 StartBounds:RECT EndBounds:RECT Offset:32
//    MORPHFILLSTYLEARRAY MORPHLINESTYLEARRAY StartEdges:SHAPE EndEdges:SHAPE
// Offset counts the bytes from just after itself to the start of EndEdges.
class TSWFDefineMorphShape : public TSWFObject {
 public:
  TSWFDefineMorphShape() { TagID = 46; }

  uint16_t CharacterId = 0;
  TSWFRect StartBounds;
  TSWFRect EndBounds;
  TSWFMorphFillStyles MorphFillStyles;
  TSWFMorphLineStyles MorphLineStyles;
  TSWFShapeRecords StartEdges;
  TSWFShapeRecords EndEdges;

  // Bitmap ids of morph bitmap fills and of bitmap fills among the new styles
  // of the edges' style-change records.
  void ForEachBitmapId(const std::function<void(uint16_t& id)>& fn);

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};
