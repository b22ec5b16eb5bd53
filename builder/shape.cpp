#include "builder/shape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <utility>

#include "builder/image.h"
#include "builder/movie.h"

namespace {

// The ellipse constants are multiplied in 64-bit-mantissa precision; that is
// what makes every truncation equal the exact decimal product.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "extended precision needed for ellipses");

constexpr int64_t kMaxEdgeDelta = 65535;  // 17 signed bits

// Rounds num / den to the nearest integer, ties to even; den > 0.
int64_t RoundDiv(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t r = num % den;
  if (r < 0) {
    r += den;
    --q;
  }
  // num / den = q + r / den with 0 <= r < den
  if (2 * r > den || (2 * r == den && (q & 1) != 0)) ++q;
  return q;
}

// Round to nearest, ties to even; held far inside the integer range so that
// no double can overflow the conversion (NaN gives 0).
int64_t RoundEven(double v) {
  constexpr double kLimit = 1e15;
  if (std::isnan(v)) return 0;
  return static_cast<int64_t>(std::nearbyint(std::clamp(v, -kLimit, kLimit)));
}

int64_t CeilDiv(int64_t num, int64_t den) { return (num + den - 1) / den; }

// Trunc(sign * k * size) in extended precision.
int64_t TruncScaled(int sign, long double k, int64_t size) {
  long double v = static_cast<long double>(sign) * k * static_cast<long double>(size);
  return static_cast<int64_t>(std::trunc(v));
}

int32_t Narrow(int64_t v) { return static_cast<int32_t>(v); }

uint8_t AlphaOf(uint32_t color) { return static_cast<uint8_t>(color >> 24); }

// Dash walk over a shape's records (see TFlashShape::MakeDashedRecords).
class TDashWalk {
 public:
  TDashWalk(const TFlashLineStyle& style, TSWFShapeRecords& out) : out_(out) {
    for (size_t i = 0; i < style.Count(); ++i) pattern_.push_back(int64_t{style.Items(i)} * 20);
  }

  void StyleChange(const TSWFStyleChangeRecord& src) {
    auto rec = std::make_unique<TSWFStyleChangeRecord>();
    if (src.StateLineStyle && src.LineStyle > 0) {
      ls_ = src.LineStyle;
      rec->SetLineStyle(ls_);
      // Dashes carry no fill.
      rec->SetFillStyle0(src.FillStyle0);
      rec->SetFillStyle1(src.FillStyle0);
    }
    if (src.StateMoveTo) {
      rec->X = src.X;
      rec->Y = src.Y;
      rec->StateMoveTo = true;
      px_ = src.X;
      py_ = src.Y;
    } else {
      // Written without any flag, the record reads as a move to (0, 0).
      px_ = 0;
      py_ = 0;
    }
    out_.push_back(std::move(rec));
  }

