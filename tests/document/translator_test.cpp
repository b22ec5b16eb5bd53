#include "document/translator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "common/log.h"
#include "common/settings.h"
#include "document/dom.h"
#include "document/executors.h"
#include "document/parser.h"
#include "elements/arrange.h"
#include "elements/button.h"
#include "elements/image.h"
#include "elements/element.h"
#include "movie/swfmovie.h"
#include "swf/errors.h"
#include "tests/support/runstate.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

const char* const kSettings =
    R"(<Settings key="boardWidth" value="1024"/><Settings key="boardHeight" value="768"/>)"
    R"(<Settings key="frameRate" value="12"/><Settings key="boardRed" value="1"/>)"
    R"(<Settings key="boardGreen" value="2"/><Settings key="boardBlue" value="3"/>)";

std::string shape(const std::string& name) {
  return R"(<dedaElement elementType="Shape"><Property name="name">)" + name +
         "</Property></dedaElement>";
}

std::string slide(const std::string& duration, const std::string& name, const std::string& body = "") {
  return "<Slide duration=\"" + duration + "\"><SlideName>" + name + "</SlideName>" + body + "</Slide>";
}

std::string layer(const std::string& body) {
  return R"(<Layer name="L" level="0" visible="YES">)" + body + "</Layer>";
}

class TranslatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("vaz_translator");
    resetConversionRun();
    setRunSettings(dir_, 1024, 768);
  }
  void TearDown() override {
    reset();
    fs::remove_all(dir_);
  }
  static void reset() { resetConversionRun(); }

  // Walks the records the way the parser does; the timeline stays for inspection.
  void walk(const std::string& body) {
    doc_ = TDomDocument::parseText("<dedaCourse>" + body + "</dedaCourse>");
    parser_.HandleNodeList(doc_->node().childNodes());
  }

  static Strings log() {
    Strings lines;
    for (const TLogInfo& e : TWarnErrorLog::getInstance().entries()) lines.push_back(e.message);
    return lines;
  }
  static bool logged(const std::string& line) {
    const Strings lines = log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The document's elements; the navigation element the time line brings is left out.
  static Strings names(size_t frame) {
    Strings out;
    for (TSwfElement* e : TSwfMovie::getInstance().frameElements(frame)) {
      if (!dynamic_cast<TSwfMainNaviElement*>(e)) out.push_back(e->getFullName());
    }
    return out;
  }
  static Strings removals(size_t frame) {
    Strings out;
    for (TSwfElement* e : TSwfMovie::getInstance().frameRemovals(frame)) out.push_back(e->getFullName());
    return out;
  }

  fs::path dir_;
  std::unique_ptr<TDomDocument> doc_;
  TVazXMLParser parser_;
};

TEST_F(TranslatorTest, SlidesFollowEachOtherWithinALayer) {
  walk(std::string(kSettings) + "<TimeLine/>" +
       layer(slide("3", "A", shape("a")) + slide("1", "B", shape("b")) + slide("5", "C", shape("c"))));
  TSwfMovie& timeline = TSwfMovie::getInstance();
  ASSERT_EQ(timeline.frameCount(), 9u);
  EXPECT_EQ(names(0), Strings{"Aa"});
  EXPECT_EQ(names(3), Strings{"Bb"});
  EXPECT_EQ(names(4), Strings{"Cc"});
  EXPECT_EQ(removals(2), Strings{"Aa"});
  EXPECT_EQ(removals(3), Strings{"Bb"});
  EXPECT_EQ(removals(8), Strings{"Cc"});
  for (const char* line : {">------ FrameNr auf 1 gesetzt ------<", ">------ FrameNr auf 4 gesetzt ------<",
                           ">------ FrameNr auf 5 gesetzt ------<", ">------ Slide Duration auf 5 gesetzt ------<",
                           ">------ Slide Name \"C\" gesetzt ------<", ">----- Movie wurde erstellt -----<"}) {
    EXPECT_TRUE(logged(line)) << line;
  }
  EXPECT_EQ(timeline.frameLabels(), (Strings{"A", "B", "C"}));
}

