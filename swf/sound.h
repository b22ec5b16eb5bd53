// Sound and video tags: event sounds (DefineSound, StartSound and the sound
// info that buttons reuse), streamed sound (SoundStreamHead/2,
// SoundStreamBlock) and embedded video (DefineVideoStream, VideoFrame).
//
// Format, rate and codec values are those of the SWF format (format and
// compression 2 is MP3); the library does not check them.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/bitmaps.h"
#include "swf/object.h"

// Sound formats with extra fields.
constexpr uint8_t sfMP3 = 2;

//  DefineSound: SoundId:16 Format:4 Rate:2 Is16Bit:1 Stereo:1 SampleCount:32
//               [SeekSamples:16 for MP3] data
class TSWFDefineSound : public TSWFDataObject {
 public:
  TSWFDefineSound() { TagID = 14; }

  uint16_t SoundId = 0;
  uint8_t SoundFormat = 0;  // 4 bits
  uint8_t SoundRate = 0;    // 2 bits: 5.5, 11, 22, 44 kHz
  bool Is16Bit = false;
  bool IsStereo = false;
  uint32_t SampleCount = 0;
  uint16_t SeekSamples = 0;  // MP3 only

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

class TSWFSoundEnvelope {
 public:
  uint32_t Position = 0;  // in 44 kHz samples
  uint16_t LeftLevel = 0;
  uint16_t RightLevel = 0;
};

//  StartSound: SoundId:16 SOUNDINFO
//  SOUNDINFO: 0:2 SyncStop:1 SyncNoMultiple:1 HasEnvelope:1 HasLoops:1 HasOutPoint:1 HasInPoint:1
//             [InPoint:32] [OutPoint:32] [LoopCount:16]
//             [Points:8 (Pos44:32 LeftLevel:16 RightLevel:16)[Points]]
// DefineButtonSound carries the same body per transition.
class TSWFStartSound : public TSWFObject {
 public:
  TSWFStartSound() { TagID = 15; }

  uint16_t SoundId = 0;
  bool SyncStop = false;
  bool SyncNoMultiple = false;
  bool HasEnvelope = false;  // follows the envelope list on write
  bool HasLoops = false;
  bool HasOutPoint = false;
  bool HasInPoint = false;
  uint32_t InPoint = 0;
  uint32_t OutPoint = 0;
  uint16_t LoopCount = 0;
  std::vector<TSWFSoundEnvelope> Envelope;  // at most 255 points

  // Each stores the value and sets its flag to (value != 0).
  void SetInPoint(uint32_t v);
  void SetOutPoint(uint32_t v);
  void SetLoopCount(uint16_t v);

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  SoundStreamHead: 0:4 PlaybackRate:2 Playback16Bit:1 PlaybackStereo:1
//                   Compression:4 StreamRate:2 Stream16Bit:1 StreamStereo:1
//                   SamplesPerBlock:16 [LatencySeek:16 for MP3]
class TSWFSoundStreamHead : public TSWFObject {
 public:
  TSWFSoundStreamHead() { TagID = 18; }

  uint8_t PlaybackRate = 0;
  bool Playback16Bit = false;
  bool PlaybackStereo = false;
  uint8_t StreamCompression = 0;
  uint8_t StreamRate = 0;
  bool Stream16Bit = false;
  bool StreamStereo = false;
  uint16_t SamplesPerBlock = 0;
  uint16_t LatencySeek = 0;  // MP3 only

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return StreamCompression == sfMP3 ? 4 : 1; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  explicit TSWFSoundStreamHead(uint16_t tagID) { TagID = tagID; }
};

class TSWFSoundStreamHead2 : public TSWFSoundStreamHead {
 public:
  TSWFSoundStreamHead2() : TSWFSoundStreamHead(45) {}
  uint8_t MinVersion() const override;
};

//  SoundStreamBlock: [SampleCount:16 SeekSamples:16 for MP3] data
// Blocks read from a file do not know their compression, so for MP3 the two
// counts stay at the start of the data.
class TSWFSoundStreamBlock : public TSWFDataObject {
 public:
  TSWFSoundStreamBlock() { TagID = 19; }

  uint8_t StreamCompression = 0;  // set by the producer
  uint16_t SampleCount = 0;
  uint16_t SeekSamples = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineVideoStream: StreamId:16 FrameCount:16 Width:16 Height:16
//                     0:4 Deblocking:3 Smoothing:1 CodecId:8
// Always written with a long tag header.
class TSWFDefineVideoStream : public TSWFObject {
 public:
  TSWFDefineVideoStream() { TagID = 60; }

  uint16_t StreamId = 0;
  uint16_t FrameCount = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Deblocking = 0;
  bool Smoothing = false;
  uint8_t CodecId = 0;  // 2 H.263, 3 screen video, ...

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return CodecId == 3 ? 7 : 6; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  VideoFrame: StreamId:16 FrameNum:16 data
class TSWFVideoFrame : public TSWFDataObject {
 public:
  TSWFVideoFrame() { TagID = 61; }

  uint16_t StreamId = 0;
  uint16_t FrameNum = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 6; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};
