// The byte code of the action behaviours and animations, written to bytes and
// read back, one decoded action per line; and the settings they take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "behaviours/actions.h"
#include "behaviours/animations.h"
#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "common/log.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"
#include "tests/support/listing.h"

namespace {




// L.addAction(<object on the stack>) with L pushed as a string.
Listing addAction(const std::string& list) {
  return {"Push 1 \"" + list + "\"", "GetVariable", "Push \"addAction\"", "CallMethod", "Pop"};
}

class ActionScripts : public ::testing::Test {
 protected:
  void SetUp() override {
    TBehaviour::resetCounter();
    TWarnErrorLog::getInstance().clear();
  }
  Listing make(TBehaviour& b, const std::string& element = "S1Btn", const std::string& value = "") {
    b.make(element, 255, value, movie_);
    return decode(movie_);
  }
  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};

TEST_F(ActionScripts, ActionListCreatesTheEngineListForItsEvent) {
  TBevActionList list;
  list.setProperty(" eventType ", "mPressed");
  list.setProperty("SLIDENAME", "S1");
  list.setProperty("elemName", "ignored");
  EXPECT_EQ(make(list), (Listing{
                            R"(ConstantPool "slide_name" "S1" "bev_0" "EVENT_MPRESSED" "S1Btn" "LinkedActionList")",
                            "Push constant:0 constant:1", "DefineLocal",  // var slide_name = "S1"
                            "Push constant:2 constant:3", "GetVariable",  // B, EVENT_MPRESSED
                            "Push constant:0", "GetVariable", "Push constant:4", "GetVariable",
                            "Push 3 constant:5", "NewObject", "DefineLocal",
                        }));
  EXPECT_EQ(list.getElementName(), "ignored");
}

TEST_F(ActionScripts, EventNamesMapExactlyAndOthersLeaveTheEvent) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"mPressed", "EVENT_MPRESSED"}, {"mEntered", "EVENT_MENTERED"}, {"mExited", "EVENT_MEXITED"},
      {"mReleased", "EVENT_MRELEASED"}, {"mDragged", "EVENT_MDRAGGED"}, {"mClicked", "EVENT_MCLICKED"},
      {"mMoved", "EVENT_MMOVED"}, {"onEnter", "EVENT_ONENTER"}, {"linked", "EVENT_LINKED"}};
  for (const auto& [value, event] : table) {
    TBevActionList list;
    list.setProperty("eventType", value);
    EXPECT_EQ(list.getEvent(), event) << value;
    list.setProperty("eventType", "MCLICKED");  // case matters for the value
    EXPECT_EQ(list.getEvent(), event) << value;
  }
}

TEST_F(ActionScripts, SimpleActions) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TBevAction>()> build;
    Listing creation;
  };
  const std::vector<Case> cases = {
      {"hide",
       [] {
         auto a = std::make_unique<TBevHideAction>();
         a->setProperty("elem", "S1Box");
         a->setProperty("ELEM", "not the exact key");
         return a;
       },
       {"Push \"S1Box\"", "GetVariable", "Push 1 \"HideAction\"", "NewObject"}},
      {"show",
       [] {
         auto a = std::make_unique<TBevShowAction>();
         a->setProperty("elem", "S1Box");
         return a;
       },
       {"Push \"S1Box\"", "GetVariable", "Push 1 \"ShowAction\"", "NewObject"}},
      {"next", [] { return std::make_unique<TBevNextSlideAction>(); }, {"Push 0 \"NextSlideAction\"", "NewObject"}},
      {"prev", [] { return std::make_unique<TBevPrevSlideAction>(); }, {"Push 0 \"PrevSlideAction\"", "NewObject"}},
      {"goto",
       [] {
         auto a = std::make_unique<TBevGotoSlideAction>();
         a->setProperty("slide_name", "Chapter2");
         a->setProperty("Slide_Name", "not the exact key");
         return a;
       },
       {"Push \"Chapter2\" 1 \"GotoSlideAction\"", "NewObject"}},
  };
  for (const Case& c : cases) {
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    auto action = c.build();
    action->setProperty(" ActionList", "bev_7");
    action->make("S1Btn", 255, "", movie);
    EXPECT_EQ(decode(movie), concat({c.creation, addAction("bev_7")})) << c.name;
  }
  // The argument count of the step actions is a double.
  TBevNextSlideAction next;
  next.make("S1Btn", 255, "", movie_);
  const auto* push = dynamic_cast<const TSWFActionPush*>(movie_.FrameActions().Action(0));
  ASSERT_NE(push, nullptr);
  EXPECT_EQ(push->Values[0].ValueType, ptDouble);
}

