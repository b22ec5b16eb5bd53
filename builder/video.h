// Video of the movie builder: an FLV file read into its frames, defined as a
// DefineVideoStream and placed on a timeline that shows one video frame per
// timeline frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "builder/object.h"
#include "builder/sprite.h"
#include "swf/sound.h"

// The tags of an FLV file: header ("FLV", version 1, flags, header size),
// then tags (type, 24-bit size, timestamp, stream id, body) each followed
// by the size of the tag before. Bodies stay in Bytes.
class TFLVReader {
 public:
  struct TTag {
    uint8_t Type = 0;  // 8 audio, 9 video, 18 script data
    uint32_t Timestamp = 0;  // ms
    size_t Offset = 0;  // body in Bytes
    uint32_t Size = 0;
  };
  struct TFrame {
    // The VideoFrame data in Bytes: after the byte of frame type and codec,
    // except for Screen Video, which keeps it.
    size_t Offset = 0;
    uint32_t Size = 0;
    bool KeyFrame = false;
  };

  std::vector<uint8_t> Bytes;
  bool HasAudioFlag = false;
  bool HasVideoFlag = false;
  std::vector<TTag> Tags;
  uint8_t CodecId = 0;  // 2 Sorenson H.263, 3 Screen Video
  uint16_t Width = 0;
  uint16_t Height = 0;
  std::vector<TFrame> Frames;
  std::vector<uint8_t> MP3Audio;  // the MP3 bodies of the audio tags, in order

  // Throws ESWFFormatError for a file that is not an FLV, a tag that runs
  // past the end, a codec other than H.263 or Screen Video (or one that
  // changes), a first frame whose picture size cannot be read, no video
  // frame, or more frames than 65535.
  void Load(std::vector<uint8_t> bytes);
  void LoadFromFile(const std::string& fileName);

  // The picture size in a frame's data; false when it cannot be read.
  static bool FrameSize(uint8_t codec, const uint8_t* data, size_t size, uint16_t& width, uint16_t& height);
};

// A video stream: the DefineVideoStream of an FLV's frames.
class TFlashVideo : public TFlashVisualObject {
 public:
  explicit TFlashVideo(TFlashMovie* owner = nullptr, const std::string& fileName = "");

  TFLVReader FLV;
  TSWFDefineVideoStream StreamTag;  // id, frame count, size and codec follow FLV

  void LoadFromFile(const std::string& fileName);
  void LoadFromMemory(std::vector<uint8_t> bytes);
  uint16_t FrameCount() const { return StreamTag.FrameCount; }

  void SetCharacterId(uint16_t id) override;
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return StreamTag.MinVersion(); }
  void WriteToStream(TBitsEngine& be) override;

 private:
  void TakeFLV();
};

// The placement of a video on a timeline. Before each ShowFrame from
// StartFrame on it writes the VideoFrame of the next video frame and a
// PlaceObject2 that places the video (first frame) or moves it with the
// video frame number as ratio. A looping video starts again from frame 0
// (the frames are defined once, so only the ratio goes back); otherwise it
// stays on its last frame.
class TFlashPlaceVideo : public TFlashPlaceObject {
 public:
  TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, uint16_t depth);

  // The placement a timeline makes for PlaceVideo: video frame 0 shows on the
  // frame after `currentFrameIndex` (from 0). With audio, the FLV's MP3 becomes
  // the timeline's stream sound (`stream` is asked for it only then) from the
  // same frame; a video without MP3 audio is refused before that.
  static std::unique_ptr<TFlashPlaceVideo> Start(TFlashMovie* owner, TFlashVideo* video, uint16_t depth,
                                                 int32_t currentFrameIndex, bool withAudio,
                                                 const std::function<TFlashSound&()>& stream);

  TFlashVideo* Video = nullptr;  // not owned
  uint16_t StartFrame = 1;       // timeline frame (from 1) that shows video frame 0
  bool Loop = false;
  bool WithAudio = false;  // the FLV's MP3 audio became the timeline's stream sound
  // Called before a video frame is written; may change the placement tag
  // (Ratio, matrix) that is about to be written.
  std::function<void(TFlashPlaceVideo& sender, uint32_t videoFrame, TSWFPlaceObject2& tag)> OnPlaceFrame;

  // The tags for timeline frame `frame` (from 0); nothing outside the video's time.
  void WriteFrame(TBitsEngine& be, uint32_t frame);
  // A placement of a video is written frame by frame only.
  void WriteToStream(TBitsEngine&) override {}
};