  void Line(int64_t dx, int64_t dy) {
    int64_t len = RoundEven(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
    int64_t pos = 0;
    while (pos < len) {
      int64_t s = NextDash();
      if (pos + s > len) {
        leftover_ = pos + s - len;
        s = len - pos;
      }
      if (drawing_) {
        Edge(RoundDiv(dx * s, len), RoundDiv(dy * s, len));
      } else {
        Gap(px_ + RoundDiv(dx * (pos + s), len), py_ + RoundDiv(dy * (pos + s), len));
      }
      pos += s;
      drawing_ = !drawing_;
    }
    px_ += dx;
    py_ += dy;
  }

  void Curve(int64_t cx, int64_t cy, int64_t anchorX, int64_t anchorY) {
    const double p1x = static_cast<double>(cx), p1y = static_cast<double>(cy);
    const int64_t p2x = cx + anchorX, p2y = cy + anchorY;
    const double ax = static_cast<double>(p2x) - 2 * p1x, ay = static_cast<double>(p2y) - 2 * p1y;
    // A curve that comes back to its start has no chord; 1 keeps the search finite.
    const double chord2 = std::max(1.0, static_cast<double>(p2x * p2x + p2y * p2y));
    double t = 0, dt = 0.02;
    int64_t qx = 0, qy = 0;
    int64_t over = 0;
    // Far more pieces than any real dash pattern needs; a guard against patterns
    // that cannot advance.
    for (int piece = 0; piece < 100000; ++piece) {
      const int64_t s = NextDash();
      const double target = static_cast<double>(s * s);
      double cur = target;
      double u = 0;
      int64_t x = 0, y = 0;
      int i = 1;
      do {
        double step = (target - cur) / chord2;
        const double minStep = 0.01 / i;
        if (step != 0 && std::abs(step) < minStep) step = step > 0 ? minStep : -minStep;
        dt += step;
        // The piece never runs backwards: that only happens when the search
        // overshoots on a curve much longer than its chord, and would leave the curve.
        if (dt < 0) dt = 0;
        u = t + dt;
        if (u > 1) {
          u = 1;
          const double rx = static_cast<double>(p2x - qx), ry = static_cast<double>(p2y - qy);
          over = RoundEven(static_cast<double>(s) - std::sqrt(rx * rx + ry * ry));
        }
        x = RoundEven(u * (ax * u + 2 * p1x));
        y = RoundEven(u * (ay * u + 2 * p1y));
        cur = static_cast<double>((x - qx) * (x - qx) + (y - qy) * (y - qy));
        ++i;
        if (over != 0 && target < cur) over = 0;
      } while (std::abs(cur - target) >= 50 && i <= 100);

      const int64_t S = x - qx, U = y - qy;
      const int64_t kx = PieceControl(ax, p1x, t, u, S);
      const int64_t ky = PieceControl(ay, p1y, t, u, U);
      t += dt;
      qx = x;
      qy = y;
      if (drawing_) {
        if (std::abs(S) >= 20 && std::abs(U) >= 20 && s >= 100 && kx + ky != 0 &&
            FitsEdge(kx, ky, S - kx, U - ky)) {
          auto rec = std::make_unique<TSWFCurvedEdgeRecord>();
          rec->ControlX = Narrow(kx);
          rec->ControlY = Narrow(ky);
          rec->AnchorX = Narrow(S - kx);
          rec->AnchorY = Narrow(U - ky);
          out_.push_back(std::move(rec));
        } else {
          Edge(S, U);
        }
      } else {
        Gap(px_ + S, py_ + U);
      }
      drawing_ = !drawing_;
      px_ += S;
      py_ += U;
      if (over > 0) {
        leftover_ = over;
        return;
      }
    }
    // The guard stopped the walk: jump to the curve's end so later edges stay in place.
    Gap(px_ + p2x - qx, py_ + p2y - qy);
    px_ += p2x - qx;
    py_ += p2y - qy;
  }

 private:
  int64_t NextDash() {
    if (leftover_ != 0) {
      int64_t s = leftover_;
      leftover_ = 0;
      drawing_ = !drawing_;
      return s;
    }
    return pattern_[c_++ % pattern_.size()];
  }

  // Control offset of the piece t..u whose end offset (one axis) is span:
  // where the tangents at both ends meet.
  static int64_t PieceControl(double a, double p1, double t, double u, int64_t span) {
    const double A = 2 * (a * t + p1);
    const double D = 2 * (a * u + p1);
    if (A == D) return 0;
    return RoundEven(A * (static_cast<double>(span) - (u - t) * D) / (A - D));
  }

  // A control point found from nearly parallel tangents can land far away;
  // such a piece is drawn straight.
  static bool FitsEdge(int64_t a, int64_t b, int64_t c, int64_t d) {
    return std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d)}) <= kMaxEdgeDelta;
  }

  void Edge(int64_t dx, int64_t dy) {
    out_.push_back(std::make_unique<TSWFStraightEdgeRecord>(Narrow(dx), Narrow(dy)));
  }

  void Gap(int64_t x, int64_t y) {
    auto rec = std::make_unique<TSWFStyleChangeRecord>();
    rec->SetLineStyle(ls_);
    rec->X = Narrow(x);
    rec->Y = Narrow(y);
    rec->StateMoveTo = true;
    out_.push_back(std::move(rec));
  }

  TSWFShapeRecords& out_;
  std::vector<int64_t> pattern_;  // twips
  size_t c_ = 0;
  int64_t leftover_ = 0;
  bool drawing_ = true;
  uint16_t ls_ = 0;
  int64_t px_ = 0, py_ = 0;
};

}  // namespace

// ---- TFlashEdges ----------------------------------------------------------------------------

TFlashEdges::TFlashEdges(TSWFShapeRecords& records, TFlashMovie* owner)
    : Records(&records), Owner(owner) {
  LastStyleChange()->StateFillStyle1 = true;
}

