// Video in the builder: FLV tag walking, picture sizes of both codecs, bad
// FLV files, the DefineVideoStream and the per-frame VideoFrame and
// PlaceObject2 tags on a movie and in a sprite, the FLV's MP3 audio as stream
// sound, and a rewrite through the reader that keeps every sound and video
// tag byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/movie.h"
#include "builder/sound.h"
#include "builder/sprite.h"
#include "builder/video.h"
#include "media_fixtures.h"
#include "swf/errors.h"
#include "swf/swfstream.h"

namespace {

using media::Bytes;

using media::Codes;
using media::OfCode;

// An H.263 picture header: start code, version 0, temporal reference, size code [, width, height].
Bytes H263Header(uint32_t sizeCode, uint32_t w = 0, uint32_t h = 0, uint32_t startCode = 1) {
  std::vector<std::pair<uint32_t, int>> fields = {{startCode, 17}, {0, 5}, {0, 8}, {sizeCode, 3}};
  if (sizeCode == 0) fields.insert(fields.end(), {{w, 8}, {h, 8}});
  if (sizeCode == 1) fields.insert(fields.end(), {{w, 16}, {h, 16}});
  Bytes b;
  uint32_t acc = 0;
  int n = 0;
  for (auto [v, bits] : fields) {
    for (int i = bits - 1; i >= 0; --i) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++n == 8) {
        b.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        n = 0;
      }
    }
  }
  if (n) b.push_back(static_cast<uint8_t>(acc << (8 - n)));
  b.resize(b.size() + 4, 0);
  return b;
}

const Bytes kRed = media::ScreenVideoFrame(32, 16, 255, 0, 0);
const Bytes kGreen = media::ScreenVideoFrame(32, 16, 0, 255, 0);
const Bytes kBlue = media::ScreenVideoFrame(32, 16, 0, 0, 255);
const Bytes kMP3 = media::MP3Frames(0xFFFB9064, 2);

Bytes ThreeFrameFLV() {
  return media::FLV({{18, Bytes(20, 2)},  // script data (onMetaData) is passed over
                     media::VideoTag(3, kRed), media::MP3Tag(kMP3), media::VideoTag(3, Bytes{}, 5),
                     media::VideoTag(3, kGreen, 2), media::MP3Tag(kMP3), media::VideoTag(3, kBlue, 2)});
}

TEST(FLVReader, WalksTags) {
  TFLVReader flv;
  flv.Load(ThreeFrameFLV());
  EXPECT_TRUE(flv.HasAudioFlag);
  EXPECT_TRUE(flv.HasVideoFlag);
  ASSERT_EQ(flv.Tags.size(), 7u);
  EXPECT_EQ(flv.Tags[0].Type, 18);
  EXPECT_EQ(flv.Tags[0].Offset, 9u + 4 + 11);
  EXPECT_EQ(flv.Tags[1].Offset, 24u + 20 + 4 + 11);
  EXPECT_EQ(flv.Tags[2].Type, 8);
  EXPECT_EQ(flv.Tags[2].Timestamp, 83u);
  EXPECT_EQ(flv.Tags[4].Timestamp, 166u);
  EXPECT_EQ(flv.CodecId, 3);
  EXPECT_EQ(flv.Width, 32);
  EXPECT_EQ(flv.Height, 16);
  ASSERT_EQ(flv.Frames.size(), 3u);  // the command frame holds no picture
  // Screen Video frames keep their byte of frame type and codec.
  const Bytes want[] = {media::VideoTag(3, kRed).body, media::VideoTag(3, kGreen, 2).body, media::VideoTag(3, kBlue, 2).body};
  for (size_t i = 0; i < 3; ++i) {
    const auto& f = flv.Frames[i];
    EXPECT_EQ(Bytes(flv.Bytes.begin() + f.Offset, flv.Bytes.begin() + f.Offset + f.Size), want[i]) << i;
    EXPECT_EQ(f.KeyFrame, i == 0);
  }
  Bytes audio = kMP3;
  audio.insert(audio.end(), kMP3.begin(), kMP3.end());
  EXPECT_EQ(flv.MP3Audio, audio);

  // H.263 frames start with their picture header.
  flv.Load(media::FLV({media::VideoTag(2, H263Header(5))}));
  EXPECT_EQ(flv.Width, 320);
  ASSERT_EQ(flv.Frames.size(), 1u);
  EXPECT_EQ(flv.Frames[0].Size, H263Header(5).size());
  EXPECT_EQ(flv.Bytes[flv.Frames[0].Offset + 2], H263Header(5)[2]);
}

