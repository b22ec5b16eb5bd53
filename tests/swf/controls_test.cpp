#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/actions.h"
#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/factory.h"
#include "swf/md5.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Write(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteToStream(be);
  return ms.Data();
}

// Reads a complete tag (header and body) the way the stream reader does.
std::unique_ptr<TSWFObject> Read(const Bytes& bytes, uint8_t version, bool parseActions, bool wholeBody = true) {
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  uint16_t head = be.ReadWord();
  uint32_t length = head & 0x3F;
  if (length == 63) length = be.ReadDWord();
  auto tag = GenerateSWFObjectOrRaw(head >> 6);
  ConfigureSWFObject(*tag, version, parseActions);
  tag->BodySize = length;
  Bytes body(bytes.end() - length, bytes.end());
  TMemoryStream bs(body);
  TBitsEngine bbe(bs);
  tag->ReadFromStream(bbe);
  if (wholeBody) {
    EXPECT_EQ(bs.Position(), bs.Size()) << "body not consumed";
  }
  return tag;
}

std::unique_ptr<TSWFActionByteCode> Raw(Bytes bytes) {
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->Data = std::move(bytes);
  return raw;
}

struct TagCase {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;
  uint8_t version = 8;  // the movie version the tag is read back with
};

const std::vector<TagCase>& TagCases() {
  static const std::vector<TagCase> cases = {
      {"ShowFrame", [] { return std::make_unique<TSWFShowFrame>(); }, {0x40, 0x00}},
      {"End", [] { return std::make_unique<TSWFEnd>(); }, {0x00, 0x00}},
      {"SetBackgroundColor white",
       [] {
         auto t = std::make_unique<TSWFSetBackgroundColor>();
         t->Color.SetValue(0xFFFFFF);
         return t;
       },
       {0x43, 0x02, 0xFF, 0xFF, 0xFF}},
      {"FrameLabel", [] { return std::make_unique<TSWFFrameLabel>("a"); }, {0xC2, 0x0A, 0x61, 0x00}},
      {"FrameLabel anchor",
       [] {
         auto t = std::make_unique<TSWFFrameLabel>("a");
         t->IsAnchor = true;
         return t;
       },
       {0xC3, 0x0A, 0x61, 0x00, 0x01}},
      {"Protect empty", [] { return std::make_unique<TSWFProtect>(); }, {0x00, 0x06}},
      {"Protect with hash",
       [] {
         auto t = std::make_unique<TSWFProtect>();
         t->Hash = "$1$ab$dslkcXxVH.x8LwW1W/oAB/";
         return t;
       },
       {0x1F, 0x06, 0x00, 0x00, 0x24, 0x31, 0x24, 0x61, 0x62, 0x24, 0x64, 0x73, 0x6C, 0x6B, 0x63, 0x58, 0x78,
        0x56, 0x48, 0x2E, 0x78, 0x38, 0x4C, 0x77, 0x57, 0x31, 0x57, 0x2F, 0x6F, 0x41, 0x42, 0x2F, 0x00}},
      {"ExportAssets",
       [] {
         auto t = std::make_unique<TSWFExportAssets>();
         t->SetAsset("a", 2);
         t->SetAsset("a", 1);  // replaces the id of the existing name
         return t;
       },
       {0x06, 0x0E, 0x01, 0x00, 0x01, 0x00, 0x61, 0x00}},
      {"ImportAssets",
       [] {
         auto t = std::make_unique<TSWFImportAssets>();
         t->URL = "u";
         t->SetAsset("b", 2);
         return t;
       },
       {0x48, 0x0E, 0x75, 0x00, 0x01, 0x00, 0x02, 0x00, 0x62, 0x00}},
      {"ScriptLimits",
       [] {
         auto t = std::make_unique<TSWFScriptLimits>();
         t->MaxRecursionDepth = 1000;
         t->ScriptTimeoutSeconds = 60;
         return t;
       },
       {0x44, 0x10, 0xE8, 0x03, 0x3C, 0x00}},
      {"RemoveObject",
       [] {
         auto t = std::make_unique<TSWFRemoveObject>();
         t->CharacterId = 1;
         t->Depth = 2;
         return t;
       },
       {0x44, 0x01, 0x01, 0x00, 0x02, 0x00}},
      {"RemoveObject2",
       [] {
         auto t = std::make_unique<TSWFRemoveObject2>();
         t->Depth = 3;
         return t;
       },
       {0x02, 0x07, 0x03, 0x00}},
      {"PlaceObject with colour transform",
       [] {
         auto t = std::make_unique<TSWFPlaceObject>();
         t->CharacterId = 1;
         t->Depth = 2;
         t->ColorTransform.SetAddR(-255);
         t->ColorTransform.SetAddB(10);
         return t;
       },
       {0x0A, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0xA6, 0x02, 0x00, 0x05, 0x00}},
      {"PlaceObject2 move with matrix: flags 0x05",
       [] {
         auto t = std::make_unique<TSWFPlaceObject2>();
         t->Depth = 1;
         t->Move = true;
         t->Matrix().SetTranslate(20, 40);
         return t;
       },
       {0x86, 0x06, 0x05, 0x01, 0x00, 0x0E, 0x51, 0x40}},
      {"PlaceObject2 clip actions at version 3 are written as 5 (16-bit flags)",
       [] {
         auto t = std::make_unique<TSWFPlaceObject2>();
         t->Depth = 1;
         t->SetCharacterId(7);
         t->ClipActions().AddActionRecord(ceLoad)->Add(std::make_unique<TSWFActionStop>());
         return t;
       },
       {0x93, 0x06, 0x82, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x07,
        0x00, 0x00, 0x00},
       5},
      {"PlaceObject2 clip actions at version 6: 32-bit flags, key code, 32-bit end",
       [] {
         auto t = std::make_unique<TSWFPlaceObject2>();
         t->SWFVersion = 6;
         t->Depth = 1;
         t->SetCharacterId(7);
         // Raw byte code that already ends in 0 gets no second end byte.
         t->ClipActions().AddActionRecord(ceLoad, 65)->Add(Raw({0x07, 0x00}));
         return t;
       },
       {0x9A, 0x06, 0x82, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00,
        0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x41, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00},
       6},
      {"DoAction",
       [] {
         auto t = std::make_unique<TSWFDoAction>();
         t->Actions().Add(std::make_unique<TSWFActionStop>());
         return t;
       },
       {0x02, 0x03, 0x07, 0x00}},
      {"DoInitAction",
       [] {
         auto t = std::make_unique<TSWFDoInitAction>();
         t->SpriteId = 5;
         t->Actions().Add(std::make_unique<TSWFActionStop>());
         return t;
       },
       {0xC4, 0x0E, 0x05, 0x00, 0x07, 0x00}},
      {"DefineSprite adds the End tag",
       [] {
         auto t = std::make_unique<TSWFDefineSprite>();
         t->SpriteId = 1;
         t->FrameCount = 1;
         t->Add(std::make_unique<TSWFShowFrame>());
         return t;
       },
       {0xC8, 0x09, 0x01, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00}},
      {"DefineSprite ending with End writes one",
       [] {
         auto t = std::make_unique<TSWFDefineSprite>();
         t->SpriteId = 1;
         t->FrameCount = 1;
         t->Add(std::make_unique<TSWFShowFrame>());
         t->Add(std::make_unique<TSWFEnd>());
         return t;
       },
       {0xC8, 0x09, 0x01, 0x00, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00}},
  };
  return cases;
}

