#include "elements/graphic.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "builder/movie.h"
#include "builder/script.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "movie/swfmovie.h"

// Keys are compared length first.
using namespace std::string_view_literals;

namespace {

bool isOneOf(const std::string& key, std::initializer_list<std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return key == k; });
}

// floor(value + 0.5) held inside 0..65535.
uint16_t roundToWord(double value) {
  const double v = std::floor(value + 0.5);
  if (!(v > 0)) return 0;
  return v >= 65535 ? 65535 : static_cast<uint16_t>(v);
}

constexpr uint32_t kOpaque = 0xFF000000u;

uint8_t redOf(uint32_t color) { return static_cast<uint8_t>(color); }
uint8_t greenOf(uint32_t color) { return static_cast<uint8_t>(color >> 8); }
uint8_t blueOf(uint32_t color) { return static_cast<uint8_t>(color >> 16); }

// Object.registerClass(linkage, SubElement), once when the sprite loads.
void registerSubElement(TFlashSprite& sprite, const std::string& linkage) {
  TFlashActionScript& init = sprite.InitActions();
  init.Push({std::string("SubElement")}, {ptString});
  init.GetVariable();
  init.Push({linkage, int32_t{2}, std::string("Object")}, {ptString, ptInteger, ptString});
  init.GetVariable();
  init.Push({std::string("registerClass")}, {ptString});
  init.CallMethod();
  init.Pop();
}

// <target>.setRed(r); .setGreen(g); .setBlue(b) over a pool of
// target, "setRed", "setGreen", "setBlue".
void writeColourCalls(TFlashActionScript& script, const std::string& target, uint8_t r, uint8_t g, uint8_t b) {
  script.ConstantPool({target, "setRed", "setGreen", "setBlue"});
  const uint8_t components[] = {r, g, b};
  for (uint8_t k = 1; k <= 3; ++k) {
    script.Push({int32_t{components[k - 1]}, int32_t{1}, uint8_t{0}}, {ptInteger, ptInteger, ptConstant8});
    script.GetVariable();
    script.Push({k}, {ptConstant8});
    script.CallMethod();
    script.Pop();
  }
}

}  // namespace

// ---- builders ---------------------------------------------------------------------------------

void TAdvancedGraphicBuilder::setBox(TFlashMovie& movie, uint16_t width, uint16_t height, uint16_t x, uint16_t y) {
  movie_ = &movie;
  width_ = width;
  height_ = height;
  x_ = x;
  y_ = y;
}

TAdvancedGraphicBuilder::TBox TAdvancedGraphicBuilder::innerBox() const {
  const int32_t w = width_, h = height_, s = strokeWidth_;
  return {-((w + 1) / 2) - s / 2, -((h + 1) / 2) - s / 2, (w + s) / 2, (h + s) / 2};
}

TAdvancedGraphicBuilder::TBox TAdvancedGraphicBuilder::outerBox() const {
  const int32_t w = width_, h = height_, s = strokeWidth_;
  return {-((w + 1) / 2) - s, -((h + 1) / 2) - s, w / 2 + s, h / 2 + s};
}

TFlashShape* TAdvancedGraphicRectangle::makeInner() {
  const TBox b = innerBox();
  return movie_->AddRectangle(b.x1, b.y1, b.x2, b.y2);
}

TFlashShape* TAdvancedGraphicRectangle::makeOuter() {
  const TBox b = outerBox();
  return movie_->AddRectangle(b.x1, b.y1, b.x2, b.y2);
}

TFlashShape* TAdvancedGraphicEllipse::makeInner() {
  const TBox b = innerBox();
  return movie_->AddEllipse(b.x1, b.y1, b.x2, b.y2);
}

TFlashShape* TAdvancedGraphicEllipse::makeOuter() {
  const TBox b = outerBox();
  return movie_->AddEllipse(b.x1, b.y1, b.x2, b.y2);
}

TAdvancedGraphicFactory& TAdvancedGraphicFactory::getInstance() {
  static TAdvancedGraphicFactory instance;
  return instance;
}

