#include "swf/shapes.h"

#include <algorithm>
#include <string>

#include "swf/errors.h"

namespace {

template <class T, class Base>
const T& SourceAs(const Base& source) {
  auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  return *s;
}

// Edge fields store their width as n - 2 in 4 bits: at most 17 signed bits.
constexpr uint8_t kMaxEdgeBits = 17;
// Move-to width is a 5-bit field: at most 31 signed bits.
constexpr uint8_t kMaxMoveBits = 31;

// Index widths go into 4-bit fields, so a style array holds at most 2^15 - 1.
constexpr size_t kMaxStyles = 32767;

//  count:8, or 0xFF count:16 from 255 on
void WriteStyleCount(TBitsEngine& be, size_t count) {
  if (count > kMaxStyles) ThrowFormatError("Too many styles: " + std::to_string(count));
  if (count >= 255) {
    be.WriteByte(0xFF);
    be.WriteWord(static_cast<uint16_t>(count));
  } else {
    be.WriteByte(static_cast<uint8_t>(count));
  }
}

uint16_t ReadStyleCount(TBitsEngine& be) {
  uint8_t n = be.ReadByte();
  return n == 0xFF ? be.ReadWord() : n;
}

void WriteColor(TBitsEngine& be, TSWFRGBA& color, bool hasAlpha) {
  color.SetHasAlpha(hasAlpha);
  if (hasAlpha) {
    be.WriteRGBA(color.GetRGBA());
  } else {
    be.WriteRGB(color.GetRGBA());
  }
}

void ReadColor(TBitsEngine& be, TSWFRGBA& color, bool hasAlpha) {
  if (hasAlpha) {
    color.SetRGBA(be.ReadRGBA());
  } else {
    color.SetValue(be.ReadRGB());
  }
}

TSWFMatrix ReadMatrixObject(TBitsEngine& be) {
  TSWFMatrix m;
  m.SetRec(be.ReadMatrix());
  return m;
}

uint8_t CheckedGradientCount(uint8_t count) {
  if (count > TSWFGradientFill::MaxEntries) {
    ThrowFormatError("Gradient with " + std::to_string(count) + " entries");
  }
  return count;
}

void CheckEntry(uint8_t index) {
  if (index < 1 || index > TSWFGradientFill::MaxEntries) {
    throw ESWFError("Gradient entry out of range: " + std::to_string(index));
  }
}

bool IsEnd(const TSWFShapeRecord& r) { return r.ShapeRecType == rtEndShape; }

// Morph shapes pair start and end edges one to one, so a zero edge must keep
// its place there instead of vanishing.
//  1 1 | n-2=0 | 0 1 | 0:2 (vertical, as for any delta x of 0)
//  1 0 | n-2=0 | 0:2 0:2 0:2 0:2
bool WriteZeroEdge(TBitsEngine& be, const TSWFShapeRecord& rec) {
  if (rec.ShapeRecType == rtStraightEdge) {
    auto& e = static_cast<const TSWFStraightEdgeRecord&>(rec);
    if (e.X != 0 || e.Y != 0) return false;
    be.WriteBits(0b11, 2);
    be.WriteBits(0, 4);
    be.WriteBits(0b01, 2);
    be.WriteBits(0, 2);
    return true;
  }
  if (rec.ShapeRecType == rtCurvedEdge) {
    auto& c = static_cast<const TSWFCurvedEdgeRecord&>(rec);
    if (c.AnchorX != 0 || c.AnchorY != 0 || c.ControlX != 0 || c.ControlY != 0) return false;
    be.WriteBits(0b10, 2);
    be.WriteBits(0, 4);
    be.WriteBits(0, 8);
    return true;
  }
  return false;
}

// Writes a record list with the index widths of its shape. Style-change
// records get the widths and lose the index flags for which there is no
// width; after new styles the widths become the ones for those styles.
// DefineShape drops inner end records and zero edges; morph shapes keep both.
void WriteRecords(TBitsEngine& be, const TSWFShapeRecords& records, uint8_t fillBits, uint8_t lineBits,
                  bool hasAlpha, bool isMorph) {
  for (size_t i = 0; i < records.size(); ++i) {
    TSWFShapeRecord& rec = *records[i];
    bool last = i + 1 == records.size();
    auto* sc = rec.ShapeRecType == rtStyleChange ? static_cast<TSWFStyleChangeRecord*>(&rec) : nullptr;
    if (sc) {
      sc->HasAlpha = hasAlpha;
      sc->FillBits = fillBits;
      sc->LineBits = lineBits;
      if (!sc->StateNewStyles) {
        if (fillBits == 0) sc->StateFillStyle0 = sc->StateFillStyle1 = false;
        if (lineBits == 0) sc->StateLineStyle = false;
      }
    }
    if (IsEnd(rec) && !last && !isMorph) continue;
    if (!(isMorph && WriteZeroEdge(be, rec))) rec.WriteToStream(be);
    if (sc && sc->StateNewStyles) {
      fillBits = sc->FillBits;
      lineBits = sc->LineBits;
    }
  }
  if (records.empty() || !IsEnd(*records.back())) TSWFEndShapeRecord().WriteToStream(be);
  be.FlushLastByte(true);
}

void ForEachNewFillBitmapId(TSWFShapeRecords& records, const std::function<void(uint16_t&)>& fn) {
  for (auto& r : records) {
    if (r->ShapeRecType != rtStyleChange) continue;
    auto& sc = static_cast<TSWFStyleChangeRecord&>(*r);
    if (!sc.FindNewFillStyles()) continue;
    for (auto& f : sc.NewFillStyles()) {
      if (IsBitmapFillType(f->FillType)) fn(static_cast<TSWFImageFill&>(*f).BitmapId);
    }
  }
}

// Leaves the stream at the declared end of the body (never past the stream).
void SeekBodyEnd(TBitsEngine& be, int64_t start, uint32_t bodySize) {
  be.FlushLastByte(false);
  be.Stream.Seek(std::min<int64_t>(start + bodySize, be.Stream.Size()));
}

}  // namespace

