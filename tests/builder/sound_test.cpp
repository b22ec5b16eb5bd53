// Sound in the builder: MPEG audio headers over real header words, ID3
// skipping, WAV chunk reading and the SWF mappings of format, rate and block
// size, DefineSound bytes, stream sound heads and blocks on a movie and in a
// sprite, and bad files that must end in a clear error and no tag.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builder/movie.h"
#include "builder/sound.h"
#include "builder/sprite.h"
#include "media_fixtures.h"
#include "swf/errors.h"

namespace {

using media::Bytes;

constexpr uint32_t kMP3Header = 0xFFFB9064;  // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo

// A 12 fps movie whose body is split into its tags after MakeStream.
struct Movie {
  TFlashMovie m{0, 0, 2000, 2000, 12, false};
  std::vector<media::Tag> Build() {
    m.MakeStream();
    return media::SplitTags(m.BodyStream.Data());
  }
};

using media::Codes;
using media::OfCode;

TEST(MPEGHeader, DecodesRealHeaderWords) {
  struct Case {
    uint32_t word;
    uint8_t version, layer;
    uint32_t bitrate, rate;
    uint8_t mode;
    uint32_t samples, length;
  };
  const Case cases[] = {
      {0xFFFB9064, 1, 3, 128, 44100, 1, 1152, 417},  // the common 128k joint stereo
      {0xFFFB9264, 1, 3, 128, 44100, 1, 1152, 418},  // padded
      {0xFFFB9464, 1, 3, 128, 48000, 1, 1152, 384},
      {0xFFFB98C4, 1, 3, 128, 32000, 3, 1152, 576},  // mono
      {0xFFFA9064, 1, 3, 128, 44100, 1, 1152, 417},  // with CRC
      {0xFFF39064, 2, 3, 80, 22050, 1, 576, 261},
      {0xFFF3B0C4, 2, 3, 112, 22050, 3, 576, 365},
      {0xFFE39064, 25, 3, 80, 11025, 1, 576, 522},
      {0xFFE388C4, 25, 3, 64, 8000, 3, 576, 576},
      {0xFFFD9004, 1, 2, 160, 44100, 0, 1152, 522},
      {0xFFFF9000, 1, 1, 288, 44100, 0, 384, 312},
      {0xFFFF9200, 1, 1, 288, 44100, 0, 384, 316},  // layer I pads by 4 bytes
      {0xFFF59004, 2, 2, 80, 22050, 0, 1152, 522},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    TMPEGFrameHeader h;
    ASSERT_TRUE(TMPEGFrameHeader::Decode(c.word, h));
    EXPECT_EQ(h.Version, c.version);
    EXPECT_EQ(h.Layer, c.layer);
    EXPECT_EQ(h.Bitrate, c.bitrate);
    EXPECT_EQ(h.SampleRate, c.rate);
    EXPECT_EQ(h.ChannelMode, c.mode);
    EXPECT_EQ(h.Channels(), c.mode == 3 ? 1 : 2);
    EXPECT_EQ(h.SamplesPerFrame, c.samples);
    EXPECT_EQ(h.FrameLength, c.length);
  }
  // No sync, reserved version, reserved layer, free format, bad bit rate, reserved rate, reserved emphasis.
  for (uint32_t bad : {0x7FFB9064u, 0xFFEB9064u, 0xFFF99064u, 0xFFFB0064u, 0xFFFBF064u, 0xFFFB9C64u, 0xFFFB9066u}) {
    TMPEGFrameHeader h;
    EXPECT_FALSE(TMPEGFrameHeader::Decode(bad, h)) << std::hex << bad;
  }
}

TEST(MPEGAudio, SkipsID3v2OfAnySizeAndReadsID3v1) {
  Bytes file = media::ID3v2("Title", 100000);
  // A false sync in junk before the first frame: its next "frame" does not follow.
  Bytes junk = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0};
  file.insert(file.end(), junk.begin(), junk.end());
  Bytes frames = media::MP3Frames(kMP3Header, 5);
  file.insert(file.end(), frames.begin(), frames.end());
  Bytes v1 = media::ID3v1("Song", "Band", 7, 17);
  file.insert(file.end(), v1.begin(), v1.end());

