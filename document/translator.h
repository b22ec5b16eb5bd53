// The translator: turns the records of the presentation file into calls on
// the movie timeline, the elements and the behaviours. The parser's executors
// call one operation per record, in document order. The context between
// records (document settings, current frame, slide, element, behaviour) lives
// in the executors (document/executors.h).
//
// NOTE: the timeline, elements and behaviours are not built yet, so every
// record operation only writes a run-log line and completeMovie writes
// nothing. The real translation replaces the bodies in translator.cpp; the
// interface stays.
#pragma once

#include "document/dom.h"

class TVazToSWFHelper {
 public:
  TVazToSWFHelper() = default;
  virtual ~TVazToSWFHelper() = default;
  TVazToSWFHelper(const TVazToSWFHelper&) = delete;
  TVazToSWFHelper& operator=(const TVazToSWFHelper&) = delete;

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

  // Completes the movie: the timeline makes every frame, the movie is saved to
  // the settings' SwfFile and packaged. Called once, when the parser is
  // destroyed at the end of a run; writing errors propagate to the run.
  virtual void completeMovie();
};