TEST_F(TranslatorTest, EveryLayerStartsAtFrameOne) {
  walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("4", "Long", shape("x"))) +
       layer(slide("2", "P", shape("y")) + slide("2", "Q", shape("z"))));
  EXPECT_EQ(TSwfMovie::getInstance().frameCount(), 4u);
  EXPECT_EQ(names(0), (Strings{"Longx", "Py"}));
  EXPECT_EQ(names(2), Strings{"Qz"});
  const Strings lines = log();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ">------ Reset Frame auf 1 ------<"), 2);
}

TEST_F(TranslatorTest, BadDurationsLeaveTheFrameModelAlone) {
  struct Case {
    std::string record, line;
  };
  const std::vector<Case> cases = {
      {R"(<Slide duration="abc"/>)", "Attribut Duration ist kein Zahlenwert"},
      {R"(<Slide duration="-1"/>)", "Attribut Duration ist kein Zahlenwert"},
      {R"(<Slide duration="70000"/>)", "Attribut Duration ist kein Zahlenwert"},
      {R"(<Slide length="2"/>)", "Warning: Benötigtes Attribut \"duration\" nicht deklariert"},
  };
  for (const Case& c : cases) {
    reset();
    walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("2", "A") + c.record + slide("3", "B", shape("b"))));
    EXPECT_TRUE(logged(c.line)) << c.record;
    // The next slide starts where the bad one would have started.
    EXPECT_EQ(names(2), Strings{"Bb"}) << c.record;
    EXPECT_EQ(TSwfMovie::getInstance().frameCount(), 5u) << c.record;
  }
}

TEST_F(TranslatorTest, SlidesPastTheLastFrameAMovieCanHaveEndTheRun) {
  // 65535 frames fit; one more would wrap round onto the first slides.
  walk(std::string(kSettings) + "<TimeLine/>" +
       layer(slide("40000", "A", shape("a")) + slide("25535", "B", shape("b"))));
  EXPECT_EQ(TSwfMovie::getInstance().frameCount(), 65535u);
  reset();
  fs::remove(dir_ / "out.swf");
  walk(std::string(kSettings) + "<TimeLine/>" +
       layer(slide("40000", "A", shape("a")) + slide("25536", "B", shape("b")) + slide("2", "C", shape("c"))));
  const std::string problem =
      "a slide of 25536 frames from frame 40001 would end after frame 65535, the most a movie can have";
  EXPECT_TRUE(logged(problem));
  // The slide is left out; the run fails when the movie is completed.
  EXPECT_EQ(TSwfMovie::getInstance().frameCount(), 40002u);
  try {
    TSwfMovie::destroyInstance();
    ADD_FAILURE() << "a movie without its last slides was completed";
  } catch (const ESWFCapacityError& e) {
    EXPECT_EQ(std::string(e.what()), problem);
  }
  EXPECT_FALSE(fs::exists(dir_ / "out.swf"));
}

TEST_F(TranslatorTest, ElementBeforeTheFirstSlideStaysFromFrameOne) {
  walk(std::string(kSettings) + "<TimeLine/>" + layer(shape("early") + slide("2", "S", shape("s"))));
  EXPECT_EQ(names(0), (Strings{"early", "Ss"}));
  EXPECT_TRUE(removals(0).empty());
  EXPECT_FALSE(logged(">------ !!!! Objekt einfügen nicht möglich !!!! ------<"));
}

TEST_F(TranslatorTest, NeededSettingsDecideWhetherThereIsAMovie) {
  struct Case {
    std::string settings, boardWidth;
    int32_t width;  // twips; 0: no movie
  };
  const std::vector<Case> cases = {
      {kSettings, "1024", 1024 * 20},
      {kSettings, "640", 640 * 20},  // the command line wins
      {kSettings, "", 1024 * 20},    // not a number: the document's value
      {R"(<Settings key="boardWidth" value="800"/><Settings key="boardHeight" value="600"/>)", "1024", 0},
      {R"(<Settings key="boardHeight" value="600"/><Settings key="frameRate" value="12"/>)", "640", 0},
  };
  for (const Case& c : cases) {
    reset();
    TNonParsedInfo::getInstance().setValue("boardWidth", c.boardWidth);
    walk(c.settings + "<TimeLine/>" + layer(slide("1", "S")));
    TFlashMovie* movie = TSwfMovie::getInstance().getFlashMovie();
    EXPECT_EQ(movie ? movie->MovieRect.Right : 0, c.width) << c.settings << " / " << c.boardWidth;
    // The walk goes on without a movie.
    EXPECT_TRUE(logged(">------ Slide Name \"S\" gesetzt ------<"));
  }
  reset();
  TNonParsedInfo::getInstance().setValue("boardWidth", "");
  walk(R"(<Settings key="boardWidth" value="wide"/><Settings key="boardHeight" value="600"/>)"
       R"(<Settings key="frameRate" value="12"/><TimeLine/>)");
  EXPECT_EQ(TSwfMovie::hasInstance() ? TSwfMovie::getInstance().getFlashMovie() : nullptr, nullptr);
  EXPECT_TRUE(logged("Ein Setting ist kein Zahlentyp"));
}