  TMPEGaudio a;
  a.Read(file.data(), file.size());
  EXPECT_TRUE(a.ID3v2.Present);
  EXPECT_EQ(a.ID3v2.TotalSize, 100010u);
  EXPECT_EQ(a.ID3v2.Text("TIT2", "TT2"), "Title");
  EXPECT_EQ(a.DataOffset, 100020u);
  EXPECT_EQ(a.DataSize, 5u * 417);
  EXPECT_EQ(a.FrameCount(), 5u);
  EXPECT_EQ(a.SampleCount, 5u * 1152);
  EXPECT_DOUBLE_EQ(a.Duration(), 5 * 1152 / 44100.0);
  ASSERT_TRUE(a.ID3v1.Present);
  EXPECT_EQ(a.ID3v1.Title, "Song");
  EXPECT_EQ(a.ID3v1.Artist, "Band");
  EXPECT_EQ(a.ID3v1.Year, "2001");
  EXPECT_EQ(a.ID3v1.Track, 7);
  EXPECT_EQ(a.ID3v1.GenreName(), "Rock");
}

TEST(WaveReader, MapsFormatsAndRates) {
  EXPECT_EQ(SWFSoundFormatOfWave(1), 0);
  EXPECT_EQ(SWFSoundFormatOfWave(2), 1);
  EXPECT_EQ(SWFSoundFormatOfWave(85), 2);
  EXPECT_THROW(SWFSoundFormatOfWave(3), ESWFFormatError);  // float samples
  const std::pair<uint32_t, uint8_t> rates[] = {{5512, 0}, {8000, 0}, {11025, 1}, {16000, 2}, {22050, 2}, {24000, 2}, {44100, 3}};
  for (auto [rate, code] : rates) EXPECT_EQ(SWFRateCode(rate), code) << rate;
  for (uint32_t rate : {0u, 4000u, 32000u, 48000u, 96000u}) EXPECT_THROW(SWFRateCode(rate), ESWFFormatError) << rate;
}

TEST(WaveReader, ReadsChunksAroundOthers) {
  // An odd-sized chunk before the data (padded to even) and a chunk after it.
  Bytes pcm = media::Sine(22050, 2, 16, 100);
  Bytes file = media::Riff({media::Chunk("fmt ", media::FormatChunkBody(1, 2, 22050, 16)),
                            media::Chunk("LIST", Bytes(5, 'x')), media::Chunk("data", pcm),
                            media::Chunk("junk", Bytes(4, 0))});
  TWaveReader r;
  r.Load(file, "wav");
  EXPECT_EQ(r.FormatTag, 1);
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.SampleRate, 22050u);
  EXPECT_EQ(r.SampleCount, 100u);
  EXPECT_EQ(r.DataOffset, 12u + 24 + 14 + 8);
  EXPECT_EQ(r.DataSize, pcm.size());
  EXPECT_EQ(r.SoundFormat(), 0);
  EXPECT_EQ(r.RateCode(), 2);
  EXPECT_TRUE(r.Is16Bit());
  EXPECT_TRUE(r.IsStereo());

  // WAVE_FORMAT_EXTENSIBLE names PCM in its sub-format.
  Bytes ext = media::FormatChunkBody(0xFFFE, 1, 11025, 8);
  for (uint32_t v : {22u, 8u, 4u}) media::PutLE(ext, v, v == 4 ? 4 : 2);  // size, valid bits, channel mask
  media::PutLE(ext, 1, 2);
  ext.resize(40, 0);
  r.Load(media::Riff({media::Chunk("fmt ", ext), media::Chunk("data", Bytes(7, 0x80))}), "WAV");
  EXPECT_EQ(r.FormatTag, 1);
  EXPECT_FALSE(r.Is16Bit());
  EXPECT_EQ(r.SampleCount, 7u);

  // MP3 in WAV: the frames inside the data chunk are walked.
  Bytes fmt = media::FormatChunkBody(85, 2, 44100, 0);
  r.Load(media::Riff({media::Chunk("fmt ", fmt), media::Chunk("data", media::MP3Frames(kMP3Header, 3))}), "wav");
  EXPECT_EQ(r.SoundFormat(), 2);
  EXPECT_EQ(r.SampleCount, 3u * 1152);
  EXPECT_EQ(r.DataOffset, 12u + 24 + 8);
  EXPECT_EQ(r.MPEG.Frames.front(), r.DataOffset);
}

