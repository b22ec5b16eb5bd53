// The arrangement and main navigation elements: what they find on the time
// line, the marks and scripts they attach, and their failure paths.
#include "elements/arrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "builder/movie.h"
#include "builder/script.h"
#include "builder/sprite.h"
#include "common/log.h"
#include "movie/swfmovie.h"
#include "swf/actions.h"
#include "swf/controls.h"

namespace {

using Strings = std::vector<std::string>;

// A placed element, with a button inside when asked (the check element).
class TTestElement : public TSwfElement {
 public:
  TTestElement(const std::string& slide, const std::string& name, bool withButton) : withButton_(withButton) {
    setProperty("slide", slide);
    setProperty("name", name);
  }
  void makeandpplace(TFlashMovie& movie, TSwfMovie* timeline) override {
    TSwfElement::makeandpplace(movie, timeline);
    registerAndPlace(movie);
    if (withButton_) button_ = movie.AddButton();
  }
  void removeFromMovie(TFlashMovie& movie) override { movie.RemoveObject(depth_); }

 private:
  bool withButton_;
};

// The placements on the main timeline by instance name.
std::vector<const TFlashPlaceObject*> placements(const TFlashMovie& movie) {
  std::vector<const TFlashPlaceObject*> out;
  for (const auto& obj : movie.ObjectList()) {
    if (auto* p = dynamic_cast<const TFlashPlaceObject*>(obj.get())) out.push_back(p);
  }
  return out;
}

const TFlashPlaceObject* placementNamed(const TFlashMovie& movie, const std::string& name) {
  for (const TFlashPlaceObject* p : placements(movie)) {
    if (p->PlaceTag->HasName && p->PlaceTag->Name == name) return p;
  }
  return nullptr;
}

// The first constant pool of a script, as its entries.
Strings poolOf(TFlashActionScript& script) {
  for (size_t i = 0; i < script.Count(); ++i) {
    if (auto* pool = dynamic_cast<TSWFActionConstantPool*>(script.Action(i))) return pool->ConstantPool;
  }
  return {};
}

bool logHas(const std::string& part) {
  const std::string text = TWarnErrorLog::getInstance().getLogText();
  return text.find(part) != std::string::npos;
}

class ArrangeElementTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void reset() {
    TWarnErrorLog::getInstance().clear();
    TSwfElement::resetDepthCounter();
    timeline_ = std::make_unique<TSwfMovie>();
    movie_ = std::make_unique<TFlashMovie>(0, 0, 800, 600, 12, true);
    timeline_->extendTimeLine(1, 1);
  }

  // Elements of slide S1 in frame 1, made in order, then the arrangement.
  TSwfArrangeElement& arrange(const Strings& childs, const std::vector<std::pair<std::string, bool>>& elements) {
    for (const auto& [name, button] : elements) {
      TSwfElement* e = timeline_->addObject(1, 1, false, std::make_unique<TTestElement>("S1", name, button));
      e->makeandpplace(*movie_, timeline_.get());
    }
    auto created = std::make_unique<TSwfArrangeElement>();
    created->setProperty("slide", "S1");
    created->setProperty("name", "Arr");
    created->setProperty("check_element", "check");
    created->setProperty("solve_element", "Solve");
    created->setProperty("arrangement", "horizontal");
    std::string text;
    for (const std::string& line : childs) text += line + "\r\n";
    created->setProperty("childs", text);
    auto* element = static_cast<TSwfArrangeElement*>(timeline_->addObject(1, 1, false, std::move(created)));
    element->makeandpplace(*movie_, timeline_.get());
    return *element;
  }

  // The timeline goes first: its elements point into the builder movie.
  std::unique_ptr<TFlashMovie> movie_;
  std::unique_ptr<TSwfMovie> timeline_;
};

