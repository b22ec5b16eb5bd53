#include "elements/element.h"

#include <cmath>
#include <exception>
#include <limits>

#include "builder/image.h"
#include "builder/imageloader.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/convert.h"
#include "common/host.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "elements/flashscript.h"
#include "elements/graphic.h"
#include "elements/picture.h"
#include "swf/errors.h"

namespace {

uint16_t depthCounter = 1;

// floor(percent x stage / 100 + 0.5), clamped into [low, high] so that a
// wild percentage cannot overflow or wrap into a nonsense size.
int32_t percentToPixels(double percent, uint16_t stage, int32_t low, int32_t high) {
  const double v = std::floor(percent * stage / 100.0 + 0.5);
  if (std::isnan(v)) return 0;
  if (v <= low) return low;
  if (v >= high) return high;
  return static_cast<int32_t>(v);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::string withSlashes(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

// A name that would climb out of the picture directory.
bool leavesDirectory(const std::string& relative) {
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    if (relative.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

void logSnapshot(const std::string& message) {
  TWarnErrorLog::getInstance().addWarnError(0, "TSwfElement.makeSnapshot", message);
}

}  // namespace

// ---- paths ------------------------------------------------------------------------------------

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (isSeparator(dir.back())) return dir + name;
  return dir + "/" + name;
}

std::string resolveDocumentPath(const std::string& path) {
  const std::string local = withSlashes(path);
  if (!local.empty() && local.front() == '/') return local;
  return withSlashes(joinPath(TNonParsedInfo::getInstance().getValue("VazDirPath"), local));
}

std::string snapshotPicturePath(const std::string& slide, const std::string& name) {
  const std::string relative = withSlashes("vaz_img_vaz\\" + slide + "_ses_" + name + ".png");
  if (leavesDirectory(relative)) return "";
  return resolveDocumentPath(relative);
}

std::string workingBitmapPath() { return resolveDocumentPath("ausgabe.bmp"); }

// ---- TSwfElement ------------------------------------------------------------------------------

TSwfElement::TSwfElement() : behaviours_(std::make_unique<TBevProperty>()), basic_(std::make_unique<TPpBasic>()) {}

TSwfElement::~TSwfElement() = default;

uint16_t TSwfElement::nextDepth() {
  // A wrapped counter would place two elements at one depth, the later
  // replacing the earlier on stage.
  if (depthCounter == 0xFFFF) throw ESWFCapacityError("All 65535 depths are in use");
  return ++depthCounter;
}

void TSwfElement::resetDepthCounter() { depthCounter = 1; }

void TSwfElement::reportConversionFailure(const std::string& source, const std::string& key,
                                          const std::string& value) {
  TWarnErrorLog::getInstance().addWarnError(
      1, source, "Konvertierung von key(" + key + ")= value(" + value + ") fehlgeschlagen");
}

void TSwfElement::raiseProgress() { THost::getInstance().raiseProgress(); }

void TSwfElement::setProperty(const std::string& key, const std::string& value) {
  try {
    basic_->setProperty(key, value);
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfElement.setProperty", key, value);
  }
}

void TSwfElement::makeandpplace(TFlashMovie& movie, TSwfMovie* /*timeline*/) {
  const TRect stage = movie.GetMovieRect();
  stageWidth_ = static_cast<uint16_t>(stage.Right - stage.Left);
  stageHeight_ = static_cast<uint16_t>(stage.Bottom - stage.Top);
  constexpr int32_t kMaxSize = std::numeric_limits<uint16_t>::max();
  constexpr int32_t kMinPos = std::numeric_limits<int16_t>::min();
  constexpr int32_t kMaxPos = std::numeric_limits<int16_t>::max();
  widthPx_ = static_cast<uint16_t>(percentToPixels(basic_->getWidth(), stageWidth_, 0, kMaxSize));
  heightPx_ = static_cast<uint16_t>(percentToPixels(basic_->getHeight(), stageHeight_, 0, kMaxSize));
  xPx_ = static_cast<int16_t>(percentToPixels(basic_->getX(), stageWidth_, kMinPos, kMaxPos));
  yPx_ = static_cast<int16_t>(percentToPixels(basic_->getY(), stageHeight_, kMinPos, kMaxPos));
}

void TSwfElement::registerAndPlace(TFlashMovie& movie) {
  const std::string fullName = getFullName();
  const std::string linkage = getLinkageName();
  depth_ = nextDepth();
  sprite_ = movie.AddSprite();
  movie.ExportAssets(linkage, sprite_->GetCharacterId());
  placement_ = movie.PlaceObject(sprite_, depth_);

  // Object.registerClass("S_<full name>", Element), once when the sprite loads.
  TFlashActionScript& init = sprite_->InitActions();
  init.Push({std::string("Element")}, {ptString});
  init.GetVariable();
  init.Push({linkage, int32_t{2}, std::string("Object")}, {ptString, ptInteger, ptString});
  init.GetVariable();
  init.Push({std::string("registerClass")}, {ptString});
  init.CallMethod();
  init.Pop();

  if (basic_->isDragable()) {
    // <full name>.setMovable(true)
    TFlashActionScript& frame = movie.FrameActions();
    frame.Push({true, int32_t{1}, fullName}, {ptBoolean, ptInteger, ptString});
    frame.GetVariable();
    frame.Push({std::string("setMovable")}, {ptString});
    frame.CallMethod();
    frame.Pop();
  }

  placement_->SetName(fullName);
  // The sprite's origin is the centre of the box; everything inside is drawn around it.
  placement_->SetTranslate(int32_t{xPx_} + widthPx_ / 2, int32_t{yPx_} + heightPx_ / 2);
  makeBehaviours(movie);
}

void TSwfElement::makeBehaviours(TFlashMovie& movie) { behaviours_->makeBehaviours(getFullName(), movie); }

void TSwfElement::attachBehaviour(TBehaviour* behaviour, uint8_t order, const std::string& value) {
  behaviours_->addBehaviour(std::make_unique<TBevElement>(behaviour, order, value));
}

void TSwfElement::runFlashScript(TFlashMovie& movie) {
  const std::string& text = basic_->getFlashScript();
  if (text.empty()) return;
  const TFlashScriptOwner owner{getSlide(), getFullName(), stageWidth_, stageHeight_, basic_->getWidth(),
                                basic_->getHeight()};
  TFlashScript::run(text, owner, movie);
}

void TSwfElement::makeSnapshot(TFlashMovie& movie) {
  auto builder = TAdvancedGraphicFactory::getInstance().getBuilder("Rectangle");
  builder->setBox(movie, widthPx_, heightPx_, static_cast<uint16_t>(xPx_), static_cast<uint16_t>(yPx_));
  builder->setStrokeWidth(0);
  TFlashShape* shape = builder->makeInner();

  // A picture that is missing or cannot be read leaves the element a
  // transparent rectangle; the element itself is still made.
  const std::string picture = snapshotPicturePath(getSlide(), getName());
  TLoadedPicture loaded;
  if (picture.empty()) {
    logSnapshot("Snapshot-Bild ausserhalb von vaz_img_vaz abgelehnt: " + getSlide() + "_ses_" + getName());
  } else {
    loaded = loadPicture(picture);
    if (!loaded.bitmap) logSnapshot(describePictureProblem(loaded, "Snapshot-Bild", picture));
  }

  // The picture reaches the movie through the working bitmap's bytes.
  TFlashImage* image = nullptr;
  const bool hasPicture = loaded.bitmap != nullptr;
  try {
    image = addWorkingPicture(movie, std::move(loaded.bitmap), "", "TSwfElement.makeSnapshot");
  } catch (const ESWFCapacityError&) {
    throw;
  } catch (const std::exception& e) {
    // Without a picture the (empty) working bitmap is of no use to anybody.
    if (hasPicture) logSnapshot(e.what());
  }
  if (image) {
    shape->SetImageFill(*image, 1, 1.0f, 1.0f);
    reportPictureStored(*image);
  } else {
    shape->SetSolidColorRGBA(0, 0, 0, 0);
    TConversionReport::getInstance().pictureMissing(
        picture.empty() ? "vaz_img_vaz/" + getSlide() + "_ses_" + getName() + ".png" : picture);
  }

  registerAndPlace(movie);
  sprite_->PlaceObject(shape, nextDepth());
  runFlashScript(movie);
}