TEST_F(ActionScripts, DelayLinksThreeLists) {
  TBevDelay delay;
  delay.setProperty("actionList", "bev_1");
  delay.setProperty("ACTIONLIST2", "bev_2");
  delay.setProperty("actionList3", "bev_3");
  delay.setProperty("length", "3");
  delay.setProperty("length", "soon");  // logged, kept
  EXPECT_EQ(delay.getLength(), 3);
  ASSERT_EQ(TWarnErrorLog::getInstance().entries().size(), 1u);
  EXPECT_EQ(TWarnErrorLog::getInstance().entries()[0].message,
            "Konvertierung von key(length)= value(soon) fehlgeschlagen");
  EXPECT_EQ(make(delay), (Listing{
                             R"(ConstantPool "bev_2" "bev_1" "setLinkedAction" "Pause" "addAction" "bev_3")",
                             // bev_1.setLinkedAction(bev_2)
                             "Push constant:0", "GetVariable", "Push 1 constant:1", "GetVariable",
                             "Push constant:2", "CallMethod", "Pop",
                             // bev_2.addAction(new Pause(3))
                             "Push 3 1 constant:3", "NewObject", "Push 1 constant:0", "GetVariable",
                             "Push constant:4", "CallMethod", "Pop",
                             // bev_2.setLinkedAction(bev_3)
                             "Push constant:5", "GetVariable", "Push 1 constant:0", "GetVariable",
                             "Push constant:2", "CallMethod", "Pop",
                         }));
}

TEST_F(ActionScripts, ArrangeTaskCreatedOncePerFrameAndAddsEachPiece) {
  auto task = TBehaviourFactory::create("Arrange");
  ASSERT_NE(task, nullptr);
  task->setProperty("arrangetype", "horizontal");
  task->setProperty("TRIES", "259");  // low 8 bits
  task->setProperty("tries", "9");    // exact key only
  task->make("S1A", 1, "1", movie_);
  const Listing expected = {
      R"(ConstantPool "bev_0" "horizontal" "ArrangeTask" "1" "S1A" "addElem")",
      "Push constant:0", "GetVariable", "Push undefined", "Equals2", "Not", "If label 1",
      "Push constant:0 3 constant:1 2 constant:2", "NewObject", "DefineLocal", "label 1:",
      // bev_0.addElem(S1A, <variable "1">)
      "Push constant:3", "GetVariable", "Push constant:4", "GetVariable",
      "Push 2 constant:0", "GetVariable", "Push constant:5", "CallMethod", "Pop",
  };
  EXPECT_EQ(decode(movie_), expected);
}

// ---- animations ----------------------------------------------------------------------------

// An animation as the flash script fills it: stage 800 x 600, the owner 10 % x 20 %.
using Settings = std::vector<std::pair<std::string, std::string>>;
std::unique_ptr<TBevAnimate> animation(const Settings& settings) {
  auto a = std::make_unique<TBevAnimate>();
  a->setProperty("screenWidth", "800");
  a->setProperty("screenHeight", "600");
  a->setProperty("current_width", "10");
  a->setProperty("current_height", "20");
  a->setProperty("elemName", "S1Box");
  a->setProperty("actionList", "bev_0");
  a->setProperty("steps", "10");
  for (const auto& [k, v] : settings) a->setProperty(k, v);
  return a;
}

struct Step {
  std::string property;
  int32_t start, end;
  bool operator==(const Step&) const = default;
};
std::vector<Step> stepsOf(const TBevAnimate& a) {
  std::vector<Step> out;
  for (const auto& s : a.steps()) out.push_back({s.property, s.start, s.end});
  return out;
}
std::ostream& operator<<(std::ostream& os, const Step& s) {
  return os << s.property << " " << s.start << ".." << s.end;
}

