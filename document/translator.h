// The translator: turns the records of the presentation file into calls on
// the movie timeline, the elements and the behaviours. The parser's executors
// call one operation per record, in document order. The context between
// records (document settings, current frame, slide, element, behaviour) lives
// in the executors (document/executors.h).
//
// Frame model: every layer starts at frame 1, every slide of a layer follows
// the previous one for its duration in frames, every element is shown on the
// frames of the slide it was met in. An element met before the first slide of
// a layer, or on a slide of duration 0, has duration 0: it appears in its
// frame and stays to the end of the movie.
#pragma once

#include <memory>
#include <string>

#include "document/dom.h"

class TBehaviour;
class TExecuteSettings;
class TSwfElement;

class TVazToSWFHelper {
 public:
  TVazToSWFHelper() = default;
  virtual ~TVazToSWFHelper() = default;
  TVazToSWFHelper(const TVazToSWFHelper&) = delete;
  TVazToSWFHelper& operator=(const TVazToSWFHelper&) = delete;

  // One operation per record. A record that carries its meaning in
  // attributes (all but TimeLine, SlideName and FlashScript) is skipped
  // silently when it has no attribute at all.
  virtual void processSettings(const TDomNode& node);
  virtual void processTimeLine(const TDomNode& node);
  virtual void processLayer(const TDomNode& node);
  virtual void processjtapElement(const TDomNode& node);
  virtual void processSlide(const TDomNode& node);
  virtual void processSlideName(const TDomNode& node);
  virtual void processProperty(const TDomNode& node);
  virtual void processBehaviour(const TDomNode& node);
  virtual void processBevElement(const TDomNode& node);
  virtual void processBevSetting(const TDomNode& node);
  virtual void processSwitchValue(const TDomNode& node);
  virtual void processSnapShot(const TDomNode& node);
  virtual void processFlashScript(const TDomNode& node);
  virtual void processPair(const TDomNode& node);
  virtual void processInternalData(const TDomNode& node);

  // Element type (any letter case) -> a new element, or none for a type
  // without a class.
  static std::unique_ptr<TSwfElement> createElement(const std::string& elementType);
  // Behaviour type (any letter case) -> a new behaviour, or none.
  static std::unique_ptr<TBehaviour> createBehaviour(const std::string& type);
  // Board width and height (the command line's values win when they are
  // numbers) and frame rate; true only when the document has all three.
  static bool existsNeededSettings(const TExecuteSettings& settings, int& width, int& height,
                                   double& frameRate);

  // Completes the movie: the timeline makes every frame, the movie is saved to
  // the settings' SwfFile and packaged. Called once, when the parser is
  // destroyed at the end of a run; writing errors propagate to the run.
  virtual void completeMovie();

  // The document asks for more than one movie may hold (a limit on records):
  // the movie, incomplete, is not written, and the run fails with the first
  // reason given.
  void refuseMovie(const std::string& reason);

 private:
  std::string refusal_;
};
