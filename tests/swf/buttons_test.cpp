// Button tags: golden bytes (records, DefineButton2 offsets and condition
// bytes) written and read back, raw and parsed actions, malformed offsets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "swf/buttons.h"
#include "swf/errors.h"

#include "tests/swf/tag_io.h"

namespace {

using tagio::Bytes;
using tagio::ReadTag;
using tagio::Write;

std::unique_ptr<TSWFObject> Blank(uint16_t code, bool parseActions) {
  switch (code) {
    case 7: {
      auto b = std::make_unique<TSWFDefineButton>();
      b->ParseActions = parseActions;
      return b;
    }
    case 34: {
      auto b = std::make_unique<TSWFDefineButton2>();
      b->ParseActions = parseActions;
      return b;
    }
    case 17: return std::make_unique<TSWFDefineButtonSound>();
    case 23: return std::make_unique<TSWFDefineButtonCxform>();
  }
  return nullptr;
}

struct TGolden {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;
};

const std::vector<TGolden>& Goldens() {
  static const std::vector<TGolden> table = {
      {"DefineButton2 without condition actions: offset 0, forced colour transform",
       [] {
         auto b = std::make_unique<TSWFDefineButton2>();
         b->ButtonId = 5;
         auto& r = b->AddRecord(1);
         r.States = bsUp;
         r.Depth = 1;
         return b;
       },
       {0x8D, 0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {"DefineButton2 all states, one condition action",
       [] {
         auto b = std::make_unique<TSWFDefineButton2>();
         b->ButtonId = 5;
         auto& r = b->AddRecord(1);
         r.States = bsUp | bsDown | bsOver | bsHitTest;
         r.Depth = 1;
         b->AddCondAction(bcIdleToOverUp).Add(std::make_unique<TSWFActionStop>());
         return b;
       },
       {0x93, 0x08, 0x05, 0x00, 0x00, 0x0A, 0x00, 0x0F, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00}},
      {"DefineButton2 two condition actions, condition bit order, key code 13",
       [] {
         auto b = std::make_unique<TSWFDefineButton2>();
         b->ButtonId = 6;
         b->TrackAsMenu = true;
         auto& r = b->AddRecord(2);
         r.States = bsOver;
         r.Depth = 3;
         b->AddCondAction(bcOverDownToOverUp | bcOutDownToOverDown | bcOverDownToIdle)
             .Add(std::make_unique<TSWFActionPlay>());
         b->AddCondAction(0, 13);
         return b;
       },
       {0x98, 0x08, 0x06, 0x00, 0x01, 0x0A, 0x00, 0x02, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
        0x06, 0x00, 0x28, 0x01, 0x06, 0x00, 0x00, 0x00, 0x00, 0x1A, 0x00}},
      {"DefineButton2 record with filter list and blend mode kept",
       [] {
         auto b = std::make_unique<TSWFDefineButton2>();
         b->ButtonId = 5;
         auto& r = b->AddRecord(1);
         r.States = bsUp;
         r.Depth = 1;
         r.FilterList = {0x01, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x20};
         r.HasBlendMode = true;
         r.BlendMode = 2;
         return b;
       },
       {0x99, 0x08, 0x05, 0x00, 0x00, 0x00, 0x00, 0x31, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
        0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00, 0x20, 0x02, 0x00}},
      {"DefineButton: state bits mapped, no colour transform, actions",
       [] {
         auto b = std::make_unique<TSWFDefineButton>();
         b->ButtonId = 7;
         auto& r = b->AddRecord(1);
         r.States = bsDown;
         r.Depth = 1;
         r.ColorTransform().SetMultR(128);  // no room for it in DefineButton
         b->Actions.Add(std::make_unique<TSWFActionPlay>());
         return b;
       },
       {0xCB, 0x01, 0x07, 0x00, 0x04, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00}},
      {"DefineButtonCxform without alpha",
       [] {
         auto c = std::make_unique<TSWFDefineButtonCxform>();
         c->ButtonId = 5;
         c->ColorTransform.SetMultR(256);
         c->ColorTransform.SetMultG(256);
         c->ColorTransform.SetMultB(256);
         c->ColorTransform.SetMultA(256);  // dropped: no alpha here
         return c;
       },
       {0xC7, 0x05, 0x05, 0x00, 0x69, 0x00, 0x40, 0x10, 0x00}},
      {"DefineButtonSound with only idle-to-over-up",
       [] {
         auto s = std::make_unique<TSWFDefineButtonSound>();
         s->ButtonId = 5;
         s->SndIdleToOverUp().SoundId = 9;
         s->SndOverUpToIdle();  // present but without a sound id: written as 0
         return s;
       },
       {0x4B, 0x04, 0x05, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  return table;
}

TEST(ButtonTags, WriteGoldenBytes) {
  for (const auto& g : Goldens()) {
    auto tag = g.make();
    EXPECT_EQ(Write(*tag), g.bytes) << g.name;
  }
}

// Read back with actions parsed and with actions kept raw; both write the
// same bytes again.
TEST(ButtonTags, ReadGoldenBytesBack) {
  for (bool parse : {true, false}) {
    for (const auto& g : Goldens()) {
      auto tag = Blank(g.make()->TagID, parse);
      ReadTag(*tag, g.bytes);
      EXPECT_EQ(Write(*tag), g.bytes) << g.name << (parse ? " (parsed)" : " (raw)");
    }
  }
}

TEST(ButtonTags, ReadFields) {
  TSWFDefineButton2 b;
  b.ParseActions = true;
  ReadTag(b, Goldens()[2].bytes);
  EXPECT_TRUE(b.TrackAsMenu);
  ASSERT_EQ(b.ButtonRecords.size(), 1u);
  EXPECT_EQ(b.ButtonRecords[0]->States, bsOver);
  EXPECT_EQ(b.ButtonRecords[0]->CharacterId, 2);
  EXPECT_EQ(b.ButtonRecords[0]->Depth, 3);
  ASSERT_EQ(b.CondActions.size(), 2u);
  EXPECT_EQ(b.CondActions[0]->Conditions, bcOverDownToOverUp | bcOutDownToOverDown | bcOverDownToIdle);
  ASSERT_EQ(b.CondActions[0]->Count(), 1u);
  EXPECT_EQ((*b.CondActions[0])[0]->ActionCode, 0x06);
  EXPECT_EQ(b.CondActions[1]->Conditions, 0);
  EXPECT_EQ(b.CondActions[1]->KeyCode, 13);

  TSWFDefineButton raw;
  raw.ParseActions = false;
  ReadTag(raw, Goldens()[4].bytes);
  EXPECT_EQ(raw.ButtonRecords[0]->States, bsDown);
  ASSERT_EQ(raw.Actions.Count(), 1u);
  EXPECT_EQ(raw.Actions[0]->ActionCode, 0xFE);  // raw byte code without the end byte
  EXPECT_EQ(dynamic_cast<TSWFActionByteCode&>(*raw.Actions[0]).Data, Bytes{0x06});

  TSWFDefineButtonSound s;
  ReadTag(s, Goldens()[6].bytes);
  EXPECT_EQ(s.FindSound(TSWFDefineButtonSound::OverUpToIdle), nullptr);
  ASSERT_NE(s.FindSound(TSWFDefineButtonSound::IdleToOverUp), nullptr);
  EXPECT_EQ(s.FindSound(TSWFDefineButtonSound::IdleToOverUp)->SoundId, 9);
}

TEST(ButtonTags, MalformedBodiesThrow) {
  struct TCase {
    const char* name;
    Bytes body;
  };
  const std::vector<TCase> cases = {
      {"action offset past the body", {0x05, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"condition action size past the body",
       {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x20, 0x00, 0x01, 0x00, 0x07, 0x00}},
      {"condition action size below its header",
       {0x05, 0x00, 0x00, 0x03, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x07, 0x00}},
      {"records without end byte", {0x05, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00}},
      {"unknown filter type", {0x05, 0x00, 0x00, 0x00, 0x00, 0x11, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x09}},
  };
  for (const auto& c : cases) {
    TSWFDefineButton2 b;
    TMemoryStream ms(c.body.data(), c.body.size());
    TBitsEngine be(ms);
    b.BodySize = static_cast<uint32_t>(c.body.size());
    EXPECT_THROW(b.ReadFromStream(be), ESWFError) << c.name;
  }
}

// A record without any state would write the list's end byte: it is left out.
TEST(ButtonTags, RecordWithoutStatesIsSkipped) {
  TSWFDefineButton2 b;
  b.AddRecord(1);  // no states
  b.AddRecord(2).States = bsHitTest;
  Bytes out = Write(b);
  TSWFDefineButton2 back;
  ReadTag(back, out);
  ASSERT_EQ(back.ButtonRecords.size(), 1u);
  EXPECT_EQ(back.ButtonRecords[0]->CharacterId, 2);
  EXPECT_EQ(back.ButtonRecords[0]->States, bsHitTest);
}

TEST(ButtonTags, RecordTransformsRoundTrip) {
  TSWFDefineButton2 b;
  auto& r = b.AddRecord(3);
  r.States = bsUp | bsOver;
  r.Matrix().SetTranslate(200, -40);
  r.ColorTransform().SetAddA(-20);
  r.ColorTransform().SetMultR(128);
  Bytes out = Write(b);
  TSWFDefineButton2 back;
  ReadTag(back, out);
  const TSWFButtonRecord& br = *back.ButtonRecords[0];
  EXPECT_EQ(br.FindMatrix()->TranslateX, 200);
  EXPECT_EQ(br.FindMatrix()->TranslateY, -40);
  EXPECT_EQ(br.FindColorTransform()->AddA, -20);
  EXPECT_EQ(br.FindColorTransform()->MultR, 128);
}

TEST(ButtonTags, MinVersionAndAssign) {
  TSWFDefineButton b;
  EXPECT_EQ(b.MinVersion(), 3);
  b.Actions.Add(std::make_unique<TSWFActionCallFunction>());
  EXPECT_EQ(b.MinVersion(), 5);
  EXPECT_EQ(TSWFDefineButton2().MinVersion(), 3);
  EXPECT_EQ(TSWFDefineButtonCxform().MinVersion(), 2);
  EXPECT_EQ(TSWFDefineButtonSound().MinVersion(), 2);

  for (size_t i : {2u, 4u, 6u}) {
    auto src = Goldens()[i].make();
    auto copy = Blank(src->TagID, false);
    copy->Assign(*src);
    src.reset();  // the copy owns all it needs
    EXPECT_EQ(Write(*copy), Goldens()[i].bytes) << Goldens()[i].name;
  }
}

}  // namespace
