#include "elements/image.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

#include "builder/image.h"
#include "builder/font.h"
#include "builder/movie.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/report.h"
#include "elements/caption.h"
#include "elements/graphic.h"
#include "elements/picture.h"
#include "swf/errors.h"

namespace {

constexpr const char* kSource = "TSwfImageElement.makeandpplace";

bool isOneOf(const std::string& key, std::initializer_list<const char*> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; });
}

}  // namespace

TSwfImageElement::TSwfImageElement()
    : transform_(std::make_unique<TPpTransform>()),
      compositing_(std::make_unique<TPpCompositing>()),
      imageSource_(std::make_unique<TPpImgSource>()),
      text_(std::make_unique<TPpText>()) {}

TSwfImageElement::~TSwfImageElement() = default;

void TSwfImageElement::setProperty(const std::string& key, const std::string& value) {
  TSwfElement::setProperty(key, value);
  try {
    if (isOneOf(key, {"rotation", "xShear", "yShear"})) {
      transform_->setProperty(key, value);
    } else if (key == "background_red") {
      backgroundRed_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "background_green") {
      backgroundGreen_ = static_cast<uint8_t>(strToInt(value));
    } else if (key == "background_blue") {
      backgroundBlue_ = static_cast<uint8_t>(strToInt(value));
    } else if (isOneOf(key, {"opacity", "antiAliasing"})) {
      compositing_->setProperty(key, value);
    } else if (isOneOf(key, {"imgSource", "renderType"})) {
      imageSource_->setProperty(key, value);
    } else if (isOneOf(key, {"text", "editable", "fontSize"})) {
      text_->setProperty(key, value);
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfImageElement.setProperty", key, value);
  }
}

void TSwfImageElement::removeFromMovie(TFlashMovie& movie) { movie.RemoveObject(depth_); }

TFlashImage* TSwfImageElement::loadPicture(TFlashMovie& movie) {
  const std::string& source = imageSource_->getImgSource();
  TConversionReport& report = TConversionReport::getInstance();
  TLoadedPicture loaded;
  std::string path = locateDocumentFile(source);
  if (path.empty()) {
    // Named as the presentation directory would hold it.
    path = resolveDocumentPath(source);
    loaded.problem = TLoadedPicture::lpMissing;
  } else {
    loaded = ::loadPicture(path);
  }
  if (!loaded.bitmap) {
    // An element without a picture file (a caption alone) misses nothing.
    if (!source.empty()) {
      TWarnErrorLog::getInstance().addWarnError(0, kSource, getFullName() + ": " +
                                                                describePictureProblem(loaded, "Bild", path));
      report.pictureMissing(path);
    }
    try {
      addWorkingPicture(movie, nullptr, "", kSource);  // the empty working bitmap
    } catch (const std::exception&) {
      // Nobody needs an empty working bitmap.
    }
    return nullptr;
  }
  TFlashImage* image = addWorkingPicture(movie, std::move(loaded.bitmap), resolveDocumentPath("exp.bmp"), kSource);
  if (image) reportPictureStored(*image);
  return image;
}

void TSwfImageElement::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  TSwfElement::makeandpplace(movie, timeline);
  auto builder = TAdvancedGraphicFactory::getInstance().getBuilder("Rectangle");
  builder->setBox(movie, widthPx_, heightPx_, static_cast<uint16_t>(xPx_), static_cast<uint16_t>(yPx_));
  builder->setStrokeWidth(0);
  shape_ = builder->makeInner();

  // Whatever goes wrong with the picture, the element stays: a transparent box.
  try {
    image_ = loadPicture(movie);
  } catch (const ESWFCapacityError&) {
    throw;  // the run fails: the movie has no room left
  } catch (const std::exception& e) {
    TWarnErrorLog::getInstance().addWarnError(0, kSource, getFullName() + ": " + e.what());
    image_ = nullptr;
  }
  if (image_) shape_->SetImageFill(*image_, 1, 1.0f, 1.0f);

  // One depth number goes unused here: the element's own comes from
  // registerAndPlace below. Kept so depths count as the authoring tool's do.
  depth_ = nextDepth();
  if (!image_) shape_->SetSolidColorRGBA(0, 0, 0, 0);

  const std::string& caption = text_->getText();
  if (!caption.empty()) {
    caption_ = addCaption(movie, caption, text_->getFontSize(), -((int32_t{widthPx_} + 1) / 2), 0, 0);
  }

  registerAndPlace(movie);
  sprite_->PlaceObject(shape_, nextDepth());
  if (caption_) sprite_->PlaceObject(caption_, nextDepth());
  placement_->SetRotate(-static_cast<float>(static_cast<int16_t>(transform_->getRotation())));
  runFlashScript(movie);
  raiseProgress();
}
