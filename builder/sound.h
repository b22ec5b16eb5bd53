// Sounds of the movie builder: an event sound (DefineSound, started by
// StartSound or a button) or the stream sound of a movie or sprite
// (SoundStreamHead2 before the timeline, one SoundStreamBlock per frame).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/object.h"
#include "builder/soundreader.h"
#include "swf/sound.h"

class TFlashSound : public TFlashIDObject {
 public:
  // Loads fileName when one is given (a file that cannot be used throws).
  explicit TFlashSound(TFlashMovie* owner = nullptr, const std::string& fileName = "");
  ~TFlashSound() override;

  // A WAV or MP3 file, by its extension; an MP3 stream in memory. Each
  // replaces what the sound held and throws, leaving it empty, for a file
  // the SWF format cannot carry.
  void LoadFromFile(const std::string& fileName);
  void LoadFromMemory(std::vector<uint8_t> bytes, const std::string& ext);
  bool IsLoaded() const { return loaded_; }

  uint8_t SoundFormat = 0;  // 0 uncompressed, 2 MP3 (ADPCM files are refused)
  uint8_t Rate = 0;         // 0 5.5, 1 11, 2 22, 3 44 kHz
  bool Is16Bit = false;
  bool IsStereo = false;
  uint32_t SampleRate = 0;   // Hz, as in the file
  uint32_t SampleCount = 0;  // per channel
  // Stream sound: start again from the beginning when the sound ends;
  // otherwise the last block is filled with silence and no more follow.
  bool Loop = false;
  uint16_t StartFrame = 1;  // stream sound: the timeline frame (from 1) of the first block

  const TWaveReader& Reader() const { return reader_; }
  // The sound data in the file (MP3: its frames, ID3 tags left out).
  const uint8_t* Data() const { return reader_.Bytes.data() + reader_.DataOffset; }
  size_t DataSize() const { return reader_.DataSize; }

  // ---- stream sound ------------------------------------------------------------------------

  // The head for a timeline at fps (8.8 fixed point, as in the header):
  // uncompressed sound announced as little-endian (format 3), samples per
  // frame = trunc(sample rate / frame rate), MP3 with latency seek 0.
  std::unique_ptr<TSWFSoundStreamHead2> StreamHead(uint16_t fps) const;
  // Bytes of an uncompressed block: samples per frame x channels x bytes per
  // sample, less 2 for stereo and 2 for 16-bit.
  static uint32_t UncompressedBlockSize(uint32_t samplesPerFrame, bool stereo, bool is16Bit);
  // The block written before ShowFrame of timeline frame `frame` (from 0), or
  // none (before StartFrame, or after the end of a sound that does not
  // loop). MP3 blocks hold whole frames: as many as bring the samples sent
  // up to the end of the frame's time, with that count and, as seek samples,
  // how far the block's first sample lies past the frame's start.
  std::unique_ptr<TSWFSoundStreamBlock> StreamBlock(uint32_t frame, uint16_t fps) const;

  // ---- event sound -------------------------------------------------------------------------

  // 4 for MP3, else 1.
  uint8_t MinVersion() const override;
  void Assign(const TBasedSWFObject& source) override;
  // DefineSound with the sound's id and all its data (MP3 with seek samples 0).
  void WriteToStream(TBitsEngine& be) override;

 private:
  void TakeReader();
  std::unique_ptr<TSWFSoundStreamBlock> UncompressedBlock(uint64_t k, uint16_t fps) const;
  std::unique_ptr<TSWFSoundStreamBlock> MP3Block(uint64_t k, uint16_t fps) const;

  TWaveReader reader_;
  bool loaded_ = false;
};