TEST(FLVReader, PictureSizes) {
  struct Case {
    uint8_t codec;
    Bytes data;
    bool ok;
    uint16_t w, h;
  };
  const Case cases[] = {
      {2, H263Header(0, 100, 50), true, 100, 50},   {2, H263Header(1, 400, 300), true, 400, 300},
      {2, H263Header(2), true, 352, 288},           {2, H263Header(3), true, 176, 144},
      {2, H263Header(4), true, 128, 96},            {2, H263Header(5), true, 320, 240},
      {2, H263Header(6), true, 160, 120},           {2, H263Header(7), false, 0, 0},
      {2, H263Header(2, 0, 0, 3), false, 0, 0},     {2, H263Header(0, 0, 50), false, 0, 0},
      {3, kRed, true, 32, 16},                      {3, Bytes{0x00, 0x20}, false, 0, 0},
      {4, kRed, false, 0, 0},
  };
  for (const Case& c : cases) {
    uint16_t w = 0, h = 0;
    EXPECT_EQ(TFLVReader::FrameSize(c.codec, c.data.data(), c.data.size(), w, h), c.ok);
    if (c.ok) {
      EXPECT_EQ(w, c.w);
      EXPECT_EQ(h, c.h);
    }
  }
}

TEST(FLVReader, BadFilesGiveAnErrorAndNoTag) {
  Bytes good = ThreeFrameFLV();
  Bytes version2 = good;
  version2[3] = 2;
  Bytes headerSize = good;
  headerSize[6] = 0x7F;
  Bytes lyingTag = good;
  lyingTag[13 + 1] = 0x7F;  // first tag's size
  Bytes cutHeader(good.begin(), good.begin() + 13 + 5);
  Bytes cutBody(good.begin(), good.end() - 30);

  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "Not an FLV file"},
      {"other file", Bytes(100, 'x'), "Not an FLV file"},
      {"version 2", version2, "FLV version 2"},
      {"header size past the end", headerSize, "header size"},
      {"tag size past the end", lyingTag, "runs past the end"},
      {"tag header cut", cutHeader, "cut off"},
      {"last tag cut", cutBody, "runs past the end"},
      {"VP6", media::FLV({media::VideoTag(4, kRed)}), "codec 4 is not supported"},
      {"codec changes", media::FLV({media::VideoTag(3, kRed), media::VideoTag(2, H263Header(2))}), "changes its codec"},
      {"audio only", media::FLV({media::MP3Tag(kMP3)}, 4), "no video frames"},
      {"unreadable size", media::FLV({media::VideoTag(2, Bytes(8, 0xFF))}), "picture size"},
  };
  const std::string path = media::TestFile("bad_video.flv");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFLVReader flv;
    try {
      flv.Load(c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const ESWFFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    TMemoryStream(c.bytes).SaveToFile(path);
    TFlashMovie movie(0, 0, 2000, 2000, 12, false);
    EXPECT_THROW(movie.AddVideo(path), ESWFFormatError);
    EXPECT_EQ(movie.ObjectCount(), 0u);
    EXPECT_EQ(movie.NextCharacterId, 1);
  }
}

struct VideoMovie {
  std::string path = media::TestFile("three.flv");
  TFlashMovie m{0, 0, 2000, 2000, 12, false};
  VideoMovie() { TMemoryStream(ThreeFrameFLV()).SaveToFile(path); }
  std::vector<media::Tag> Build() {
    m.MakeStream();
    return media::SplitTags(m.BodyStream.Data());
  }
};