TEST(ControlTags, WriteGolden) {
  for (const auto& c : TagCases()) {
    auto tag = c.make();
    EXPECT_EQ(Write(*tag), c.bytes) << c.name;
  }
}

// Reading the golden bytes and writing the object again gives the same bytes.
TEST(ControlTags, ReadGolden) {
  for (const auto& c : TagCases()) {
    auto tag = Read(c.bytes, c.version, true);
    EXPECT_EQ(Write(*tag), c.bytes) << c.name;
    // A copy writes the same as well.
    auto copy = CloneSWFObject(*tag);
    EXPECT_EQ(Write(*copy), c.bytes) << c.name << " (copy)";
  }
}

TEST(ControlTags, ReadKeepsScriptsRawUnlessAsked) {
  auto raw = Read({0x05, 0x03, 0x81, 0x02, 0x00, 0x03, 0x00}, 8, false);
  auto& list = static_cast<TSWFDoAction&>(*raw).Actions();
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0]->ActionCode, 0xFE);
  EXPECT_EQ(Write(*raw), (Bytes{0x05, 0x03, 0x81, 0x02, 0x00, 0x03, 0x00}));

  auto parsed = Read({0x05, 0x03, 0x81, 0x02, 0x00, 0x03, 0x00}, 8, true);
  auto& plist = static_cast<TSWFDoAction&>(*parsed).Actions();
  ASSERT_EQ(plist.Count(), 1u);
  EXPECT_EQ(plist[0]->ActionCode, 0x81);

  // A script without its end byte keeps its last action, read either way.
  for (bool parse : {false, true}) {
    auto noEnd = Read({0x01, 0x03, 0x06}, 8, parse);
    EXPECT_EQ(Write(*noEnd), (Bytes{0x02, 0x03, 0x06, 0x00})) << "parse " << parse;
  }

  // Clip actions kept raw: the record's bytes less its key code.
  Bytes clip = TagCases()[15].bytes;
  auto po = Read(clip, 6, false);
  auto* rec = (*static_cast<TSWFPlaceObject2&>(*po).ClipActionsPtr())[0];
  EXPECT_EQ(rec->KeyCode, 65);
  ASSERT_EQ(rec->Count(), 1u);
  EXPECT_EQ(static_cast<TSWFActionByteCode*>((*rec)[0])->Data, (Bytes{0x07, 0x00}));
  EXPECT_EQ(Write(*po), clip);
}