std::unique_ptr<TAdvancedGraphicBuilder> TAdvancedGraphicFactory::getBuilder(const std::string& name) const {
  if (sameTextIgnoringCase(name, "Rectangle")) return std::make_unique<TAdvancedGraphicRectangle>();
  if (sameTextIgnoringCase(name, "Ellipse")) return std::make_unique<TAdvancedGraphicEllipse>();
  return nullptr;
}

// ---- TSwfAdvancedGraphicElement ---------------------------------------------------------------

TSwfAdvancedGraphicElement::TSwfAdvancedGraphicElement()
    : fill_(std::make_unique<TPpFill>()),
      transform_(std::make_unique<TPpTransform>()),
      stroke_(std::make_unique<TPpStroke>()),
      compositing_(std::make_unique<TPpCompositing>()),
      polygon_(std::make_unique<TPpN_Polygon>()),
      roundRectangle_(std::make_unique<TPpRoundRectangle>()),
      arc_(std::make_unique<TPpArc>()) {}

TSwfAdvancedGraphicElement::~TSwfAdvancedGraphicElement() = default;

void TSwfAdvancedGraphicElement::setProperty(const std::string& key, const std::string& value) {
  TSwfElement::setProperty(key, value);
  try {
    if (isOneOf(key, {"mClicked", "mEntered", "mExited", "mPressed", "mReleased", "mDragged", "mMoved"})) {
      // Made on first use: its table is large, and most shapes have no events.
      if (!events_) events_ = std::make_unique<TPpMouseEvents>();
      events_->setProperty(key, value);
    } else if (isOneOf(key, {"rotation", "xShear", "yShear"})) {
      transform_->setProperty(key, value);
    } else if (isOneOf(key, {"opacity", "antiAliasing"})) {
      compositing_->setProperty(key, value);
    } else if (!fill_->setProperty(key, value) && !stroke_->setProperty(key, value)) {
      if (key == "Geometry"sv) {
        geometry_ = value;
      } else if (key == "NumEdge"sv) {
        polygon_->setProperty(key, value);
      } else if (isOneOf(key, {"arcWidth", "arcHeight"})) {
        roundRectangle_->setProperty(key, value);
      } else if (isOneOf(key, {"closure", "angleStart", "angleExtent"})) {
        arc_->setProperty(key, value);
      }
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfAdvancedGraphicElement.setProperty", key, value);
  }
}

const TPpMouseEvents& TSwfAdvancedGraphicElement::events() const {
  static const TPpMouseEvents none;
  return events_ ? *events_ : none;
}

const TSWFLineStyle& TSwfAdvancedGraphicElement::getLineStyle() {
  if (!lineStyle_) {
    lineStyle_ = std::make_unique<TSWFLineStyle>();
    lineStyle_->Width = roundToWord(stroke_->getWidth() * 20);
    const TSWFRGBRec c = stroke_->getColor();
    // Opacity is not clamped by its group (150 % is 383); an alpha byte is.
    const uint8_t alpha = static_cast<uint8_t>(std::clamp<int32_t>(compositing_->getOpacity(), 0, 255));
    lineStyle_->Color.SetRGBA(uint32_t{c.R} | uint32_t{c.G} << 8 | uint32_t{c.B} << 16 | uint32_t{alpha} << 24);
  }
  return *lineStyle_;
}

void TSwfAdvancedGraphicElement::removeFromMovie(TFlashMovie& movie) { movie.RemoveObject(depth_); }

void TSwfAdvancedGraphicElement::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  TSwfElement::makeandpplace(movie, timeline);
  std::unique_ptr<TAdvancedGraphicBuilder> builder = TAdvancedGraphicFactory::getInstance().getBuilder(geometry_);
  if (builder) {
    // Fill and outline clips exist so that colour changes can reach them;
    // where nothing can change colours, the shapes go straight into the
    // element's sprite and the element spends three ids instead of five.
    const bool subClips = !movie.Compact || !timeline || timeline->mayRecolour();
    drawShapes(movie, *builder, subClips);
  } else {
    // Polygons, arcs, rounded rectangles, ...: the authoring tool's picture.
    makeSnapshot(movie);
  }
  raiseProgress();
}

