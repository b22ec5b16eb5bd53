#include "swf/bitmaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/errors.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes WriteTag(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteToStream(be);
  return ms.Data();
}

std::unique_ptr<TSWFObject> NewBitmapTag(uint16_t code) {
  switch (code) {
    case 6:
      return std::make_unique<TSWFDefineBits>();
    case 8:
      return std::make_unique<TSWFJPEGTables>();
    case 20:
      return std::make_unique<TSWFDefineBitsLossless>();
    case 21:
      return std::make_unique<TSWFDefineBitsJPEG2>();
    case 35:
      return std::make_unique<TSWFDefineBitsJPEG3>();
    case 36:
      return std::make_unique<TSWFDefineBitsLossless2>();
  }
  return nullptr;
}

// The body alone in its own stream, as the stream reader hands it over.
std::unique_ptr<TSWFObject> ReadBody(uint16_t code, const Bytes& body) {
  auto tag = NewBitmapTag(code);
  tag->BodySize = static_cast<uint32_t>(body.size());
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  tag->ReadFromStream(be);
  EXPECT_EQ(ms.Position(), ms.Size());
  return tag;
}

std::unique_ptr<TSWFObject> ReadTag(const Bytes& bytes) {
  uint16_t head = static_cast<uint16_t>(bytes.at(0) | (bytes.at(1) << 8));
  size_t at = (head & 63) == 63 ? 6 : 2;
  return ReadBody(head >> 6, Bytes(bytes.begin() + at, bytes.end()));
}

Bytes DataOf(const TSWFDataObject& d) { return Bytes(d.GetData(), d.GetData() + d.GetDataSize()); }

struct BitmapCase {
  std::string name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  Bytes bytes;
};
// Test listings name the case instead of dumping its bytes.
void PrintTo(const BitmapCase& c, std::ostream* os) { *os << c.name; }

std::vector<BitmapCase> BitmapCases() {
  return {
      {"DefineBitsEmpty",
       [] {
         auto t = std::make_unique<TSWFDefineBits>();
         t->CharacterId = 1;
         return t;
       },
       {0x86, 0x01, 0x01, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}},
      {"JPEGTables",
       [] {
         auto t = std::make_unique<TSWFJPEGTables>();
         t->SetData({0xAA});
         return t;
       },
       {0x05, 0x02, 0xFF, 0xD8, 0xAA, 0xFF, 0xD9}},
      {"DefineBitsJPEG2",
       [] {
         auto t = std::make_unique<TSWFDefineBitsJPEG2>();
         t->CharacterId = 2;
         t->SetData({1, 2, 3});
         return t;
       },
       {0x49, 0x05, 0x02, 0x00, 0xFF, 0xD8, 0x01, 0x02, 0x03, 0xFF, 0xD9}},
      {"DefineBitsJPEG3",
       [] {
         auto t = std::make_unique<TSWFDefineBitsJPEG3>();
         t->CharacterId = 3;
         t->SetData({1, 2});
         t->SetAlphaData({9, 8, 7});
         return t;
       },
       // id, alpha offset 6 (the JPEG part with both markers), JPEG, alpha
       {0xCF, 0x08, 0x03, 0x00, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9, 0x09, 0x08, 0x07}},
      {"LosslessFormat5",
       [] {
         auto t = std::make_unique<TSWFDefineBitsLossless>();
         t->CharacterId = 4;
         t->BitmapFormat = 5;
         t->BitmapWidth = 2;
         t->BitmapHeight = 3;
         t->SetData({0x78, 0x9C});
         return t;
       },
       // always a long header; no colour-table byte
       {0x3F, 0x05, 0x09, 0x00, 0x00, 0x00, 0x04, 0x00, 0x05, 0x02, 0x00, 0x03, 0x00, 0x78, 0x9C}},
      {"LosslessFormat3",
       [] {
         auto t = std::make_unique<TSWFDefineBitsLossless>();
         t->CharacterId = 5;
         t->BitmapFormat = 3;
         t->BitmapWidth = 256;
         t->BitmapHeight = 1;
         t->BitmapColorTableSize = 15;
         t->SetData({0x78});
         return t;
       },
       // the colour-table size follows the height
       {0x3F, 0x05, 0x09, 0x00, 0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x01, 0x01, 0x00, 0x0F, 0x78}},
      {"Lossless2",
       [] {
         auto t = std::make_unique<TSWFDefineBitsLossless2>();
         t->CharacterId = 6;
         t->BitmapFormat = 5;
         t->BitmapWidth = 1;
         t->BitmapHeight = 1;
         return t;
       },
       {0x3F, 0x09, 0x07, 0x00, 0x00, 0x00, 0x06, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00}},
  };
}