TEST(ControlTags, MinVersions) {
  TSWFProtect protect;
  EXPECT_EQ(protect.MinVersion(), 2);
  protect.SetPassword("secret");
  EXPECT_EQ(protect.MinVersion(), 5);
  TSWFFrameLabel label("a");
  EXPECT_EQ(label.MinVersion(), 3);
  label.IsAnchor = true;
  EXPECT_EQ(label.MinVersion(), 6);
  TSWFPlaceObject2 po;
  EXPECT_EQ(po.MinVersion(), 3);
  po.ClipActions();  // no records: still 3, and no clip-actions flag is written
  EXPECT_EQ(po.MinVersion(), 3);
  EXPECT_EQ(Write(po)[2], 0x00);
  po.ClipActions().AddActionRecord(ceEnterFrame);
  EXPECT_EQ(po.MinVersion(), 5);
  po.SWFVersion = 7;
  EXPECT_EQ(po.MinVersion(), 7);
}

TEST(ControlTags, ClipActionFlagsUnion) {
  TSWFClipActions clip;
  clip.AddActionRecord(ceLoad);
  auto* key = clip.AddActionRecord(ceKeyDown, 13);
  EXPECT_EQ(key->EventFlags, ceKeyDown | ceKeyPress);
  EXPECT_EQ(clip.AllEventFlags, ceLoad | ceKeyDown | ceKeyPress);
  // Construct, KeyPress and DragOut sit in the third byte from SWF 6 on.
  TMemoryStream ms;
  TBitsEngine be(ms);
  WriteClipEventFlags(be, ceConstruct | ceDragOut, 6);
  EXPECT_EQ(ms.Data(), (Bytes{0x00, 0x00, 0x05, 0x00}));
  ms.Seek(0);
  EXPECT_EQ(ReadClipEventFlags(be, 6), uint32_t{ceConstruct | ceDragOut});
}

TEST(ControlTags, ProtectPassword) {
  TSWFProtect protect;
  protect.SetPassword("secret");
  ASSERT_EQ(protect.Hash.size(), 3 + 2 + 1 + 22u);
  EXPECT_EQ(protect.Hash.substr(0, 3), "$1$");
  EXPECT_EQ(protect.Hash[5], '$');
  EXPECT_EQ(MD5Crypt("secret", protect.Hash.substr(3, 2)), protect.Hash);
  Bytes bytes = Write(protect);
  EXPECT_EQ(bytes.size(), 2 + 2 + 28 + 1u);
  // The stored text comes back without its terminator.
  auto read = Read(bytes, 8, false);
  EXPECT_EQ(static_cast<TSWFProtect&>(*read).Hash, protect.Hash);
  EXPECT_EQ(Write(*read), bytes);
}