TEST_F(TranslatorTest, BackgroundColourKeepsTransparency) {
  for (const char* transparent : {"0", "-1"}) {
    reset();
    TNonParsedInfo::getInstance().setValue("bgTransparent", transparent);
    walk(std::string(kSettings) + "<TimeLine/>");
    TFlashMovie& movie = *TSwfMovie::getInstance().getFlashMovie();
    EXPECT_EQ(movie.UseBackgroundColor, std::string(transparent) == "0");
    EXPECT_EQ(movie.BackgroundColor().R, 1);
    EXPECT_EQ(movie.BackgroundColor().G, 2);
    EXPECT_EQ(movie.BackgroundColor().B, 3);
  }
}

TEST_F(TranslatorTest, RecordsWithoutTheirAttributesAreLogged) {
  struct Case {
    std::string records, line;
  };
  const std::vector<Case> cases = {
      {R"(<Settings key="frameRate"/>)", "Tag falsch deklariert(Settings)"},
      {R"(<Layer level="0" visible="YES"/>)", "Benötigtes Attribut nicht deklariert"},
      {R"(<Layer name="L" level="top" visible="YES"/>)", "Attribut Level ist kein Zahlenwert"},
      {R"(<dedaElement type="Shape"/>)", "Benötigtes Attribut \"elementType\" nicht deklariert"},
      {shape("a") + R"(<Property key="x">x</Property>)", "Warning: Benötigtes Attribut \"name\" nicht deklariert"},
      {R"(<Behaviour name="sync"/>)", "Warning: Benötigtes Attribut \"name\" nicht deklariert"},
      {R"(<Snapshot name="n" id="1"/>)", "Warning: Benötigtes Attribut \"name\" nicht deklariert"},
  };
  for (const Case& c : cases) {
    reset();
    walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("1", "S") + c.records));
    EXPECT_TRUE(logged(c.line)) << c.records;
  }
}

TEST_F(TranslatorTest, RecordsWithoutAnyAttributeAreSkippedSilently) {
  // Each bare record sits where it would otherwise log, reset the frame,
  // start a slide, drop the current element or search for a member.
  const auto document = [](const std::string& record) {
    return std::string(kSettings) + "<TimeLine/>" +
           layer(slide("2", "S", shape("a") + record + R"(<Property name="x">5</Property>)") +
                 record + slide("1", "T", shape("b"))) +
           R"(<Behaviour type="sync"><BevElement name="a" slide="S" order="0"/>)" + record +
           R"(<BevSetting name="x">1</BevSetting></Behaviour>)";
  };
  walk(document(""));
  const Strings expected = log();
  ASSERT_EQ(names(2), Strings{"Tb"});
  for (const char* record :
       {"<Settings/>", "<Layer/>", "<Slide/>", "<dedaElement/>", "<Property>9</Property>",
        "<InternalData>9</InternalData>", "<Snapshot/>", "<BevElement/>",
        "<Behaviour/>", "<BevSetting>9</BevSetting>", "<SwitchValue/>", "<Pair>9</Pair>"}) {
    reset();
    walk(document(record));
    EXPECT_EQ(log(), expected) << record;
    EXPECT_EQ(TSwfMovie::getInstance().frameCount(), 3u) << record;
    EXPECT_EQ(names(2), Strings{"Tb"}) << record;
  }
  // A bare Behaviour still ends the behaviour before it.
  reset();
  walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("1", "S", shape("a"))) +
       R"(<Behaviour type="sync"><BevElement name="a" slide="S" order="0"/></Behaviour>)"
       R"(<Behaviour/><BevElement name="a" slide="S" order="1"/>)");
  EXPECT_EQ(TSwfMovie::getInstance().findElement("S", "a")->behaviours().count(), 1);
}

