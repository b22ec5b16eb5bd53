// Two elements without a picture of their own that wire other parts of the
// movie together.
//
// TSwfMainNaviElement ("MainNavi"): the translator puts one into frame 1 for
// the whole movie. It stops the main timeline there (the engine moves
// between slides) and carries the keyboard navigation: Enter shows the next
// slide, Backspace the previous one.
//
// TSwfArrangeElement ("Arrange"): an ordering exercise. Its internal data
// "childs" lists the elements taking part as pairs of lines, slide name then
// element name: the pieces, the check element (a button that marks each
// piece right or wrong) and the solve element. Each piece gets a green
// "true_" + P and a red "false_" + P mark on the main timeline, hidden until
// a check; the check element's load script shuffles the pieces; the
// arrangement's own three-frame clip moves them there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "elements/element.h"
#include "elements/properties.h"

class TFlashMovie;
class TSwfMovie;

class TSwfMainNaviElement : public TSwfElement {
 public:
  // Sprite, Stop in the frame being built, the key script on the placement.
  // A further navigation element (a "MainNavi" record) adds no second key
  // script when an earlier one is in frame 1 (the time line's own), so a key
  // never moves two slides.
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  void removeFromMovie(TFlashMovie& movie) override;

  bool writesKeyNavigation() const { return keyNavigation_; }

 private:
  bool keyNavigation_ = false;
};

class TSwfArrangeElement : public TSwfElement {
 public:
  TSwfArrangeElement();

  // The base keys, then "childs" (and "xxxxxxxxxxxxx") to the internal data,
  // "check_element", "solve_element" and "arrangement" to the arrange group;
  // exact key comparison.
  void setProperty(const std::string& key, const std::string& value) override;
  // Finds the members on the time line (nothing happens without one), makes
  // the pieces' marks and scripts, the check element's scripts and its own
  // three-frame clip.
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override;
  // Takes the marks and its own clip off the stage with the slide, so shown
  // marks do not stay on the following slides.
  void removeFromMovie(TFlashMovie& movie) override;
  uint8_t getMakeRank() const override { return 5; }

  const TPpArrange& arrange() const { return *arrange_; }
  const TPpInternalData& internalData() const { return *internalData_; }
  // Full names of the pieces found by the last making, in list order.
  const std::vector<std::string>& pieces() const { return pieces_; }

 private:
  void makeMarks(TFlashMovie& movie, const std::string& piece);

  std::unique_ptr<TPpInternalData> internalData_;
  std::unique_ptr<TPpArrange> arrange_;
  std::vector<std::string> pieces_;
  std::vector<uint16_t> markDepths_;
};