TEST(FlashVideo, OneVideoFramePerTimelineFrame) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    VideoMovie v;
    v.m.ShowFrame();
    TFlashVideo* video = v.m.AddVideo(v.path);
    TFlashPlaceVideo* place = v.m.PlaceVideo(video, 5);
    place->Loop = loop;
    EXPECT_EQ(place->StartFrame, 2);
    v.m.ShowFrame(5);
    auto tags = v.Build();
    if (loop) {
      EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{1, 60, 61, 26, 1, 61, 26, 1, 61, 26, 1, 26, 1, 26, 1, 0}));
    } else {
      EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{1, 60, 61, 26, 1, 61, 26, 1, 61, 26, 1, 1, 1, 0}));
    }
    // Long header; id 1, 3 frames, 32 x 16, no deblocking or smoothing, Screen Video.
    EXPECT_EQ(tags[1].bytes, (Bytes{0x3F, 0x0F, 10, 0, 0, 0, 1, 0, 3, 0, 32, 0, 16, 0, 0, 3}));
    EXPECT_EQ(video->MinVersion(), 7);
    auto frames = OfCode(tags, 61);
    const Bytes want[] = {media::VideoTag(3, kRed).body, media::VideoTag(3, kGreen, 2).body, media::VideoTag(3, kBlue, 2).body};
    for (uint8_t i = 0; i < 3; ++i) {
      Bytes body = {1, 0, i, 0};
      body.insert(body.end(), want[i].begin(), want[i].end());
      EXPECT_EQ(frames[i].Body(), body);
    }
    auto places = OfCode(tags, 26);
    // Placed with its character and ratio 0, then moved with ratio 1, 2 (and back to 0, 1 when looping).
    EXPECT_EQ(places[0].Body(), (Bytes{0x12, 5, 0, 1, 0, 0, 0}));
    EXPECT_EQ(places[1].Body(), (Bytes{0x11, 5, 0, 1, 0}));
    EXPECT_EQ(places[2].Body(), (Bytes{0x11, 5, 0, 2, 0}));
    if (loop) {
      EXPECT_EQ(places[3].Body(), (Bytes{0x11, 5, 0, 0, 0}));
      EXPECT_EQ(places[4].Body(), (Bytes{0x11, 5, 0, 1, 0}));
    }
  }
}

TEST(FlashVideo, InSpriteAndWithItsAudio) {
  VideoMovie v;
  TFlashSprite* sprite = v.m.AddSprite();
  TFlashVideo* video = v.m.AddVideo(v.path);  // created after the sprite: moves ahead of it
  TFlashPlaceVideo* place = sprite->PlaceVideo(video, 1, true);
  EXPECT_TRUE(place->WithAudio);
  EXPECT_TRUE(sprite->HasSoundStream);
  sprite->ShowFrame(3);
  v.m.ShowFrame();
  auto tags = v.Build();
  ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{60, 39, 1, 0}));
  Bytes body = tags[1].Body();
  auto inner = media::SplitTags(Bytes(body.begin() + 4, body.end()));
  EXPECT_EQ(Codes(inner), (std::vector<uint16_t>{45, 61, 26, 19, 1, 61, 26, 1, 61, 26, 1, 0}));
  EXPECT_EQ(inner[0].Body()[1] >> 4, 2);  // the FLV's MP3 audio streams as MP3, all four frames in frame 1

  // An FLV without MP3 audio cannot give its audio.
  TMemoryStream(media::FLV({media::VideoTag(3, kRed)}, 1)).SaveToFile(v.path);
  TFlashVideo* silent = v.m.AddVideo(v.path);
  EXPECT_THROW(v.m.PlaceVideo(silent, 2, true), ESWFError);
  EXPECT_FALSE(v.m.HasSoundStream);
}

// What `swftool rewrite` does: every tag parsed and written again.
TEST(FlashVideo, RewriteKeepsSoundAndVideoTags) {
  VideoMovie v;
  const std::string wav = media::TestFile("event.wav");
  TMemoryStream(media::SineWave(22050, 1, 16, 500)).SaveToFile(wav);
  TFlashSound* event = v.m.AddSound(wav);
  TFlashVideo* video = v.m.AddVideo(v.path);
  v.m.PlaceVideo(video, 3, true);
  v.m.StartSound(*event);
  v.m.ShowFrame(4);
  v.m.SetVersion(8);
  v.m.SetCompressed(true);
  v.m.MakeStream();
  TMemoryStream file;
  v.m.SaveToStream(file);

  TSWFStreamReader reader(file);
  ASSERT_TRUE(reader.IsValid);
  reader.ParseTags(true, true);
  reader.SetCompressed(true);
  reader.MakeStream();
  auto before = media::SplitTags(v.m.BodyStream.Data());
  auto after = media::SplitTags(reader.BodyStream.Data());
  ASSERT_EQ(Codes(after), Codes(before));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i].bytes, before[i].bytes) << "tag " << i << " code " << before[i].code;
  for (uint16_t code : {14, 15, 19, 45, 60, 61}) EXPECT_FALSE(OfCode(before, code).empty()) << code;
}

}  // namespace
