#include "builder/video.h"

#include "builder/movie.h"
#include "builder/sound.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace {

uint32_t BE24(const uint8_t* p) { return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]; }
uint32_t BE32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | BE24(p + 1); }

// Most significant bit first, with a check at every read.
class TBitReader {
 public:
  TBitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Read(int n, uint32_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      if (pos_ >= size_ * 8) return false;
      v = (v << 1) | ((data_[pos_ / 8] >> (7 - pos_ % 8)) & 1);
      ++pos_;
    }
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

// ---- FLV ---------------------------------------------------------------------------------------

bool TFLVReader::FrameSize(uint8_t codec, const uint8_t* data, size_t size, uint16_t& width, uint16_t& height) {
  TBitReader bits(data, size);
  uint32_t v = 0, w = 0, h = 0;
  if (codec == 3) {
    //  block width:4 image width:12 block height:4 image height:12
    if (!bits.Read(4, v) || !bits.Read(12, w) || !bits.Read(4, v) || !bits.Read(12, h)) return false;
  } else if (codec == 2) {
    //  start code:17 (1) version:5 temporal reference:8 picture size:3 [width, height]
    uint32_t size3 = 0;
    if (!bits.Read(17, v) || v != 1 || !bits.Read(5, v) || v > 1 || !bits.Read(8, v) || !bits.Read(3, size3)) {
      return false;
    }
    static constexpr uint16_t kSizes[7][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
    if (size3 == 0 || size3 == 1) {
      const int n = size3 == 0 ? 8 : 16;
      if (!bits.Read(n, w) || !bits.Read(n, h)) return false;
    } else if (size3 < 7) {
      w = kSizes[size3][0];
      h = kSizes[size3][1];
    } else {
      return false;
    }
  } else {
    return false;
  }
  if (w == 0 || h == 0) return false;
  width = static_cast<uint16_t>(w);
  height = static_cast<uint16_t>(h);
  return true;
}

void TFLVReader::LoadFromFile(const std::string& fileName) {
  try {
    Load(ReadWholeFile(fileName));
  } catch (const ESWFFormatError& e) {
    ThrowFormatError(fileName + ": " + e.what());
  }
}

void TFLVReader::Load(std::vector<uint8_t> bytes) {
  *this = TFLVReader();
  Bytes = std::move(bytes);
  const uint8_t* d = Bytes.data();
  const size_t size = Bytes.size();
  if (size < 9 || d[0] != 'F' || d[1] != 'L' || d[2] != 'V') ThrowFormatError("Not an FLV file");
  if (d[3] != 1) ThrowFormatError("FLV version " + std::to_string(d[3]) + " is not supported");
  HasAudioFlag = d[4] & 4;
  HasVideoFlag = d[4] & 1;
  const uint32_t headerSize = BE32(d + 5);
  if (headerSize < 9 || headerSize > size) ThrowFormatError("The FLV header size is wrong");

  // Each tag: 11 header bytes, the body, then the 4-byte size of the tag before the next.
  size_t pos = headerSize + 4;
  while (pos < size) {
    if (size - pos < 11) ThrowFormatError("FLV tag header at offset " + std::to_string(pos) + " is cut off");
    TTag tag;
    tag.Type = d[pos] & 0x1F;
    tag.Size = BE24(d + pos + 1);
    tag.Timestamp = BE24(d + pos + 4) | (uint32_t{d[pos + 7]} << 24);
    tag.Offset = pos + 11;
    if (tag.Size > size - tag.Offset) {
      ThrowFormatError("FLV tag at offset " + std::to_string(pos) + " runs past the end of the file");
    }
    Tags.push_back(tag);
    pos = tag.Offset + tag.Size + 4;  // a missing last size field is tolerated

    if (tag.Type == 9 && tag.Size > 0) {
      const uint8_t head = d[tag.Offset];
      const uint8_t frameType = head >> 4;
      const uint8_t codec = head & 15;
      if (frameType == 5) continue;  // a command frame holds no picture
      if (codec != 2 && codec != 3) {
        ThrowFormatError("FLV video codec " + std::to_string(codec) + " is not supported (only Sorenson H.263 and Screen Video)");
      }
      if (Frames.empty()) {
        CodecId = codec;
        if (!FrameSize(codec, d + tag.Offset + 1, tag.Size - 1, Width, Height)) {
          ThrowFormatError("The picture size of the first FLV video frame cannot be read");
        }
      } else if (codec != CodecId) {
        ThrowFormatError("The FLV video changes its codec");
      }
      if (Frames.size() == 0xFFFF) ThrowFormatError("The FLV video has more than 65535 frames");
      // Screen Video frames keep the byte of frame type and codec in front, as
      // players expect it in VideoFrame tags (it tells them key frames);
      // H.263 frames start with their picture header.
      if (codec == 3) {
        Frames.push_back({tag.Offset, tag.Size, frameType == 1});
      } else {
        Frames.push_back({tag.Offset + 1, tag.Size - 1, frameType == 1});
      }
    } else if (tag.Type == 8 && tag.Size > 1 && (d[tag.Offset] >> 4) == 2) {
      MP3Audio.insert(MP3Audio.end(), d + tag.Offset + 1, d + tag.Offset + tag.Size);
    }
  }
  if (Frames.empty()) ThrowFormatError("The FLV file has no video frames");
}

// ---- TFlashVideo ---------------------------------------------------------------------------------

TFlashVideo::TFlashVideo(TFlashMovie* owner, const std::string& fileName) : TFlashVisualObject(owner) {
  if (!fileName.empty()) LoadFromFile(fileName);
}

void TFlashVideo::LoadFromFile(const std::string& fileName) {
  FLV.LoadFromFile(fileName);
  TakeFLV();
}

void TFlashVideo::LoadFromMemory(std::vector<uint8_t> bytes) {
  FLV.Load(std::move(bytes));
  TakeFLV();
}

void TFlashVideo::TakeFLV() {
  StreamTag.FrameCount = static_cast<uint16_t>(FLV.Frames.size());
  StreamTag.Width = FLV.Width;
  StreamTag.Height = FLV.Height;
  StreamTag.CodecId = FLV.CodecId;
}

void TFlashVideo::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  StreamTag.StreamId = id;
}

void TFlashVideo::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashVideo*>(&source);
  if (!s || s == this) return;
  TFlashVisualObject::Assign(source);
  FLV = s->FLV;
  StreamTag.Assign(s->StreamTag);
  StreamTag.StreamId = GetCharacterId();
}