class BitmapTagTest : public testing::TestWithParam<BitmapCase> {};

TEST_P(BitmapTagTest, WritesGoldenBytes) {
  auto tag = GetParam().make();
  EXPECT_EQ(WriteTag(*tag), GetParam().bytes);
}

TEST_P(BitmapTagTest, ReadsBackToTheSameBytes) {
  auto tag = ReadTag(GetParam().bytes);
  EXPECT_EQ(WriteTag(*tag), GetParam().bytes);
  EXPECT_TRUE(static_cast<TSWFDataObject&>(*tag).GetOwnsData());
}

INSTANTIATE_TEST_SUITE_P(Golden, BitmapTagTest, testing::ValuesIn(BitmapCases()),
                         [](const testing::TestParamInfo<BitmapCase>& i) { return i.param.name; });

TEST(BitmapTags, ReadFieldsOfTheLayouts) {
  auto cases = BitmapCases();
  auto jpeg3 = ReadTag(cases[3].bytes);
  auto& j = static_cast<TSWFDefineBitsJPEG3&>(*jpeg3);
  EXPECT_EQ(j.CharacterId, 3);
  EXPECT_EQ(DataOf(j), (Bytes{1, 2}));
  EXPECT_EQ(Bytes(j.GetAlphaData(), j.GetAlphaData() + j.GetAlphaDataSize()), (Bytes{9, 8, 7}));

  auto lossless = ReadTag(cases[5].bytes);
  auto& l = static_cast<TSWFDefineBitsLossless&>(*lossless);
  EXPECT_EQ(l.BitmapFormat, 3);
  EXPECT_EQ(l.BitmapWidth, 256);
  EXPECT_EQ(l.BitmapHeight, 1);
  EXPECT_EQ(l.BitmapColorTableSize, 15);
  EXPECT_EQ(DataOf(l), (Bytes{0x78}));
}

TEST(BitmapTags, JPEGReaderDropsBytesBeforeTheFirstStartMarker) {
  struct Case {
    std::string name;
    Bytes body;
    Bytes data;
  };
  for (const Case& c : std::vector<Case>{
           // an empty tables block in front
           {"EmptyTables", {0x07, 0x00, 0xFF, 0xD9, 0xFF, 0xD8, 0x11, 0x22, 0x33, 0xFF, 0xD9}, {0x11, 0x22, 0x33}},
           // tables and image in one block: the inner marker pair stays in the data
           {"TablesAndImage",
            {0x07, 0x00, 0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0xFF, 0xD8, 0x02, 0xFF, 0xD9},
            {0x01, 0xFF, 0xD9, 0xFF, 0xD8, 0x02}},
       }) {
    auto tag = ReadBody(21, c.body);
    auto& t = static_cast<TSWFDefineBitsJPEG2&>(*tag);
    EXPECT_EQ(t.CharacterId, 7) << c.name;
    EXPECT_EQ(DataOf(t), c.data) << c.name;
  }
}

TEST(BitmapTags, AlphaOffsetCountsTheJPEGPartWithItsMarkers) {
  TSWFDefineBitsJPEG3 t;
  t.SetData(Bytes(100, 0x55));
  Bytes out = WriteTag(t);
  // long header (6), id (2), then the offset
  EXPECT_EQ(out[8] | (out[9] << 8) | (out[10] << 16) | (out[11] << 24), 104);
}

TEST(BitmapTags, HandlersWriteTheBlocksAtEveryWrite) {
  int dataCalls = 0, alphaCalls = 0;
  TSWFDataObject* lastSender = nullptr;
  TSWFDefineBitsJPEG3 t;
  t.CharacterId = 3;
  t.SetData({0xEE});  // ignored while a handler is assigned
  t.OnDataWrite = [&](TSWFDataObject& sender, TBitsEngine& be) {
    lastSender = &sender;
    ++dataCalls;
    be.WriteByte(1);
    be.WriteByte(2);
  };
  t.OnAlphaDataWrite = [&](TSWFDataObject&, TBitsEngine& be) {
    ++alphaCalls;
    be.WriteByte(9);
    be.WriteByte(8);
    be.WriteByte(7);
  };
  Bytes expected = BitmapCases()[3].bytes;
  EXPECT_EQ(WriteTag(t), expected);
  EXPECT_EQ(WriteTag(t), expected);
  EXPECT_EQ(dataCalls, 2);
  EXPECT_EQ(alphaCalls, 2);
  EXPECT_EQ(lastSender, &t);

  // a copy shares the handlers instead of the bytes
  TSWFDefineBitsJPEG3 copy;
  copy.Assign(t);
  EXPECT_EQ(WriteTag(copy), expected);
  EXPECT_EQ(dataCalls, 3);
  EXPECT_EQ(lastSender, &copy);
}

