// The byte code of the four switch kinds, written to bytes and read back.
#include "behaviours/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"
#include "tests/support/listing.h"

namespace {




// Builds the reader's spelling of a constant-pool reference, so c(5) gives "constant:5".
std::string c(int k) { return "constant:" + std::to_string(k); }

// Steps 3 to 9: the effect from the two flags, added to the switch. e is the
// pool index of "effect"; the reader numbers labels as the branches name them.
Listing effect(int e, bool useOpacity, bool useColor, const std::string& opacity, const std::string& bgr) {
  // Declares effect as a local and defines useOpacity and useColor as locals holding the flags.
  // Then it picks one of three effects, with opacity tested first: new MakeOpaque(opacity), else
  // new ChangeColor with three values, else new SwapImage(path). Arguments are pushed last first,
  // so bgr "30 20 10" is red 10, green 20, blue 30. The last seven lines call
  // bev_0.addSwitchEffect(effect). With e = 3 the eight names sit at constants 3 to 10.
  return {"Push " + c(e), "DefineLocal2",
          "Push " + c(e + 1) + (useOpacity ? " true" : " false"), "DefineLocal",
          "Push " + c(e + 2) + (useColor ? " true" : " false"), "DefineLocal",
          "Push " + c(e + 1), "GetVariable", "Not", "If label 2",
          "Push " + c(e) + " " + opacity + " 1 " + c(e + 3), "NewObject", "SetVariable", "Jump label 3",
          "label 2:",
          "Push " + c(e + 2), "GetVariable", "Not", "If label 4",
          "Push " + c(e) + " " + bgr + " 3 " + c(e + 4), "NewObject", "SetVariable", "Jump label 5",
          "label 4:",
          "Push " + c(e) + " " + c(e + 5) + " 1 " + c(e + 6), "NewObject", "SetVariable",
          "label 3:", "label 5:",
          "Push " + c(e), "GetVariable", "Push 1 constant:0", "GetVariable", "Push " + c(e + 7), "CallMethod", "Pop"};
}

// Jumps past the creation to label 1 whenever bev_0 is no longer undefined, so a second element of
// the same behaviour reuses the object.
const Listing kGuard = {"Push constant:0", "GetVariable", "Push undefined", "Equals2", "Not", "If label 1"};
// The eight effect names, always contiguous in the pool starting at the effect base, in the order
// that effect() indexes them (e to e + 7).
const std::string kEffectPool = R"("effect" "useOpacity" "useColor" "MakeOpaque" "ChangeColor" "path" "SwapImage" "addSwitchEffect")";

// SetUp resets the counter so the first object made in a test is named bev_0.
class SwitchScripts : public ::testing::Test {
 protected:
  void SetUp() override { TBehaviour::resetCounter(); }
  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};

// The pool here is bev_0 0, lamp 1, OnOffSwitch 2, effect names 3 to 10, S1Master 11, setMaster
// 12, S1Lamp 13 and addElem 14. useOpacity is never set, so it is pushed as false, yet onOpacity
// 99 still appears in the MakeOpaque branch. setMaster lies inside the guard, while addElem comes
// after label 1.
TEST_F(SwitchScripts, OnOffCreatesOnceWithEffectAndMaster) {
  TBevOnOff sw;
  sw.setMaster("S1Master");
  for (auto [k, v] : {std::pair{"Typ:", "lamp"}, {"inverseSwitch", "true"}, {"useColor", "true"}, {"onRed", "10"},
                      {"onGreen", "20"}, {"onBlue", "30"}, {"onOpacity", "99"}}) {
    sw.setProperty(k, v);
  }
  sw.make("S1Lamp", 0, "", movie_);
  const Listing expected = concat({
      {R"(ConstantPool "bev_0" "lamp" "OnOffSwitch" )" + kEffectPool + R"( "S1Master" "setMaster" "S1Lamp" "addElem")"},
      kGuard,
      {"Push constant:0 true constant:1 2 constant:2", "NewObject", "DefineLocal"},  // var bev_0 = new OnOffSwitch("lamp", true)
      effect(3, false, true, "99", "30 20 10"),
      {"Push constant:11", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:12", "CallMethod", "Pop",
       "label 1:",
       "Push constant:13", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:14", "CallMethod", "Pop"},
  });
  // decode is the listing helper used on the whole movie, not the raw bytes.
  EXPECT_EQ(decode(movie_), expected);
}

// When the element is its own master, setMaster is emitted once more after addElem, outside the
// guard, so the last 14 decoded lines are those two calls.
TEST_F(SwitchScripts, OnOffMasterNamesItselfAgain) {
  TBevOnOff sw;
  sw.setMaster("S2Master");
  sw.make("S2Master", 0, "", movie_);
  const Listing lines = decode(movie_);
  ASSERT_GE(lines.size(), 14u);
  // ... label 1:, B.addElem(M), then B.setMaster(M) outside the creation guard.
  EXPECT_EQ(Listing(lines.end() - 14, lines.end()),
            (Listing{"Push constant:13", "GetVariable", "Push 1 constant:0", "GetVariable", "Push constant:14",
                     "CallMethod", "Pop", "Push constant:11", "GetVariable", "Push 1 constant:0", "GetVariable",
                     "Push constant:12", "CallMethod", "Pop"}));
  EXPECT_EQ(lines[lines.size() - 15], "label 1:");
}

// Radio keeps a type string (empty here) at constant 1, which moves every later index up by one.
// Its effect base is 3 and its element sits at 11, while cyclic and sequence use 2 and 10. The
// make order 3 goes into addElem as a second argument, so "Push 3 c(element)" with count 2 gives
// bev_0.addElem(S1R, 3).
TEST_F(SwitchScripts, RadioCyclicSequenceAddMembersWithTheirOrder) {
  struct Case {
    std::function<std::unique_ptr<TBevSwitch>()> make;
    Listing head;   // pool and creation
    int effectBase;
    int element;    // pool index of E
  };
  const std::vector<Case> cases = {
      {[] { return std::make_unique<TBevRadio>(); },
       {R"(ConstantPool "bev_0" "" "RadioSwitch" )" + kEffectPool + R"( "S1R" "addElem")"}, 3, 11},
      {[] { return std::make_unique<TBevCyclic>(); },
       {R"(ConstantPool "bev_0" "CyclicSwitch" )" + kEffectPool + R"( "S1R" "addElem")"}, 2, 10},
      {[] { return std::make_unique<TBevSequence>(); },
       {R"(ConstantPool "bev_0" "SequenceSwitch" )" + kEffectPool + R"( "S1R" "addElem")"}, 2, 10},
  };
  for (const Case& cs : cases) {
    // Each case makes a new behaviour, so the counter must restart or the second case would name
    // its object bev_1.
    TBehaviour::resetCounter();
    TFlashMovie movie{0, 0, 800, 600, 12, true};
    std::unique_ptr<TBevSwitch> sw = cs.make();
    sw->setProperty("prevAndNext", "true");
    sw->setProperty("useOpacity", "true");
    // Both flags are on, but effect() tests useOpacity first, so MakeOpaque with 128 is expected
    // and ChangeColor gets "0 0 0".
    sw->setProperty("useColor", "true");  // opacity wins
    sw->setProperty("onOpacity", "128");
    sw->make("S1R", 3, "", movie);
    // Radio: new RadioSwitch(T, inverse); cyclic and sequence: new X(inverse, prevAndNext).
    const Listing create = cs.effectBase == 3
                               ? Listing{"Push constant:0 false constant:1 2 constant:2", "NewObject", "SetVariable"}
                               : Listing{"Push constant:0 true false 2 constant:1", "NewObject", "SetVariable"};
    const Listing expected = concat({
        cs.head, kGuard, create, effect(cs.effectBase, true, true, "128", "0 0 0"),
        {"label 1:", "Push 3 " + c(cs.element), "GetVariable", "Push 2 constant:0", "GetVariable",
         "Push " + c(cs.element + 1), "CallMethod", "Pop"},
    });
    EXPECT_EQ(decode(movie), expected) << cs.head[0];
  }
}

TEST_F(SwitchScripts, Settings) {
  TBevSwitch sw;
  // The key is matched after trimming blanks and ignoring case.
  sw.setProperty("  TYP: \t", "dimmer");
  // 300 keeps its low eight bits: 300 − 256 = 44.
  sw.setProperty("ONRED", "300");  // low 8 bits
  // A value that is not a number leaves the default 0.
  sw.setProperty("onGreen", "green");  // logged, unchanged
  sw.setProperty("useImage", "1");
  EXPECT_EQ(sw.getType(), "dimmer");
  EXPECT_EQ(sw.getOnRed(), 44);
  EXPECT_EQ(sw.getOnGreen(), 0);
  EXPECT_TRUE(sw.getUseImage());

  // Neither flag: the image swap, whatever useImage says; no master gives setMaster("").
  TBevOnOff plain;
  // The counter is not reset after sw, so plain's object is named bev_1 in the pool below.
  plain.setProperty("useImage", "false");
  plain.make("S1A", 1, "", movie_);
  const Listing lines = decode(movie_);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], R"(ConstantPool "bev_1" "" "OnOffSwitch" )" + kEffectPool + R"( "" "setMaster" "S1A" "addElem")");
  // With the effect base at 3, constants 4 and 5 are useOpacity and useColor, and both are pushed
  // false because neither flag was set.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Push constant:4 false"), lines.end());  // useOpacity
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Push constant:5 false"), lines.end());  // useColor
}

TEST_F(SwitchScripts, FactoryKnowsTheFourKinds) {
  // The type names come in mixed case. Each must yield an object that casts to TBevSwitch.
  for (const char* type : {"ON_OFFswitcher", "radioswitcher", "CYCLEswitcher", "SEQUENCEswitcher"}) {
    EXPECT_NE(dynamic_cast<TBevSwitch*>(TBehaviourFactory::create(type).get()), nullptr) << type;
  }
}

}  // namespace