// ---- styles --------------------------------------------------------------------------------

void TSWFLineStyle::Assign(const TSWFLineStyle& source) {
  Color = source.Color;
  Width = source.Width;
}

void TSWFLineStyle::ReadFromStream(TBitsEngine& be, bool hasAlpha) {
  Width = be.ReadWord();
  ReadColor(be, Color, hasAlpha);
}

void TSWFLineStyle::WriteToStream(TBitsEngine& be, bool hasAlpha) {
  be.WriteWord(Width);
  WriteColor(be, Color, hasAlpha);
}

void TSWFFillStyle::Assign(const TSWFFillStyle& source) {
  HasAlpha = source.HasAlpha;
  FillType = source.FillType;
}

std::unique_ptr<TSWFFillStyle> TSWFFillStyle::Clone() const {
  auto copy = CreateFillStyle(FillType);
  if (!copy) ThrowFormatError("Unknown fill style type " + std::to_string(FillType));
  copy->Assign(*this);
  return copy;
}

void TSWFColorFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  Color = SourceAs<TSWFColorFill>(source).Color;
}

//  SOLID: type:8 RGB or RGBA
void TSWFColorFill::ReadFromStream(TBitsEngine& be) { ReadColor(be, Color, HasAlpha); }

void TSWFColorFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillType);
  WriteColor(be, Color, HasAlpha);
}

void TSWFImageFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  auto& s = SourceAs<TSWFImageFill>(source);
  BitmapId = s.BitmapId;
  Matrix = s.Matrix;
}

//  BITMAP: type:8 BitmapId:16 MATRIX
void TSWFImageFill::ReadFromStream(TBitsEngine& be) {
  BitmapId = be.ReadWord();
  Matrix = ReadMatrixObject(be);
}

void TSWFImageFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillType);
  be.WriteWord(BitmapId);
  be.WriteMatrix(Matrix.GetRec());
}

TSWFGradientFill::TSWFGradientFill() : TSWFFillStyle(fsLinearGradient) {
  GradientColor(1);
  GradientColor(2);
}

TSWFRGBA& TSWFGradientFill::GradientColor(uint8_t index) {
  CheckEntry(index);
  auto& c = entries_[index - 1].Color;
  if (!c) c = std::make_unique<TSWFRGBA>(false);
  return *c;
}

uint8_t TSWFGradientFill::Ratio(uint8_t index) const {
  CheckEntry(index);
  return entries_[index - 1].Ratio;
}

void TSWFGradientFill::SetRatio(uint8_t index, uint8_t ratio) {
  CheckEntry(index);
  entries_[index - 1].Ratio = ratio;
}

void TSWFGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  auto& s = SourceAs<TSWFGradientFill>(source);
  Count = s.Count;
  Matrix = s.Matrix;
  for (size_t i = 0; i < MaxEntries; ++i) {
    entries_[i].Ratio = s.entries_[i].Ratio;
    entries_[i].Color = s.entries_[i].Color ? std::make_unique<TSWFRGBA>(*s.entries_[i].Color) : nullptr;
  }
}

//  GRADIENT fill: type:8 MATRIX count:8 {ratio:8 RGB or RGBA} x count
void TSWFGradientFill::ReadFromStream(TBitsEngine& be) {
  Matrix = ReadMatrixObject(be);
  Count = CheckedGradientCount(be.ReadByte());
  for (uint8_t i = 1; i <= Count; ++i) {
    SetRatio(i, be.ReadByte());
    ReadColor(be, GradientColor(i), HasAlpha);
  }
}

void TSWFGradientFill::WriteToStream(TBitsEngine& be) {
  uint8_t count = std::min(Count, MaxEntries);
  be.WriteByte(FillType);
  be.WriteMatrix(Matrix.GetRec());
  be.WriteByte(count);
  for (uint8_t i = 1; i <= count; ++i) {
    be.WriteByte(Ratio(i));
    WriteColor(be, GradientColor(i), HasAlpha);
  }
}

std::unique_ptr<TSWFFillStyle> CreateFillStyle(uint8_t fillType) {
  std::unique_ptr<TSWFFillStyle> fill;
  if (fillType == fsSolid) {
    fill = std::make_unique<TSWFColorFill>();
  } else if (fillType == fsLinearGradient || fillType == fsRadialGradient) {
    fill = std::make_unique<TSWFGradientFill>();
  } else if (IsBitmapFillType(fillType)) {
    fill = std::make_unique<TSWFImageFill>();
  } else {
    return nullptr;
  }
  fill->FillType = fillType;
  return fill;
}

void ReadFillStyles(TBitsEngine& be, TSWFFillStyles& list, bool hasAlpha) {
  uint16_t count = ReadStyleCount(be);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t type = be.ReadByte();
    auto fill = CreateFillStyle(type);
    if (!fill) ThrowFormatError("Unknown fill style type " + std::to_string(type));
    fill->HasAlpha = hasAlpha;
    fill->ReadFromStream(be);
    list.push_back(std::move(fill));
  }
}

void WriteFillStyles(TBitsEngine& be, const TSWFFillStyles& list, bool hasAlpha) {
  WriteStyleCount(be, list.size());
  for (auto& f : list) {
    f->HasAlpha = hasAlpha;
    f->WriteToStream(be);
  }
}

void ReadLineStyles(TBitsEngine& be, TSWFLineStyles& list, bool hasAlpha) {
  uint16_t count = ReadStyleCount(be);
  for (uint16_t i = 0; i < count; ++i) {
    auto ls = std::make_unique<TSWFLineStyle>();
    ls->ReadFromStream(be, hasAlpha);
    list.push_back(std::move(ls));
  }
}

void WriteLineStyles(TBitsEngine& be, const TSWFLineStyles& list, bool hasAlpha) {
  WriteStyleCount(be, list.size());
  for (auto& ls : list) ls->WriteToStream(be, hasAlpha);
}

// ---- morph styles --------------------------------------------------------------------------

void TSWFMorphLineStyle::Assign(const TSWFMorphLineStyle& source) {
  StartWidth = source.StartWidth;
  EndWidth = source.EndWidth;
  StartColor = source.StartColor;
  EndColor = source.EndColor;
}

void TSWFMorphLineStyle::ReadFromStream(TBitsEngine& be) {
  StartWidth = be.ReadWord();
  EndWidth = be.ReadWord();
  StartColor.SetRGBA(be.ReadRGBA());
  EndColor.SetRGBA(be.ReadRGBA());
}

void TSWFMorphLineStyle::WriteToStream(TBitsEngine& be) {
  be.WriteWord(StartWidth);
  be.WriteWord(EndWidth);
  be.WriteRGBA(StartColor.GetRGBA());
  be.WriteRGBA(EndColor.GetRGBA());
}

void TSWFMorphFillStyle::Assign(const TSWFMorphFillStyle& source) { FillType = source.FillType; }

