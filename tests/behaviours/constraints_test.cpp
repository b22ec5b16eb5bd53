// The byte code of the constraint behaviours. Each script is written to bytes
// and read back, so branch targets, push types and constant indices are
// checked as the player will see them, one decoded action per line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "behaviours/behaviour.h"
#include "behaviours/constraints.h"
#include "builder/movie.h"
#include "builder/script.h"
#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/stream.h"
#include "tests/support/listing.h"

namespace {


std::vector<uint8_t> scriptBytes(TFlashMovie& movie) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  movie.FrameActions().ActionList->WriteToStream(be);
  return ms.Data();
}



// What the shared pieces decode to.
Listing guard(const std::string& label) {
  return {"Push constant:0", "GetVariable", "Push undefined", "Equals2", "Not", "If " + label};
}
Listing call(int target, int method) {
  return {"Push 1 constant:" + std::to_string(target), "GetVariable", "Push constant:" + std::to_string(method),
          "CallMethod", "Pop"};
}
Listing get(int name) { return {"Push constant:" + std::to_string(name), "GetVariable"}; }

class ConstraintScripts : public ::testing::Test {
 protected:
  void SetUp() override { TBehaviour::resetCounter(); }

  // Makes the behaviour for each element in turn into one frame script.
  Listing makeFor(TBehaviour& b, const std::vector<std::string>& elements) {
    for (const std::string& e : elements) b.make(e, 1, "", movie_);
    return decodeBytes(scriptBytes(movie_));
  }

  TFlashMovie movie_{0, 0, 800, 600, 12, true};
};

TEST_F(ConstraintScripts, Sync) {
  TBevSync sync;
  sync.setMaster("IntroMaster");
  sync.setProperty("Rotation", "45");
  sync.setProperty("Acceleration", "2");
  sync.setProperty("Delay", "10");
  sync.setProperty("Synchronize both", "true");
  const Listing expected = concat({
      {R"(ConstantPool "bev_0" "Sync" "IntroBox1" "addElem" "IntroMaster" "setMasterElem" "addBehaviour")"},
      guard("label 1"),
      // bev_0 = new Sync(45, 2, true, 10)
      {"Push constant:0 10 true 2 45 4 constant:1", "NewObject", "SetVariable", "label 1:"},
      get(2), call(0, 3),  // bev_0.addElem(IntroBox1)
      get(4), call(0, 5),  // bev_0.setMasterElem(IntroMaster)
      get(0), call(2, 6),  // IntroBox1.addBehaviour(bev_0)
  });
  EXPECT_EQ(makeFor(sync, {"IntroBox1"}), expected);
}

TEST_F(ConstraintScripts, SyncWithoutMasterNamesTheEmptyText) {
  TBevSync sync;
  const Listing lines = makeFor(sync, {"IntroBox1"});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], R"(ConstantPool "bev_0" "Sync" "IntroBox1" "addElem" "" "setMasterElem" "addBehaviour")");
  EXPECT_EQ(lines[7], "Push constant:0 0 false 0 0 4 constant:1");
}

TEST_F(ConstraintScripts, GroupSharesOneObjectPerBehaviour) {
  TBevGroup group;
  group.setMaster("IntroBoss");
  const auto forElement = [](const std::string& e, const std::string& label) {
    return concat({
        {R"(ConstantPool "bev_0" "IntroBoss" "Group" ")" + e + R"(" "addSlave" "addBehaviour")"},
        guard(label),
        // bev_0 = new Group(IntroBoss)
        {"Push constant:0 constant:1", "GetVariable", "Push 1 constant:2", "NewObject", "SetVariable",
         label + ":"},
        get(3), call(0, 4),  // bev_0.addSlave(E)
        get(0), call(3, 5),  // E.addBehaviour(bev_0)
    });
  };
  // Every element repeats the guarded creation; the player creates once.
  EXPECT_EQ(makeFor(group, {"IntroA", "IntroB"}), concat({forElement("IntroA", "label 1"),
                                                           forElement("IntroB", "label 2")}));
}

TEST_F(ConstraintScripts, PushSkipsTheSlaveCallForItsMaster) {
  TBevPush push;
  push.setMaster("IntroBoss");
  const Listing expected = concat({
      {R"(ConstantPool "bev_0" "IntroBoss" "Push" "IntroBoss" "addSlave" "addBehaviour")"},
      guard("label 1"),
      {"Push constant:0 constant:1", "GetVariable", "Push 1 constant:2", "NewObject", "SetVariable", "label 1:"},
      // if (E == M) skip the addSlave call
      get(3), get(1), {"Equals2", "Not", "Not", "If label 2"},
      get(3), call(0, 4),  // bev_0.addSlave(E)
      {"label 2:"},
      get(0), call(3, 5),  // E.addBehaviour(bev_0)
  });
  EXPECT_EQ(makeFor(push, {"IntroBoss"}), expected);
}

