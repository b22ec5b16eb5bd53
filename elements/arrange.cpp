/*
 * Wires other elements of the movie together through two helper elements. The navigation element
 * places its sprite, stops the main timeline in the frame being built and attaches the key script
 * unless another navigation element comes before it in frame 1. The arrangement element reads
 * slide/name pairs from its "childs" internal data and looks each one up on the time line. It
 * sorts them into pieces, the check element and the solve element. Each piece gets a target script
 * and two hidden marks, whose depths are kept so removeFromMovie can take them off again.
 */
#include "elements/arrange.h"

#include <exception>
#include <iostream>

#include "builder/movie.h"
#include "builder/script.h"
#include "builder/shape.h"
#include "builder/sprite.h"
#include "common/convert.h"
#include "common/helpers.h"
#include "common/log.h"
#include "movie/actionscripts.h"
#include "movie/swfmovie.h"

namespace {

// Every arrangement warning goes to the shared log under the same source name, with code 0.
void logArrange(const std::string& text) {
  TWarnErrorLog::getInstance().addWarnError(0, "TSwfArrangeElement.makeandpplace", text);
}

// Red goes in the low byte and alpha is always full in the top byte: rgba(255, 0, 0) is
// 0xFF0000FF, rgba(0, 128, 0) is 0xFF008000.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b) {
  return uint32_t{r} | (uint32_t{g} << 8) | (uint32_t{b} << 16) | 0xFF000000u;
}

}  // namespace

// ---- TSwfMainNaviElement ---------------------------------------------------------------------

void TSwfMainNaviElement::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  TSwfElement::makeandpplace(movie, timeline);
  registerAndPlace(movie);
  movie.FrameActions().Stop();
  // The first navigation element of frame 1 (the time line's own) carries
  // the key script; any other would make one key press move two slides.
  keyNavigation_ = true;
  // With no time line or no frames the flag stays true. Otherwise frame 1 is scanned up to this
  // element, and any navigation element met first clears the flag. If this element is not in frame
  // 1, any navigation element there clears it.
  if (timeline && timeline->frameCount() > 0) {
    for (TSwfElement* other : timeline->frameElements(0)) {
      if (other == this) break;
      if (dynamic_cast<TSwfMainNaviElement*>(other)) {
        keyNavigation_ = false;
        break;
      }
    }
  }
  if (keyNavigation_) TSwfActionScripts::getInstance().addKeyNavigation(*placement_);
  sprite_->ShowFrame();
}

void TSwfMainNaviElement::removeFromMovie(TFlashMovie& movie) { movie.RemoveObject(depth_); }

// ---- TSwfArrangeElement ----------------------------------------------------------------------

TSwfArrangeElement::TSwfArrangeElement()
    : internalData_(std::make_unique<TPpInternalData>()), arrange_(std::make_unique<TPpArrange>()) {}