std::unique_ptr<TSWFMorphFillStyle> TSWFMorphFillStyle::Clone() const {
  auto copy = CreateMorphFillStyle(FillType);
  if (!copy) ThrowFormatError("Unknown fill style type " + std::to_string(FillType));
  copy->Assign(*this);
  return copy;
}

void TSWFMorphColorFill::Assign(const TSWFMorphFillStyle& source) {
  TSWFMorphFillStyle::Assign(source);
  auto& s = SourceAs<TSWFMorphColorFill>(source);
  StartColor = s.StartColor;
  EndColor = s.EndColor;
}

//  MORPH SOLID: type:8 StartColor:RGBA EndColor:RGBA
void TSWFMorphColorFill::ReadFromStream(TBitsEngine& be) {
  StartColor.SetRGBA(be.ReadRGBA());
  EndColor.SetRGBA(be.ReadRGBA());
}

void TSWFMorphColorFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillType);
  be.WriteRGBA(StartColor.GetRGBA());
  be.WriteRGBA(EndColor.GetRGBA());
}

TSWFMorphGradientEntry& TSWFMorphGradientFill::Entry(uint8_t index) {
  CheckEntry(index);
  return entries_[index - 1];
}

void TSWFMorphGradientFill::Assign(const TSWFMorphFillStyle& source) {
  TSWFMorphFillStyle::Assign(source);
  auto& s = SourceAs<TSWFMorphGradientFill>(source);
  StartMatrix = s.StartMatrix;
  EndMatrix = s.EndMatrix;
  Count = s.Count;
  entries_ = s.entries_;
}

//  MORPH GRADIENT: type:8 StartMatrix EndMatrix count:8
//                  {StartRatio:8 StartColor:RGBA EndRatio:8 EndColor:RGBA} x count
void TSWFMorphGradientFill::ReadFromStream(TBitsEngine& be) {
  StartMatrix = ReadMatrixObject(be);
  EndMatrix = ReadMatrixObject(be);
  Count = CheckedGradientCount(be.ReadByte());
  for (uint8_t i = 1; i <= Count; ++i) {
    auto& e = Entry(i);
    e.StartRatio = be.ReadByte();
    e.StartColor.SetRGBA(be.ReadRGBA());
    e.EndRatio = be.ReadByte();
    e.EndColor.SetRGBA(be.ReadRGBA());
  }
}

void TSWFMorphGradientFill::WriteToStream(TBitsEngine& be) {
  uint8_t count = std::min(Count, MaxEntries);
  be.WriteByte(FillType);
  be.WriteMatrix(StartMatrix.GetRec());
  be.WriteMatrix(EndMatrix.GetRec());
  be.WriteByte(count);
  for (uint8_t i = 1; i <= count; ++i) {
    auto& e = Entry(i);
    be.WriteByte(e.StartRatio);
    be.WriteRGBA(e.StartColor.GetRGBA());
    be.WriteByte(e.EndRatio);
    be.WriteRGBA(e.EndColor.GetRGBA());
  }
}

void TSWFMorphImageFill::Assign(const TSWFMorphFillStyle& source) {
  TSWFMorphFillStyle::Assign(source);
  auto& s = SourceAs<TSWFMorphImageFill>(source);
  BitmapId = s.BitmapId;
  StartMatrix = s.StartMatrix;
  EndMatrix = s.EndMatrix;
}

//  MORPH BITMAP: type:8 BitmapId:16 StartMatrix EndMatrix
void TSWFMorphImageFill::ReadFromStream(TBitsEngine& be) {
  BitmapId = be.ReadWord();
  StartMatrix = ReadMatrixObject(be);
  EndMatrix = ReadMatrixObject(be);
}

void TSWFMorphImageFill::WriteToStream(TBitsEngine& be) {
  be.WriteByte(FillType);
  be.WriteWord(BitmapId);
  be.WriteMatrix(StartMatrix.GetRec());
  be.WriteMatrix(EndMatrix.GetRec());
}

std::unique_ptr<TSWFMorphFillStyle> CreateMorphFillStyle(uint8_t fillType) {
  std::unique_ptr<TSWFMorphFillStyle> fill;
  if (fillType == fsSolid) {
    fill = std::make_unique<TSWFMorphColorFill>();
  } else if (fillType == fsLinearGradient || fillType == fsRadialGradient) {
    fill = std::make_unique<TSWFMorphGradientFill>();
  } else if (IsBitmapFillType(fillType)) {
    fill = std::make_unique<TSWFMorphImageFill>();
  } else {
    return nullptr;
  }
  fill->FillType = fillType;
  return fill;
}