// Bad files: each a clear error, nothing loaded, and through the movie no object and no id taken.
TEST(FlashSound, BadFilesGiveAnErrorAndNoTag) {
  const Bytes fmt16 = media::FormatChunkBody(1, 1, 22050, 16);
  Bytes lyingData = media::Riff({media::Chunk("fmt ", fmt16)});
  media::PutText(lyingData, "data");
  media::PutLE(lyingData, 100000, 4);
  lyingData.resize(lyingData.size() + 10, 0);
  Bytes mp3 = media::MP3Frames(kMP3Header, 4);
  Bytes cutMP3(mp3.begin(), mp3.end() - 10);
  Bytes mixed = mp3;
  Bytes at48 = media::MP3Frames(0xFFFB9464, 2);
  mixed.insert(mixed.end(), at48.begin(), at48.end());
  Bytes lyingID3 = media::ID3v2("x", 50);
  lyingID3[6] = 0x7F;
  lyingID3.insert(lyingID3.end(), mp3.begin(), mp3.end());

  struct Case {
    const char* what;
    Bytes bytes;
    const char* ext;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"empty", {}, "wav", "Not a WAV file"},
      {"no RIFF", Bytes(40, 'x'), "wav", "Not a WAV file"},
      {"data size past the end", lyingData, "wav", "runs past the end"},
      {"zero sample rate", media::Riff({media::Chunk("fmt ", media::FormatChunkBody(1, 1, 0, 16)), media::Chunk("data", Bytes(8))}), "wav", "sample rate is 0"},
      {"three channels", media::Riff({media::Chunk("fmt ", media::FormatChunkBody(1, 3, 22050, 16)), media::Chunk("data", Bytes(12))}), "wav", "3 channels"},
      {"24 bits", media::Riff({media::Chunk("fmt ", media::FormatChunkBody(1, 1, 22050, 24)), media::Chunk("data", Bytes(12))}), "wav", "24 bits"},
      {"short format chunk", media::Riff({media::Chunk("fmt ", Bytes(14)), media::Chunk("data", Bytes(12))}), "wav", "too short"},
      {"no data chunk", media::Riff({media::Chunk("fmt ", fmt16)}), "wav", "no data chunk"},
      {"data before format", media::Riff({media::Chunk("data", Bytes(4)), media::Chunk("fmt ", fmt16)}), "wav", "before the format"},
      {"no samples", media::Riff({media::Chunk("fmt ", fmt16), media::Chunk("data", Bytes(1))}), "wav", "no samples"},
      {"float samples", media::Riff({media::Chunk("fmt ", media::FormatChunkBody(3, 1, 22050, 32)), media::Chunk("data", Bytes(8))}), "wav", "format 3"},
      {"ADPCM", media::Riff({media::Chunk("fmt ", media::FormatChunkBody(2, 1, 22050, 4)), media::Chunk("data", Bytes(8))}), "wav", "ADPCM"},
      {"PCM at 16 kHz", media::SineWave(16000, 1, 16, 10), "wav", "only 5512"},
      {"PCM at 48 kHz", media::SineWave(48000, 1, 16, 10), "wav", "48000 Hz"},
      {"no frame sync", Bytes(3000, 0x55), "mp3", "No MPEG audio frame"},
      {"last frame cut", cutMP3, "mp3", "frame 4 runs past the end"},
      {"rate changes", mixed, "mp3", "change their format"},
      {"ID3v2 size past the end", lyingID3, "mp3", "ID3v2 tag runs past the end"},
      {"layer II", media::MP3Frames(0xFFFD9004, 3), "mp3", "layer 2 is not MP3"},
      {"MP3 at 48 kHz", at48, "mp3", "48000 Hz"},
      {"unknown type", mp3, "ogg", "Unknown sound file type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFlashSound sound;
    try {
      sound.LoadFromMemory(c.bytes, c.ext);
      ADD_FAILURE() << "no error";
    } catch (const ESWFFormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_FALSE(sound.IsLoaded());
    TMemoryStream ms;
    TBitsEngine be(ms);
    EXPECT_THROW(sound.WriteToStream(be), ESWFError);

    const std::string path = media::TestFile(std::string("bad_sound.") + c.ext);
    TMemoryStream(c.bytes).SaveToFile(path);
    Movie movie;
    EXPECT_THROW(movie.m.AddSound(path), ESWFError);
    EXPECT_EQ(movie.m.ObjectCount(), 0u);
    EXPECT_EQ(movie.m.NextCharacterId, 1);
  }
  Movie movie;
  EXPECT_THROW(movie.m.AddSound(media::TestFile("no_such_sound.wav")), EStreamError);
}

TEST(FlashSound, DefineSoundBytes) {
  const std::string wav = media::TestFile("four.wav");
  TMemoryStream(media::Riff({media::Chunk("fmt ", media::FormatChunkBody(1, 1, 11025, 8)),
                             media::Chunk("data", {0x80, 0x90, 0xA0, 0xB0})}))
      .SaveToFile(wav);
  const std::string mp3 = media::TestFile("two.MP3");
  TMemoryStream(media::MP3Frames(kMP3Header, 2)).SaveToFile(mp3);

  Movie movie;
  TFlashSound* pcm = movie.m.AddSound(wav);
  TFlashSound* compressed = movie.m.AddSound(mp3);
  movie.m.StartSound(*compressed);
  movie.m.ShowFrame();
  EXPECT_EQ(pcm->GetCharacterId(), 1);
  EXPECT_EQ(pcm->MinVersion(), 1);
  EXPECT_EQ(compressed->MinVersion(), 4);
  auto tags = movie.Build();
  ASSERT_EQ(Codes(tags), (std::vector<uint16_t>{14, 14, 15, 1, 0}));

  // id 1; uncompressed, 11 kHz, 8-bit, mono; 4 samples; the data.
  EXPECT_EQ(tags[0].bytes, (Bytes{0x8B, 0x03, 0x01, 0x00, 0x04, 0x04, 0, 0, 0, 0x80, 0x90, 0xA0, 0xB0}));
  // id 2; MP3, 44 kHz, 16-bit, stereo; 2304 samples; seek 0; the two frames.
  const Bytes& m = tags[1].bytes;
  ASSERT_EQ(m.size(), 6u + 9 + 834);
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 15),
            (Bytes{0xBF, 0x03, 0x4B, 0x03, 0, 0, 0x02, 0x00, 0x2F, 0x00, 0x09, 0, 0, 0x00, 0x00}));
  EXPECT_EQ(Bytes(m.begin() + 15, m.end()), media::MP3Frames(kMP3Header, 2));
  EXPECT_EQ(tags[2].bytes, (Bytes{0xC3, 0x03, 0x02, 0x00, 0x00}));
}

