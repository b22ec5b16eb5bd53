// Readers of sound files for the movie builder: WAV (RIFF) files and MPEG
// audio (MP3) files with their ID3 tags. Every reader works on bytes held in
// memory and checks each length against them, so a truncated or lying file
// ends in ESWFFormatError, never in a read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// ID3 version 1: the last 128 bytes of a file when they begin with "TAG".
class TID3v1 {
 public:
  bool Present = false;
  std::string Title;    // 30 bytes each, trailing zeros and blanks cut
  std::string Artist;
  std::string Album;
  std::string Year;     // 4 bytes
  std::string Comment;  // 30 bytes, or 28 when a track number follows (ID3 v1.1)
  uint8_t Track = 0;    // 0: none
  uint8_t Genre = 255;  // 255: none

  // Reads the tag from the end of data; Present tells whether there was one.
  void Read(const uint8_t* data, size_t size);
  // The name of Genre in the standard list, empty when it has none.
  std::string GenreName() const;
};

// ID3 version 2 at the start of a file: "ID3", version, flags and a
// synchsafe size, then frames. MP3 reading skips the whole tag.
class TID3v2 {
 public:
  bool Present = false;
  uint8_t MajorVersion = 0;  // 2, 3 or 4
  uint8_t Revision = 0;
  uint8_t Flags = 0;
  uint32_t TotalSize = 0;  // header, body and footer: where the audio starts
  // Frames in file order: id ("TIT2", or "TT2" in version 2.2) and body.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> Frames;

  // Reads the tag at the start of data. A tag whose size runs past the end
  // of data throws; frames that do not fit the tag end the frame list.
  void Read(const uint8_t* data, size_t size);
  // The text of a text frame (first of the ids given that exists), without
  // its encoding byte; empty when absent. Latin-1 and UTF-8 only.
  std::string Text(const std::string& id, const std::string& id22 = "") const;
};

// One MPEG audio frame header, decoded as the MPEG audio standard defines it.
struct TMPEGFrameHeader {
  enum TVersion : uint8_t { MPEG1 = 1, MPEG2 = 2, MPEG25 = 25 };
  uint8_t Version = 0;
  uint8_t Layer = 0;  // 1, 2 or 3
  bool Protected = false;
  uint32_t Bitrate = 0;     // kbit/s
  uint32_t SampleRate = 0;  // Hz
  bool Padding = false;
  uint8_t ChannelMode = 0;  // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
  uint32_t SamplesPerFrame = 0;
  uint32_t FrameLength = 0;  // bytes, header included

  uint8_t Channels() const { return ChannelMode == 3 ? 1 : 2; }
  // Fills h from the big-endian header word; false when the word is not a
  // frame header this reader can walk (no sync, reserved fields, free format).
  static bool Decode(uint32_t word, TMPEGFrameHeader& h);
};

// The frames of an MPEG audio stream: a leading ID3v2 tag of any size is
// skipped, a trailing ID3v1 tag is read and left out of the audio.
class TMPEGaudio {
 public:
  TID3v1 ID3v1;
  TID3v2 ID3v2;
  TMPEGFrameHeader First;       // the first frame; all frames share its version, layer, rate and channels
  std::vector<uint32_t> Frames;  // offset of every frame in the data
  size_t DataOffset = 0;        // first frame
  size_t DataSize = 0;          // from the first frame to the end of the last
  uint64_t SampleCount = 0;     // per channel

  // Throws ESWFFormatError when no frame is found, a frame runs past the end,
  // or the frames change their version, layer, sample rate or channel count.
  void Read(const uint8_t* data, size_t size);
  uint32_t FrameCount() const { return static_cast<uint32_t>(Frames.size()); }
  uint32_t SamplesPerFrame() const { return First.SamplesPerFrame; }
  double Duration() const { return First.SampleRate ? static_cast<double>(SampleCount) / First.SampleRate : 0; }
};

// SWF sound values of a sound file.
enum TSWFSoundFormat : uint8_t { sfUncompressed = 0, sfADPCM = 1, sfMP3Format = 2, sfUncompressedLE = 3 };

// WAV format tag -> SWF sound format: 1 (PCM) -> 0, 2 (ADPCM) -> 1, 85 (MP3) -> 2;
// throws for any other tag.
uint8_t SWFSoundFormatOfWave(uint16_t formatTag);
// Sample rate -> SWF rate code by rate div 5000: 1 -> 0 (5.5 kHz), 2 -> 1 (11 kHz),
// 3 and 4 -> 2 (22 kHz), 8 -> 3 (44 kHz); throws for rates without a code.
uint8_t SWFRateCode(uint32_t sampleRate);

// A sound file read by its upper-cased extension: "WAV" through its RIFF
// chunks "WAVE", "fmt " and "data", "MP3" through TMPEGaudio.
class TWaveReader {
 public:
  std::vector<uint8_t> Bytes;  // the whole file
  uint16_t FormatTag = 0;      // WAV format tag; 85 for MP3 files
  uint16_t Channels = 0;
  uint32_t SampleRate = 0;
  uint16_t BitsPerSample = 0;
  uint16_t BlockAlign = 0;
  size_t DataOffset = 0;  // sound data in Bytes
  size_t DataSize = 0;
  uint32_t SampleCount = 0;  // per channel
  TMPEGaudio MPEG;           // MP3 files and MP3 in WAV

  // Throws EStreamError when the file cannot be read, ESWFFormatError for
  // an unknown extension or bad contents.
  void LoadFromFile(const std::string& fileName);
  // ext: "WAV" or "MP3", any case.
  void Load(std::vector<uint8_t> bytes, const std::string& ext);

  // The SWF view of the sound.
  uint8_t SoundFormat() const { return SWFSoundFormatOfWave(FormatTag); }
  uint8_t RateCode() const { return SWFRateCode(SampleRate); }
  bool Is16Bit() const { return BitsPerSample != 8; }
  bool IsStereo() const { return Channels == 2; }
  bool IsMP3() const { return FormatTag == 85; }

 private:
  void ReadWave();
  void ReadMP3(size_t offset, size_t size);
};