// ---- shape records -------------------------------------------------------------------------

void TSWFShapeRecord::Assign(const TSWFShapeRecord& source) {
  if (source.ShapeRecType != ShapeRecType) throw ESWFError("Assign: shape record of another type");
}

std::unique_ptr<TSWFShapeRecord> TSWFShapeRecord::Clone() const {
  std::unique_ptr<TSWFShapeRecord> copy;
  switch (ShapeRecType) {
    case rtEndShape:
      copy = std::make_unique<TSWFEndShapeRecord>();
      break;
    case rtStyleChange:
      copy = std::make_unique<TSWFStyleChangeRecord>();
      break;
    case rtStraightEdge:
      copy = std::make_unique<TSWFStraightEdgeRecord>();
      break;
    case rtCurvedEdge:
      copy = std::make_unique<TSWFCurvedEdgeRecord>();
      break;
  }
  copy->Assign(*this);
  return copy;
}

void TSWFEndShapeRecord::WriteToStream(TBitsEngine& be) { be.WriteBits(0, 6); }

void TSWFStraightEdgeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFShapeRecord::Assign(source);
  auto& s = SourceAs<TSWFStraightEdgeRecord>(source);
  X = s.X;
  Y = s.Y;
}

void TSWFStraightEdgeRecord::WriteToStream(TBitsEngine& be) {
  if (X == 0 && Y == 0) return;
  uint8_t n = SignedGroupBits({X, Y}, kMaxEdgeBits, "Edge delta");
  be.WriteBits(0b11, 2);
  be.WriteBits(n - 2u, 4);
  if (X != 0 && Y != 0) {
    be.WriteBit(true);
    be.WriteBits(static_cast<uint32_t>(X), n);
    be.WriteBits(static_cast<uint32_t>(Y), n);
  } else {
    be.WriteBit(false);
    be.WriteBit(X == 0);  // vertical
    be.WriteBits(static_cast<uint32_t>(X == 0 ? Y : X), n);
  }
}

void TSWFStyleChangeRecord::SetFillStyle0(uint16_t index) {
  FillStyle0 = index;
  StateFillStyle0 = true;
}

void TSWFStyleChangeRecord::SetFillStyle1(uint16_t index) {
  FillStyle1 = index;
  StateFillStyle1 = true;
}

void TSWFStyleChangeRecord::SetLineStyle(uint16_t index) {
  LineStyle = index;
  StateLineStyle = true;
}

TSWFFillStyles& TSWFStyleChangeRecord::NewFillStyles() {
  if (!newFillStyles_) newFillStyles_ = std::make_unique<TSWFFillStyles>();
  StateNewStyles = true;
  return *newFillStyles_;
}

TSWFLineStyles& TSWFStyleChangeRecord::NewLineStyles() {
  if (!newLineStyles_) newLineStyles_ = std::make_unique<TSWFLineStyles>();
  StateNewStyles = true;
  return *newLineStyles_;
}

void TSWFStyleChangeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFStraightEdgeRecord::Assign(source);
  auto& s = SourceAs<TSWFStyleChangeRecord>(source);
  FillBits = s.FillBits;
  LineBits = s.LineBits;
  FillStyle0 = s.FillStyle0;
  FillStyle1 = s.FillStyle1;
  LineStyle = s.LineStyle;
  StateFillStyle0 = s.StateFillStyle0;
  StateFillStyle1 = s.StateFillStyle1;
  StateLineStyle = s.StateLineStyle;
  StateMoveTo = s.StateMoveTo;
  HasAlpha = s.HasAlpha;
  newFillStyles_.reset();
  newLineStyles_.reset();
  if (s.newFillStyles_) {
    auto& list = NewFillStyles();
    for (auto& f : *s.newFillStyles_) list.push_back(f->Clone());
  }
  if (s.newLineStyles_) {
    auto& list = NewLineStyles();
    for (auto& ls : *s.newLineStyles_) {
      list.push_back(std::make_unique<TSWFLineStyle>());
      list.back()->Assign(*ls);
    }
  }
  StateNewStyles = s.StateNewStyles;
}

