#include "document/parser.h"

#include <iostream>

#include "common/host.h"
#include "common/log.h"
#include "document/executors.h"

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
  document_.reset();
  if (!translator_) return;
  // Release the translator whatever happens, so completion runs only once.
  std::unique_ptr<TVazToSWFHelper> translator = std::move(translator_);
  translator->completeMovie();
}

int TVazXMLParser::parseXMLfromFile(const std::string& fileName) {
  const char* source = "TVazXMLParser.parseXMLfromFile";
  try {
    document_ = TDomDocument::parseFile(fileName);
    if (document_->hasDocumentType()) THost::getInstance().showMessage("Entities");
    document_->normalize();

    TWarnErrorLog& log = TWarnErrorLog::getInstance();
    const TDomNode doc = document_->node();
    const TDomNodeList children = doc.childNodes();
    log.addInfo(source, document_->uri());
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

void TVazXMLParser::HandleNodeList(const TDomNodeList& list) {
  for (const TDomNode& node : list) {
    if (node.isElement()) {
      const std::string name = node.nodeName();
      try {
        if (name == "dedaCourse") THost::getInstance().resetProgress();
        TExecuteCommands::getInstance().getExecutor(name).execute(*translator_, node);
      } catch (const std::exception& e) {
        TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.HandleNodeList", e.what());
      } catch (...) {
        TWarnErrorLog::getInstance().addWarnError(1, "TVazXMLParser.HandleNodeList",
                                                  "Unknown error");
      }
    }
    HandleNodeList(node.childNodes());
  }
}
