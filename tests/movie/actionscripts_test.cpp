// The generated control scripts, written to bytes and read back with our own
// reader: branch targets, push types and pool indices as the player sees them.
#include "movie/actionscripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/movie.h"
#include "builder/script.h"
#include "builder/sprite.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"
#include "tests/support/listing.h"

namespace {




// Push values with their types, as written in the file.
std::vector<std::pair<uint8_t, std::string>> pushTypes(TSWFActionList& actions) {
  std::vector<std::pair<uint8_t, std::string>> out;
  for (const auto& a : actions) {
    if (auto* push = dynamic_cast<const TSWFActionPush*>(a.get())) {
      for (const auto& v : push->Values) {
        const bool constant = v.ValueType == ptConstant8 || v.ValueType == ptConstant16;
        out.emplace_back(v.ValueType, constant ? "constant:" + std::to_string(v.AsInteger()) : "");
      }
    }
  }
  return out;
}

class ControlScripts : public ::testing::Test {
 protected:
  TFlashPlaceObject& placement() {
    TFlashSprite* sprite = movie_.AddSprite();
    return *movie_.PlaceObject(sprite, 2);
  }
  TSwfActionScripts& scripts = TSwfActionScripts::getInstance();
  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};

TEST_F(ControlScripts, KeyNavigationTestsEnterThenBackspace) {
  TFlashPlaceObject& place = placement();
  scripts.addKeyNavigation(place);
  const auto keyTest = [](const std::string& code, const std::string& label, const std::string& method) {
    return Listing{"Push 0 constant:0", "GetVariable", "Push constant:1", "CallMethod",  // Key.getCode()
                   "Push " + code, "Equals2", "Not", "If " + label,
                   "Push 0 0 constant:2", "GetVariable", "Push constant:3", "CallMethod",  // ActionEngine.getInstance()
                   "Push " + method, "CallMethod", "Pop", label + ":"};
  };
  const Listing expected = concat({
      {R"(ConstantPool "Key" "getCode" "ActionEngine" "getInstance" "showNextSlide" "showPrevSlide")"},
      keyTest("13", "label 1", "constant:4"),
      keyTest("8", "label 2", "constant:5"),
  });
  TSWFActionList& actions = *place.OnKeyDown().ActionList;
  EXPECT_EQ(decode(actions), expected);
  // Argument counts are doubles, key codes integers.
  const auto types = pushTypes(actions);
  ASSERT_GE(types.size(), 3u);
  EXPECT_EQ(types[0].first, ptDouble);
  EXPECT_EQ(types[3].first, ptInteger);
  // The script sits on the key-down clip event (bit 1).
  ASSERT_TRUE(place.PlaceTag->HasClipActions);
}

Listing clipArray(int target, const std::string& prefix, const std::vector<std::string>& names) {
  Listing out = {"Push constant:" + std::to_string(target) + " constant:0", "GetVariable",
                 "Push \"" + prefix + names[0] + "\"", "GetMember"};
  for (size_t i = 1; i < names.size(); ++i) {
    out.insert(out.end(), {"Push constant:0", "GetVariable", "Push \"" + prefix + names[i] + "\"", "GetMember"});
  }
  out.insert(out.end(), {"Push " + std::to_string(names.size()) + " constant:1", "NewObject", "SetVariable"});
  return out;
}

TEST_F(ControlScripts, ArrangeInitBuildsTheArraysSortsAndMixes) {
  struct Case {
    std::string direction;
    std::string axis;
    std::vector<std::string> pieces;
  };
  for (const Case& c : {Case{"Horizontal", "x", {"S1P1", "S1P2"}}, Case{"vertical", "y", {"S1P1"}},
                        Case{"", "y", {"S1P1", "S1P2", "S1P3"}}}) {
    TFlashActionScript script;
    scripts.addArrangeInit(script, c.direction, "S1Arr", c.pieces);
    const Listing expected = concat({
        {R"(ConstantPool "_root" "Array" "refArray" "trueArray" "falseArray" "arrangementS1Arr" "x" "orderX" "orderY" "sort" "mixIt")"},
        {"Push constant:0", "GetVariable", R"(Push "arrangementS1Arr" ")" + c.axis + "\"", "SetMember"},
        clipArray(2, "", c.pieces),
        clipArray(3, "true_", c.pieces),
        clipArray(4, "false_", c.pieces),
        {"Push constant:0", "GetVariable", "Push constant:5", "GetMember", "Push constant:6", "Equals2", "Not",
         "If label 1",
         "Push constant:7", "GetVariable", "Push 1 constant:2", "GetVariable", "Push constant:9", "CallMethod", "Pop",
         "Jump label 2", "label 1:",
         "Push constant:8", "GetVariable", "Push 1 constant:2", "GetVariable", "Push constant:9", "CallMethod", "Pop",
         "label 2:",
         // mixIt(_root["arrangementS1Arr"], refArray)
         "Push constant:2", "GetVariable", "Push constant:0", "GetVariable", "Push constant:5", "GetMember",
         "Push 2 constant:10", "CallFunction", "Pop"},
    });
    EXPECT_EQ(decode(*script.ActionList), expected) << c.direction;
  }
  TFlashActionScript empty;
  scripts.addArrangeInit(empty, "horizontal", "S1Arr", {});
  EXPECT_EQ(empty.Count(), 0u) << "no pieces, no init";
}