void TSWFStyleChangeRecord::WriteToStream(TBitsEngine& be) {
  // The five flags must never all be 0 (that is the end record): a record
  // that changes nothing moves to its point.
  bool anyState = StateFillStyle0 || StateFillStyle1 || StateLineStyle || StateNewStyles;
  bool move = anyState ? StateMoveTo : true;
  be.WriteBit(false);
  be.WriteBit(StateNewStyles);
  be.WriteBit(StateLineStyle);
  be.WriteBit(StateFillStyle1);
  be.WriteBit(StateFillStyle0);
  be.WriteBit(move);
  if (move) {
    uint8_t n = SignedGroupBits({X, Y}, kMaxMoveBits, "Move delta");
    be.WriteBits(n, 5);
    be.WriteBits(static_cast<uint32_t>(X), n);
    be.WriteBits(static_cast<uint32_t>(Y), n);
  }
  if (StateFillStyle0) be.WriteBits(FillStyle0, FillBits);
  if (StateFillStyle1) be.WriteBits(FillStyle1, FillBits);
  if (StateLineStyle) be.WriteBits(LineStyle, LineBits);
  if (StateNewStyles) {
    be.FlushLastByte(true);
    static const TSWFFillStyles kNoFills;
    static const TSWFLineStyles kNoLines;
    const TSWFFillStyles& fills = newFillStyles_ ? *newFillStyles_ : kNoFills;
    const TSWFLineStyles& lines = newLineStyles_ ? *newLineStyles_ : kNoLines;
    WriteFillStyles(be, fills, HasAlpha);
    WriteLineStyles(be, lines, HasAlpha);
    FillBits = GetBitsCount(static_cast<uint32_t>(fills.size()));
    LineBits = GetBitsCount(static_cast<uint32_t>(lines.size()));
    be.WriteBits(FillBits, 4);
    be.WriteBits(LineBits, 4);
  }
}

void TSWFCurvedEdgeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFShapeRecord::Assign(source);
  auto& s = SourceAs<TSWFCurvedEdgeRecord>(source);
  AnchorX = s.AnchorX;
  AnchorY = s.AnchorY;
  ControlX = s.ControlX;
  ControlY = s.ControlY;
}

void TSWFCurvedEdgeRecord::WriteToStream(TBitsEngine& be) {
  if (AnchorX == 0 && AnchorY == 0 && ControlX == 0 && ControlY == 0) return;
  uint8_t n = SignedGroupBits({AnchorX, AnchorY, ControlX, ControlY}, kMaxEdgeBits, "Edge delta");
  be.WriteBits(0b10, 2);
  be.WriteBits(n - 2u, 4);
  be.WriteBits(static_cast<uint32_t>(ControlX), n);
  be.WriteBits(static_cast<uint32_t>(ControlY), n);
  be.WriteBits(static_cast<uint32_t>(AnchorX), n);
  be.WriteBits(static_cast<uint32_t>(AnchorY), n);
}

