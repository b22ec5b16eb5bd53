/*
 * Builds a native movie button from a rectangle filled with the background colour and outlined by
 * the stroke, with an optional caption. Also builds the rich-text element, which shows a snapshot
 * picture. setProperty routes each known key by exact comparison to one property group.
 * makeandpplace reads those groups to build the shape, the face sprite and the button, then places
 * the button inside the element's own sprite.
 */
#include "elements/button.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "builder/font.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/convert.h"
#include "elements/caption.h"
#include "elements/graphic.h"
#include "swf/buttons.h"
#include "swf/shapes.h"

namespace {

// Compares exactly and case-sensitively against each listed key.
bool isOneOf(const std::string& key, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

constexpr uint32_t kOpaque = 0xFF000000u;
// The face under the mouse and while pressed.
constexpr float kPressedScale = 1.1f;
// The caption's origin above the button centre, in pixels.
constexpr int32_t kCaptionY = -7;

}  // namespace

// ---- TSwfButtonElement -------------------------------------------------------------------------

TSwfButtonElement::TSwfButtonElement()
    : background_(std::make_unique<TPpBgColor>(204, 204, 204)),
      transform_(std::make_unique<TPpTransform>()),
      stroke_(std::make_unique<TPpStroke>()),
      text_(std::make_unique<TPpText>()) {}

TSwfButtonElement::~TSwfButtonElement() = default;

// An unknown key only reaches the base. A value that fails to convert is reported and the record
// goes on.
void TSwfButtonElement::setProperty(const std::string& key, const std::string& value) {
  TSwfElement::setProperty(key, value);
  try {
    if (isOneOf(key, {"rotation", "xShear", "yShear"})) {
      transform_->setProperty(key, value);
    } else if (isOneOf(key, {"background_red", "background_green", "background_blue"})) {
      background_->setProperty(key, value);
    } else if (isOneOf(key, {"red", "green", "blue", "Width"})) {
      stroke_->setProperty(key, value);
    } else if (isOneOf(key, {"text", "editable", "fontSize"})) {
      text_->setProperty(key, value);
    } else if (key == "Geometry") {
      geometry_ = value;
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfButtonElement.setProperty", key, value);
  }
}

void TSwfButtonElement::removeFromMovie(TFlashMovie& movie) { movie.RemoveObject(depth_); }

TSWFLineStyle TSwfButtonElement::makeOutline() const {
  TSWFLineStyle outline;
  // Rounds halves up and clamps to the 16-bit range: 2.5 gives 3, -1 gives 0, 70000 gives 65535.
  const double width = std::floor(stroke_->getWidth() + 0.5);
  outline.Width = width <= 0 ? 0 : width >= 65535 ? 65535 : static_cast<uint16_t>(width);
  const TSWFRGBRec c = stroke_->getColor();
  // Red goes in the low byte and blue in the third, with alpha full: red 255, green 0, blue 0
  // gives 0xFF0000FF.
  outline.Color.SetRGBA(uint32_t{c.R} | uint32_t{c.G} << 8 | uint32_t{c.B} << 16 | kOpaque);
  return outline;
}

void TSwfButtonElement::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  TSwfElement::makeandpplace(movie, timeline);
  auto builder = TAdvancedGraphicFactory::getInstance().getBuilder("Rectangle");
  builder->setBox(movie, widthPx_, heightPx_, static_cast<uint16_t>(xPx_), static_cast<uint16_t>(yPx_));
  // The inner shape gets stroke width 0, because its outline comes from makeOutline below instead.
  builder->setStrokeWidth(0);
  shape_ = builder->makeInner();
  shape_->SetSolidColor(background_->getColor() | kOpaque);
  shape_->AddLineStyle(std::make_unique<TSWFLineStyle>(makeOutline()));

  const std::string& caption = text_->getText();
  if (!caption.empty()) {
    caption_ = addCaption(movie, caption, text_->getFontSize(), 0, kCaptionY, 2);
  }

  // The face: the shape with its caption, shown larger under the mouse.
  face_ = movie.AddSprite();
  face_->PlaceObject(shape_, nextDepth());
  if (caption_) face_->PlaceObject(caption_, nextDepth());

  button_ = movie.AddButton(false, true);
  // The hit area is the bare shape at scale 1, so the face enlarged to 1.1 for over and down does
  // not widen what reacts to the mouse.
  button_->AddRecord(*shape_, bsHitTest, 1);
  button_->AddRecord(*face_, bsUp, 1);
  button_->AddRecord(*face_, bsOver | bsDown, 1).Matrix().SetScale(kPressedScale, kPressedScale);

  TSwfElement::makeandpplace(movie, timeline);
  registerAndPlace(movie);
  // The button sits inside the element's sprite, and placement_ is that sprite's placement, so the
  // rotation below turns the button and its caption together.
  buttonPlacement_ = sprite_->PlaceObject(button_, nextDepth());
  // The rotation is converted to a 16-bit integer and negated before it is applied.
  placement_->SetRotate(-static_cast<float>(static_cast<int16_t>(transform_->getRotation())));
  raiseProgress();
}

// ---- TSwfXText --------------------------------------------------------------------------------

TSwfXText::TSwfXText() : compositing_(std::make_unique<TPpCompositing>()) {}

TSwfXText::~TSwfXText() = default;

void TSwfXText::setProperty(const std::string& key, const std::string& value) {
  TSwfElement::setProperty(key, value);
  try {
    if (isOneOf(key, {"opacity", "antiAliasing"})) compositing_->setProperty(key, value);
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfXText.setProperty", key, value);
  }
}

void TSwfXText::removeFromMovie(TFlashMovie& movie) { movie.RemoveObject(depth_); }

void TSwfXText::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  TSwfElement::makeandpplace(movie, timeline);
  makeSnapshot(movie);
}
