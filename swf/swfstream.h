// The movie level: the SWF file header with a body of tags, written plain
// ("FWS") or zlib-compressed ("CWS"), and the reader that loads a movie,
// indexes its tags, turns them into tag objects, renumbers character ids and
// rebuilds the body.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "swf/bits.h"
#include "swf/object.h"
#include "swf/stream.h"

class TBasedSWFStream;

// stage: 0 parsing, 1 rebuilding, 2 compressing.
using TSWFProgressEvent = std::function<void(TBasedSWFStream& sender, int percent, int stage)>;

//  header: "FWS"|"CWS" version:8 file length:32 | RECT rate:16 (8.8) frame count:16
//  With "CWS" everything after the first 8 bytes is one zlib stream; the file
//  length is always the uncompressed one.
class TBasedSWFStream {
 public:
  TBasedSWFStream();
  // Rectangle in pixels when systemCoord (x 20 into twips), else twips.
  TBasedSWFStream(int32_t left, int32_t top, int32_t right, int32_t bottom, float fps, bool systemCoord);
  virtual ~TBasedSWFStream() = default;
  TBasedSWFStream(const TBasedSWFStream&) = delete;
  TBasedSWFStream& operator=(const TBasedSWFStream&) = delete;

  TMemoryStream BodyStream;  // every tag after the header, End included
  bool Compressed = false;
  uint8_t CoordMultiplier = 1;
  TSWFProgressEvent OnProgress;
  bool SystemCoord = false;
  std::string Signature = "FWS";
  uint8_t Version = 5;
  uint32_t FileSize = 0;
  TRect MovieRect;  // twips
  uint16_t FPS = 0;  // 8.8
  uint16_t FramesCount = 0;

  void SetFPS(float fps) { FPS = SingleToWord(fps); }
  float GetFPS() const { return WordToSingle(FPS); }
  void SetSystemCoord(bool flag);
  // A compressed movie needs version 6 or later.
  void SetCompressed(bool flag);
  void SetVersion(uint8_t v);
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  TRect GetMovieRect() const;
  // Header length before compression.
  uint32_t GetHeaderSize() const;
  // part 0: whole header; 1: signature, version, file size; 2: RECT, rate, frame count.
  void WriteHeader(TStream& stream, int part);

  void SaveToStream(TStream& stream);
  // Replaces an existing file.
  void SaveToFile(const std::string& name);
  // Fills BodyStream (End tag included); the caller calls it before saving.
  virtual void MakeStream() = 0;

 protected:
  void Progress(int percent, int stage);
};

// A tag inside a sprite; the object belongs to the sprite.
struct TSWFSubTagInfo {
  uint16_t TagID = 0;
  uint32_t BodySize = 0;
  TSWFObject* SWFObject = nullptr;
};

// One tag of a read movie.
class TSWFTagInfo {
 public:
  uint32_t BodySize = 0;
  uint16_t FrameNum = 1;
  bool IsLongHeader = false;
  int64_t Position = 0;  // of the tag header within BodyStream
  std::vector<TSWFSubTagInfo> SubTags;  // DefineSprite only
  std::unique_ptr<TSWFObject> SWFObject;
  uint16_t TagID = 0;  // 240 after a failed parse

  uint32_t GetFullSize() const { return BodySize + 2 + (IsLongHeader ? 4 : 0); }
};

class TSWFStreamReader : public TBasedSWFStream {
 public:
  TSWFStreamReader() = default;
  explicit TSWFStreamReader(TStream& stream);

  std::vector<std::unique_ptr<TSWFTagInfo>> TagList;
  bool IsValid = false;
  // Called for every tag before its object is made; clearing createObject keeps the tag raw.
  std::function<void(TSWFTagInfo& info, bool& createObject)> OnTagRead;
  // Called for every tag object before its definition is renumbered; clearing
  // include leaves the tag's own id as it is (its references are still updated).
  std::function<void(TSWFObject& tag, bool& include)> OnRenumber;

  // Recognises "FWS"/"CWS"; sets IsValid and Compressed.
  bool CheckHeader(TStream& stream);
  // Reads the header and the (decompressed) body; tags are not parsed. A
  // stream without a known signature leaves the reader empty and invalid.
  void LoadFromStream(TStream& stream);
  void ReadHeader(TStream& stream, int part);
  void ParseTags(bool parseObjects, bool parseActions);
  TSWFTagInfo& TagInfo(size_t index) { return *TagList.at(index); }
  size_t TagCount() const { return TagList.size(); }
  // Gives the defined characters the ids startID, startID + 1, ... and updates
  // every reference to them; returns the next free id.
  uint16_t RenumberIDs(uint16_t startID);
  // Rebuilds BodyStream from TagList: objects write themselves, other entries
  // (no object, or an error tag) are copied as they stood.
  void MakeStream() override;

 private:
  bool parseActions_ = false;
};