void TSwfArrangeElement::setProperty(const std::string& key, const std::string& value) {
  TSwfElement::setProperty(key, value);
  // An empty key only reaches the base. A conversion error below is reported, not thrown, so one
  // bad value does not stop the record.
  if (key.empty()) return;
  try {
    if (key == "childs" || key == "xxxxxxxxxxxxx") {
      internalData_->setProperty(key, value);
    } else if (key == "solve_element" || key == "check_element" || key == "arrangement") {
      arrange_->setProperty(key, value);
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TSwfArrangeElement.setProperty", key, value);
  }
}

// Each ring sits in its own sprite, and those inner placements also use up depths. Only the two
// main-stage placements are kept in markDepths_ for removal.
void TSwfArrangeElement::makeMarks(TFlashMovie& movie, const std::string& piece) {
  TFlashShape* green = movie.AddRing(0, 0, 15, 10);
  green->SetSolidColor(rgba(0, 128, 0));
  green->SetLineStyle(2, rgba(0, 0, 0));
  TFlashShape* red = movie.AddRing(0, 0, 15, 10);
  red->SetSolidColor(rgba(255, 0, 0));
  red->SetLineStyle(2, rgba(0, 0, 0));
  TFlashSprite* trueSprite = movie.AddSprite();
  TFlashSprite* falseSprite = movie.AddSprite();
  trueSprite->PlaceObject(green, nextDepth());
  falseSprite->PlaceObject(red, nextDepth());

  // Each mark hides itself when it loads: this._visible = false.
  for (auto [sprite, prefix] : {std::pair{trueSprite, "true_"}, std::pair{falseSprite, "false_"}}) {
    const uint16_t depth = nextDepth();
    TFlashPlaceObject* mark = movie.PlaceObject(sprite, depth);
    mark->SetName(prefix + piece);
    TFlashActionScript& load = mark->OnLoad();
    // Pushes "this", reads it, then pushes "_visible" and false so SetMember finds object, name
    // and value in that order.
    load.Push({std::string("this")}, {ptString});
    load.GetVariable();
    load.Push({std::string("_visible"), false}, {ptString, ptBoolean});
    load.SetMember();
    markDepths_.push_back(depth);
  }
}

void TSwfArrangeElement::makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) {
  // Without a time line the members cannot be looked up, so nothing is built or placed.
  if (!timeline) return;
  TSwfElement::makeandpplace(movie, timeline);
  const std::string self = getFullName();
  TSwfActionScripts& scripts = TSwfActionScripts::getInstance();

  std::vector<std::string> lines;
  internalData_->getLines("childs", &lines);
  if (lines.size() % 2 != 0) {
    // Nobody may be there to close a message box: the run goes on with the complete pairs.
    const std::string text = "Wrong count in InternalData, TswfArrangeElement.makeandpplace";
    std::cerr << text << " (" << self << ")\n";
    logArrange(text);
  }

  pieces_.clear();
  markDepths_.clear();
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    const std::string& slide = lines[i];
    const std::string& name = lines[i + 1];
    TSwfElement* element = timeline->findElement(slide, name);
    // A pair whose element is not found on that slide is skipped silently.
    if (!element) continue;
    // The solve element is matched by element name only, ignoring case, and takes no part in the
    // pieces.
    if (sameTextIgnoringCase(name, arrange_->getSolveElement())) continue;
    if (sameTextIgnoringCase(name, arrange_->getCheckElement())) {
      if (!element->getPlacement()) {
        // A check element of a later frame is not made yet: it has no scripts to carry.
        logArrange("Prüfelement " + element->getFullName() + " der Anordnung " + self +
                   " ist noch nicht erzeugt: keine Prüfung, keine Initialisierung");
        continue;
      }
      if (element->getButton()) {
        scripts.addCheckScript(*element->getButton(), self);
      } else {
        logArrange("Prüfelement " + element->getFullName() + " der Anordnung " + self +
                   " ist kein Button: keine Prüfung");
      }
      // Only pieces listed before the check element enter its initialisation, so a list that
      // starts with the check element initialises nothing.
      if (pieces_.empty()) {
        logArrange("Anordnung " + self + ": keine Teile vor dem Prüfelement " + element->getFullName() +
                   ", keine Initialisierung");
      } else {
        scripts.addArrangeInit(element->getPlacement()->OnLoad(), arrange_->getArrangement(), self, pieces_);
      }
      continue;
    }
    // The instance name the scripts look the piece up by at play time.
    const std::string piece = element->getFullName();
    pieces_.push_back(piece);
    // An unplaced piece still counts and gets its marks, but it has no placement to carry a target
    // script.
    if (element->getPlacement()) scripts.addPieceTargetScript(*element->getPlacement(), piece);
    makeMarks(movie, piece);
  }

  registerAndPlace(movie);
  // Each of the three frames gets the frame script for the full piece list before ShowFrame closes
  // it.
  for (int frame = 1; frame <= 3; ++frame) {
    scripts.addArrangeFrameScript(sprite_->FrameActions(), frame, pieces_);
    sprite_->ShowFrame();
  }
  scripts.addHidePicsFunction(*placement_, pieces_);
}

void TSwfArrangeElement::removeFromMovie(TFlashMovie& movie) {
  // An arrangement that was never placed has no marks or clip to remove.
  if (!placement_) return;
  for (uint16_t depth : markDepths_) movie.RemoveObject(depth);
  movie.RemoveObject(depth_);
}