int32_t TFlashEdges::Multiplier() const {
  if (IgnoreMultiplier || !Owner) return 1;
  return Owner->CoordMultiplier;
}

TSWFStyleChangeRecord* TFlashEdges::LastStyleChange() {
  if (!Records->empty() && Records->back()->ShapeRecType == rtStyleChange) {
    return static_cast<TSWFStyleChangeRecord*>(Records->back().get());
  }
  auto rec = std::make_unique<TSWFStyleChangeRecord>();
  auto* p = rec.get();
  Records->push_back(std::move(rec));
  return p;
}

void TFlashEdges::MoveTo(int32_t x, int32_t y) {
  const int64_t m = Multiplier();
  const int32_t tx = Narrow(x * m), ty = Narrow(y * m);
  if (tx == CurrentX && ty == CurrentY && Records->size() <= 1) return;
  auto* sc = LastStyleChange();
  sc->X = tx;
  sc->Y = ty;
  sc->StateMoveTo = true;
  CurrentX = StartX = tx;
  CurrentY = StartY = ty;
}

void TFlashEdges::MoveDelta(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const int64_t m = Multiplier();
  CurrentX = Narrow(CurrentX + dx * m);
  CurrentY = Narrow(CurrentY + dy * m);
  auto* sc = LastStyleChange();
  sc->X = CurrentX;
  sc->Y = CurrentY;
  sc->StateMoveTo = true;
  StartX = CurrentX;
  StartY = CurrentY;
}

TSWFStraightEdgeRecord* TFlashEdges::AddLine(int64_t dx, int64_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  const int64_t n =
      std::max(CeilDiv(std::abs(dx), kMaxEdgeDelta), CeilDiv(std::abs(dy), kMaxEdgeDelta));
  TSWFStraightEdgeRecord* last = nullptr;
  for (int64_t g = 1; g <= n; ++g) {
    const int64_t px = RoundDiv(dx * g, n) - RoundDiv(dx * (g - 1), n);
    const int64_t py = RoundDiv(dy * g, n) - RoundDiv(dy * (g - 1), n);
    auto rec = std::make_unique<TSWFStraightEdgeRecord>(Narrow(px), Narrow(py));
    last = rec.get();
    Records->push_back(std::move(rec));
  }
  CurrentX = Narrow(CurrentX + dx);
  CurrentY = Narrow(CurrentY + dy);
  return last;
}

TSWFStraightEdgeRecord* TFlashEdges::LineDelta(int32_t dx, int32_t dy) {
  const int64_t m = Multiplier();
  return AddLine(dx * m, dy * m);
}

TSWFStraightEdgeRecord* TFlashEdges::LineTo(int32_t x, int32_t y) {
  const int64_t m = Multiplier();
  const int64_t tx = x * m, ty = y * m;
  auto* last = AddLine(tx - CurrentX, ty - CurrentY);
  CurrentX = Narrow(tx);
  CurrentY = Narrow(ty);
  return last;
}

TSWFCurvedEdgeRecord* TFlashEdges::AddCurve(int64_t cx, int64_t cy, int64_t ax, int64_t ay) {
  // Curves that are straight lines go through the line splitter.
  if ((cx == 0 && cy == 0) || (ax == 0 && ay == 0) || (cy == 0 && ay == 0) ||
      (cx == 0 && ax == 0)) {
    AddLine(cx + ax, cy + ay);
    return nullptr;
  }
  const int64_t largest = std::max({std::abs(cx), std::abs(cy), std::abs(ax), std::abs(ay)});
  if (largest > kMaxEdgeDelta) {
    // Too long for one record: cut at the middle (de Casteljau); the two
    // halves end exactly where the whole curve ends.
    const int64_t m1x = RoundDiv(cx, 2), m1y = RoundDiv(cy, 2);            // start..control
    const int64_t m2x = cx + RoundDiv(ax, 2), m2y = cy + RoundDiv(ay, 2);  // control..anchor
    const int64_t midx = RoundDiv(m1x + m2x, 2), midy = RoundDiv(m1y + m2y, 2);
    AddCurve(m1x, m1y, midx - m1x, midy - m1y);
    return AddCurve(m2x - midx, m2y - midy, cx + ax - m2x, cy + ay - m2y);
  }
  auto rec = std::make_unique<TSWFCurvedEdgeRecord>();
  rec->ControlX = Narrow(cx);
  rec->ControlY = Narrow(cy);
  rec->AnchorX = Narrow(ax);
  rec->AnchorY = Narrow(ay);
  auto* p = rec.get();
  Records->push_back(std::move(rec));
  CurrentX = Narrow(CurrentX + cx + ax);
  CurrentY = Narrow(CurrentY + cy + ay);
  return p;
}

