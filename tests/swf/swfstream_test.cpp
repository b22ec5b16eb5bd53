/*
 * Checks the movie stream writer and reader together: a test movie subclass builds its body from a
 * tag list, Save writes header and body into memory, and Load hands bytes to the reader, whose
 * constructor parses the header. Tests cover plain and zlib-compressed files, version and
 * frame-rate rules, bad input, tag indexing with and without object parsing, byte-exact rebuilds
 * and character ID renumbering. A body must be built by MakeStream before saving, and reader tests
 * call ParseTags before reading TagInfo or rebuilding.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <memory>
#include <vector>

#include "swf/controls.h"
#include "swf/errors.h"
#include "swf/factory.h"
#include "swf/shapes.h"
#include "swf/swfstream.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A movie whose body is whatever tags the test hands it.
class TTestMovie : public TBasedSWFStream {
 public:
  using TBasedSWFStream::TBasedSWFStream;
  // Owned tags written in order by MakeStream; an End tag is appended after them, so the list must
  // not hold one itself.
  std::vector<std::unique_ptr<TSWFObject>> Tags;
  void MakeStream() override {
    // Clearing first keeps a second MakeStream call from appending a second copy of the body.
    BodyStream.Clear();
    TBitsEngine be(BodyStream);
    FramesCount = 0;
    for (auto& t : Tags) {
      t->WriteToStream(be);
      // Only tags with ID 1, the show-frame tags, count as frames, so the empty movie's single
      // show-frame gives a frame count of 1.
      if (t->TagID == 1) ++FramesCount;
    }
    TSWFEnd().WriteToStream(be);
  }
};

// Writes whatever body MakeStream last built, so callers run MakeStream first; FileSize is set as
// a side effect (checked as 25).
Bytes Save(TBasedSWFStream& movie) {
  TMemoryStream ms;
  movie.SaveToStream(ms);
  return ms.Data();
}

// The reader parses the header on construction: unreadable input leaves IsValid false, while
// broken compressed or truncated data throws ESWFError.
std::unique_ptr<TSWFStreamReader> Load(const Bytes& bytes) {
  TMemoryStream ms(bytes);
  return std::make_unique<TSWFStreamReader>(ms);
}

const Bytes kEmptyMovie = {'F', 'W', 'S', 0x05, 25,   0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5F, 0x00,
                           0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x01, 0x00, 0x40, 0x00, 0x00, 0x00};

std::unique_ptr<TTestMovie> EmptyMovie() {
  // Stage of 550 by 400 pixels at 12 frames per second, as the following test reads back.
  auto movie = std::make_unique<TTestMovie>(0, 0, 550, 400, 12, true);
  movie->Tags.push_back(std::make_unique<TSWFShowFrame>());
  return movie;
}

TEST(SWFStream, EmptyMovieIs25Bytes) {
  auto moviePtr = EmptyMovie();
  TTestMovie& movie = *moviePtr;
  // 21 header bytes plus 4 body bytes give the 25-byte file expected below.
  EXPECT_EQ(movie.GetHeaderSize(), 21u);
  EXPECT_EQ(movie.GetWidth(), 550);
  EXPECT_EQ(movie.GetHeight(), 400);
  movie.MakeStream();
  EXPECT_EQ(Save(movie), kEmptyMovie);
  EXPECT_EQ(movie.FileSize, 25u);
}

TEST(SWFStream, CompressedSave) {
  auto moviePtr = EmptyMovie();
  TTestMovie& movie = *moviePtr;
  movie.MakeStream();
  // Turning on compression raises the default version 5 to 6.
  movie.SetCompressed(true);
  EXPECT_EQ(movie.Version, 6);
  int lastStage = -1;
  movie.OnProgress = [&](TBasedSWFStream&, int percent, int stage) {
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
    lastStage = stage;
  };
  Bytes file = Save(movie);
  EXPECT_EQ(lastStage, 2);
  ASSERT_GT(file.size(), 8u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{'C', 'W', 'S', 6, 25, 0, 0, 0}));
  // 17 is the 25-byte file minus the 8 leading bytes that stay uncompressed.
  Bytes plain(17);
  uLongf len = plain.size();
  ASSERT_EQ(uncompress(plain.data(), &len, file.data() + 8, file.size() - 8), Z_OK);
  EXPECT_EQ(len, 17u);
  EXPECT_EQ(plain, Bytes(kEmptyMovie.begin() + 8, kEmptyMovie.end()));  // starts with the RECT

  auto reader = Load(file);
  EXPECT_TRUE(reader->IsValid);
  EXPECT_TRUE(reader->Compressed);
  // Stage size comes back in twips: 550 × 20 = 11000 and 400 × 20 = 8000.
  EXPECT_EQ(reader->MovieRect.Right, 11000);
  EXPECT_EQ(reader->MovieRect.Bottom, 8000);
  // The frame rate is stored as 8.8 fixed point: 12 × 256 = 3072 = 0x0C00.
  EXPECT_EQ(reader->FPS, 0x0C00);
  EXPECT_EQ(reader->FramesCount, 1);
  EXPECT_EQ(reader->BodyStream.Data(), (Bytes{0x40, 0x00, 0x00, 0x00}));
}

TEST(SWFStream, VersionRules) {
  TTestMovie movie;
  EXPECT_EQ(movie.Version, 5);
  movie.SetCompressed(true);
  EXPECT_EQ(movie.Version, 6);
  movie.SetVersion(5);
  // While compressed, a request below 6 leaves the version at 6; higher versions are taken as
  // given.
  EXPECT_EQ(movie.Version, 6);
  movie.SetVersion(8);
  EXPECT_EQ(movie.Version, 8);
  movie.SetFPS(12.5f);
  // 12.5 × 256 = 3200 = 0x0C80.
  EXPECT_EQ(movie.FPS, 0x0C80);
  EXPECT_FLOAT_EQ(movie.GetFPS(), 12.5f);
}

TEST(SWFReader, InvalidAndBrokenInput) {
  // Too short, a foreign signature and empty input each yield an invalid reader rather than an
  // exception, unlike the broken files below.
  for (const Bytes& bad : {Bytes{'F', 'W', 'S'}, Bytes{'G', 'I', 'F', '8', '9', 'a'}, Bytes{}}) {
    auto reader = Load(bad);
    EXPECT_FALSE(reader->IsValid);
    EXPECT_EQ(reader->BodyStream.Size(), 0);
  }

  auto moviePtr = EmptyMovie();
  TTestMovie& movie = *moviePtr;
  movie.MakeStream();
  movie.SetCompressed(true);
  Bytes cws = Save(movie);
  struct Broken {
    const char* name;
    Bytes bytes;
  };
  // Dropping the last 6 bytes cuts the zlib stream short.
  Bytes truncated(cws.begin(), cws.end() - 6);
  Bytes corrupt = cws;
  // Byte 10 lies inside the zlib data, which starts after the 8-byte header.
  corrupt[10] ^= 0xFF;
  Bytes tooLong = cws;
  // Bytes 4 to 7 hold the little-endian file size, as MovieWithBody fills them.
  tooLong[4] = 200;  // declares more than the data holds
  Bytes tiny = cws;
  // A declared size of 5 is smaller than the 8 bytes of the uncompressed header alone.
  tiny[4] = 5, tiny[5] = tiny[6] = tiny[7] = 0;
  Bytes shortPlain(kEmptyMovie.begin(), kEmptyMovie.begin() + 12);
  const std::vector<Broken> cases = {{"truncated zlib data", truncated},
                                     {"corrupt zlib data", corrupt},
                                     {"file size beyond the data", tooLong},
                                     {"file size below the header", tiny},
                                     {"plain header cut off", shortPlain}};
  for (const auto& c : cases) EXPECT_THROW(Load(c.bytes), ESWFError) << c.name;

  // A declared size below the real data caps the output.
  Bytes capped = cws;
  // Declaring 23 instead of 25 drops the last two body bytes, leaving {0x40, 0x00}.
  capped[4] = 23;
  auto reader = Load(capped);
  EXPECT_EQ(reader->BodyStream.Data(), (Bytes{0x40, 0x00}));
}

// A body with a shape, a sprite placing it, an unknown tag, a tag that fails
// to parse and frame counting.
Bytes SampleBody() {
  TMemoryStream body;
  TBitsEngine be(body);
  TSWFDefineShape shape;
  shape.ShapeId = 1;
  shape.WriteToStream(be);
  TSWFDefineSprite sprite;
  sprite.SpriteId = 2;
  sprite.FrameCount = 1;
  auto place = std::make_unique<TSWFPlaceObject>();
  place->CharacterId = 1;
  place->Depth = 1;
  sprite.Add(std::move(place));
  sprite.Add(std::make_unique<TSWFShowFrame>());
  sprite.WriteToStream(be);
  TSWFPlaceObject2 po2;
  po2.Depth = 1;
  po2.SetCharacterId(2);
  po2.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFRawTag unknown(253);
  unknown.Data = {1, 2, 3};
  unknown.WriteToStream(be);
  TSWFRawTag broken(28);  // RemoveObject2 with one byte: fails to parse
  broken.Data = {9};
  broken.WriteToStream(be);
  TSWFShowFrame().WriteToStream(be);
  TSWFEnd().WriteToStream(be);
  return body.Data();
}

Bytes MovieWithBody(const Bytes& body, uint8_t version = 8) {
  const uint8_t header[] = {'F', 'W', 'S', version, 0, 0, 0, 0, 0x00, 0x00, 0x0C, 0x02, 0x00};
  Bytes file;
  file.reserve(sizeof header + body.size());
  file.assign(header, header + sizeof header);
  for (uint8_t b : body) file.push_back(b);
  uint32_t n = static_cast<uint32_t>(file.size());
  // Patches the total length into bytes 4 to 7, little-endian; a 13-byte header with a 10-byte
  // body gives n = 23.
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return file;
}

TEST(SWFReader, ParseTagsAndRebuild) {
  Bytes body = SampleBody();
  // Runs once indexing only and once building objects, and both must rebuild the same bytes.
  for (bool parse : {false, true}) {
    auto reader = Load(MovieWithBody(body));
    reader->ParseTags(parse, parse);
    ASSERT_EQ(reader->TagCount(), 8u);
    // With parsing on, the tag that fails to parse reports ID 240 as an error tag while still
    // keeping 28 as ErrorTagID.
    const std::vector<uint16_t> codes = {2, 39, 26, 1, 253, parse ? uint16_t{240} : uint16_t{28}, 1, 0};
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(reader->TagInfo(i).TagID, codes[i]) << i;
    // The show-frame closes frame 1; the tags after it belong to frame 2, and the End after the
    // second show-frame to frame 3.
    EXPECT_EQ(reader->TagInfo(3).FrameNum, 1);
    EXPECT_EQ(reader->TagInfo(4).FrameNum, 2);
    EXPECT_EQ(reader->TagInfo(7).FrameNum, 3);
    EXPECT_EQ(reader->TagInfo(4).SWFObject, nullptr);  // code 253: indexed, no object
    if (parse) {
      auto* err = dynamic_cast<TSWFErrorTag*>(reader->TagInfo(5).SWFObject.get());
      ASSERT_NE(err, nullptr);
      EXPECT_EQ(err->ErrorTagID, 28);
      EXPECT_EQ(reader->TagInfo(1).SubTags.size(), 3u);  // PlaceObject, ShowFrame, End
    } else {
      for (size_t i = 0; i < reader->TagCount(); ++i) EXPECT_EQ(reader->TagInfo(i).SWFObject, nullptr);
    }
    // Unknown and failed tags are copied as they stood; the rest re-encodes to the same bytes.
    reader->MakeStream();
    EXPECT_EQ(reader->BodyStream.Data(), body) << "parse " << parse;
    // Entries now point into the new body, so a second rebuild is the same.
    reader->MakeStream();
    EXPECT_EQ(reader->BodyStream.Data(), body) << "parse " << parse;
  }
}

TEST(SWFReader, DeclaredLengthBeyondTheEndIsBounded) {
  Bytes body = {0x40, 0x00, 0x3F, 0x03, 0xFF, 0xFF, 0x00, 0x00, 0x07, 0x00};  // DoAction claiming 65535 bytes
  auto reader = Load(MovieWithBody(body));
  reader->ParseTags(true, true);
  ASSERT_EQ(reader->TagCount(), 2u);
  // The tag claims far more bytes than remain, so its body is bounded to the 2 bytes left, and
  // parsing it yields an error tag.
  EXPECT_EQ(reader->TagInfo(1).BodySize, 2u);
  EXPECT_NE(dynamic_cast<TSWFErrorTag*>(reader->TagInfo(1).SWFObject.get()), nullptr);
  reader->MakeStream();
  EXPECT_EQ(reader->BodyStream.Data(), body);

  // A header cut off after one byte is kept too.
  Bytes cut = {0x40, 0x00, 0x40};
  reader = Load(MovieWithBody(cut));
  reader->ParseTags(true, true);
  // Three bytes still give two entries, and the partial header is kept so the rebuild stays
  // byte-exact.
  EXPECT_EQ(reader->TagCount(), 2u);
  reader->MakeStream();
  EXPECT_EQ(reader->BodyStream.Data(), cut);
}

TEST(SWFReader, OnTagReadCanKeepTagsRaw) {
  auto reader = Load(MovieWithBody(SampleBody()));
  // Clearing create for tag 39 keeps the sprite unparsed, while the shape at index 0 still gets an
  // object.
  reader->OnTagRead = [](TSWFTagInfo& info, bool& create) { create = info.TagID != 39; };
  reader->ParseTags(true, false);
  EXPECT_EQ(reader->TagInfo(1).SWFObject, nullptr);
  EXPECT_NE(reader->TagInfo(0).SWFObject, nullptr);
}

TEST(SWFReader, RenumberIDs) {
  auto reader = Load(MovieWithBody(SampleBody()));
  reader->ParseTags(true, true);
  // The shape gets 100 and the sprite 101; the return value is the next free ID, 102, and
  // placements inside and outside the sprite follow their targets.
  EXPECT_EQ(reader->RenumberIDs(100), 102);
  EXPECT_EQ(static_cast<TSWFDefineShape&>(*reader->TagInfo(0).SWFObject).ShapeId, 100);
  auto& sprite = static_cast<TSWFDefineSprite&>(*reader->TagInfo(1).SWFObject);
  EXPECT_EQ(sprite.SpriteId, 101);
  EXPECT_EQ(static_cast<TSWFPlaceObject&>(*sprite.ControlTags[0]).CharacterId, 100);
  EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*reader->TagInfo(2).SWFObject).CharacterId, 101);
}

TEST(SWFReader, RenumberLeavesOtherIdsAlone) {
  TMemoryStream body;
  TBitsEngine be(body);
  TSWFExportAssets exp;
  exp.SetAsset("outside", 7);  // defined elsewhere
  exp.WriteToStream(be);
  TSWFImportAssets imp;
  imp.URL = "lib.swf";
  imp.SetAsset("a", 3);
  imp.WriteToStream(be);
  TSWFDoInitAction init;
  init.SpriteId = 3;
  init.WriteToStream(be);
  auto reader = Load(MovieWithBody(body.Data()));
  reader->ParseTags(true, true);
  // Every object is let through, yet the exported 7 stays because no tag in this movie defines it.
  reader->OnRenumber = [](TSWFObject&, bool& include) { include = true; };
  // Only the imported asset takes a new ID, 3 becoming 50, so the next free ID is 51; the init
  // action's sprite ID follows it.
  EXPECT_EQ(reader->RenumberIDs(50), 51);
  EXPECT_EQ(static_cast<TSWFExportAssets&>(*reader->TagInfo(0).SWFObject).Assets[0].ID, 7);
  EXPECT_EQ(static_cast<TSWFImportAssets&>(*reader->TagInfo(1).SWFObject).Assets[0].ID, 50);
  EXPECT_EQ(static_cast<TSWFDoInitAction&>(*reader->TagInfo(2).SWFObject).SpriteId, 50);
}

// A version-5 movie saved compressed becomes version 6, and its clip actions
// must then use the 32-bit event layout.
TEST(SWFReader, CompressedRewriteFollowsTheNewVersion) {
  TMemoryStream body;
  TBitsEngine be(body);
  TSWFPlaceObject2 po2;
  // Written with the version-5 clip-event layout; after SetCompressed the rebuild must switch to
  // the 32-bit layout for version 6.
  po2.SWFVersion = 5;
  po2.Depth = 1;
  po2.SetCharacterId(1);
  po2.ClipActions().AddActionRecord(ceEnterFrame)->Add(std::make_unique<TSWFActionStop>());
  po2.WriteToStream(be);
  TSWFEnd().WriteToStream(be);

  auto reader = Load(MovieWithBody(body.Data(), 5));
  reader->ParseTags(true, true);
  reader->SetCompressed(true);
  reader->MakeStream();
  Bytes file = Save(*reader);
  EXPECT_EQ(file[3], 6);
  auto back = Load(file);
  back->ParseTags(true, true);
  auto* read = dynamic_cast<TSWFPlaceObject2*>(back->TagInfo(0).SWFObject.get());
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->ClipActionsPtr(), nullptr);
  ASSERT_EQ(read->ClipActionsPtr()->Count(), 1u);
  // Reading the rewritten movie back as version 6 must recover the same event flag and one action.
  EXPECT_EQ((*read->ClipActionsPtr())[0]->EventFlags, uint32_t{ceEnterFrame});
  EXPECT_EQ((*read->ClipActionsPtr())[0]->Count(), 1u);
}

}  // namespace