TEST(BitmapTags, LentDataIsWrittenAndCopiesOwnTheirBytes) {
  Bytes lent{1, 2, 3};
  TSWFDefineBitsJPEG2 t;
  t.CharacterId = 2;
  t.SetDataRef(lent.data(), lent.size());
  EXPECT_FALSE(t.GetOwnsData());
  EXPECT_EQ(WriteTag(t), BitmapCases()[2].bytes);

  TSWFDefineBitsJPEG2 copy;
  copy.Assign(t);
  lent.assign(3, 0);  // the producer's buffer changes; the copy keeps its own bytes
  EXPECT_TRUE(copy.GetOwnsData());
  EXPECT_EQ(copy.CharacterId, 2);
  EXPECT_EQ(WriteTag(copy), BitmapCases()[2].bytes);

  TSWFDefineBitsLossless2 l2;
  EXPECT_THROW(l2.Assign(t), ESWFError);
}

TEST(BitmapTags, LosslessCopiesItsFormatFields) {
  auto src = BitmapCases()[5].make();
  TSWFDefineBitsLossless copy;
  copy.Assign(*src);
  EXPECT_EQ(WriteTag(copy), BitmapCases()[5].bytes);
}

// Size fields are checked against the body before anything is allocated.
TEST(BitmapTags, MalformedBodiesThrow) {
  struct Case {
    std::string name;
    uint16_t code;
    Bytes body;
  };
  const std::vector<Case> cases = {
      {"NoStartMarker", 21, {0x01, 0x00, 0x11, 0x22, 0x33, 0x44}},
      {"StartMarkerAtOddOffset", 6, {0x01, 0x00, 0x00, 0xFF, 0xD8, 0xFF, 0xD9}},
      {"OnlyTheStartMarker", 8, {0xFF, 0xD8, 0x00}},
      {"AlphaOffsetPastTheBody", 35, {0x01, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xD8, 0xFF, 0xD9}},
      {"AlphaOffsetBelowTheMarkers", 35, {0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xD8}},
      // Not closed by the end-of-image marker: a re-write would replace the
      // last two bytes by one (PNG data that happens to hold FF D8, bytes
      // after the image).
      {"PNGWithStartMarkerInside", 21, {0x01, 0x00, 0x89, 0x50, 0xFF, 0xD8, 0x4E, 0x47, 0x60, 0x82}},
      {"BytesAfterTheEndMarker", 6, {0x01, 0x00, 0xFF, 0xD8, 0x01, 0xFF, 0xD9, 0x00, 0x00}},
      {"TablesNotClosed", 8, {0xFF, 0xD8, 0x01, 0x02}},
      // DefineBitsJPEG3 takes its JPEG part between the two markers.
      {"JPEG3WithPNGData", 35, {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x89, 0x50, 0x4E, 0x47, 0x60, 0x82, 0x78}},
      {"JPEG3WithoutEndMarker", 35, {0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xD8, 0x01, 0x02, 0x03, 0x04, 0x78}},
      {"LosslessShortHeader", 20, {0x01, 0x00, 0x03, 0x10, 0x00, 0x10, 0x00}},
      {"Empty", 36, {}},
  };
  for (const Case& c : cases) {
    auto tag = NewBitmapTag(c.code);
    tag->BodySize = static_cast<uint32_t>(c.body.size());
    TMemoryStream ms(c.body);
    TBitsEngine be(ms);
    EXPECT_THROW(tag->ReadFromStream(be), ESWFError) << c.name;
  }

  // a declared body size larger than the stream holds
  TSWFDefineBitsLossless l;
  l.BodySize = 0x7FFFFFF0;
  TMemoryStream ms(Bytes{0x01, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00, 0x78});
  TBitsEngine be(ms);
  EXPECT_THROW(l.ReadFromStream(be), ESWFError);
}

TEST(BitmapTags, MinVersions) {
  for (auto [code, version] : std::vector<std::pair<uint16_t, uint8_t>>{
           {6, 1}, {8, 1}, {20, 2}, {21, 2}, {35, 3}, {36, 3}}) {
    EXPECT_EQ(NewBitmapTag(code)->MinVersion(), version) << code;
  }
}

}  // namespace