TEST_F(TranslatorTest, ElementTypesIgnoreCaseAndUnknownTypesGiveNone) {
  EXPECT_NE(TVazToSWFHelper::createElement("shape"), nullptr);
  EXPECT_NE(TVazToSWFHelper::createElement("ADVANCEDGRAPHIC"), nullptr);
  EXPECT_EQ(TVazToSWFHelper::createElement("Shapes"), nullptr);
  EXPECT_NE(dynamic_cast<TSwfMainNaviElement*>(TVazToSWFHelper::createElement("mainnavi").get()), nullptr);
  EXPECT_NE(dynamic_cast<TSwfArrangeElement*>(TVazToSWFHelper::createElement("Arrange").get()), nullptr);
  for (const char* type : {"Image", "text", "ADVANCEDIMAGE"}) {
    EXPECT_NE(dynamic_cast<TSwfImageElement*>(TVazToSWFHelper::createElement(type).get()), nullptr) << type;
  }
  EXPECT_NE(dynamic_cast<TSwfButtonElement*>(TVazToSWFHelper::createElement("button").get()), nullptr);
  for (const char* type : {"XText", "editor"}) {
    EXPECT_NE(dynamic_cast<TSwfXText*>(TVazToSWFHelper::createElement(type).get()), nullptr) << type;
  }
  // Properties after an unknown type reach no element.
  walk(std::string(kSettings) + "<TimeLine/>" +
       layer(slide("1", "S", shape("a") + R"(<dedaElement elementType="Circle"><Property name="name">b</Property></dedaElement>)")));
  EXPECT_EQ(names(0), Strings{"Sa"});
  // The time line brings one navigation element, with an empty name, for the whole movie.
  const std::vector<TSwfElement*> first = TSwfMovie::getInstance().frameElements(0);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(dynamic_cast<TSwfMainNaviElement*>(first[0]), nullptr);
  EXPECT_EQ(first[0]->getFullName(), "");
  EXPECT_EQ(TExecutejtapElement::currentElement, nullptr);
}

TEST_F(TranslatorTest, BehavioursGetMasterAndMembers) {
  walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("1", "S", shape("a") + shape("b"))) +
       R"(<Behaviour type="SyNc"><BevElement name="a" slide="S" order="0"/><BevElement name="b" slide="s" order="1"/>)"
       R"(<BevElement name="ghost" slide="S" order="1"/></Behaviour>)"
       R"(<Behaviour type="container"><BevElement name="b" slide="S" order="1"/></Behaviour>)"
       R"(<Behaviour type="teleport"><BevElement name="a" slide="S" order="0"/></Behaviour>)");
  TSwfElement* a = TSwfMovie::getInstance().findElement("S", "a");
  TSwfElement* b = TSwfMovie::getInstance().findElement("S", "b");
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->behaviours().count(), 1);
  ASSERT_EQ(b->behaviours().count(), 2);
  const TBehaviour* sync = a->behaviours().item(0).getBehaviour();
  EXPECT_EQ(sync->getName(), "bev_0");
  EXPECT_EQ(sync->getMaster(), "Sa");
  EXPECT_EQ(b->behaviours().item(0).getBehaviour(), sync);
  EXPECT_EQ(b->behaviours().item(0).getOrder(), 1);
  const TBehaviour* group = b->behaviours().item(1).getBehaviour();
  EXPECT_EQ(group->getName(), "bev_1");
  EXPECT_EQ(group->getMaster(), "");
  // The unknown type used no number; its member went nowhere.
  EXPECT_EQ(TBehaviour::peekCounter(), 2);
  EXPECT_TRUE(logged(">------ !!!! Element finden nicht möglich !!!! ------<"));
}

TEST_F(TranslatorTest, CompletionWritesTheMovieAndForgetsTheElements) {
  walk(std::string(kSettings) + "<TimeLine/>" + layer(slide("1", "S", shape("a"))));
  ASSERT_NE(TExecutejtapElement::currentElement, nullptr);
  TVazToSWFHelper().completeMovie();
  EXPECT_FALSE(TSwfMovie::hasInstance());
  EXPECT_EQ(TExecutejtapElement::currentElement, nullptr);
  EXPECT_TRUE(fs::exists(dir_ / "out.swf"));
}

}  // namespace