TEST(FlashSound, UncompressedBlockSizeFormula) {
  struct Case {
    uint32_t spf;
    bool stereo, is16;
    uint32_t bytes;
  };
  const Case cases[] = {{3675, true, true, 14696}, {3675, false, true, 7348}, {3675, true, false, 7348},
                        {3675, false, false, 3675}, {918, false, false, 918}, {1, true, true, 0}};
  for (const Case& c : cases) EXPECT_EQ(TFlashSound::UncompressedBlockSize(c.spf, c.stereo, c.is16), c.bytes);
}

TEST(StreamSound, UncompressedBlocksBeforeEachShowFrame) {
  // 44.1 kHz 16-bit stereo at 12 fps: 3675 samples per frame, blocks of 14696 bytes.
  const uint32_t samples = 3674 * 2 + 100;
  const Bytes wav = media::SineWave(44100, 2, 16, samples);
  const Bytes pcm(wav.begin() + 44, wav.end());
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "loop" : "once");
    Movie movie;
    TFlashSound& s = movie.m.SoundStream();
    s.LoadFromMemory(wav, "wav");
    s.Loop = loop;
    movie.m.HasSoundStream = true;
    movie.m.ShowFrame(5);
    auto tags = movie.Build();
    // Head: playback and stream 44 kHz 16-bit stereo, uncompressed sent as little-endian (3), 3675 per block.
    EXPECT_EQ(tags[0].bytes, (Bytes{0x44, 0x0B, 0x0F, 0x3F, 0x5B, 0x0E}));
    auto blocks = OfCode(tags, 19);
    if (!loop) {
      EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{45, 19, 1, 19, 1, 19, 1, 1, 1, 0}));
    } else {
      EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{45, 19, 1, 19, 1, 19, 1, 19, 1, 19, 1, 0}));
    }
    ASSERT_GE(blocks.size(), 3u);
    for (const auto& b : blocks) EXPECT_EQ(b.Body().size(), 14696u);
    EXPECT_EQ(blocks[0].Body(), Bytes(pcm.begin(), pcm.begin() + 14696));
    EXPECT_EQ(blocks[1].Body(), Bytes(pcm.begin() + 14696, pcm.begin() + 2 * 14696));
    Bytes third = blocks[2].Body();
    EXPECT_EQ(Bytes(third.begin(), third.begin() + 400), Bytes(pcm.begin() + 2 * 14696, pcm.end()));
    if (loop) {
      EXPECT_EQ(Bytes(third.begin() + 400, third.end()), Bytes(pcm.begin(), pcm.begin() + 14296));
    } else {
      EXPECT_EQ(Bytes(third.begin() + 400, third.end()), Bytes(14296, 0));
    }
  }
}

