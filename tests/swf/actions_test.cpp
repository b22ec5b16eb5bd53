// Action records: golden bytes written and read back, branch markers, push
// typing, reading of odd and malformed byte code, copying.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "swf/actions.h"
#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteList(TSWFActionList& list) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  list.WriteToStream(be);
  return ms.Data();
}

void ReadBytes(const Bytes& bytes, TSWFActionList& list, uint32_t size) {
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  ReadActionList(be, list, size);
}

std::vector<std::string> Listing(const TSWFActionList& list) {
  std::vector<std::string> lines;
  for (const auto& a : list) lines.push_back(DescribeAction(*a));
  return lines;
}

template <class T>
T* AddNew(TSWFActionList& list) {
  return list.Add(std::make_unique<T>());
}

// A forward marker placed at the current end of the list.
void PlaceForward(TSWFActionList& list, std::unique_ptr<TSWFOffsetMarker> marker) {
  marker->JumpToBack = false;
  list.Add(std::move(marker));
}

struct GoldenCase {
  const char* name;
  std::function<void(TSWFActionList&)> build;
  Bytes bytes;
  std::vector<std::string> listing;  // what reading the bytes gives
};
// Test listings name the case instead of dumping its bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

const std::vector<GoldenCase>& GoldenCases() {
  static const std::vector<GoldenCase> cases = {
      {"Stop", [](TSWFActionList& l) { AddNew<TSWFActionStop>(l); }, {0x07}, {"Stop"}},
      {"GotoFrame",
       [](TSWFActionList& l) { AddNew<TSWFActionGotoFrame>(l)->Frame = 3; },
       {0x81, 0x02, 0x00, 0x03, 0x00},
       {"GotoFrame 3"}},
      {"Call", [](TSWFActionList& l) { AddNew<TSWFActionCall>(l); }, {0x9E, 0x00, 0x00}, {"Call"}},
      {"PushStringAndInteger",
       [](TSWFActionList& l) {
         auto* p = AddNew<TSWFActionPush>(l);
         p->AddValue("a");
         p->AddValue(1);
       },
       {0x96, 0x08, 0x00, 0x00, 0x61, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00},
       {"Push \"a\" 1"}},
      {"PushFloat",
       [](TSWFActionList& l) { AddNew<TSWFActionPush>(l)->AddValue(1.0f); },
       {0x96, 0x05, 0x00, 0x01, 0x00, 0x00, 0x80, 0x3F},
       {"Push 1f"}},
      {"PushDouble",
       [](TSWFActionList& l) { AddNew<TSWFActionPush>(l)->AddValue(1.5); },
       {0x96, 0x09, 0x00, 0x06, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00},
       {"Push 1.5"}},
      {"PushNullAndUndefined",
       [](TSWFActionList& l) {
         auto* p = AddNew<TSWFActionPush>(l);
         p->AddValue("FlashVar_null");
         p->AddValue("FlashVar_undefined");
         p->AddValue(TSWFNull{});
         p->AddValue(TSWFVariant{});
       },
       {0x96, 0x04, 0x00, 0x02, 0x03, 0x02, 0x03},
       {"Push null undefined null undefined"}},
      {"PushRegisterBooleanConstants",
       [](TSWFActionList& l) {
         auto* p = AddNew<TSWFActionPush>(l);
         p->ValueInfo(p->AddValue(2)).SetValueType(ptRegister);
         p->AddValue(true);
         p->AddValue(false);
         p->ValueInfo(p->AddValue(3)).SetValueType(ptConstant8);
         p->ValueInfo(p->AddValue(300)).SetValueType(ptConstant16);
         p->AddValue(-2);
       },
       {0x96, 0x10, 0x00, 0x04, 0x02, 0x05, 0xFF, 0x05, 0x00, 0x08, 0x03, 0x09, 0x2C, 0x01, 0x07, 0xFE, 0xFF, 0xFF,
        0xFF},
       {"Push register:2 true false constant:3 constant:300 -2"}},
      {"BackwardJump",
       [](TSWFActionList& l) {
         auto jump = std::make_unique<TSWFActionJump>();
         l.Add(jump->TakeMarker());
         l.Add(std::move(jump));
       },
       {0x99, 0x02, 0x00, 0xFB, 0xFF},
       {"label 1:", "Jump label 1"}},
      {"ForwardIf",
       [](TSWFActionList& l) {
         auto* i = AddNew<TSWFActionIf>(l);
         AddNew<TSWFActionPlay>(l);
         AddNew<TSWFActionStop>(l);
         AddNew<TSWFActionWaitForFrame>(l)->Frame = 1;
         PlaceForward(l, i->TakeMarker());
       },
       {0x9D, 0x02, 0x00, 0x08, 0x00, 0x06, 0x07, 0x8A, 0x03, 0x00, 0x01, 0x00, 0x00},
       {"If label 1", "Play", "Stop", "WaitForFrame 1 skip=0", "label 1:"}},
      {"LoopBackOverBody",
       [](TSWFActionList& l) {
         auto back = std::make_unique<TSWFActionIf>();
         l.Add(back->TakeMarker());
         AddNew<TSWFActionNextFrame>(l);
         l.Add(std::move(back));
       },
       {0x04, 0x9D, 0x02, 0x00, 0xFA, 0xFF},
       {"label 1:", "NextFrame", "If label 1"}},
      {"DefineFunction",
       [](TSWFActionList& l) {
         auto* f = AddNew<TSWFActionDefineFunction>(l);
         f->FunctionName = "f";
         AddNew<TSWFActionPlay>(l);
         AddNew<TSWFActionStop>(l);
         l.Add(f->TakeMarker());
       },
       {0x9B, 0x06, 0x00, 0x66, 0x00, 0x00, 0x00, 0x02, 0x00, 0x06, 0x07},
       {"DefineFunction f() end label 1", "Play", "Stop", "label 1:"}},
      {"DefineFunction2",
       [](TSWFActionList& l) {
         auto* f = AddNew<TSWFActionDefineFunction2>(l);
         f->FunctionName = "g";
         f->AddParam("a", 1);
         f->AddParam("b", 0);
         f->RegisterCount = 3;
         f->PreloadThis = true;
         f->PreloadGlobal = true;
         AddNew<TSWFActionReturn>(l);
         l.Add(f->TakeMarker());
       },
       {0x8E, 0x0F, 0x00, 0x67, 0x00, 0x02, 0x00, 0x03, 0x01, 0x01, 0x01, 0x61, 0x00, 0x00, 0x62, 0x00, 0x01, 0x00,
        0x3E},
       {"DefineFunction2 g(r1:a,b) regs=3 preloadThis,preloadGlobal end label 1", "Return", "label 1:"}},
      {"With",
       [](TSWFActionList& l) {
         auto* w = AddNew<TSWFActionWith>(l);
         AddNew<TSWFActionStop>(l);
         l.Add(w->TakeMarker());
       },
       {0x94, 0x02, 0x00, 0x01, 0x00, 0x07},
       {"With end label 1", "Stop", "label 1:"}},
      {"WithoutMarkerWritesItsSize",
       [](TSWFActionList& l) { AddNew<TSWFActionWith>(l); },
       {0x94, 0x02, 0x00, 0x00, 0x00},
       {"With end label 1", "label 1:"}},
      {"TryCatchFinally",
       [](TSWFActionList& l) {
         auto* t = AddNew<TSWFActionTry>(l);
         t->CatchBlock = true;
         t->FinallyBlock = true;
         t->CatchName = "e";
         AddNew<TSWFActionStop>(l);
         l.Add(t->TakeTryMarker());
         AddNew<TSWFActionPlay>(l);
         AddNew<TSWFActionPlay>(l);
         l.Add(t->TakeCatchMarker());
         AddNew<TSWFActionNextFrame>(l);
         l.Add(t->TakeFinallyMarker());
       },
       {0x8F, 0x09, 0x00, 0x03, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x65, 0x00, 0x07, 0x06, 0x06, 0x04},
       {"Try catch=\"e\" try end label 1, catch end label 2, finally end label 3", "Stop", "label 1:", "Play",
        "Play", "label 2:", "NextFrame", "label 3:"}},
      {"TryCatchInRegister",
       [](TSWFActionList& l) {
         auto* t = AddNew<TSWFActionTry>(l);
         t->CatchBlock = true;
         t->CatchInRegister = true;
         t->CatchRegister = 2;
         t->SetTrySize(0);
       },
       {0x8F, 0x08, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02},
       {"Try catch=register:2 try end label 1, catch end label 2", "label 1:", "label 2:"}},
      {"ConstantPool",
       [](TSWFActionList& l) { AddNew<TSWFActionConstantPool>(l)->ConstantPool = {"a", "bc"}; },
       {0x88, 0x07, 0x00, 0x02, 0x00, 0x61, 0x00, 0x62, 0x63, 0x00},
       {"ConstantPool \"a\" \"bc\""}},
      {"GetUrl",
       [](TSWFActionList& l) {
         auto* g = AddNew<TSWFActionGetUrl>(l);
         g->URL = "a\xE9";  // Latin-1 in, UTF-8 out
         g->Target = "_b";
       },
       {0x83, 0x07, 0x00, 0x61, 0xC3, 0xA9, 0x00, 0x5F, 0x62, 0x00},
       {"GetUrl \"a\xE9\" \"_b\""}},
      {"GetURL2",
       [](TSWFActionList& l) {
         auto* g = AddNew<TSWFActionGetURL2>(l);
         g->SendVarsMethod = 2;
         g->LoadTargetFlag = true;
       },
       // players read POST from the low bits and "load into a clip" from 0x40
       {0x9A, 0x01, 0x00, 0x42},
       {"GetURL2 method=2 target=1 variables=0"}},
      {"GotoFrame2WithBias",
       [](TSWFActionList& l) {
         auto* g = AddNew<TSWFActionGotoFrame2>(l);
         g->PlayFlag = true;
         g->SceneBiasFlag = true;
         g->SceneBias = 5;
       },
       {0x9F, 0x03, 0x00, 0x03, 0x05, 0x00},
       {"GotoFrame2 play=1 bias=5"}},
      {"SetTargetLabelRegister",
       [](TSWFActionList& l) {
         AddNew<TSWFActionSetTarget>(l)->TargetName = "m";
         AddNew<TSWFActionGoToLabel>(l)->FrameLabel = "x";
         AddNew<TSWFActionStoreRegister>(l)->RegisterNumber = 1;
         AddNew<TSWFActionWaitForFrame2>(l)->SkipCount = 4;
       },
       {0x8B, 0x02, 0x00, 0x6D, 0x00, 0x8C, 0x02, 0x00, 0x78, 0x00, 0x87, 0x01, 0x00, 0x01, 0x8D, 0x01, 0x00, 0x04},
       {"SetTarget \"m\"", "GoToLabel \"x\"", "StoreRegister 1", "WaitForFrame2 skip=4"}},
      // Codes without a class survive as raw bytes, and branches count them.
      {"JumpOverUnknownCodes",
       [](TSWFActionList& l) {
         auto* j = AddNew<TSWFActionJump>(l);
         const uint8_t raw[] = {0xA0, 0x02, 0x00, 0xAB, 0xCD};
         AddNew<TSWFActionByteCode>(l)->SetData(raw, sizeof raw);
         const uint8_t raw2[] = {0x16};
         AddNew<TSWFActionByteCode>(l)->SetData(raw2, sizeof raw2);
         PlaceForward(l, j->TakeMarker());
       },
       {0x99, 0x02, 0x00, 0x06, 0x00, 0xA0, 0x02, 0x00, 0xAB, 0xCD, 0x16},
       {"Jump label 1", "ByteCode 5 bytes (Unknown0xA0): A0 02 00 AB CD", "ByteCode 1 bytes (Unknown0x16): 16",
        "label 1:"}},
  };
  return cases;
}

class ActionGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ActionGolden, WritesBytes) {
  TSWFActionList list;
  GetParam().build(list);
  EXPECT_EQ(WriteList(list), GetParam().bytes);
  // A second write recomputes every offset to the same result.
  EXPECT_EQ(WriteList(list), GetParam().bytes);
}

TEST_P(ActionGolden, ReadsBackAndRewritesSameBytes) {
  TSWFActionList list;
  Bytes withEnd = GetParam().bytes;
  withEnd.push_back(0);
  ReadBytes(withEnd, list, static_cast<uint32_t>(withEnd.size()));
  EXPECT_EQ(Listing(list), GetParam().listing);
  EXPECT_EQ(WriteList(list), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Actions, ActionGolden, ::testing::ValuesIn(GoldenCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- classes and push typing ---------------------------------------------------------------

TEST(ActionClasses, GenerateCoversTheActionTable) {
  int classes = 0;
  for (int code = 0; code < 256; ++code) {
    auto a = GenerateSWFAction(static_cast<uint8_t>(code));
    if (!a) continue;
    ++classes;
    EXPECT_EQ(a->ActionCode, code);
  }
  EXPECT_EQ(classes, 101);
  for (uint8_t code : {0x00, 0x01, 0x16, 0x80, 0x82, 0xA0}) EXPECT_EQ(GenerateSWFAction(code), nullptr) << +code;

  const std::pair<uint8_t, uint8_t> versions[] = {{0x07, 3}, {0x81, 3}, {0x0A, 4}, {0x9E, 4}, {0x99, 4},
                                                  {0x3A, 5}, {0x9B, 5}, {0x88, 5}, {0x54, 6}, {0x2A, 7},
                                                  {0x8E, 7}, {0x8F, 7}, {0x69, 7}, {0xFE, 4}};
  for (auto [code, version] : versions) EXPECT_EQ(GenerateSWFAction(code)->MinVersion(), version) << +code;
}

TEST(ActionPush, TypeFollowsTheVariant) {
  const std::pair<TSWFVariant, uint8_t> cases[] = {
      {TSWFVariant{}, ptUndefined},       {TSWFNull{}, ptNull},
      {int8_t{-1}, ptInteger},            {uint8_t{1}, ptInteger},
      {int16_t{1}, ptInteger},            {uint16_t{1}, ptInteger},
      {int32_t{1}, ptInteger},            {uint32_t{1}, ptInteger},
      {int64_t{1}, ptInteger},            {1.0f, ptFloat},
      {1.0, ptDouble},                    {true, ptBoolean},
      {std::string("x"), ptString},       {std::string(""), ptString},
      {std::string("FlashVar_null"), ptNull}, {std::string("FlashVar_undefined"), ptUndefined},
  };
  for (const auto& [value, type] : cases) {
    TPushValueInfo info(value);
    EXPECT_EQ(info.ValueType, type) << info.AsString();
    EXPECT_TRUE(info.IsValid);
    info.SetValueType(ptAutomatic);
    EXPECT_EQ(info.ValueType, type);
  }
}

TEST(ActionPush, MinVersionAndInvalidValues) {
  TSWFActionPush push;
  push.AddValue("a");
  push.AddValue(1.0f);
  EXPECT_EQ(push.MinVersion(), 4);
  push.AddValue(1);
  EXPECT_EQ(push.MinVersion(), 5);

  // A value forced to a type that does not exist stays in the list but is not written.
  TSWFActionList list;
  auto* p = AddNew<TSWFActionPush>(list);
  p->AddValue("a");
  p->ValueInfo(p->AddValue(7)).SetValueType(11);
  EXPECT_FALSE(p->ValueInfo(1).IsValid);
  EXPECT_EQ(p->ValueCount(), 2u);
  EXPECT_EQ(WriteList(list), (Bytes{0x96, 0x03, 0x00, 0x00, 0x61, 0x00}));
}

TEST(ActionPush, ConvertsValueToForcedType) {
  TSWFActionList list;
  auto* p = AddNew<TSWFActionPush>(list);
  p->ValueInfo(p->AddValue("12")).SetValueType(ptInteger);
  p->ValueInfo(p->AddValue(3)).SetValueType(ptString);
  p->ValueInfo(p->AddValue(2.0)).SetValueType(ptFloat);
  EXPECT_EQ(WriteList(list),
            (Bytes{0x96, 0x0D, 0x00, 0x07, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x33, 0x00, 0x01, 0x00, 0x00, 0x00, 0x40}));

  p->ValueInfo(0).SetValue(std::string("abc"));
  p->ValueInfo(0).SetValueType(ptInteger);
  EXPECT_THROW(WriteList(list), ESWFError);
}

// ---- markers ----------------------------------------------------------------------------------

TEST(ActionMarkers, PositionsCountFromTheStartOfTheTagBody) {
  // Actions after a sprite id (as in DoInitAction) patch inside the same stream.
  TMemoryStream ms;
  TBitsEngine be(ms);
  be.WriteWord(0x1234);
  TSWFActionList list;
  auto* i = AddNew<TSWFActionIf>(list);
  AddNew<TSWFActionStop>(list);
  PlaceForward(list, i->TakeMarker());
  list.WriteToStream(be);
  EXPECT_EQ(ms.Data(), (Bytes{0x34, 0x12, 0x9D, 0x02, 0x00, 0x01, 0x00, 0x07}));
}

TEST(ActionMarkers, MisplacedMarkersNeverCorruptOtherBytes) {
  // A forward marker before its If: nothing to patch, the bytes before stay intact.
  TSWFActionList forward;
  auto ifAction = std::make_unique<TSWFActionIf>();
  PlaceForward(forward, ifAction->TakeMarker());
  AddNew<TSWFActionStop>(forward);
  forward.Add(std::move(ifAction));
  EXPECT_EQ(WriteList(forward), (Bytes{0x07, 0x9D, 0x02, 0x00, 0x00, 0x00}));

  // A backward marker after its Jump has no position yet.
  TSWFActionList backward;
  auto* j = AddNew<TSWFActionJump>(backward);
  backward.Add(j->TakeMarker());
  EXPECT_THROW(WriteList(backward), ESWFError);
}

TEST(ActionMarkers, OffsetOutOfRangeThrows) {
  TSWFActionList list;
  auto* j = AddNew<TSWFActionJump>(list);
  AddNew<TSWFActionPush>(list)->AddValue(std::string(40000, 'x'));
  PlaceForward(list, j->TakeMarker());
  EXPECT_THROW(WriteList(list), ESWFError);

  // The same distance is a valid block size.
  TSWFActionList block;
  auto* f = AddNew<TSWFActionDefineFunction>(block);
  AddNew<TSWFActionPush>(block)->AddValue(std::string(40000, 'x'));
  block.Add(f->TakeMarker());
  Bytes out = WriteList(block);
  EXPECT_EQ(out[6] | (out[7] << 8), 40005);
}

TEST(ActionMarkers, StaticOffsetAndInactiveMarkerWriteStoredValue) {
  TSWFActionList list;
  auto* j = AddNew<TSWFActionJump>(list);
  AddNew<TSWFActionStop>(list);
  auto marker = j->TakeMarker();
  marker->IsActive = false;
  PlaceForward(list, std::move(marker));
  j->BranchOffset = 7;
  EXPECT_EQ(WriteList(list), (Bytes{0x99, 0x02, 0x00, 0x07, 0x00, 0x07}));
  j->Marker()->IsActive = true;
  j->SetBranchOffset(-3);
  EXPECT_EQ(WriteList(list), (Bytes{0x99, 0x02, 0x00, 0xFD, 0xFF, 0x07}));
}

// ---- reading ---------------------------------------------------------------------------------

TEST(ActionRead, OffsetIntoTheMiddleOfAnActionKeepsTheValue) {
  struct Case {
    Bytes bytes;
    int64_t offset;
  };
  const Case cases[] = {
      {{0x99, 0x02, 0x00, 0x02, 0x00, 0x81, 0x02, 0x00, 0x03, 0x00}, 2},  // inside the GotoFrame
      {{0x99, 0x02, 0x00, 0x09, 0x00, 0x07}, 9},                          // past the end
      {{0x07, 0x99, 0x02, 0x00, 0xF9, 0xFF}, -7},                         // before the start
      {{0x07, 0x99, 0x02, 0x00, 0xFD, 0xFF}, -3},                         // inside the Jump itself
  };
  for (const auto& c : cases) {
    TSWFActionList list;
    ReadBytes(c.bytes, list, static_cast<uint32_t>(c.bytes.size()));
    TSWFActionJump* jump = nullptr;
    for (const auto& a : list) {
      EXPECT_NE(a->ActionCode, 0xFF) << "no marker is placed";
      if (auto* j = dynamic_cast<TSWFActionJump*>(a.get())) jump = j;
    }
    ASSERT_NE(jump, nullptr);
    ASSERT_NE(jump->PeekMarker(), nullptr);
    EXPECT_EQ(jump->PeekMarker()->MarkerName, "Error Size offset: " + std::to_string(c.offset));
    EXPECT_EQ(WriteList(list), c.bytes);
  }
}

TEST(ActionRead, StopsAtEndCodeOrSize) {
  Bytes bytes = {0x07, 0x06, 0x00, 0x04, 0x05};
  TSWFActionList list;
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  ReadActionList(be, list, 0xFFFF);  // button actions: up to code 0
  EXPECT_EQ(Listing(list), (std::vector<std::string>{"Stop", "Play"}));
  EXPECT_EQ(be.Position(), 3);

  TSWFActionList bounded;
  ReadBytes(bytes, bounded, 1);
  EXPECT_EQ(Listing(bounded), (std::vector<std::string>{"Stop"}));

  TSWFActionList noEnd;  // a list that simply runs to the end of the stream
  ReadBytes({0x07, 0x06}, noEnd, 0xFFFF);
  EXPECT_EQ(noEnd.Count(), 2u);
}

TEST(ActionRead, LengthPastTheListThrows) {
  const Bytes cases[] = {
      {0x96, 0x05, 0x00, 0x00, 0x61},  // body shorter than its length
      {0x07, 0x96, 0x02},              // length field cut off
  };
  for (const auto& bytes : cases) {
    TSWFActionList list;
    EXPECT_THROW(ReadBytes(bytes, list, static_cast<uint32_t>(bytes.size())), ESWFFormatError);
  }
  // The size bound applies even when the stream holds more.
  TSWFActionList list;
  EXPECT_THROW(ReadBytes({0x81, 0x02, 0x00, 0x03, 0x00}, list, 4), ESWFFormatError);
}

TEST(ActionRead, BodiesThatDoNotReadBackStayRaw) {
  const Bytes cases[] = {
      {0x96, 0x02, 0x00, 0x00, 0x61},                    // string without its zero byte
      {0x96, 0x02, 0x00, 0x0B, 0x01},                    // unknown push type
      {0x81, 0x03, 0x00, 0x03, 0x00, 0x09},              // trailing byte after the frame
      {0x88, 0x04, 0x00, 0x09, 0x00, 0x61, 0x00},        // more constants than bytes
      {0x8E, 0x06, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00},  // parameter count beyond the body
      {0x83, 0x03, 0x00, 0xC3, 0x00, 0x00},              // URL that is not UTF-8
      {0xFF, 0x01, 0x00, 0x00},                          // our own pseudo codes in a file
  };
  for (const auto& bytes : cases) {
    TSWFActionList list;
    ReadBytes(bytes, list, static_cast<uint32_t>(bytes.size()));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_NE(dynamic_cast<TSWFActionByteCode*>(list[0]), nullptr) << DescribeAction(*list[0]);
    EXPECT_EQ(WriteList(list), bytes);
  }
}

// A long script full of branches (a few hundred kilobytes) reads and copies
// in well under a second; placing each marker by shifting the list took
// minutes. The bound is generous for slow or instrumented builds.
TEST(ActionRead, LongScriptsResolveAndCopyInLinearTime) {
  constexpr int kBranches = 100000;
  Bytes bytes;
  for (int i = 0; i < kBranches; ++i) bytes.insert(bytes.end(), {0x99, 0x02, 0x00, 0x00, 0x00});  // Jump +0
  bytes.insert(bytes.end(), {0x99, 0x02, 0x00, 0xFB, 0xFF});  // Jump -5: to itself

  auto started = std::chrono::steady_clock::now();
  TSWFActionList list;
  ReadBytes(bytes, list, static_cast<uint32_t>(bytes.size()));
  TSWFActionList copy;
  CopyActionList(list, copy);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_LT(seconds, 30.0);  // the quadratic way needs minutes here

  ASSERT_EQ(list.Count(), 2u * kBranches + 2);
  EXPECT_EQ(DescribeAction(*list[1]), "label 1:");
  EXPECT_EQ(DescribeAction(*list[2 * kBranches - 1]), "label " + std::to_string(kBranches) + ":");
  // The last Jump's marker stands before it, after the marker of the Jump before.
  EXPECT_EQ(DescribeAction(*list[2 * kBranches]), "label " + std::to_string(kBranches + 1) + ":");
  EXPECT_EQ(DescribeAction(*list[2 * kBranches + 1]), "Jump label " + std::to_string(kBranches + 1));
  EXPECT_EQ(WriteList(copy), bytes);
}

TEST(ActionRead, FindActionListEnd) {
  struct Case {
    Bytes bytes;
    int64_t end;
  };
  const Case cases[] = {
      {{0x07, 0x96, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x99}, 8},  // zero bytes inside a body are skipped
      {{0x07, 0x06}, 2},                                             // no end code
      {{0x07, 0x96, 0x40, 0x00, 0x00}, 5},                           // length past the stream
      {{0x07, 0x96}, 2},                                             // length cut off
  };
  for (const auto& c : cases) {
    TMemoryStream ms(c.bytes);
    ms.Seek(1);
    TBitsEngine be(ms);
    EXPECT_EQ(FindActionListEnd(be), c.end);
    EXPECT_EQ(ms.Position(), 1);
  }
}

// ---- copying ---------------------------------------------------------------------------------

TEST(ActionCopy, CopiesReferToTheirOwnMarkers) {
  TSWFActionList source;
  auto* i = AddNew<TSWFActionIf>(source);
  AddNew<TSWFActionStop>(source);
  PlaceForward(source, i->TakeMarker());
  auto back = std::make_unique<TSWFActionJump>();
  source.Add(back->TakeMarker());
  source.Add(std::move(back));

  TSWFActionList copy;
  AddNew<TSWFActionPlay>(copy);  // copying appends
  CopyActionList(source, copy);
  ASSERT_EQ(copy.Count(), 6u);
  auto* copiedIf = dynamic_cast<TSWFActionIf*>(copy[1]);
  auto* copiedJump = dynamic_cast<TSWFActionJump*>(copy[5]);
  ASSERT_NE(copiedIf, nullptr);
  ASSERT_NE(copiedJump, nullptr);
  EXPECT_EQ(copiedIf->PeekMarker(), copy[3]);
  EXPECT_EQ(copiedJump->PeekMarker(), copy[4]);

  Bytes original = WriteList(source);
  Bytes copied = WriteList(copy);
  EXPECT_EQ(Bytes(copied.begin() + 1, copied.end()), original);

  // The copy stands alone: editing the source changes nothing in it.
  AddNew<TSWFActionPlay>(source);
  source.Insert(1, std::make_unique<TSWFActionNextFrame>());
  EXPECT_EQ(WriteList(copy), copied);
}

TEST(ActionCopy, CopyOfAReadListKeepsLabelsAndBytes) {
  const GoldenCase* found = nullptr;
  for (const auto& c : GoldenCases()) {
    if (std::string(c.name) == "TryCatchFinally") found = &c;
  }
  ASSERT_NE(found, nullptr);
  const GoldenCase& tryCase = *found;
  TSWFActionList read;
  ReadBytes(tryCase.bytes, read, static_cast<uint32_t>(tryCase.bytes.size()));
  TSWFActionList copy;
  CopyActionList(read, copy);
  EXPECT_EQ(Listing(copy), tryCase.listing);
  EXPECT_EQ(WriteList(copy), tryCase.bytes);
}

}  // namespace
