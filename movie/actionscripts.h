// The fixed scripts the converter generates itself: the keyboard navigation
// between slides and the scripts of an arrangement exercise. The generator
// only appends actions; its callers decide where a script goes (a clip event
// of a placement, a button's click, a sprite frame).
//
// Names used at play time: A is the full name of the arrangement element,
// P the full name of a piece. The runtime engine provides ActionEngine,
// orderX, orderY, mixIt and showOrHide; the scripts themselves create
// refArray, trueArray, falseArray, checkArray, loops, hidePics,
// _root["arrangement" + A] and _root["target" + P + "_x" / "_y"]; the engine
// sets _root["xdiv" + P] / ["ydiv" + P] and starts the arrangement clip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TFlashActionScript;
class TFlashButton;
class TFlashPlaceObject;

class TSwfActionScripts {
 public:
  static TSwfActionScripts& getInstance();

  // Key down: Enter (13) shows the next slide, Backspace (8) the previous one.
  void addKeyNavigation(TFlashPlaceObject& placement);
  // Load of the check element: _root["arrangement" + A] = "x" for a
  // "horizontal" direction (any case), else "y"; refArray, trueArray and
  // falseArray of the pieces; refArray sorted along the axis; mixIt. Writes
  // nothing for an empty list.
  void addArrangeInit(TFlashActionScript& script, const std::string& direction, const std::string& arrangement,
                      const std::vector<std::string>& pieces);
  // The check button's click: the pieces sorted by their current places
  // against refArray, shown through showOrHide.
  void addCheckScript(TFlashButton& button, const std::string& arrangement);
  // Frame 1 (stop, loops = 0), 2 (a move step) or 3 (a move step and the
  // loop back to frame 2 until 20 steps are made) of the arrangement clip.
  void addArrangeFrameScript(TFlashActionScript& script, int frame, const std::vector<std::string>& pieces);
  // Load of a piece: its starting place into _root["target" + P + "_x"/"_y"].
  void addPieceTargetScript(TFlashPlaceObject& placement, const std::string& piece);
  // Load of the arrangement element: function hidePics() hiding every
  // piece's false_ and true_ mark.
  void addHidePicsFunction(TFlashPlaceObject& placement, const std::vector<std::string>& pieces);

 private:
  TSwfActionScripts() = default;
  void addMoveStep(TFlashActionScript& script, const std::vector<std::string>& pieces);
  void addLoopControl(TFlashActionScript& script);
};
