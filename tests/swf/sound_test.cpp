// Sound and video tags: golden bytes written and read back, version rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "swf/errors.h"
#include "swf/sound.h"

#include "tests/swf/tag_io.h"

namespace {

using tagio::Bytes;
using tagio::ReadTag;
using tagio::Write;

std::unique_ptr<TSWFObject> Blank(uint16_t code) {
  switch (code) {
    case 14: return std::make_unique<TSWFDefineSound>();
    case 15: return std::make_unique<TSWFStartSound>();
    case 18: return std::make_unique<TSWFSoundStreamHead>();
    case 19: return std::make_unique<TSWFSoundStreamBlock>();
    case 45: return std::make_unique<TSWFSoundStreamHead2>();
    case 60: return std::make_unique<TSWFDefineVideoStream>();
    case 61: return std::make_unique<TSWFVideoFrame>();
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
      {"StartSound without options",
       [] {
         auto s = std::make_unique<TSWFStartSound>();
         s->SoundId = 1;
         return s;
       },
       {0xC3, 0x03, 0x01, 0x00, 0x00}},
      {"StartSound envelope flag without points is dropped",
       [] {
         auto s = std::make_unique<TSWFStartSound>();
         s->SoundId = 1;
         s->HasEnvelope = true;
         return s;
       },
       {0xC3, 0x03, 0x01, 0x00, 0x00}},
      {"StartSound in, out, loops, envelope, sync stop",
       [] {
         auto s = std::make_unique<TSWFStartSound>();
         s->SoundId = 2;
         s->SyncStop = true;
         s->SetInPoint(0x10);
         s->SetOutPoint(0x20);
         s->SetLoopCount(3);
         s->Envelope.push_back({0x44, 0x8000, 0x7FFF});
         return s;
       },
       {0xD6, 0x03, 0x02, 0x00, 0x2F, 0x10, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x03, 0x00,
        0x01, 0x44, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F}},
      {"DefineSound MP3 with seek samples",
       [] {
         auto s = std::make_unique<TSWFDefineSound>();
         s->SoundId = 3;
         s->SoundFormat = 2;
         s->SoundRate = 3;
         s->Is16Bit = true;
         s->IsStereo = true;
         s->SampleCount = 0x1152;
         s->SeekSamples = 0x0240;
         s->SetData({0xAA, 0xBB});
         return s;
       },
       {0x8B, 0x03, 0x03, 0x00, 0x2F, 0x52, 0x11, 0x00, 0x00, 0x40, 0x02, 0xAA, 0xBB}},
      {"DefineSound ADPCM without seek samples",
       [] {
         auto s = std::make_unique<TSWFDefineSound>();
         s->SoundId = 3;
         s->SoundFormat = 1;
         s->SoundRate = 1;
         s->SampleCount = 4;
         s->SeekSamples = 0x0240;  // not written
         s->SetData({0xAA});
         return s;
       },
       {0x88, 0x03, 0x03, 0x00, 0x14, 0x04, 0x00, 0x00, 0x00, 0xAA}},
      {"SoundStreamHead MP3 with latency",
       [] {
         auto s = std::make_unique<TSWFSoundStreamHead>();
         s->PlaybackRate = 2;
         s->Playback16Bit = true;
         s->StreamCompression = 2;
         s->StreamRate = 2;
         s->Stream16Bit = true;
         s->StreamStereo = true;
         s->SamplesPerBlock = 1152;
         s->LatencySeek = 0xFFF0;
         return s;
       },
       {0x86, 0x04, 0x0A, 0x2B, 0x80, 0x04, 0xF0, 0xFF}},
      {"SoundStreamHead2 ADPCM",
       [] {
         auto s = std::make_unique<TSWFSoundStreamHead2>();
         s->PlaybackRate = 1;
         s->StreamCompression = 1;
         s->StreamRate = 1;
         s->SamplesPerBlock = 512;
         s->LatencySeek = 7;  // not written
         return s;
       },
       {0x44, 0x0B, 0x04, 0x14, 0x00, 0x02}},
      {"SoundStreamBlock MP3 counts before the data",
       [] {
         auto s = std::make_unique<TSWFSoundStreamBlock>();
         s->StreamCompression = 2;
         s->SampleCount = 1152;
         s->SeekSamples = 1;
         s->SetData({0x01, 0x02, 0x03});
         return s;
       },
       {0xC7, 0x04, 0x80, 0x04, 0x01, 0x00, 0x01, 0x02, 0x03}},
      {"DefineVideoStream deblocking 2, smoothing, long header",
       [] {
         auto v = std::make_unique<TSWFDefineVideoStream>();
         v->StreamId = 5;
         v->FrameCount = 10;
         v->Width = 320;
         v->Height = 240;
         v->Deblocking = 2;
         v->Smoothing = true;
         v->CodecId = 3;
         return v;
       },
       {0x3F, 0x0F, 0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x0A, 0x00, 0x40, 0x01, 0xF0, 0x00, 0x05, 0x03}},
      {"VideoFrame",
       [] {
         auto v = std::make_unique<TSWFVideoFrame>();
         v->StreamId = 5;
         v->FrameNum = 2;
         v->SetData({0x11, 0x22});
         return v;
       },
       {0x46, 0x0F, 0x05, 0x00, 0x02, 0x00, 0x11, 0x22}},
  };
  return table;
}

TEST(SoundTags, WriteGoldenBytes) {
  for (const auto& g : Goldens()) {
    auto tag = g.make();
    EXPECT_EQ(Write(*tag), g.bytes) << g.name;
  }
}

// Read back and written again. A stream block read from a file does not know
// its compression, so its MP3 counts travel inside the data unchanged.
TEST(SoundTags, ReadGoldenBytesBack) {
  for (const auto& g : Goldens()) {
    auto tag = Blank(g.make()->TagID);
    ReadTag(*tag, g.bytes);
    EXPECT_EQ(Write(*tag), g.bytes) << g.name;
  }
}

TEST(SoundTags, ReadFields) {
  TSWFStartSound s;
  ReadTag(s, Goldens()[2].bytes);
  EXPECT_TRUE(s.SyncStop && s.HasInPoint && s.HasOutPoint && s.HasLoops && s.HasEnvelope);
  EXPECT_EQ(s.LoopCount, 3);
  ASSERT_EQ(s.Envelope.size(), 1u);
  EXPECT_EQ(s.Envelope[0].LeftLevel, 0x8000);

  // A flag set with an empty point list reads back clear.
  TSWFStartSound e;
  ReadTag(e, {0xC4, 0x03, 0x01, 0x00, 0x08, 0x00});
  EXPECT_FALSE(e.HasEnvelope);

  TSWFDefineSound d;
  ReadTag(d, Goldens()[3].bytes);
  EXPECT_EQ(d.SoundFormat, 2);
  EXPECT_EQ(d.SeekSamples, 0x0240);
  EXPECT_EQ(d.GetDataSize(), 2);

  TSWFDefineVideoStream v;
  ReadTag(v, Goldens()[8].bytes);
  EXPECT_EQ(v.Deblocking, 2);
  EXPECT_TRUE(v.Smoothing);

  // Latency seek only when the body holds it.
  TSWFSoundStreamHead h;
  ReadTag(h, {0x84, 0x04, 0x0A, 0x2B, 0x80, 0x04});
  EXPECT_EQ(h.LatencySeek, 0);
}

TEST(SoundTags, SettersSetFlagsByValue) {
  TSWFStartSound s;
  s.SetLoopCount(3);
  s.SetInPoint(1);
  EXPECT_TRUE(s.HasLoops && s.HasInPoint);
  s.SetLoopCount(0);
  s.SetInPoint(0);
  s.SetOutPoint(0);
  EXPECT_FALSE(s.HasLoops || s.HasInPoint || s.HasOutPoint);
}

TEST(SoundTags, EnvelopeOverByteCountThrows) {
  TSWFStartSound s;
  s.Envelope.resize(256);
  EXPECT_THROW(Write(s), ESWFError);
  s.Envelope.resize(255);
  EXPECT_NO_THROW(Write(s));
}

TEST(SoundTags, DataBodyShorterThanDeclaredThrows) {
  TSWFVideoFrame f;
  Bytes body{0x05, 0x00, 0x02, 0x00, 0x11};
  TMemoryStream ms(body.data(), body.size());
  TBitsEngine be(ms);
  f.BodySize = 9;
  EXPECT_THROW(f.ReadFromStream(be), ESWFError);
}

TEST(SoundTags, MinVersions) {
  struct TCase {
    uint8_t value;
    uint8_t sound, head, head2, video;
  };
  // value as sound format / stream compression / codec id
  const TCase cases[] = {{0, 1, 1, 3, 6}, {1, 1, 1, 3, 6}, {2, 4, 4, 4, 6}, {3, 4, 1, 3, 7}, {6, 6, 1, 6, 6}};
  for (const auto& c : cases) {
    TSWFDefineSound s;
    s.SoundFormat = c.value;
    TSWFSoundStreamHead h;
    h.StreamCompression = c.value;
    TSWFSoundStreamHead2 h2;
    h2.StreamCompression = c.value;
    TSWFDefineVideoStream v;
    v.CodecId = c.value;
    EXPECT_EQ(s.MinVersion(), c.sound) << int(c.value);
    EXPECT_EQ(h.MinVersion(), c.head) << int(c.value);
    EXPECT_EQ(h2.MinVersion(), c.head2) << int(c.value);
    EXPECT_EQ(v.MinVersion(), c.video) << int(c.value);
  }
  EXPECT_EQ(TSWFStartSound().MinVersion(), 1);
  EXPECT_EQ(TSWFSoundStreamBlock().MinVersion(), 1);
  EXPECT_EQ(TSWFVideoFrame().MinVersion(), 6);
}

TEST(SoundTags, AssignCopiesEnvelopeAndData) {
  auto src = Goldens()[2].make();
  TSWFStartSound copy;
  copy.Assign(*src);
  dynamic_cast<TSWFStartSound&>(*src).Envelope.clear();
  EXPECT_EQ(Write(copy), Goldens()[2].bytes);

  auto snd = Goldens()[3].make();
  TSWFDefineSound scopy;
  scopy.Assign(*snd);
  snd.reset();
  EXPECT_EQ(Write(scopy), Goldens()[3].bytes);
}

}  // namespace