TSWFCurvedEdgeRecord* TFlashEdges::CurveDelta(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  const int64_t m = Multiplier();
  return AddCurve(cx * m, cy * m, ax * m, ay * m);
}

TSWFCurvedEdgeRecord* TFlashEdges::CurveTo(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  const int64_t m = Multiplier();
  if (ax * m == CurrentX && ay * m == CurrentY) return nullptr;
  const int64_t endX = ax * m, endY = ay * m;
  auto* rec = AddCurve(cx * m - CurrentX, cy * m - CurrentY, (int64_t{ax} - cx) * m,
                       (int64_t{ay} - cy) * m);
  CurrentX = Narrow(endX);
  CurrentY = Narrow(endY);
  return rec;
}

void TFlashEdges::CloseShape() {
  if (CurrentX != StartX || CurrentY != StartY)
    AddLine(int64_t{StartX} - CurrentX, int64_t{StartY} - CurrentY);
}

void TFlashEdges::MakeRectangle(int32_t w, int32_t h) {
  LineDelta(w, 0);
  LineDelta(0, h);
  LineDelta(-w, 0);
  LineDelta(0, -h);
}

void TFlashEdges::MakeEllipse(int32_t w, int32_t h) {
  // Half of tan 22.5 degrees and half of 1 - cos 45 degrees.
  constexpr long double kControl = 0.207L;
  constexpr long double kAnchor = 0.1465L;
  struct TSigns {
    int s0, s1, s2, s3;
  };
  // From the rightmost point through the bottom, left and top (y downward).
  static constexpr TSigns kSigns[8] = {
      {0, 1, -1, 1},  {-1, 1, -1, 0}, {-1, 0, -1, -1}, {-1, -1, 0, -1},
      {0, -1, 1, -1}, {1, -1, 1, 0},  {1, 0, 1, 1},    {1, 1, 0, 1},
  };
  const int64_t m = Multiplier();
  const int64_t W = w * m, H = h * m;
  const bool savedIgnore = IgnoreMultiplier;
  IgnoreMultiplier = true;
  MoveDelta(Narrow(W), Narrow(H / 2));
  for (int i = 0; i < 8; ++i) {
    const TSigns& s = kSigns[i];
    const long double kc = (i % 2 == 0) ? kControl : kAnchor;
    const long double ka = (i % 2 == 0) ? kAnchor : kControl;
    AddCurve(TruncScaled(s.s0, kc, W), TruncScaled(s.s1, kc, H), TruncScaled(s.s2, ka, W),
             TruncScaled(s.s3, ka, H));
  }
  IgnoreMultiplier = savedIgnore;
}

void TFlashEdges::Flip(bool flipX, bool flipY) {
  for (auto& r : *Records) {
    switch (r->ShapeRecType) {
      case rtStyleChange:
      case rtStraightEdge: {
        auto* e = static_cast<TSWFStraightEdgeRecord*>(r.get());
        if (flipX) e->X = -e->X;
        if (flipY) e->Y = -e->Y;
        break;
      }
      case rtCurvedEdge: {
        auto* c = static_cast<TSWFCurvedEdgeRecord*>(r.get());
        if (flipX) {
          c->ControlX = -c->ControlX;
          c->AnchorX = -c->AnchorX;
        }
        if (flipY) {
          c->ControlY = -c->ControlY;
          c->AnchorY = -c->AnchorY;
        }
        break;
      }
      case rtEndShape:
        break;
    }
  }
}

void TFlashEdges::EndEdges() { Records->push_back(std::make_unique<TSWFEndShapeRecord>()); }

// ---- TFlashLineStyle ----------------------------------------------------------------------

bool TFlashLineStyle::IsEmpty() const {
  return std::all_of(items_.begin(), items_.end(), [](uint8_t v) { return v == 0; });
}

// ---- TFlashShape ----------------------------------------------------------------------------

TFlashShape::TFlashShape(TFlashMovie* owner)
    : TFlashVisualObject(owner), Edges(ShapeTag.Edges, owner) {}

TFlashShape::~TFlashShape() = default;

void TFlashShape::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  ShapeTag.ShapeId = id;
}

