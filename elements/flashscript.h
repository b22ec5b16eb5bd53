// An element's flash script: a line-oriented program that says what happens
// when the viewer acts on the element. Each line is a command and its words:
//
//   script EVENT                       a new action list started by EVENT on the element
//   animate SLIDE ELEM PROP START END STEPS
//   animateRelated SLIDE ELEM RSLIDE RELEM PROP OFFSET STEPS
//   hide SLIDE ELEM / show SLIDE ELEM  ("$thisSlide" is the element's own slide)
//   go slide NAME / go prev / go next
//   delay SECONDS                      a pause, then a new list for the lines after it
//   end                                makes the pending action
//
// Running the script writes the code of its lists and actions into the
// script of the frame being built. Faulty lines are logged with the element,
// the line number and the line.
#pragma once

#include <functional>
#include <string>

class TFlashMovie;

// The element that owns the script, as the commands need it.
struct TFlashScriptOwner {
  std::string slide;
  std::string fullName;
  int stageWidth = 0;   // pixels
  int stageHeight = 0;  // pixels
  double widthPercent = 0;
  double heightPercent = 0;
};

class TFlashScript {
 public:
  // Answers whether a slide of that name exists, for the "go slide" check.
  // Without one every name is taken as it is.
  using TSlideLookup = std::function<bool(const std::string&)>;
  static void setSlideLookup(TSlideLookup lookup);

  // Runs the script; false when a line ended it early (too few words, a
  // start or end value that is no number). What was made before stays.
  static bool run(const std::string& text, const TFlashScriptOwner& owner, TFlashMovie& movie);
};
