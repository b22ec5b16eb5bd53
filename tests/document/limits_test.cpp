// Documents beyond the record limits: the record over the limit is skipped
// with everything inside it, the first one is reported with the file, its
// line and the record, the rest of the document is read as usual, and no
// movie is written: it would lack records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "common/limits.h"
#include "common/log.h"
#include "common/settings.h"
#include "document/dom.h"
#include "document/executors.h"
#include "document/parser.h"
#include "elements/arrange.h"
#include "elements/element.h"
#include "movie/swfmovie.h"
#include "swf/errors.h"
#include "tests/support/runstate.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

const char* const kHead =
    "<dedaCourse>\n<Settings key=\"boardWidth\" value=\"640\"/>\n<Settings key=\"boardHeight\" value=\"480\"/>\n"
    "<Settings key=\"frameRate\" value=\"12\"/>\n<TimeLine/>\n<Layer name=\"L\" level=\"0\" visible=\"YES\">\n"
    "<Slide duration=\"2\">\n<SlideName>S</SlideName>\n";  // 8 lines

std::string shape(const std::string& name) {
  return "<dedaElement elementType=\"Shape\"><Property name=\"name\">" + name + "</Property></dedaElement>\n";
}

std::string repeat(const std::string& record, size_t n) {
  std::string out;
  out.reserve(record.size() * n);
  for (size_t i = 0; i < n; ++i) out += record;
  return out;
}

class DocumentLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vaz_limits_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    resetConversionRun();
    setRunSettings(dir_, 640, 480);
  }
  void TearDown() override {
    reset();
    fs::remove_all(dir_);
  }
  static void reset() { resetConversionRun(); }
  // A fresh parser (fresh counts) walks the document; it is kept, since
  // destroying it completes the movie, so the timeline stays for inspection.
  void walk(const std::string& text) {
    parser_ = std::make_unique<TVazXMLParser>();
    doc_ = TDomDocument::parseText(text);
    parser_->HandleNodeList(doc_->node().childNodes());
  }
  static Strings limitLines() {
    Strings lines;
    for (const TLogInfo& e : TWarnErrorLog::getInstance().entries()) {
      if (e.message.find(", record <") != std::string::npos) lines.push_back(e.message);
    }
    return lines;
  }
  static Strings names(size_t frame) {
    Strings out;
    for (TSwfElement* e : TSwfMovie::getInstance().frameElements(frame)) {
      if (!dynamic_cast<TSwfMainNaviElement*>(e)) out.push_back(e->getFullName());
    }
    return out;
  }

  fs::path dir_;
  std::unique_ptr<TDomDocument> doc_;
  std::unique_ptr<TVazXMLParser> parser_;
};

TEST_F(DocumentLimits, RecordsBeyondALimitAreReportedOnceAndNoMovieIsWritten) {
  struct Case {
    const char* name;
    std::string body;     // after kHead, inside the first slide
    std::string line;     // the one limit line expected
    Strings frame0;       // elements of frame 1
  };
  const std::string over = " in one document; no movie is written";
  const std::vector<Case> cases = {
      {"elements", shape("a") + repeat("<dedaElement/>\n", kMaxElements - 1) + shape("late") + shape("later"),
       "memory.vaz, line " + std::to_string(9 + kMaxElements) + ", record <dedaElement>: more than " +
           std::to_string(kMaxElements) + " elements" + over,
       {"Sa"}},
      {"slides", shape("a") + "</Slide>\n" + repeat("<Slide/>\n", kMaxSlides - 1) +
                     "<Slide duration=\"1\"><SlideName>T</SlideName>" + shape("t") + "</Slide><Slide>",
       "memory.vaz, line " + std::to_string(10 + kMaxSlides) + ", record <Slide>: more than " +
           std::to_string(kMaxSlides) + " slides" + over,
       {"Sa"}},
      {"behaviours", shape("a") + repeat("<Behaviour/>\n", kMaxBehaviours) + "<Behaviour type=\"sync\"/>\n",
       "memory.vaz, line " + std::to_string(10 + kMaxBehaviours) + ", record <Behaviour>: more than " +
           std::to_string(kMaxBehaviours) + " behaviours" + over,
       {"Sa"}},
      {"nesting", shape("a") + repeat("<g>", kMaxRecordDepth) + shape("deep") + repeat("</g>", kMaxRecordDepth) +
                      "\n" + shape("b"),
       "memory.vaz, line 10, record <g>: records nested deeper than " + std::to_string(kMaxRecordDepth) +
           " levels; no movie is written",
       {"Sa", "Sb"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    walk(std::string(kHead) + c.body + "</Slide></Layer></dedaCourse>");
    EXPECT_EQ(limitLines(), Strings{c.line});
    EXPECT_EQ(names(0), c.frame0);
    // The slide's label shows the walk went on normally before the limit.
    EXPECT_EQ(TSwfMovie::getInstance().frameLabels().at(0), "S");
    try {
      parser_->complete();
      ADD_FAILURE() << "an incomplete movie was completed";
    } catch (const ESWFCapacityError& e) {
      EXPECT_EQ(std::string(e.what()), c.line);
    }
    EXPECT_FALSE(fs::exists(dir_ / "out.swf"));
  }
}

TEST_F(DocumentLimits, DocumentsWithinTheLimitsReportNothing) {
  walk(std::string(kHead) + shape("a") + repeat("<dedaElement/>\n", kMaxElements - 2) +
       repeat("<Behaviour/>", kMaxBehaviours) + repeat("<g>", kMaxRecordDepth - 6) + shape("deep") +
       repeat("</g>", kMaxRecordDepth - 6) + "</Slide></Layer></dedaCourse>");
  EXPECT_TRUE(limitLines().empty());
  EXPECT_EQ(names(0), (Strings{"Sa", "Sdeep"}));
}

}  // namespace