void TFlashShape::ChangeOwner() { Edges.Owner = Owner; }

void TFlashShape::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashShape*>(&source);
  if (!s) return;
  FillStyle0 = s->FillStyle0;
  FillStyle1 = s->FillStyle1;
  LineStyleNum = s->LineStyleNum;
  ShapeTag.Assign(s->ShapeTag);
  HasAlpha = s->HasAlpha;
  // Bounds, pen and dashes too: without them the copy would write another shape.
  Bounds = s->Bounds;
  Edges.CurrentX = s->Edges.CurrentX;
  Edges.CurrentY = s->Edges.CurrentY;
  Edges.StartX = s->Edges.StartX;
  Edges.StartY = s->Edges.StartY;
  Edges.IgnoreMultiplier = s->Edges.IgnoreMultiplier;
  if (s->extLineStyle_) extLineStyle_ = std::make_unique<TFlashLineStyle>(*s->extLineStyle_);
  dashed_ = s->dashed_;
}

void TFlashShape::SetBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int64_t m = MultCoord();
  Bounds.SetRect({Narrow(x1 * m), Narrow(y1 * m), Narrow(x2 * m), Narrow(y2 * m)});
}

int32_t TFlashShape::XMin() const { return Bounds.Xmin / MultCoord(); }
int32_t TFlashShape::XMax() const { return Bounds.Xmax / MultCoord(); }
int32_t TFlashShape::YMin() const { return Bounds.Ymin / MultCoord(); }
int32_t TFlashShape::YMax() const { return Bounds.Ymax / MultCoord(); }

int32_t TFlashShape::Width(bool inTwips) const {
  const int32_t w = XMax() - XMin();
  return inTwips ? w * MultCoord() : w;
}

int32_t TFlashShape::Height(bool inTwips) const {
  const int32_t h = YMax() - YMin();
  return inTwips ? h * MultCoord() : h;
}

TSWFStyleChangeRecord* TFlashShape::FirstStyleChange() const {
  const auto& recs = ShapeTag.Edges;
  if (recs.empty() || recs.front()->ShapeRecType != rtStyleChange) return nullptr;
  return static_cast<TSWFStyleChangeRecord*>(recs.front().get());
}

void TFlashShape::SetFillStyle0(uint16_t index) {
  auto* sc = FirstStyleChange();
  FillStyle0 = sc ? index : 0;
  if (sc) sc->SetFillStyle0(index);
}

void TFlashShape::SetFillStyle1(uint16_t index) {
  auto* sc = FirstStyleChange();
  FillStyle1 = sc ? index : 0;
  if (sc) sc->SetFillStyle1(index);
}

void TFlashShape::SetLineStyleNum(uint16_t index) {
  auto* sc = FirstStyleChange();
  LineStyleNum = sc ? index : 0;
  if (sc) sc->SetLineStyle(index);
}

TSWFFillStyle* TFlashShape::AddFillStyle(std::unique_ptr<TSWFFillStyle> fill) {
  if (!fill) return nullptr;
  auto* p = fill.get();
  ShapeTag.FillStyles.push_back(std::move(fill));
  SetFillStyle1(static_cast<uint16_t>(ShapeTag.FillStyles.size()));
  return p;
}

bool TFlashShape::AddFillStyle(const TSWFFillStyle* fill) {
  auto& list = ShapeTag.FillStyles;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == fill) {
      SetFillStyle1(static_cast<uint16_t>(i + 1));
      return true;
    }
  }
  return false;
}

TSWFLineStyle* TFlashShape::AddLineStyle(std::unique_ptr<TSWFLineStyle> style) {
  // A new style starts as a black opaque hairline.
  if (!style) style = std::make_unique<TSWFLineStyle>();
  auto* p = style.get();
  ShapeTag.LineStyles.push_back(std::move(style));
  SetLineStyleNum(static_cast<uint16_t>(ShapeTag.LineStyles.size()));
  return p;
}

bool TFlashShape::AddLineStyle(const TSWFLineStyle* style) {
  auto& list = ShapeTag.LineStyles;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == style) {
      SetLineStyleNum(static_cast<uint16_t>(i + 1));
      return true;
    }
  }
  return false;
}