TEST_F(ArrangeElementTest, PiecesMarksAndScripts) {
  TTestElement* check = nullptr;
  TSwfArrangeElement& a = arrange({"S1", "P1", "S1", "P2", "S1", "Solve", "S1", "Check", "S1", "Missing"},
                                  {{"P1", false}, {"P2", false}, {"Solve", false}, {"Check", true}});
  EXPECT_EQ(a.pieces(), (Strings{"S1P1", "S1P2"}));
  EXPECT_EQ(a.getMakeRank(), 5);

  // Marks: a true_ and a false_ clip per piece, each hiding itself on load.
  for (const char* mark : {"true_S1P1", "false_S1P1", "true_S1P2", "false_S1P2"}) {
    const TFlashPlaceObject* p = placementNamed(*movie_, mark);
    ASSERT_NE(p, nullptr) << mark;
    ASSERT_TRUE(p->PlaceTag->HasClipActions) << mark;
    const auto& records = p->PlaceTag->ClipActionsPtr()->Records;
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->EventFlags, 0x80u) << mark;
    EXPECT_EQ(records[0]->Count(), 4u) << mark;
  }
  // Pieces carry their target script, the check element the init and the
  // button the check script, the arrangement hidePics and three frames.
  auto* piece = const_cast<TFlashPlaceObject*>(placementNamed(*movie_, "S1P1"));
  EXPECT_EQ(poolOf(piece->OnLoad())[1], "targetS1P1_x");
  auto* checkPlace = const_cast<TFlashPlaceObject*>(placementNamed(*movie_, "S1Check"));
  TFlashActionScript& init = checkPlace->OnLoad();
  EXPECT_EQ(poolOf(init)[5], "arrangementS1Arr");
  Strings pushed;
  for (size_t i = 0; i < init.Count(); ++i) {
    if (auto* push = dynamic_cast<TSWFActionPush*>(init.Action(i))) {
      for (const auto& v : push->Values) {
        if (v.ValueType == ptString) pushed.push_back(v.AsString());
      }
    }
  }
  EXPECT_EQ(pushed, (Strings{"arrangementS1Arr", "x", "S1P1", "S1P2", "true_S1P1", "true_S1P2", "false_S1P1",
                             "false_S1P2"}));
  check = static_cast<TTestElement*>(timeline_->findElement("S1", "Check"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(poolOf(check->getButton()->OnRelease())[4], "arrangementS1Arr");
  EXPECT_EQ(a.getSprite()->FrameCount(), 3);
  auto* own = const_cast<TFlashPlaceObject*>(placementNamed(*movie_, "S1Arr"));
  ASSERT_NE(own, nullptr);
  auto* hidePics = dynamic_cast<TSWFActionDefineFunction*>(own->OnLoad().Action(0));
  ASSERT_NE(hidePics, nullptr);
  EXPECT_EQ(hidePics->FunctionName, "hidePics");
  EXPECT_FALSE(logHas("Wrong count"));
}

TEST_F(ArrangeElementTest, FailurePaths) {
  struct Case {
    Strings childs;
    std::vector<std::pair<std::string, bool>> elements;
    Strings pieces;
    std::string logged;     // a run-log line that must be there
    bool initWritten;
  };
  const std::vector<Case> cases = {
      // The check element listed first: no pieces for it, no init.
      {{"S1", "Check", "S1", "P1"}, {{"P1", false}, {"Check", true}}, {"S1P1"},
       "Anordnung S1Arr: keine Teile vor dem Prüfelement S1Check", false},
      // An odd count: logged, the unpaired line unused.
      {{"S1", "P1", "S1"}, {{"P1", false}}, {"S1P1"}, "Wrong count in InternalData, TswfArrangeElement.makeandpplace",
       false},
      // A check element without a button: no check script, the rest is made.
      {{"S1", "P1", "S1", "Check"}, {{"P1", false}, {"Check", false}}, {"S1P1"},
       "Prüfelement S1Check der Anordnung S1Arr ist kein Button", true},
  };
  for (const Case& c : cases) {
    reset();
    TSwfArrangeElement& a = arrange(c.childs, c.elements);
    EXPECT_EQ(a.pieces(), c.pieces) << c.logged;
    EXPECT_TRUE(logHas(c.logged)) << TWarnErrorLog::getInstance().getLogText();
    EXPECT_NE(placementNamed(*movie_, "true_S1P1"), nullptr) << c.logged;
    const TFlashPlaceObject* check = placementNamed(*movie_, "S1Check");
    if (check) {
      EXPECT_EQ(check->PlaceTag->HasClipActions, c.initWritten) << c.logged;
    }
  }
}

TEST(MainNaviElementTest, StopsFrameOneAndNavigatesOnce) {
  TSwfElement::resetDepthCounter();
  TFlashMovie movie(0, 0, 800, 600, 12, true);
  TSwfMovie timeline;
  timeline.extendTimeLine(1, 2);
  auto* first = static_cast<TSwfMainNaviElement*>(
      timeline.addObject(0, 0, true, std::make_unique<TSwfMainNaviElement>()));
  auto* record = static_cast<TSwfMainNaviElement*>(
      timeline.addObject(2, 1, false, std::make_unique<TSwfMainNaviElement>()));
  auto* sameFrame = static_cast<TSwfMainNaviElement*>(
      timeline.addObject(1, 1, false, std::make_unique<TSwfMainNaviElement>()));
  first->makeandpplace(movie, &timeline);
  TFlashActionScript& frame = movie.FrameActions();
  ASSERT_GT(frame.Count(), 0u);
  EXPECT_EQ(frame.Action(frame.Count() - 1)->ActionCode, 0x07) << "Stop";
  EXPECT_TRUE(first->writesKeyNavigation());
  EXPECT_EQ(first->getLinkageName(), "S_");
  EXPECT_EQ(poolOf(first->getPlacement()->OnKeyDown())[4], "showNextSlide");
  EXPECT_EQ(first->getSprite()->FrameCount(), 1);

  // "MainNavi" records add no second key script beside the time line's own,
  // in frame 1 as in a later frame.
  sameFrame->makeandpplace(movie, &timeline);
  EXPECT_FALSE(sameFrame->writesKeyNavigation());
  movie.ShowFrame();
  record->makeandpplace(movie, &timeline);
  EXPECT_FALSE(record->writesKeyNavigation());
  EXPECT_FALSE(record->getPlacement()->PlaceTag->HasClipActions);
}

}  // namespace