TEST(AnimateConversion, PropertyByStartKind) {
  struct Case {
    const char* what;
    Settings settings;
    std::vector<Step> want;
  };
  const std::vector<Case> cases = {
      // Corner percent to centre pixels: the end with the current width.
      {"x from current", {{"start_x", "-1"}, {"end_x", "50"}}, {{"PROPERTY_X", -1, 440}}},
      // A given start takes the current width too (not -1 x 0.5).
      {"x from 10 %", {{"start_x", "10"}, {"end_x", "50"}}, {{"PROPERTY_X", 120, 440}}},
      {"y from current", {{"start_y", "-1"}, {"end_y", "50"}}, {{"PROPERTY_Y", -1, 360}}},
      {"y from 0 %", {{"start_y", "0"}, {"end_y", "50"}}, {{"PROPERTY_Y", 60, 360}}},
      // An end width given moves the end centre with it.
      {"x with a width", {{"start_x", "-1"}, {"end_x", "50"}, {"end_width", "20"}, {"start_width", "-1"}},
       {{"PROPERTY_X", -1, 480}, {"PROPERTY_WIDTH", -1, 160}}},
      {"width from 5 %", {{"start_width", "5"}, {"end_width", "20"}}, {{"PROPERTY_WIDTH", 40, 160}}},
      // End 0: the current size, here the same as the start.
      {"width to current", {{"start_width", "10"}, {"end_width", "0"}}, {}},
      {"height from current", {{"start_height", "-1"}, {"end_height", "50"}}, {{"PROPERTY_HEIGHT", -1, 300}}},
      // Colours, opacity and rotation are written as given, floored.
      {"opacity", {{"start_opacity", "-1"}, {"end_opacity", "30"}}, {{"PROPERTY_ALPHA", -1, 30}}},
      {"opacity unchanged", {{"start_opacity", "40"}, {"end_opacity", "40.7"}}, {}},
      {"red", {{"start_red", "0"}, {"end_red", "255"}}, {{"PROPERTY_RED", 0, 255}}},
      {"background green", {{"start_background_green", "-1"}, {"end_background_green", "99.9"}},
       {{"PROPERTY_BACKGROUND_GREEN", -1, 99}}},
      {"rotation", {{"START_ROTATION", "-1"}, {"end_rotation", "-90.5"}}, {{"PROPERTY_ROTATION", -1, -91}}},
      // The make order, whatever the order of the settings.
      {"order", {{"end_rotation", "10"}, {"end_blue", "5"}, {"end_y", "0"}, {"end_x", "0"}},
       {{"PROPERTY_X", -1, 40}, {"PROPERTY_Y", -1, 60}, {"PROPERTY_BLUE", 0, 5}, {"PROPERTY_ROTATION", 0, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(stepsOf(*animation(c.settings)), c.want) << c.what;
}

TEST(AnimateConversion, MakingTwiceWritesTheSameScript) {
  TBehaviour::resetCounter();
  auto a = animation({{"start_x", "10"}, {"end_x", "50"}, {"start_width", "5"}, {"end_width", "20"}});
  TFlashMovie first(0, 0, 800, 600, 12, true), second(0, 0, 800, 600, 12, true);
  a->make("S1Btn", 255, "", first);
  a->make("S1Btn", 255, "", second);
  const Listing once = decode(first);
  EXPECT_EQ(decode(second), once);
  const Listing expected = concat({
      // new Animate(S1Box, PROPERTY_X, 100, 480, 10): 800 x 10 % + 40 / 2 to 800 x 50 % + 160 / 2
      {"Push 10 480 100 \"PROPERTY_X\"", "GetVariable", "Push \"S1Box\"", "GetVariable", "Push 5 \"Animate\"",
       "NewObject"},
      addAction("bev_0"),
      {"Push 10 160 40 \"PROPERTY_WIDTH\"", "GetVariable", "Push \"S1Box\"", "GetVariable",
       "Push 5 \"Animate\"", "NewObject"},
      addAction("bev_0"),
  });
  EXPECT_EQ(once, expected);
}

TEST(AnimateConversion, BadNumbersAreLoggedAndKept) {
  TWarnErrorLog::getInstance().clear();
  auto a = animation({{"end_x", "20"}, {"end_x", "far"}, {"steps", "many"}});
  EXPECT_EQ(a->range(TBevAnimate::X).end, 20);
  EXPECT_EQ(a->getSteps(), 10);
  EXPECT_EQ(TWarnErrorLog::getInstance().entries().size(), 2u);
}

TEST_F(ActionScripts, AnimateRelated) {
  TBevAnimateRelated related;
  related.setProperty("propertyName", "Alpha");
  related.setProperty("propertyname", "rotation");  // not a related property: kept
  related.setProperty("elemName", "S1A");
  related.setProperty("relatedElemName", "S1B");
  related.setProperty("ACTIONLIST", "bev_4");
  related.setProperty("offset", "5.4");
  related.setProperty("steps", "20");
  EXPECT_EQ(related.getProperty(), "PROPERTY_ALPHA");
  EXPECT_EQ(make(related), concat({
                               {"Push 20 5 \"PROPERTY_ALPHA\"", "GetVariable", "Push \"S1B\"", "GetVariable",
                                "Push \"S1A\"", "GetVariable", "Push 5 \"AnimateRelated\"", "NewObject"},
                               addAction("bev_4"),
                           }));
  // A wild offset stays inside the integer it is written as.
  TBevAnimateRelated wild;
  wild.setProperty("offset", "-1E300");
  TFlashMovie movie(0, 0, 800, 600, 12, true);
  wild.make("S1Btn", 255, "", movie);
  EXPECT_EQ(decode(movie)[0], "Push 0 -2147483648 \"\"");
  const std::vector<std::pair<std::string, std::string>> names = {
      {"red", "PROPERTY_RED"},     {"green", "PROPERTY_GREEN"},   {"blue", "PROPERTY_BLUE"},
      {"x", "PROPERTY_X"},         {"Y", "PROPERTY_Y"},           {"width", "PROPERTY_WIDTH"},
      {"height", "PROPERTY_HEIGHT"}, {"background_red", "PROPERTY_BACKGROUND_RED"},
      {"BACKGROUND_GREEN", "PROPERTY_BACKGROUND_GREEN"}, {"background_blue", "PROPERTY_BACKGROUND_BLUE"}};
  for (const auto& [value, property] : names) {
    TBevAnimateRelated r;
    r.setProperty("propertyName", value);
    EXPECT_EQ(r.getProperty(), property) << value;
  }
}

}  // namespace