TSWFLineStyle* TFlashShape::SetLineStyle(int32_t width, uint32_t color) {
  auto* ls = AddLineStyle();
  // Widths beyond the 16-bit field are held at its largest value.
  ls->Width = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{width} * MultCoord(), 0, 0xFFFF));
  ls->Color.SetRGBA(color);
  if (AlphaOf(color) < 255) HasAlpha = true;
  return ls;
}

TSWFColorFill* TFlashShape::SetSolidColor(uint32_t color) {
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(color);
  if (AlphaOf(color) < 255) HasAlpha = true;
  return static_cast<TSWFColorFill*>(AddFillStyle(std::move(fill)));
}

TSWFColorFill* TFlashShape::SetSolidColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return SetSolidColor(SWFRGBA(r, g, b, a));
}

TSWFGradientFill* TFlashShape::MakeGradient(const std::vector<uint32_t>& colors, uint8_t fillType) {
  const size_t n = std::min<size_t>(colors.size(), TSWFGradientFill::MaxEntries);
  auto fill = std::make_unique<TSWFGradientFill>();
  fill->FillType = fillType;
  fill->Count = static_cast<uint8_t>(n);
  for (size_t k = 0; k < n; ++k) {
    const auto entry = static_cast<uint8_t>(k + 1);
    fill->GradientColor(entry).SetRGBA(colors[k]);
    fill->SetRatio(entry, static_cast<uint8_t>(RoundDiv(static_cast<int64_t>(k) * 255,
                                                        static_cast<int64_t>(n - 1))));
    if (AlphaOf(colors[k]) < 255) HasAlpha = true;
  }
  return static_cast<TSWFGradientFill*>(AddFillStyle(std::move(fill)));
}

TSWFFillStyle* TFlashShape::SetLinearGradient(uint32_t color1, uint32_t color2, float angle) {
  return SetLinearGradientColors({color1, color2}, angle);
}

TSWFFillStyle* TFlashShape::SetLinearGradientColors(const std::vector<uint32_t>& colors,
                                                    float angle) {
  if (colors.empty()) return nullptr;
  // One colour has no ramp to spread: it is a plain fill.
  if (colors.size() == 1) return SetSolidColor(colors.front());
  const int32_t w = Width(true), h = Height(true);
  auto* fill = MakeGradient(colors, fsLinearGradient);
  const double theta = angle * std::numbers::pi / 180.0;
  const double c = std::cos(theta), s = std::sin(theta);
  fill->Matrix.SetScale(static_cast<float>(c * w / 32768), static_cast<float>(c * h / 32768));
  fill->Matrix.SetSkew(static_cast<float>(s * w / 32768), static_cast<float>(-s * h / 32768));
  fill->Matrix.SetTranslate(Bounds.Xmin + w / 2, Bounds.Ymin + h / 2);
  return fill;
}

TSWFFillStyle* TFlashShape::SetRadialGradient(uint32_t color1, uint32_t color2, uint8_t xCenter,
                                              uint8_t yCenter) {
  return SetRadialGradientColors({color1, color2}, xCenter, yCenter);
}

TSWFFillStyle* TFlashShape::SetRadialGradientColors(const std::vector<uint32_t>& colors,
                                                    uint8_t xCenter, uint8_t yCenter) {
  if (colors.empty()) return nullptr;
  if (colors.size() == 1) return SetSolidColor(colors.front());
  const int32_t w = Width(true), h = Height(true);
  auto* fill = MakeGradient(colors, fsRadialGradient);
  fill->Matrix.SetScale(static_cast<float>(w / 32768.0), static_cast<float>(h / 32768.0));
  fill->Matrix.SetTranslate(Narrow(Bounds.Xmin + RoundDiv(int64_t{w} * xCenter, 100)),
                            Narrow(Bounds.Ymin + RoundDiv(int64_t{h} * yCenter, 100)));
  return fill;
}

