// The animations of a flash script: a tween of some of an element's
// properties from a start to an end value, and a property tied to another
// element's with an offset. Both are actions of an action list; the engine's
// Animate and AnimateRelated do the frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "behaviours/actions.h"

// One L.addAction(new Animate(E, PROPERTY_P, start, end, steps)) per
// property whose start and end differ, in the order x, y, opacity, width,
// height, red, green, blue, background red/green/blue, rotation.
//
// Geometry comes in percent of the stage and is written in pixels: width and
// height scaled, x and y turned from the box's corner into its centre (the
// sprite's origin). A start of -1 stands for the element's value when the
// action runs; an end width or height of 0 for the "current" size.
class TBevAnimate : public TBevAction {
 public:
  // Starts of x, y, width and height -1, every other value 0.
  TBevAnimate();
  // Any case: "start_"/"end_" + x, y, width, height, opacity, red, green,
  // blue, background_red, background_green, background_blue, rotation
  // (floats); "current_width", "current_height" (floats); "screenWidth",
  // "screenHeight", "steps" (integers); "actionList", "elemName".
  void setProperty(const std::string& key, const std::string& value) override;
  // The stored values stay as they were given, so making the animation again
  // writes the same script.
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  // A property's start and end, as given (percent for the geometry).
  struct TRange {
    double start = 0;
    double end = 0;
    bool given = false;  // named by a start_ or end_ key
  };
  enum TProperty { X, Y, Opacity, Width, Height, Red, Green, Blue, BackRed, BackGreen, BackBlue, Rotation, Count };

  // What make writes, after the conversion to pixels: floor(start) and
  // floor(end) per property.
  struct TStep {
    const char* property;  // "PROPERTY_X" ...
    int32_t start;
    int32_t end;
  };
  std::vector<TStep> steps() const;

  const TRange& range(TProperty p) const { return ranges_[p]; }
  int32_t getSteps() const { return steps_; }
  const std::string& getElementName() const { return elementName_; }

 private:
  TRange ranges_[Count];
  double currentWidth_ = 0;
  double currentHeight_ = 0;
  int32_t screenWidth_ = 0;
  int32_t screenHeight_ = 0;
  int32_t steps_ = 0;
  std::string elementName_;
};

// L.addAction(new AnimateRelated(E, R, PROPERTY_P, offset, steps)): over the
// steps E's property goes to R's value of it plus offset.
class TBevAnimateRelated : public TBevAction {
 public:
  // Any case: "propertyName" (red, green, blue, x, y, alpha, width, height,
  // background_red/green/blue, any case; another value leaves the property
  // as it is), "elemName", "actionList", "relatedElemName", "offset"
  // (float), "steps" (integer).
  void setProperty(const std::string& key, const std::string& value) override;
  void make(const std::string& elementName, uint8_t order, const std::string& value,
            TFlashMovie& movie) override;

  const std::string& getProperty() const { return property_; }
  float getOffset() const { return offset_; }

 private:
  std::string property_;
  std::string elementName_;
  std::string relatedElementName_;
  int32_t steps_ = 0;
  float offset_ = 0;
};