TEST_F(ControlScripts, CheckScriptComparesTheSortedCopy) {
  TFlashButton* button = movie_.AddButton();
  scripts.addCheckScript(*button, "S1Arr");
  const Listing expected = {
      R"(ConstantPool "checkArray" "refArray" "slice" "_root" "arrangementS1Arr" "x" "orderX" "sort" "orderY" "falseArray" "trueArray" "showOrHide")",
      "Push constant:0 0 constant:1", "GetVariable", "Push constant:2", "CallMethod", "DefineLocal",
      "Push constant:3", "GetVariable", "Push constant:4", "GetMember", "Push constant:5", "Equals2", "Not",
      "If label 1",
      "Push constant:6", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:7", "CallMethod", "Pop",
      "Jump label 2", "label 1:",
      "Push constant:8", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:7", "CallMethod", "Pop",
      "label 2:",
      "Push constant:9", "GetVariable", "Push constant:10", "GetVariable", "Push constant:0", "GetVariable",
      "Push constant:1", "GetVariable", "Push 4 constant:11", "CallFunction", "Pop"};
  EXPECT_EQ(decode(*button->OnRelease().ActionList), expected);
}

Listing moveStep(const std::vector<std::string>& names) {
  Listing out;
  std::string pool = R"(ConstantPool "loops" "_root")";
  for (const std::string& n : names) pool += " \"" + n + R"(" "_x" "xdiv)" + n + R"(" "_y" "ydiv)" + n + "\"";
  out = {pool, "Push constant:0 constant:0", "GetVariable", "Increment", "SetVariable"};
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t k = 5 * i + 2;
    for (size_t axis : {k + 1, k + 3}) {
      const auto c = [](size_t n) { return "constant:" + std::to_string(n); };
      out.insert(out.end(), {"Push constant:1", "GetVariable", "Push " + c(k), "GetMember",
                             "Push " + c(axis) + " constant:1", "GetVariable", "Push " + c(k), "GetMember",
                             "Push " + c(axis), "GetMember", "Push constant:1", "GetVariable",
                             "Push " + c(axis + 1), "GetMember", "Add2", "SetMember"});
    }
  }
  return out;
}

TEST_F(ControlScripts, ArrangementClipFrames) {
  const std::vector<std::string> names = {"S1P1", "S1P2"};
  TFlashActionScript frame1, frame2, frame3;
  scripts.addArrangeFrameScript(frame1, 1, names);
  scripts.addArrangeFrameScript(frame2, 2, names);
  scripts.addArrangeFrameScript(frame3, 3, names);
  EXPECT_EQ(decode(*frame1.ActionList), (Listing{"Stop", R"(Push "loops" 0)", "SetVariable"}));
  EXPECT_EQ(decode(*frame2.ActionList), moveStep(names));
  EXPECT_EQ(decode(*frame3.ActionList),
            concat({moveStep(names), {"Push constant:0", "GetVariable", "Push 20", "Less2", "Not", "If label 1",
                                      "GotoFrame 1", "Play", "Jump label 2", "label 1:", "GotoFrame 0", "label 2:"}}));
  // Twelve entries with two pieces, "_x" and "_y" repeated per piece.
  auto* pool = dynamic_cast<const TSWFActionConstantPool*>(frame2.Action(0));
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->ConstantPool.size(), 12u);
}

TEST_F(ControlScripts, SixtyPiecesReachThePoolThroughSixteenBitIndices) {
  std::vector<std::string> names;
  for (int i = 1; i <= 60; ++i) names.push_back("S1P" + std::to_string(i));
  TFlashActionScript frame;
  scripts.addArrangeFrameScript(frame, 2, names);
  EXPECT_EQ(decode(*frame.ActionList), moveStep(names));
  bool sawWide = false;
  for (const auto& [type, text] : pushTypes(*frame.ActionList)) {
    if (text.empty()) continue;
    const int index = std::stoi(text.substr(text.find(':') + 1));
    EXPECT_EQ(type, index > 255 ? ptConstant16 : ptConstant8) << text;
    sawWide = sawWide || index > 255;
  }
  EXPECT_TRUE(sawWide);
}

TEST_F(ControlScripts, PieceTargetAndHidePics) {
  TFlashPlaceObject& piece = placement();
  scripts.addPieceTargetScript(piece, "S1P1");
  EXPECT_EQ(decode(*piece.OnLoad().ActionList),
            (Listing{R"(ConstantPool "_root" "targetS1P1_x" "this" "_x" "targetS1P1_y" "_y")",
                     "Push constant:0", "GetVariable", "Push constant:1 constant:2", "GetVariable", "Push constant:3",
                     "GetMember", "SetMember",
                     "Push constant:0", "GetVariable", "Push constant:4 constant:2", "GetVariable", "Push constant:5",
                     "GetMember", "SetMember",
                     R"(Push "_root")", "GetVariable", R"(Push "target")", "GetMember", R"(Push "_x")", "GetMember",
                     "Trace"}));

  TFlashPlaceObject& arrangement = placement();
  scripts.addHidePicsFunction(arrangement, {"S1P1", "S1P2"});
  const auto hide = [](const std::string& mark) {
    return Listing{R"(Push "_root")", "GetVariable", "Push \"" + mark + "\"", "GetMember", R"(Push "_visible" false)",
                   "SetMember"};
  };
  EXPECT_EQ(decode(*arrangement.OnLoad().ActionList),
            concat({{"DefineFunction hidePics() end label 1"}, hide("false_S1P1"), hide("false_S1P2"),
                    hide("true_S1P1"), hide("true_S1P2"), {"label 1:"}}));
}

}  // namespace