TSWFImageFill* TFlashShape::SetImageFill(TFlashImage& image, uint8_t mode, float scaleX,
                                         float scaleY) {
  auto fill = std::make_unique<TSWFImageFill>();
  fill->BitmapId = image.GetCharacterId();
  fill->FillType = mode == 2 ? fsRepeatBitmap : fsClipBitmap;
  switch (mode) {
    case 0:
    case 2:
      fill->Matrix.SetTranslate(Bounds.Xmin - 5, Bounds.Ymin - 5);
      fill->Matrix.SetScale(scaleX * 20, scaleY * 20);
      break;
    case 1: {
      // Stretched over the bounds; 15/4096 keeps the last bitmap row and
      // column from leaving a seam. An image without pixels keeps 1:1.
      constexpr double kSeam = 15.0 / 4096.0;
      const double iw = image.Width(), ih = image.Height();
      const double sx = iw > 0 ? Width(true) / iw + kSeam : 20.0;
      const double sy = ih > 0 ? Height(true) / ih + kSeam : 20.0;
      fill->Matrix.SetTranslate(Bounds.Xmin - 5, Bounds.Ymin - 5);
      fill->Matrix.SetScale(static_cast<float>(sx), static_cast<float>(sy));
      break;
    }
    default:
      break;
  }
  auto* p = static_cast<TSWFImageFill*>(AddFillStyle(std::move(fill)));
  // The bitmap has to be defined before the shape that uses it.
  if (Owner) {
    Owner->MoveObjectBefore(&image, this);
    // A shared picture is defined by the image it shares.
    if (image.SharedWith()) Owner->MoveObjectBefore(image.SharedWith(), this);
  }
  return p;
}

TFlashLineStyle& TFlashShape::ExtLineStyle() {
  dashed_ = true;
  if (!extLineStyle_) extLineStyle_ = std::make_unique<TFlashLineStyle>();
  return *extLineStyle_;
}

TSWFShapeRecords TFlashShape::MakeDashedRecords() const {
  TSWFShapeRecords out;
  const auto& own = ShapeTag.Edges;
  if (!extLineStyle_ || extLineStyle_->IsEmpty()) {
    CopyShapeRecords(own, out);
    return out;
  }
  // A closed outline with a fill: first the fill alone, without the line.
  if (!own.empty() && !ShapeTag.FillStyles.empty() && Edges.CurrentX == Edges.StartX &&
      Edges.CurrentY == Edges.StartY) {
    CopyShapeRecords(own, out);
    for (auto& r : out) {
      if (r->ShapeRecType != rtStyleChange) continue;
      auto* sc = static_cast<TSWFStyleChangeRecord*>(r.get());
      if (sc->StateLineStyle && sc->LineStyle > 0) sc->LineStyle = 0;
    }
  }
  TDashWalk walk(*extLineStyle_, out);
  for (const auto& r : own) {
    switch (r->ShapeRecType) {
      case rtEndShape:
        out.push_back(std::make_unique<TSWFEndShapeRecord>());
        break;
      case rtStyleChange:
        walk.StyleChange(static_cast<const TSWFStyleChangeRecord&>(*r));
        break;
      case rtStraightEdge: {
        const auto& e = static_cast<const TSWFStraightEdgeRecord&>(*r);
        walk.Line(e.X, e.Y);
        break;
      }
      case rtCurvedEdge: {
        const auto& c = static_cast<const TSWFCurvedEdgeRecord&>(*r);
        walk.Curve(c.ControlX, c.ControlY, c.AnchorX, c.AnchorY);
        break;
      }
    }
  }
  return out;
}

void TFlashShape::ReleaseWritten() {
  // The pen keeps pointing at the (now empty) record list.
  TSWFShapeRecords().swap(ShapeTag.Edges);
  TSWFFillStyles().swap(ShapeTag.FillStyles);
  TSWFLineStyles().swap(ShapeTag.LineStyles);
  extLineStyle_.reset();
}

void TFlashShape::WriteToStream(TBitsEngine& be) {
  ShapeTag.TagID = HasAlpha ? 32 : 22;
  ShapeTag.HasAlpha = HasAlpha;
  // Half of the widest line reaches outside the outline.
  uint16_t widest = 0;
  for (const auto& ls : ShapeTag.LineStyles) widest = std::max(widest, ls->Width);
  const int32_t grow = widest / 2;
  ShapeTag.ShapeBounds.SetRect(
      {Bounds.Xmin - grow, Bounds.Ymin - grow, Bounds.Xmax + grow, Bounds.Ymax + grow});

  if (!dashed_ || !extLineStyle_ || extLineStyle_->IsEmpty()) {
    ShapeTag.WriteToStream(be);
    return;
  }
  // The dashes are made for the write only; the shape keeps its own records.
  TSWFShapeRecords dashed = MakeDashedRecords();
  std::swap(ShapeTag.Edges, dashed);
  try {
    ShapeTag.WriteToStream(be);
  } catch (...) {
    std::swap(ShapeTag.Edges, dashed);
    throw;
  }
  std::swap(ShapeTag.Edges, dashed);
}