TEST_F(ConstraintScripts, WallMakesOneObjectPerElement) {
  TBevWall wall;
  const auto forElement = [](const std::string& e) {
    return concat({
        {R"(ConstantPool "bev_0" ")" + e + R"(" "Wall" "addBehaviour")"},
        // bev_0 = new Wall(E): no guard, reassigned per element
        {"Push constant:0 constant:1", "GetVariable", "Push 1 constant:2", "NewObject", "SetVariable"},
        get(0), call(1, 3),  // E.addBehaviour(bev_0)
    });
  };
  EXPECT_EQ(makeFor(wall, {"IntroW1", "IntroW2"}), concat({forElement("IntroW1"), forElement("IntroW2")}));
}

// A vertical restriction turns by 90 degrees once for the behaviour: every
// element made with it gets the same angle, however many there are.
TEST_F(ConstraintScripts, RestrictionAngle) {
  struct TRestrictCase {
    const char* statements;
    const char* pathRotation;
    int elements;
    int angle;
  };
  const std::vector<TRestrictCase> cases = {
      {"Vertical", "0", 1, 90},  {"vertical", "0", 1, 0},      {"Horizontal", "15", 1, 15},
      {"Vertical", "30", 3, 120}, {"Vertical", "2147483647", 1, -2147483559},
  };
  for (const TRestrictCase& c : cases) {
    SCOPED_TRACE(std::string(c.statements) + " " + c.pathRotation + " x" + std::to_string(c.elements));
    TFlashMovie movie(0, 0, 800, 600, 12, true);
    TBevDragRestrict restrict;
    restrict.setProperty("Statements", c.statements);
    restrict.setProperty("PathRotation", c.pathRotation);
    Listing expected;
    for (int i = 0; i < c.elements; ++i) {
      const std::string e = "IntroR" + std::to_string(i);
      restrict.make(e, 1, "", movie);
      // IntroRn.addBehaviour(new Restriction(angle)), names as plain strings
      expected = concat({expected,
                         {"Push " + std::to_string(c.angle) + R"( 1 "Restriction")", "NewObject",
                          R"(Push 1 ")" + e + R"(")", "GetVariable", R"(Push "addBehaviour")", "CallMethod", "Pop"}});
    }
    EXPECT_EQ(decodeBytes(scriptBytes(movie)), expected);
    EXPECT_EQ(restrict.getPathRotation(), std::stoi(c.pathRotation)) << "making does not change the setting";
  }
}

TEST_F(ConstraintScripts, ContainEventOnlyOpensTheFrameScript) {
  TBevContainEvent contain;
  EXPECT_FALSE(movie_.HasFrameActions());
  contain.make("IntroBox1", 1, "", movie_);
  EXPECT_TRUE(movie_.HasFrameActions());
  EXPECT_EQ(movie_.FrameActions().Count(), 0u);

  // Closing the frame writes the empty script as the frame's action tag.
  const size_t before = movie_.ObjectCount();
  movie_.ShowFrame();
  ASSERT_EQ(movie_.ObjectCount(), before + 2);
  const auto* script = dynamic_cast<const TFlashActionScript*>(movie_.Object(before));
  ASSERT_NE(script, nullptr) << "the frame's script comes before its ShowFrame";
  EXPECT_EQ(script->Count(), 0u);
  EXPECT_FALSE(movie_.HasFrameActions()) << "the next frame starts without a script";
}

// The decoded listings above rest on the reader; one script is also pinned
// byte for byte.
TEST_F(ConstraintScripts, WallBytes) {
  TBevWall wall;
  wall.make("W", 1, "", movie_);
  const std::vector<uint8_t> expected = {
      0x88, 0x1C, 0x00, 0x04, 0x00, 'b', 'e', 'v', '_', '0', 0x00, 'W', 0x00, 'W', 'a', 'l', 'l', 0x00,  // pool
      'a',  'd',  'd',  'B',  'e',  'h',  'a',  'v',  'i',  'o',  'u',  'r',  0x00,                      //
      0x96, 0x04, 0x00, 0x08, 0x00, 0x08, 0x01, 0x1C,                    // push c0 c1; get variable
      0x96, 0x07, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x08, 0x02, 0x40,  // push 1 c2; new object
      0x1D,                                                              // set variable
      0x96, 0x02, 0x00, 0x08, 0x00, 0x1C,                                // push c0; get variable
      0x96, 0x07, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x08, 0x01, 0x1C,  // push 1 c1; get variable
      0x96, 0x02, 0x00, 0x08, 0x03, 0x52, 0x17,                          // push c3; call method; pop
  };
  EXPECT_EQ(scriptBytes(movie_), expected);
}

}  // namespace