void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecords& list, uint8_t fillBits, uint8_t lineBits,
                      const TSWFDefineShape* shape) {
  bool hasAlpha = shape ? shape->HasAlpha : true;
  // Every record consumes at least six bits, so the body bounds the loop.
  for (;;) {
    if (be.ReadBits(1)) {
      if (be.ReadBits(1)) {
        auto edge = std::make_unique<TSWFStraightEdgeRecord>();
        unsigned n = be.ReadBits(4) + 2;
        if (be.ReadBits(1)) {
          edge->X = be.ReadSBits(n);
          edge->Y = be.ReadSBits(n);
        } else if (be.ReadBits(1)) {
          edge->Y = be.ReadSBits(n);
        } else {
          edge->X = be.ReadSBits(n);
        }
        list.push_back(std::move(edge));
      } else {
        auto curve = std::make_unique<TSWFCurvedEdgeRecord>();
        unsigned n = be.ReadBits(4) + 2;
        curve->ControlX = be.ReadSBits(n);
        curve->ControlY = be.ReadSBits(n);
        curve->AnchorX = be.ReadSBits(n);
        curve->AnchorY = be.ReadSBits(n);
        list.push_back(std::move(curve));
      }
      continue;
    }
    uint32_t flags = be.ReadBits(5);
    if (flags == 0) {
      list.push_back(std::make_unique<TSWFEndShapeRecord>());
      break;
    }
    auto sc = std::make_unique<TSWFStyleChangeRecord>();
    sc->HasAlpha = hasAlpha;
    sc->FillBits = fillBits;
    sc->LineBits = lineBits;
    sc->StateNewStyles = flags & 0x10;
    sc->StateLineStyle = flags & 0x08;
    sc->StateFillStyle1 = flags & 0x04;
    sc->StateFillStyle0 = flags & 0x02;
    sc->StateMoveTo = flags & 0x01;
    if (sc->StateMoveTo) {
      unsigned n = be.ReadBits(5);
      sc->X = be.ReadSBits(n);
      sc->Y = be.ReadSBits(n);
    }
    if (sc->StateFillStyle0) sc->FillStyle0 = static_cast<uint16_t>(be.ReadBits(fillBits));
    if (sc->StateFillStyle1) sc->FillStyle1 = static_cast<uint16_t>(be.ReadBits(fillBits));
    if (sc->StateLineStyle) sc->LineStyle = static_cast<uint16_t>(be.ReadBits(lineBits));
    if (sc->StateNewStyles) {
      be.FlushLastByte(false);
      ReadFillStyles(be, sc->NewFillStyles(), hasAlpha);
      ReadLineStyles(be, sc->NewLineStyles(), hasAlpha);
      uint8_t bits = be.ReadByte();
      fillBits = bits >> 4;
      lineBits = bits & 0x0F;
      sc->FillBits = fillBits;
      sc->LineBits = lineBits;
    }
    list.push_back(std::move(sc));
  }
  be.FlushLastByte(false);
}

void CopyShapeRecords(const TSWFShapeRecords& source, TSWFShapeRecords& dest) {
  for (auto& r : source) dest.push_back(r->Clone());
}

// ---- DefineShape family --------------------------------------------------------------------

TSWFDefineShape::TSWFDefineShape(uint16_t tagID, bool hasAlpha) : HasAlpha(hasAlpha) { TagID = tagID; }

TSWFShapeRecord* TSWFDefineShape::GetEdgeRecord(size_t index) const {
  return index < Edges.size() ? Edges[index].get() : nullptr;
}

void TSWFDefineShape::ForEachBitmapId(const std::function<void(uint16_t& id)>& fn) {
  for (auto& f : FillStyles) {
    if (IsBitmapFillType(f->FillType)) fn(static_cast<TSWFImageFill&>(*f).BitmapId);
  }
  ForEachNewFillBitmapId(Edges, fn);
}

void TSWFDefineShape::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineShape>(source);
  ShapeId = s.ShapeId;
  ShapeBounds = s.ShapeBounds;
  HasAlpha = s.HasAlpha;
  Edges.clear();
  CopyShapeRecords(s.Edges, Edges);
  FillStyles.clear();
  for (auto& f : s.FillStyles) FillStyles.push_back(f->Clone());
  LineStyles.clear();
  for (auto& ls : s.LineStyles) {
    LineStyles.push_back(std::make_unique<TSWFLineStyle>());
    LineStyles.back()->Assign(*ls);
  }
}

uint8_t TSWFDefineShape::MinVersion() const {
  switch (TagID) {
    case 22:
      return 2;
    case 32:
      return 3;
    default:
      return 1;
  }
}

void TSWFDefineShape::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  ShapeId = be.ReadWord();
  ShapeBounds.SetRect(be.ReadRect());
  ReadFillStyles(be, FillStyles, HasAlpha);
  ReadLineStyles(be, LineStyles, HasAlpha);
  uint8_t bits = be.ReadByte();
  ReadShapeRecords(be, Edges, bits >> 4, bits & 0x0F, this);
  SeekBodyEnd(be, start, BodySize);
}

void TSWFDefineShape::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ShapeId);
  be.WriteRect(ShapeBounds.GetRect());
  WriteFillStyles(be, FillStyles, HasAlpha);
  WriteLineStyles(be, LineStyles, HasAlpha);
  uint8_t fillBits = GetBitsCount(static_cast<uint32_t>(FillStyles.size()));
  uint8_t lineBits = GetBitsCount(static_cast<uint32_t>(LineStyles.size()));
  be.WriteBits(fillBits, 4);
  be.WriteBits(lineBits, 4);
  WriteRecords(be, Edges, fillBits, lineBits, HasAlpha, false);
}