void TSwfAdvancedGraphicElement::drawShapes(TFlashMovie& movie, TAdvancedGraphicBuilder& builder, bool subClips) {
  builder.setBox(movie, widthPx_, heightPx_, static_cast<uint16_t>(xPx_), static_cast<uint16_t>(yPx_));
  builder.setStrokeWidth(roundToWord(stroke_->getWidth()));
  geoShape_ = builder.makeInner();

  const uint32_t fillColor = fill_->getColor() | kOpaque;
  const uint32_t gradColor = fill_->getGradColor() | kOpaque;
  if (sameTextIgnoringCase(fill_->getFillMode(), "RoundGradient")) {
    geoShape_->SetRadialGradient(fillColor, gradColor, 50, 50);
  } else if (sameTextIgnoringCase(fill_->getFillMode(), "Gradient")) {
    geoShape_->SetLinearGradient(fillColor, gradColor, 0);
  } else {
    geoShape_->SetSolidColor(fillColor);
  }

  registerAndPlace(movie);

  const std::string fullName = getFullName();
  const std::string linkage = getLinkageName();
  TFlashActionScript& script = movie.FrameActions();

  // <full name>.setAlpha(opacity in percent); .setInitialRotation(rotation)
  script.ConstantPool({fullName, "setAlpha", "setInitialRotation"});
  const double percent = compositing_->getOpacity() * 100.0 / 255.0;  // rounded when written
  script.Push({percent, int32_t{1}, uint8_t{0}}, {ptInteger, ptInteger, ptConstant8});
  script.GetVariable();
  script.Push({uint8_t{1}}, {ptConstant8});
  script.CallMethod();
  script.Pop();
  const int32_t rotation = static_cast<int16_t>(transform_->getRotation());
  script.Push({rotation, int32_t{1}, uint8_t{0}}, {ptInteger, ptInteger, ptConstant8});
  script.GetVariable();
  script.Push({uint8_t{2}}, {ptConstant8});
  script.CallMethod();
  script.Pop();

  auto makeOutline = [&] {
    frameShape_ = builder.makeOuter();
    // The alpha of the line style is not written (the shape stays without
    // alpha): the engine applies the opacity to the whole element.
    frameShape_->AddLineStyle(std::make_unique<TSWFLineStyle>(getLineStyle()));
    // Dashes belong to the outline; the fill shape has no line to dash.
    const uint8_t dash = stroke_->getDashes();
    if (dash > 0) frameShape_->ExtLineStyle().SetStyle({dash, dash});
  };
  if (!subClips) {
    // The same picture: the outline below the fill, at the depths the clips take.
    makeOutline();
    sprite_->PlaceObject(geoShape_, 2);
    sprite_->PlaceObject(frameShape_, 0);
    runFlashScript(movie);
    return;
  }

  // The fill, in a sub-sprite the engine recolours.
  TFlashSprite* geoSprite = movie.AddSprite();
  sprite_->PlaceObject(geoSprite, 2)->SetName("geo");
  geoSprite->PlaceObject(geoShape_, 0);
  movie.ExportAssets(linkage + "geo", geoSprite->GetCharacterId());
  registerSubElement(*geoSprite, linkage + "geo");
  writeColourCalls(script, fullName + ".geo", redOf(fillColor), greenOf(fillColor), blueOf(fillColor));

  // The outline, below the fill, in a sub-sprite of its own.
  makeOutline();
  TFlashSprite* frameSprite = movie.AddSprite();
  sprite_->PlaceObject(frameSprite, 0)->SetName("frame");
  frameSprite->PlaceObject(frameShape_, 0);
  movie.ExportAssets(linkage + "frame", frameSprite->GetCharacterId());
  registerSubElement(*frameSprite, linkage + "frame");
  const TSWFRGBRec stroke = stroke_->getColor();
  writeColourCalls(script, fullName + ".frame", stroke.R, stroke.G, stroke.B);

  runFlashScript(movie);
}
