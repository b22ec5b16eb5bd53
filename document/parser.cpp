/*
 * Drives one conversion. It reads the presentation file into a DOM tree, walks it pre-order and
 * hands each element to the executor registered for its tag. Records beyond the depth and count
 * limits are skipped. The parser owns the translator; complete(), or the destructor, releases it
 * and so completes the movie. Per-document counters and report flags are reset at the start of
 * parseXMLfromFile, while resetConversionRun clears the process-wide state that several
 * conversions in one process would otherwise share.
 */
#include "document/parser.h"

#include <iostream>

#include "common/host.h"
#include "common/limits.h"
#include "common/log.h"
#include "common/report.h"
#include "behaviours/behaviour.h"
#include "document/executors.h"
#include "elements/element.h"
#include "movie/swfmovie.h"

void resetConversionRun() {
  // Any exception from finishing the earlier timeline is swallowed so that the rest of the state
  // is still cleared.
  if (TSwfMovie::hasInstance()) {
    try {
      TSwfMovie::destroyInstance();
    } catch (...) {
    }
  }
  TExecuteCommands::destroyInstance();
  TExecuteCommands::resetRunState();
  TBehaviourStore::getInstance().clear();
  TBehaviour::resetCounter();
  TSwfElement::resetDepthCounter();
  TWarnErrorLog::getInstance().clear();
  TConversionReport::getInstance().clear();
}

TVazXMLParser::TVazXMLParser() : TVazXMLParser(std::make_unique<TVazToSWFHelper>()) {}

TVazXMLParser::TVazXMLParser(std::unique_ptr<TVazToSWFHelper> translator)
    : translator_(std::move(translator)) {}

TVazXMLParser::~TVazXMLParser() {
  try {
    complete();
  } catch (const std::exception& e) {
    TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.Destroy", e.what());
  } catch (...) {
    TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.Destroy", "Unknown error");
  }
}

void TVazXMLParser::complete() {
  // The DOM tree goes first; when the translator is already gone, as on the destructor's call
  // after an explicit complete(), nothing else happens.
  document_.reset();
  if (!translator_) return;
  // Release the translator whatever happens, so completion runs only once.
  std::unique_ptr<TVazToSWFHelper> translator = std::move(translator_);
  translator->completeMovie();
}

int TVazXMLParser::parseXMLfromFile(const std::string& fileName) {
  const char* source = "TVazXMLParser.parseXMLfromFile";
  // Limits count per document, so each new file starts from zero and may report each limit again.
  slides_ = elements_ = behaviours_ = 0;
  depthReported_ = slidesReported_ = elementsReported_ = behavioursReported_ = false;
  try {
    document_ = TDomDocument::parseFile(fileName);
    if (document_->hasDocumentType()) THost::getInstance().showMessage("Entities");
    document_->normalize();

    TWarnErrorLog& log = TWarnErrorLog::getInstance();
    const TDomNode doc = document_->node();
    const TDomNodeList children = doc.childNodes();
    log.addInfo(source, document_->uri());
    // An empty child list logs an empty name, so front() is only called on a non-empty list.
    log.addInfo(source, children.empty() ? std::string() : children.front().nodeName());
    log.addInfo(source, std::to_string(children.size()));
    log.addInfo(source, doc.nodeName() + " ( " + doc.nodeTypeName());

    HandleNodeList(children);
  } catch (const EFileOpenError& e) {
    std::cout << e.what() << std::endl;
  } catch (const std::exception& e) {
    std::cout << "Unbekannter Fehler!: " << e.what() << std::endl;
  } catch (...) {
    std::cout << "Unbekannter Fehler!: " << std::endl;
  }
  // The document settings and the current behaviour go with the table; the
  // frame, slide and element context are process-wide and stay.
  TExecuteCommands::destroyInstance();
  return 0;
}

void TVazXMLParser::HandleNodeList(const TDomNodeList& list) { walk(list, 0); }

bool TVazXMLParser::withinLimits(const TDomNode& node, const std::string& name, size_t depth) {
  // Beyond a limit the movie would lack records: the record is skipped with
  // its contents, the first one of each kind is logged, and no movie is
  // written, so that an incomplete movie never passes for a complete one.
  auto refuse = [&](bool& reported, const std::string& problem) {
    if (reported) return false;
    reported = true;
    const std::string message = node.documentUri() + ", line " + std::to_string(node.line()) + ", record <" +
                                name + ">: " + problem + "; no movie is written";
    TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.HandleNodeList", message);
    if (translator_) translator_->refuseMovie(message);
    return false;
  };
  // Depth is checked before the counters, so a record refused for depth is not counted as a slide,
  // element or behaviour. Depth 0 is the document's own children, that is the root element.
  if (depth >= kMaxRecordDepth) {
    return refuse(depthReported_, "records nested deeper than " + std::to_string(kMaxRecordDepth) + " levels");
  }
  auto count = [&](size_t& counter, bool& reported, size_t limit, const char* what) {
    // The counter keeps rising past the limit. Were the limit 100, the 101st Slide would be logged
    // and refused, and the 102nd refused silently because its flag is already set.
    if (++counter <= limit) return true;
    return refuse(reported, "more than " + std::to_string(limit) + " " + what + " in one document");
  };
  if (name == "Slide") return count(slides_, slidesReported_, kMaxSlides, "slides");
  if (name == "dedaElement") return count(elements_, elementsReported_, kMaxElements, "elements");
  if (name == "Behaviour") return count(behaviours_, behavioursReported_, kMaxBehaviours, "behaviours");
  return true;
}

void TVazXMLParser::walk(const TDomNodeList& list, size_t depth) {
  for (const TDomNode& node : list) {
    if (node.isElement()) {
      const std::string name = node.nodeName();
      // The continue also skips the recursive walk below, so none of the refused record's
      // descendants run.
      if (!withinLimits(node, name, depth)) {
        // Its contents would land on the record met before it.
        if (name == "dedaElement") TExecutejtapElement::currentElement = nullptr;
        if (name == "Behaviour" && TExecuteCommands::hasInstance()) {
          TExecuteCommands::getInstance().behaviour().currentBehaviour = nullptr;
        }
        continue;
      }
      try {
        // A tag with no executor makes getExecutor throw; the catch below logs it and the walk
        // still enters the element's children, so an unregistered wrapper tag does not hide its
        // contents.
        if (name == "dedaCourse") THost::getInstance().resetProgress();
        TExecuteCommands::getInstance().getExecutor(name).execute(*translator_, node);
      } catch (const std::exception& e) {
        TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.HandleNodeList", e.what());
      } catch (...) {
        TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.HandleNodeList",
                                                  "Unknown error");
      }
    }
    // Non-element nodes are walked too, but childNodes gives children only for elements and the
    // document, so text and comments add nothing.
    walk(node.childNodes(), depth + 1);
  }
}