void TFlashVideo::WriteToStream(TBitsEngine& be) {
  if (FLV.Frames.empty()) throw ESWFError("Video " + std::to_string(GetCharacterId()) + " has no frames");
  StreamTag.WriteToStream(be);
}

// ---- TFlashPlaceVideo ----------------------------------------------------------------------------

TFlashPlaceVideo::TFlashPlaceVideo(TFlashMovie* owner, TFlashVideo* video, uint16_t depth)
    : TFlashPlaceObject(owner, video, depth), Video(video) {}

std::unique_ptr<TFlashPlaceVideo> TFlashPlaceVideo::Start(TFlashMovie* owner, TFlashVideo* video, uint16_t depth,
                                                          int32_t currentFrameIndex, bool withAudio,
                                                          const std::function<TFlashSound&()>& stream) {
  if (!video) throw ESWFError("PlaceVideo: no video");
  auto place = std::make_unique<TFlashPlaceVideo>(owner, video, depth);
  place->StartFrame = static_cast<uint16_t>(currentFrameIndex + 2);
  if (withAudio) {
    if (video->FLV.MP3Audio.empty()) throw ESWFError("The video has no MP3 audio");
    TFlashSound& sound = stream();
    sound.LoadFromMemory(video->FLV.MP3Audio, "MP3");
    sound.StartFrame = place->StartFrame;
    place->WithAudio = true;
  }
  return place;
}

void TFlashPlaceVideo::WriteFrame(TBitsEngine& be, uint32_t frame) {
  const uint32_t first = StartFrame > 0 ? StartFrame - 1u : 0u;
  const uint32_t count = Video ? Video->FrameCount() : 0;
  if (frame < first || count == 0) return;
  const uint32_t k = frame - first;
  if (k >= count && !Loop) return;
  const uint32_t shown = k % count;

  if (k < count) {
    const TFLVReader::TFrame& f = Video->FLV.Frames[k];
    TSWFVideoFrame tag;
    tag.StreamId = Video->GetCharacterId();
    tag.FrameNum = static_cast<uint16_t>(k);
    tag.SetDataRef(Video->FLV.Bytes.data() + f.Offset, f.Size);
    tag.WriteToStream(be);
  }
  TSWFPlaceObject2 place;
  if (k == 0) {
    place.Assign(*PlaceTag);
  } else {
    place.Depth = PlaceTag->Depth;
    place.Move = true;
  }
  place.SetRatio(static_cast<uint16_t>(shown));
  if (Owner) place.SWFVersion = Owner->Version;
  if (OnPlaceFrame) OnPlaceFrame(*this, shown, place);
  place.WriteToStream(be);
}
