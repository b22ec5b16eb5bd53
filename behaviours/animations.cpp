/*
 * Turns animation settings into Animate and AnimateRelated actions appended to an action list.
 * TBevAnimate stores each property's start and end as given, with geometry in percent of the
 * stage. steps() converts copies of those values to pixels and picks the properties to write, and
 * make pushes one Animate object per step followed by writeAddAction. TBevAnimateRelated maps a
 * property name to its engine constant and writes a single AnimateRelated action. Both log a
 * failed numeric conversion and keep the old value.
 */
#include "behaviours/animations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "builder/movie.h"
#include "builder/script.h"
#include "common/convert.h"
#include "common/helpers.h"

namespace {

// Key suffixes and engine names in the order make writes them.
struct TPropertyName {
  const char* key;
  const char* engine;
};
// The index p serves both this table and the TProperty enum, so entries must stay in enum order.
constexpr TPropertyName kProperties[TBevAnimate::Count] = {
    {"x", "PROPERTY_X"},
    {"y", "PROPERTY_Y"},
    {"opacity", "PROPERTY_ALPHA"},
    {"width", "PROPERTY_WIDTH"},
    {"height", "PROPERTY_HEIGHT"},
    {"red", "PROPERTY_RED"},
    {"green", "PROPERTY_GREEN"},
    {"blue", "PROPERTY_BLUE"},
    {"background_red", "PROPERTY_BACKGROUND_RED"},
    {"background_green", "PROPERTY_BACKGROUND_GREEN"},
    {"background_blue", "PROPERTY_BACKGROUND_BLUE"},
    {"rotation", "PROPERTY_ROTATION"},
};

// floor, kept inside the 32-bit integer the push writes.
int32_t floorToInt(double v) {
  // Flooring first maps 12.7 to 12 and -0.5 to -1; NaN becomes 0 and values beyond the range are
  // clamped, so the cast only ever sees in-range values.
  const double f = std::floor(v);
  if (std::isnan(f)) return 0;
  if (f <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (f >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(f);
}

}  // namespace

// ---- TBevAnimate -----------------------------------------------------------------------------

TBevAnimate::TBevAnimate() {
  // A start of -1 means the element's value when the action runs; every other start and end stays
  // 0.
  for (TProperty p : {X, Y, Width, Height}) ranges_[p].start = -1;
}

void TBevAnimate::setProperty(const std::string& rawKey, const std::string& value) {
  // Lowercased so that "Start_X" and "screenWidth" match the lowercase names below.
  const std::string key = lowerCase(trimText(rawKey));
  try {
    for (int p = 0; p < Count; ++p) {
      // Either key marks the property as given, so naming only end_x still animates x from its
      // default start of -1.
      if (key == std::string("start_") + kProperties[p].key) {
        ranges_[p].start = strToFloat(value);
        ranges_[p].given = true;
        return;
      }
      if (key == std::string("end_") + kProperties[p].key) {
        ranges_[p].end = strToFloat(value);
        ranges_[p].given = true;
        return;
      }
    }
    if (key == "current_width") {
      currentWidth_ = strToFloat(value);
    } else if (key == "current_height") {
      currentHeight_ = strToFloat(value);
    } else if (key == "screenwidth") {
      screenWidth_ = strToInt(value);
    } else if (key == "screenheight") {
      screenHeight_ = strToInt(value);
    } else if (key == "actionlist") {
      actionList_ = value;
    } else if (key == "elemname") {
      elementName_ = value;
    } else if (key == "steps") {
      steps_ = strToInt(value);
    }
  } catch (const EConvertError&) {
    // A failed conversion stops the rest of this call; the field keeps its old value, and the raw
    // key is reported.
    reportConversionFailure("TBevAnimate.setProperty", rawKey, value);
  }
}

std::vector<TBevAnimate::TStep> TBevAnimate::steps() const {
  // The conversion works on copies: the stored percentages stay for the next make.
  TRange r[Count];
  for (int p = 0; p < Count; ++p) r[p] = ranges_[p];
  const double w = screenWidth_;
  const double h = screenHeight_;
  TRange& x = r[X];
  TRange& y = r[Y];
  TRange& width = r[Width];
  TRange& height = r[Height];
  // For example, a width start of 50 on a screen 800 wide becomes 400 pixels; -1 is left untouched
  // as the marker.
  if (width.start != -1) width.start = w * width.start / 100;
  if (height.start != -1) height.start = h * height.start / 100;
  // An end size of 0 stands for the current size.
  const double currentWidth = w * currentWidth_ / 100;
  const double currentHeight = h * currentHeight_ / 100;
  // An end of 0 takes the current size: current_width 25 on 800 gives 200 pixels.
  width.end = width.end != 0 ? w * width.end / 100 : currentWidth;
  height.end = height.end != 0 ? h * height.end / 100 : currentHeight;
  // Corner to centre. A start size of -1 ("as it is") is no size: the
  // current size is the best guess there, as it is for the end.
  if (x.start != -1) x.start = w * x.start / 100 + (width.start != -1 ? width.start : currentWidth) * 0.5;
  if (y.start != -1) y.start = h * y.start / 100 + (height.start != -1 ? height.start : currentHeight) * 0.5;
  x.end = w * x.end / 100 + width.end * 0.5;
  y.end = h * y.end / 100 + height.end * 0.5;

  std::vector<TStep> out;
  for (int p = 0; p < Count; ++p) {
    // Only what the script named moves: the defaults of the others would
    // otherwise send the element to the corner or to the owner's size.
    if (!r[p].given) continue;
    // Flooring keeps the -1 marker as -1 in the pushed integers.
    const int32_t s = floorToInt(r[p].start);
    const int32_t e = floorToInt(r[p].end);
    // A start equal to its end writes nothing; for example, opacity given as 100 to 100 is
    // dropped.
    if (s != e) out.push_back({kProperties[p].engine, s, e});
  }
  return out;
}

void TBevAnimate::make(const std::string& /*elementName*/, uint8_t /*order*/, const std::string& /*value*/,
                       TFlashMovie& movie) {
  TFlashActionScript& script = movie.FrameActions();
  for (const TStep& step : steps()) {
    // Stack: steps, end, start, property name, then E's object, count 5 and "Animate"; the
    // arguments from the top are E, property, start, end, steps.
    script.Push({steps_, step.end, step.start, std::string(step.property)},
                {ptInteger, ptInteger, ptInteger, ptString});
    // Resolves the pushed name, such as PROPERTY_X, to the engine's value.
    script.GetVariable();
    script.Push({elementName_}, {ptString});
    script.GetVariable();
    script.Push({int32_t{5}, std::string("Animate")}, {ptInteger, ptString});
    script.NewObject();
    writeAddAction(script);
  }
}

// ---- TBevAnimateRelated ----------------------------------------------------------------------

void TBevAnimateRelated::setProperty(const std::string& rawKey, const std::string& value) {
  const std::string key = lowerCase(trimText(rawKey));
  try {
    if (key == "propertyname") {
      // Accepted names; "opacity" and "rotation" are absent here, while "alpha" is accepted.
      static const char* const names[] = {"red", "green", "blue", "x", "y", "alpha", "width", "height",
                                          "background_red", "background_green", "background_blue"};
      const std::string wanted = lowerCase(value);
      for (const char* name : names) {
        if (wanted != name) continue;
        // For example "Background_Red" becomes "background_red" and then
        // "PROPERTY_BACKGROUND_RED".
        property_ = "PROPERTY_" + wanted;
        for (char& c : property_) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        break;
      }
    } else if (key == "elemname") {
      elementName_ = value;
    } else if (key == "actionlist") {
      actionList_ = value;
    } else if (key == "relatedelemname") {
      relatedElementName_ = value;
    } else if (key == "offset") {
      // Kept inside the float range (a wider value would not convert).
      const double offset = strToFloat(value);
      const double limit = std::numeric_limits<float>::max();
      // The value is clamped before narrowing, so 1e40 becomes the largest float.
      offset_ = static_cast<float>(offset < -limit ? -limit : offset > limit ? limit : offset);
    } else if (key == "steps") {
      steps_ = strToInt(value);
    }
  } catch (const EConvertError&) {
    reportConversionFailure("TBevAnimateRelated.setProperty", rawKey, value);
  }
}

void TBevAnimateRelated::make(const std::string& /*elementName*/, uint8_t /*order*/,
                              const std::string& /*value*/, TFlashMovie& movie) {
  TFlashActionScript& script = movie.FrameActions();
  // The offset goes out with the integer type, rounded (and kept inside it).
  const double offset = std::clamp<double>(offset_, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max());
  // The arguments come off the stack as E, R, property value, offset, steps, matching the order of
  // the header's constructor.
  script.Push({steps_, offset, property_}, {ptInteger, ptInteger, ptString});
  script.GetVariable();
  script.Push({relatedElementName_}, {ptString});
  script.GetVariable();
  script.Push({elementName_}, {ptString});
  script.GetVariable();
  script.Push({int32_t{5}, std::string("AnimateRelated")}, {ptInteger, ptString});
  script.NewObject();
  writeAddAction(script);
}