TEST(MD5, KnownValues) {
  EXPECT_EQ(MD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(MD5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(MD5Hex(std::string(1000, 'a')), "cabe45dcc9ae5b66ba86600cca6b8ba8");
  EXPECT_EQ(MD5Crypt("secret", "ab"), "$1$ab$dslkcXxVH.x8LwW1W/oAB/");
  EXPECT_EQ(MD5Crypt("password", "saltsalt"), "$1$saltsalt$qjXMvbEw8oaL.CzflDtaK/");
}

TEST(ControlTags, FrameLabelAnchorOnlyForOneTrailingByte) {
  // Two bytes after the name: not an anchor.
  auto t = Read({0xC4, 0x0A, 0x61, 0x00, 0x01, 0x01}, 8, false, false);
  EXPECT_FALSE(static_cast<TSWFFrameLabel&>(*t).IsAnchor);
}

TEST(Sprites, UnknownAndBrokenTagsKeptRaw) {
  // Sprite 1: a tag of code 77 (no class), a RemoveObject2 whose body is too
  // short, ShowFrame, End.
  Bytes body = {0x01, 0x00, 0x01, 0x00, 0x43, 0x13, 0xAA, 0xBB, 0xCC, 0x01, 0x07, 0x09, 0x40, 0x00, 0x00, 0x00};
  Bytes tag = {static_cast<uint8_t>(0xC0 | body.size()), 0x09};
  tag.insert(tag.end(), body.begin(), body.end());
  auto sprite = Read(tag, 8, true);
  auto& s = static_cast<TSWFDefineSprite&>(*sprite);
  ASSERT_EQ(s.ControlTags.size(), 4u);
  auto* unknown = dynamic_cast<TSWFRawTag*>(s.ControlTags[0].get());
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->TagID, 77);
  auto* broken = dynamic_cast<TSWFRawTag*>(s.ControlTags[1].get());
  ASSERT_NE(broken, nullptr);
  EXPECT_FALSE(broken->Error.empty());
  EXPECT_EQ(Write(s), tag);
}

TEST(Sprites, MalformedBodiesThrow) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"contained tag longer than the sprite", {0x01, 0x00, 0x01, 0x00, 0x0A, 0x03, 0x00}},
      {"long length beyond the sprite", {0x01, 0x00, 0x01, 0x00, 0x3F, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"header cut off", {0x01, 0x00, 0x01, 0x00, 0x40}},
  };
  for (const auto& [name, body] : cases) {
    TSWFDefineSprite s;
    s.BodySize = static_cast<uint32_t>(body.size());
    TMemoryStream ms(body);
    TBitsEngine be(ms);
    EXPECT_THROW(s.ReadFromStream(be), ESWFError) << name;
  }
}

TEST(ControlTags, MalformedBodiesThrow) {
  struct Bad {
    const char* name;
    uint16_t code;
    Bytes body;
  };
  const std::vector<Bad> cases = {
      {"ExportAssets count beyond body", 56, {0xFF, 0xFF, 0x01, 0x00, 'a', 0x00}},
      {"FrameLabel without terminator", 43, {'a', 'b'}},
      {"PlaceObject2 clip record size beyond body", 26,
       {0x82, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}},
      {"PlaceObject2 clip actions without end", 26, {0x82, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00}},
      {"Protect with one byte", 24, {0x00}},
  };
  for (const auto& c : cases) {
    auto tag = GenerateSWFObject(c.code);
    ConfigureSWFObject(*tag, 5, true);
    tag->BodySize = static_cast<uint32_t>(c.body.size());
    TMemoryStream ms(c.body);
    TBitsEngine be(ms);
    EXPECT_THROW(tag->ReadFromStream(be), ESWFError) << c.name;
  }
}

TEST(Factory, CodesAndHeaders) {
  const std::vector<uint16_t> codes = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17,
                                       18, 19, 20, 21, 22, 23, 24, 26, 28, 32, 33, 34, 35, 36, 37, 39,
                                       43, 45, 46, 48, 56, 57, 58, 59, 60, 61, 62, 64, 65, 66};
  ASSERT_EQ(codes.size(), 46u);
  int made = 0;
  for (uint16_t code : codes) {
    auto tag = GenerateSWFObject(code);
    if (!tag) continue;  // families still missing are reported by the count below
    ++made;
    EXPECT_EQ(tag->TagID, code);
  }
  EXPECT_EQ(made, 46);
  for (uint16_t code : {3, 16, 25, 27, 69, 240, 253}) EXPECT_EQ(GenerateSWFObject(code), nullptr) << code;

  // 62 bytes: short header; 63: long; codes 20, 36 and 60 always long.
  TSWFRawTag t62(77), t63(77), lossless(20);
  t62.Data.assign(62, 0);
  t63.Data.assign(63, 0);
  lossless.Data.assign(3, 0);
  EXPECT_EQ(Write(t62).size(), 64u);
  EXPECT_EQ(Write(t62)[0], 0x7E);
  Bytes b63 = Write(t63);
  EXPECT_EQ(Bytes(b63.begin(), b63.begin() + 6), (Bytes{0x7F, 0x13, 0x3F, 0x00, 0x00, 0x00}));
  EXPECT_EQ(t63.GetFullSize(), 69u);
  Bytes bl = Write(lossless);
  EXPECT_EQ(Bytes(bl.begin(), bl.begin() + 6), (Bytes{0x3F, 0x05, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(lossless.GetFullSize(), 9u);
}

TEST(ControlTags, ErrorTagWritesEmptyTag240) {
  TSWFErrorTag err(26, 10, "broken");
  EXPECT_EQ(Write(err), (Bytes{0x00, 0x3C}));
}

}  // namespace
