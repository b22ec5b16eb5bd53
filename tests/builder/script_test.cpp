// Script builder: push merging with the caller's types, markers for branches
// and function bodies, and the written byte code (golden bytes).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "builder/script.h"
#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes only the list's action records, with no tag header in front, so each case's golden bytes
// are exactly the list's own output. WritesADoActionTag checks the tag header separately.
Bytes WriteList(TSWFActionList& list) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  list.WriteToStream(be);
  return ms.Data();
}

struct TScriptCase {
  const char* name;
  // Gets a fresh script. The test then compares that script's record count and written bytes with
  // the two fields below.
  std::function<void(TFlashActionScript&)> build;
  size_t actions;  // records in the list, markers included
  Bytes bytes;
};

// The cases are built once, in a function-local static, so both table-driven tests run the same
// builders against the same expected records and bytes.
const std::vector<TScriptCase>& ScriptCases() {
  static const std::vector<TScriptCase> cases = {
      {"PushesMergeIntoOne",
       [](TFlashActionScript& s) {
         // Two pushes in a row become a single push record, so this case expects 1 action.
         s.Push({1}, {ptInteger});
         s.Push({"a"}, {ptString});
       },
       1,
       {0x96, 0x08, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x61, 0x00}},
      {"ActionBetweenPushesKeepsThemApart",
       [](TFlashActionScript& s) {
         s.Push({1}, {ptInteger});
         // An action between the pushes stops the merge: Push, GetVariable, Push gives 3 records.
         s.GetVariable();
         s.Push({"a"}, {ptString});
       },
       3,
       {0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x1C, 0x96, 0x03, 0x00, 0x00, 0x61, 0x00}},
      {"ZeroAsConstantIsAPoolReference", [](TFlashActionScript& s) { s.Push({0}, {ptConstant8}); }, 1,
       {0x96, 0x02, 0x00, 0x08, 0x00}},
      // "5" as an integer; the integer 1 as a boolean keeps its value.
      {"CallerTypeWinsOverVariantType",
       [](TFlashActionScript& s) {
         s.Push({"5"}, {ptInteger});
         s.Push({1}, {ptBoolean});
       },
       1,
       {0x96, 0x07, 0x00, 0x07, 0x05, 0x00, 0x00, 0x00, 0x05, 0x01}},
      // A boolean true is written with all bits set.
      {"BooleanAndDouble", [](TFlashActionScript& s) { s.Push({true, 2.0}, {ptBoolean, ptDouble}); }, 1,
       {0x96, 0x0B, 0x00, 0x05, 0xFF, 0x06, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00}},
      {"MethodCall",
       [](TFlashActionScript& s) {
         s.ConstantPool({"obj", "m"});
         // The three values go into one push record. The count of 6 is ConstantPool, Push,
         // GetVariable, Push, CallMethod and Pop.
         s.Push({5, 1, 0}, {ptInteger, ptInteger, ptConstant8});
         s.GetVariable();
         s.Push({1}, {ptConstant8});
         s.CallMethod();
         s.Pop();
       },
       6,
       {0x88, 0x08, 0x00, 0x02, 0x00, 'o', 'b', 'j', 0x00, 'm', 0x00,                          //
        0x96, 0x0C, 0x00, 0x07, 0x05, 0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x08, 0x00,  //
        0x1C, 0x96, 0x02, 0x00, 0x08, 0x01, 0x52, 0x17}},
      {"FunctionBodySizeIsItsThreeActions",
       [](TFlashActionScript& s) {
         // The five records are the function, Play, Stop, Push and the marker that closes the
         // body. Putting the marker after the Push makes the body cover those three actions.
         TSWFActionDefineFunction* f = s.DefineFunction("hidePics", {});
         s.Play();
         s.Stop();
         s.Push({1}, {ptInteger});
         s.SetMarker(f->Marker(), false);
       },
       5,
       {0x9B, 0x0D, 0x00, 'h', 'i', 'd', 'e', 'P', 'i', 'c', 's', 0x00, 0x00, 0x00, 0x0A, 0x00,  //
        0x06, 0x07, 0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}},
      {"FunctionWithParameters",
       [](TFlashActionScript& s) {
         TSWFActionDefineFunction* f = s.DefineFunction("f", {"a", "b"});
         s.Play();
         s.SetMarker(f->Marker(), false);
       },
       3,
       {0x9B, 0x0A, 0x00, 'f', 0x00, 0x02, 0x00, 'a', 0x00, 'b', 0x00, 0x01, 0x00, 0x06}},
      {"IfElse",
       [](TFlashActionScript& s) {
         s.Push({true}, {ptBoolean});
         s.Not();
         // The eight records are Push, Not, If, Play, Jump, the If's marker, Stop and the Jump's
         // marker. The If lands on Stop, and the Jump skips past it.
         TSWFActionIf* i = s.If();
         s.Play();
         TSWFActionJump* j = s.Jump();
         s.SetMarker(i->Marker(), false);
         s.Stop();
         s.SetMarker(j->Marker(), false);
       },
       8,
       {0x96, 0x02, 0x00, 0x05, 0xFF, 0x12, 0x9D, 0x02, 0x00, 0x06, 0x00, 0x06, 0x99, 0x02, 0x00, 0x01, 0x00,
        0x07}},
      {"BackwardJumpToANewMarker",
       [](TFlashActionScript& s) {
         // With nullptr, SetMarker makes a new marker at the current end of the list, and the
         // checks below expect it to be backward and used. The case's three records are the
         // marker, Play and Jump.
         TSWFOffsetMarker* m = s.SetMarker(nullptr, false);
         EXPECT_TRUE(m->JumpToBack) << "a new marker is always a backward one";
         EXPECT_TRUE(m->IsUsed);
         s.Play();
         // The jump is made after Play and then pointed at the earlier marker, so it branches
         // backward over Play.
         s.Jump()->SetMarker(m);
       },
       3,
       {0x06, 0x99, 0x02, 0x00, 0xFA, 0xFF}},
      {"GotoFrameIncrementAndFriends",
       [](TFlashActionScript& s) {
         s.GotoFrame(3);
         s.Increment();
         s.Add2();
         s.Less2();
         s.Equals2();
         s.NewObject();
         s.SetMember();
         s.GetMember();
         s.SetVariable();
         s.DefineLocal();
         s.DefineLocal2();
         s.CallFunction();
         s.Trace();
         s.Return();
       },
       14,
       {0x81, 0x02, 0x00, 0x03, 0x00, 0x50, 0x47, 0x48, 0x49, 0x40, 0x4F, 0x4E, 0x1D, 0x3C, 0x41, 0x3D, 0x26,
        0x3E}},
  };
  return cases;
}