// ---- DefineMorphShape ----------------------------------------------------------------------

void TSWFDefineMorphShape::ForEachBitmapId(const std::function<void(uint16_t& id)>& fn) {
  for (auto& f : MorphFillStyles) {
    if (IsBitmapFillType(f->FillType)) fn(static_cast<TSWFMorphImageFill&>(*f).BitmapId);
  }
  ForEachNewFillBitmapId(StartEdges, fn);
  ForEachNewFillBitmapId(EndEdges, fn);
}

void TSWFDefineMorphShape::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineMorphShape>(source);
  CharacterId = s.CharacterId;
  StartBounds = s.StartBounds;
  EndBounds = s.EndBounds;
  MorphFillStyles.clear();
  for (auto& f : s.MorphFillStyles) MorphFillStyles.push_back(f->Clone());
  MorphLineStyles.clear();
  for (auto& ls : s.MorphLineStyles) {
    MorphLineStyles.push_back(std::make_unique<TSWFMorphLineStyle>());
    MorphLineStyles.back()->Assign(*ls);
  }
  StartEdges.clear();
  CopyShapeRecords(s.StartEdges, StartEdges);
  EndEdges.clear();
  CopyShapeRecords(s.EndEdges, EndEdges);
}

void TSWFDefineMorphShape::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  CharacterId = be.ReadWord();
  StartBounds.SetRect(be.ReadRect());
  EndBounds.SetRect(be.ReadRect());
  uint32_t offset = be.ReadDWord();
  int64_t endEdgesAt = be.Position() + offset;
  uint16_t count = ReadStyleCount(be);
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t type = be.ReadByte();
    auto fill = CreateMorphFillStyle(type);
    if (!fill) ThrowFormatError("Unknown fill style type " + std::to_string(type));
    fill->ReadFromStream(be);
    MorphFillStyles.push_back(std::move(fill));
  }
  count = ReadStyleCount(be);
  for (uint16_t i = 0; i < count; ++i) {
    auto ls = std::make_unique<TSWFMorphLineStyle>();
    ls->ReadFromStream(be);
    MorphLineStyles.push_back(std::move(ls));
  }
  uint8_t bits = be.ReadByte();
  ReadShapeRecords(be, StartEdges, bits >> 4, bits & 0x0F);
  // The end edges start where the offset says, as players read them; this
  // also skips start records after an inner end record.
  if (offset != 0 && endEdgesAt > be.Position() && endEdgesAt < start + BodySize &&
      endEdgesAt < be.Stream.Size()) {
    be.Stream.Seek(endEdgesAt);
  }
  bits = be.ReadByte();
  ReadShapeRecords(be, EndEdges, bits >> 4, bits & 0x0F);
  SeekBodyEnd(be, start, BodySize);
}

void TSWFDefineMorphShape::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteRect(StartBounds.GetRect());
  be.WriteRect(EndBounds.GetRect());
  int64_t offsetAt = be.Position();
  be.WriteDWord(0);

  WriteStyleCount(be, MorphFillStyles.size());
  for (auto& f : MorphFillStyles) f->WriteToStream(be);
  WriteStyleCount(be, MorphLineStyles.size());
  for (auto& ls : MorphLineStyles) ls->WriteToStream(be);

  uint8_t fillBits = GetBitsCount(static_cast<uint32_t>(MorphFillStyles.size()));
  uint8_t lineBits = GetBitsCount(static_cast<uint32_t>(MorphLineStyles.size()));
  be.WriteBits(fillBits, 4);
  be.WriteBits(lineBits, 4);
  WriteRecords(be, StartEdges, fillBits, lineBits, true, true);

  int64_t endAt = be.Position();
  be.Stream.Seek(offsetAt);
  be.WriteDWord(static_cast<uint32_t>(endAt - offsetAt - 4));
  be.Stream.Seek(endAt);

  // End edges carry only geometry: no style bits, no style selections.
  be.WriteByte(0);
  for (auto& r : EndEdges) {
    if (r->ShapeRecType != rtStyleChange) continue;
    auto& sc = static_cast<TSWFStyleChangeRecord&>(*r);
    sc.StateFillStyle0 = sc.StateFillStyle1 = sc.StateLineStyle = false;
  }
  WriteRecords(be, EndEdges, 0, 0, true, true);
}
