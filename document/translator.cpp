#include "document/translator.h"

#include "common/log.h"

namespace {

// Until the timeline exists a record is only noted in the run log.
void note(const char* operation, const TDomNode& node) {
  TWarnErrorLog::getInstance().addInfo(
      std::string("TVazToSWFHelper.") + operation,
      std::string("TVazToSWFHelper.") + operation + ": " + node.nodeName() + " not translated yet");
}

}  // namespace

void TVazToSWFHelper::processSettings(const TDomNode& node) { note("processSettings", node); }
void TVazToSWFHelper::processTimeLine(const TDomNode& node) { note("processTimeLine", node); }
void TVazToSWFHelper::processLayer(const TDomNode& node) { note("processLayer", node); }
void TVazToSWFHelper::processjtapElement(const TDomNode& node) { note("processjtapElement", node); }
void TVazToSWFHelper::processSlide(const TDomNode& node) { note("processSlide", node); }
void TVazToSWFHelper::processSlideName(const TDomNode& node) { note("processSlideName", node); }
void TVazToSWFHelper::processProperty(const TDomNode& node) { note("processProperty", node); }
void TVazToSWFHelper::processBehaviour(const TDomNode& node) { note("processBehaviour", node); }
void TVazToSWFHelper::processBevElement(const TDomNode& node) { note("processBevElement", node); }
void TVazToSWFHelper::processBevSetting(const TDomNode& node) { note("processBevSetting", node); }
void TVazToSWFHelper::processSwitchValue(const TDomNode& node) { note("processSwitchValue", node); }
void TVazToSWFHelper::processSnapShot(const TDomNode& node) { note("processSnapShot", node); }
void TVazToSWFHelper::processFlashScript(const TDomNode& node) { note("processFlashScript", node); }
void TVazToSWFHelper::processPair(const TDomNode& node) { note("processPair", node); }
void TVazToSWFHelper::processInternalData(const TDomNode& node) {
  note("processInternalData", node);
}

// No movie exists yet, so there is nothing to write; the run then reports that
// no movie was written.
void TVazToSWFHelper::completeMovie() {}