TEST(ScriptBuilder, GoldenByteCode) {
  // Each case builds into a new script, so no marker or pending push carries from one case to the
  // next.
  for (const auto& c : ScriptCases()) {
    SCOPED_TRACE(c.name);
    TFlashActionScript s;
    c.build(s);
    // Markers count as records even though they write no bytes of their own.
    EXPECT_EQ(s.Count(), c.actions);
    EXPECT_EQ(WriteList(*s.ActionList), c.bytes);
  }
}

TEST(ScriptBuilder, CopyKeepsBranchesOnTheirCopiedMarkers) {
  for (const auto& c : ScriptCases()) {
    SCOPED_TRACE(c.name);
    TFlashActionScript s;
    c.build(s);
    TFlashActionScript copy;
    // The copy must give the same bytes as the original. That shows each copied If, Jump and
    // function body points at the copy's own marker at the same place.
    copy.Assign(s);
    EXPECT_EQ(copy.Count(), c.actions);
    EXPECT_EQ(WriteList(*copy.ActionList), c.bytes);
  }
}

TEST(ScriptBuilder, WritesADoActionTag) {
  TFlashActionScript s;
  // MinVersion follows what the list holds: 1 when empty, 3 after Play, and 5 once a typed integer
  // push is added.
  EXPECT_EQ(s.MinVersion(), 1) << "an empty script needs nothing";
  s.Play();
  EXPECT_EQ(s.MinVersion(), 3);
  s.Push({1}, {ptInteger});
  EXPECT_EQ(s.MinVersion(), 5) << "typed integers are SWF 5 push values";
  TMemoryStream ms;
  TBitsEngine be(ms);
  // Unlike WriteList, the script's own write adds the tag header and the end byte.
  s.WriteToStream(be);
  // DoAction (12), 10 bytes: Play, Push 1, end byte.
  EXPECT_EQ(ms.Data(), (Bytes{0x0A, 0x03, 0x06, 0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00}));
  // The end byte is only written out and never stored, so the list still holds just Play and Push.
  EXPECT_EQ(s.Count(), 2u) << "writing adds nothing to the list";
}

TEST(ScriptBuilder, GivenListOutlivesTheScript) {
  TSWFActionList list;
  {
    // A script given an outside list appends to it without owning it, so the list keeps its record
    // after s leaves scope.
    TFlashActionScript s(nullptr, &list);
    EXPECT_FALSE(s.OwnsList());
    s.Stop();
  }
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0]->ActionCode, 0x07);

  TFlashActionScript own;
  EXPECT_TRUE(own.OwnsList());
  // Once ActionList points at another list, OwnsList reports false, and new actions go to that
  // list.
  own.ActionList = &list;  // pointed elsewhere, as placements and buttons do
  own.Play();
  EXPECT_FALSE(own.OwnsList());
  EXPECT_EQ(list.Count(), 2u);
}

TEST(ScriptBuilder, CallerErrorsAreRefused) {
  TFlashActionScript s;
  // Two values with one type are refused before anything is appended.
  EXPECT_THROW(s.Push({1, 2}, {ptInteger}), ESWFError) << "every value needs a type";
  EXPECT_EQ(s.Count(), 0u) << "a refused push adds nothing";

  TSWFActionIf* i = s.If();
  TSWFOffsetMarker* m = i->Marker();
  // The If's marker is placed once here; placing it again must throw.
  s.SetMarker(m, false);
  EXPECT_THROW(s.SetMarker(m, false), ESWFError) << "a marker stands at one place only";

  TFlashActionScript other;
  TSWFActionJump* j = other.Jump();
  // The jump and its marker belong to other's list, so placing that marker in s is refused.
  EXPECT_THROW(s.SetMarker(j->Marker(), false), ESWFError) << "the marker's action is in another list";
  // s holds only the If and its marker, so index 99 is past the end.
  EXPECT_THROW(s.Action(99), std::out_of_range);
}

}  // namespace
