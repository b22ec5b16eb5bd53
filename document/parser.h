// The presentation file parser: reads the file into a DOM tree, walks every
// node in document order and hands each element to the executor registered
// for its tag. The parser owns the translator; destroying the parser is the
// moment the movie is completed and written.
#pragma once

#include <memory>
#include <string>

#include "document/dom.h"
#include "document/translator.h"

// Forgets what an earlier conversion in this process left behind: the
// timeline (completed, its errors ignored), record context, behaviours and
// their counter, the depth counter, run log and report. For callers that
// convert several documents in one process (tests, fuzzing).
void resetConversionRun();

class TVazXMLParser {
 public:
  TVazXMLParser();
  explicit TVazXMLParser(std::unique_ptr<TVazToSWFHelper> translator);
  // Completes the movie if complete() was not called; errors are only logged
  // here, since a destructor must not throw.
  ~TVazXMLParser();
  TVazXMLParser(const TVazXMLParser&) = delete;
  TVazXMLParser& operator=(const TVazXMLParser&) = delete;

  // Reads, logs and walks the file. A file that cannot be opened or parsed
  // gives one line on standard output. The result is not used.
  int parseXMLfromFile(const std::string& fileName);
  // Pre-order: each element's executor runs before its children are walked.
  // A record nested deeper than kMaxRecordDepth, or a slide, element or
  // behaviour beyond the document's limit, is skipped with its children; the
  // first one of each kind is logged with the file, line and record, and the
  // translator refuses the movie, so the run fails.
  void HandleNodeList(const TDomNodeList& list);

  // Destroys the translator, which completes, writes and packages the movie.
  // Errors while writing propagate to the caller.
  void complete();

  TVazToSWFHelper& translator() { return *translator_; }

 private:
  void walk(const TDomNodeList& list, size_t depth);
  // False when the record is beyond a limit (reported once per limit).
  bool withinLimits(const TDomNode& node, const std::string& name, size_t depth);

  std::unique_ptr<TDomDocument> document_;
  std::unique_ptr<TVazToSWFHelper> translator_;
  // Records met in this document, and the limits already reported.
  size_t slides_ = 0, elements_ = 0, behaviours_ = 0;
  bool depthReported_ = false, slidesReported_ = false, elementsReported_ = false, behavioursReported_ = false;
};