TEST(StreamSound, EightBitSilenceAndStartFrame) {
  // 11025 Hz mono 8-bit at 12 fps: 918 samples a frame; silence of unsigned samples is 128.
  Movie movie;
  TFlashSound& s = movie.m.SoundStream();
  s.LoadFromMemory(media::SineWave(11025, 1, 8, 1000), "wav");
  s.StartFrame = 3;
  movie.m.HasSoundStream = true;
  movie.m.ShowFrame(5);
  auto tags = movie.Build();
  EXPECT_EQ(Codes(tags), (std::vector<uint16_t>{45, 1, 1, 19, 1, 19, 1, 1, 0}));
  EXPECT_EQ(tags[0].Body(), (Bytes{0x04, 0x34, 0x96, 0x03}));
  Bytes last = OfCode(tags, 19)[1].Body();
  ASSERT_EQ(last.size(), 918u);
  EXPECT_EQ(Bytes(last.begin() + 82, last.end()), Bytes(918 - 82, 0x80));
}

TEST(StreamSound, MP3BlocksKeepInStepWithFrames) {
  // 30 frames of 1152 samples at 44.1 kHz, 12 fps: 3675 samples of time per frame.
  const uint32_t count = 30, spf = 1152, perFrame = 3675;
  Movie movie;
  TFlashSound& s = movie.m.SoundStream();
  s.LoadFromMemory(media::MP3Frames(kMP3Header, count), "mp3");
  movie.m.HasSoundStream = true;
  movie.m.ShowFrame(12);
  auto tags = movie.Build();
  // MP3, 44 kHz 16-bit stereo, 3675 per block, latency seek 0.
  EXPECT_EQ(tags[0].bytes, (Bytes{0x46, 0x0B, 0x0F, 0x2F, 0x5B, 0x0E, 0x00, 0x00}));
  auto blocks = OfCode(tags, 19);
  ASSERT_EQ(blocks.size(), 10u);  // the frames last 9.4 frames of time
  uint32_t sent = 0;
  for (size_t k = 0; k < blocks.size(); ++k) {
    SCOPED_TRACE(k);
    Bytes body = blocks[k].Body();
    ASSERT_GE(body.size(), 4u);
    const uint32_t n = body[0] | (body[1] << 8);
    const uint32_t seek = body[2] | (body[3] << 8);
    EXPECT_EQ(n % spf, 0u);
    EXPECT_EQ(body.size() - 4, n / spf * 417);
    if (n) {
      EXPECT_EQ(body[4], 0xFF);
    }
    EXPECT_EQ(seek, sent - k * perFrame);  // how far the block starts past the frame's start
    sent += n;
    // Enough for the frame's time, less than a frame of MP3 more (until the sound runs out).
    if (sent < count * spf) {
      EXPECT_GE(sent, (k + 1) * perFrame);
      EXPECT_LT(sent, (k + 1) * perFrame + spf);
    }
  }
  EXPECT_EQ(sent, count * spf);
}

TEST(StreamSound, SpriteCarriesHeadAndBlocksInItsBody) {
  Movie movie;
  TFlashSprite* sprite = movie.m.AddSprite();
  sprite->SoundStream().LoadFromMemory(media::SineWave(5512, 1, 8, 2000), "wav");
  sprite->HasSoundStream = true;
  sprite->ShowFrame(2);
  movie.m.ShowFrame();
  auto tags = movie.Build();
  ASSERT_EQ(tags[0].code, 39);
  Bytes body = tags[0].Body();
  auto inner = media::SplitTags(Bytes(body.begin() + 4, body.end()));
  EXPECT_EQ(Codes(inner), (std::vector<uint16_t>{45, 19, 1, 19, 1, 0}));
  EXPECT_EQ(OfCode(inner, 19)[0].Body().size(), 459u);  // 5512 / 12 samples of one byte
  EXPECT_EQ(sprite->MinVersion(), 3);
}

}  // namespace
