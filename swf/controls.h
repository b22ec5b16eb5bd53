// Control and display-list tags: frames, labels, background, protection,
// asset export/import, placing and removing characters, frame scripts and
// sprites, plus the library's own error and raw tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/actions.h"
#include "swf/object.h"

// ---- frame and movie control -----------------------------------------------------

class TSWFEnd : public TSWFObject {
 public:
  TSWFEnd() { TagID = 0; }
};

class TSWFShowFrame : public TSWFObject {
 public:
  TSWFShowFrame() { TagID = 1; }
};

//  SetBackgroundColor: R G B
class TSWFSetBackgroundColor : public TSWFObject {
 public:
  TSWFSetBackgroundColor() { TagID = 9; }
  TSWFRGB Color;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  FrameLabel: name 0 [1 = named anchor]
class TSWFFrameLabel : public TSWFObject {
 public:
  TSWFFrameLabel() { TagID = 43; }
  explicit TSWFFrameLabel(std::string name) : TSWFFrameLabel() { Name = std::move(name); }
  std::string Name;
  bool IsAnchor = false;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return IsAnchor ? 6 : 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  Protect / EnableDebugger / EnableDebugger2: [reserved:16 = 0, hash 0]
class TSWFProtect : public TSWFObject {
 public:
  TSWFProtect() { TagID = 24; }
  std::string Hash;      // "$1$" salt "$" 22 characters
  std::string Password;  // plain text, never written to the file

  // Stores the password and its MD5-crypt hash with a random two-character salt.
  void SetPassword(const std::string& password);
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return Password.empty() && Hash.empty() ? 2 : 5; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

class TSWFEnableDebugger : public TSWFProtect {
 public:
  TSWFEnableDebugger() { TagID = 58; }
  uint8_t MinVersion() const override { return 5; }
};

class TSWFEnableDebugger2 : public TSWFProtect {
 public:
  TSWFEnableDebugger2() { TagID = 64; }
  uint8_t MinVersion() const override { return 6; }
};

// An export name with the character it names.
struct TSWFAsset {
  std::string Name;
  uint16_t ID = 0;
};

//  ExportAssets: count:16 { id:16 name 0 }
class TSWFExportAssets : public TSWFObject {
 public:
  TSWFExportAssets() { TagID = 56; }
  std::vector<TSWFAsset> Assets;

  // Replaces the id of an existing name, otherwise appends the pair.
  void SetAsset(const std::string& name, uint16_t id);
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 5; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  ImportAssets: url 0, then the ExportAssets body
class TSWFImportAssets : public TSWFExportAssets {
 public:
  TSWFImportAssets() { TagID = 57; }
  std::string URL;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  ScriptLimits: max recursion depth:16, time-out seconds:16
class TSWFScriptLimits : public TSWFObject {
 public:
  TSWFScriptLimits() { TagID = 65; }
  uint16_t MaxRecursionDepth = 0;
  uint16_t ScriptTimeoutSeconds = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 7; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  SetTabIndex: depth:16, tab index:16
class TSWFSetTabIndex : public TSWFObject {
 public:
  TSWFSetTabIndex() { TagID = 66; }
  uint16_t Depth = 0;
  uint16_t TabIndex = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 7; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

// ---- display list --------------------------------------------------------------------

class TSWFBasedPlaceObject : public TSWFObject {
 public:
  uint16_t CharacterId = 0;
  uint16_t Depth = 0;

  virtual void SetCharacterId(uint16_t id) { CharacterId = id; }
  void Assign(const TBasedSWFObject& source) override;

 protected:
  TSWFBasedPlaceObject() = default;
};

//  PlaceObject: id:16 depth:16 MATRIX [CXFORM]
class TSWFPlaceObject : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject() { TagID = 4; }
  TSWFMatrix Matrix;
  TSWFColorTransform ColorTransform;  // without alpha
  bool HasColorTransform = false;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

// Clip event flags in the library's own numbering (the writer maps them to the
// file layout, which depends on the SWF version).
enum TSWFClipEvent : uint32_t {
  ceKeyUp = 0x1,
  ceKeyDown = 0x2,
  ceMouseUp = 0x4,
  ceMouseDown = 0x8,
  ceMouseMove = 0x10,
  ceUnload = 0x20,
  ceEnterFrame = 0x40,
  ceLoad = 0x80,
  ceDragOver = 0x100,
  ceRollOut = 0x200,
  ceRollOver = 0x400,
  ceReleaseOutside = 0x800,
  ceRelease = 0x1000,
  cePress = 0x2000,
  ceInitialize = 0x4000,
  ceData = 0x8000,
  ceConstruct = 0x10000,
  ceKeyPress = 0x20000,
  ceDragOut = 0x40000,
};

// The actions run for a set of clip events.
class TSWFClipActionRecord : public TSWFActionList {
 public:
  uint32_t EventFlags = 0;
  uint8_t KeyCode = 0;  // only with ceKeyPress
};

class TSWFClipActions {
 public:
  std::vector<std::unique_ptr<TSWFClipActionRecord>> Records;
  uint32_t AllEventFlags = 0;

  // A non-zero key code adds KeyPress to the record's flags.
  TSWFClipActionRecord* AddActionRecord(uint32_t eventFlags, uint8_t keyCode = 0);
  size_t Count() const { return Records.size(); }
  TSWFClipActionRecord* operator[](size_t index) const { return Records.at(index).get(); }
  void Assign(const TSWFClipActions& source);
};

// Writes / reads event flags: 16 bits below SWF 6, 32 bits from 6 on.
void WriteClipEventFlags(TBitsEngine& be, uint32_t flags, uint8_t swfVersion);
uint32_t ReadClipEventFlags(TBitsEngine& be, uint8_t swfVersion);

//  PlaceObject2 flags, most significant first:
//    ClipActions ClipDepth Name Ratio ColorTransform Matrix Character Move
//  then depth:16 [id:16] [MATRIX] [CXFORMWITHALPHA] [ratio:16] [name 0] [clip depth:16]
//  [clip actions: reserved:16 all-flags { flags size:32 [key] actions 0 } end-flags]
class TSWFPlaceObject2 : public TSWFBasedPlaceObject {
 public:
  TSWFPlaceObject2() { TagID = 26; }

  bool HasClipActions = false;
  bool HasClipDepth = false;
  bool HasName = false;
  bool HasRatio = false;
  bool HasColorTransform = false;
  bool HasMatrix = false;
  bool HasCharacter = false;
  bool Move = false;
  uint16_t ClipDepth = 0;
  uint16_t Ratio = 0;
  std::string Name;
  uint8_t SWFVersion = 3;
  bool ParseActions = false;

  void SetCharacterId(uint16_t id) override;
  // Created on first access; access sets the presence flag.
  TSWFMatrix& Matrix();
  TSWFColorTransform& ColorTransform();
  TSWFClipActions& ClipActions();
  const TSWFMatrix* MatrixPtr() const { return matrix_.get(); }
  const TSWFColorTransform* ColorTransformPtr() const { return cxform_.get(); }
  const TSWFClipActions* ClipActionsPtr() const { return clipActions_.get(); }
  void SetName(const std::string& name);
  void SetRatio(uint16_t ratio);
  void SetClipDepth(uint16_t depth);

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 private:
  bool WritesClipActions() const { return clipActions_ && !clipActions_->Records.empty(); }
  std::unique_ptr<TSWFMatrix> matrix_;
  std::unique_ptr<TSWFColorTransform> cxform_;
  std::unique_ptr<TSWFClipActions> clipActions_;
};

//  RemoveObject: id:16 depth:16
class TSWFRemoveObject : public TSWFObject {
 public:
  TSWFRemoveObject() { TagID = 5; }
  uint16_t CharacterId = 0;
  uint16_t Depth = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  RemoveObject2: depth:16
class TSWFRemoveObject2 : public TSWFObject {
 public:
  TSWFRemoveObject2() { TagID = 28; }
  uint16_t Depth = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

// ---- scripts and sprites -------------------------------------------------------------

//  DoAction: actions, 0
class TSWFDoAction : public TSWFObject {
 public:
  TSWFDoAction();
  // Uses a list the caller keeps alive and frees.
  explicit TSWFDoAction(TSWFActionList& actions);

  bool ParseActions = false;

  TSWFActionList& Actions() { return *actions_; }
  const TSWFActionList& Actions() const { return *actions_; }
  bool OwnsList() const { return ownedList_ != nullptr; }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 protected:
  // Reads the script that fills the rest of a body of n bytes.
  void ReadActions(TBitsEngine& be, int64_t n);

 private:
  std::unique_ptr<TSWFActionList> ownedList_;
  TSWFActionList* actions_;
};

//  DoInitAction: sprite id:16, actions, 0
class TSWFDoInitAction : public TSWFDoAction {
 public:
  TSWFDoInitAction() { TagID = 59; }
  explicit TSWFDoInitAction(TSWFActionList& actions) : TSWFDoAction(actions) { TagID = 59; }
  uint16_t SpriteId = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineSprite: id:16 frame count:16, tags, End
class TSWFDefineSprite : public TSWFObject {
 public:
  TSWFDefineSprite() { TagID = 39; }
  uint16_t SpriteId = 0;
  uint16_t FrameCount = 0;
  std::vector<std::unique_ptr<TSWFObject>> ControlTags;
  bool ParseActions = false;
  uint8_t SWFVersion = 3;

  TSWFObject* Add(std::unique_ptr<TSWFObject> tag);
  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

// ---- the library's own tags ------------------------------------------------------------

// Stands in for a tag whose body failed to parse; writes an empty tag 240.
class TSWFErrorTag : public TSWFObject {
 public:
  TSWFErrorTag() = default;
  TSWFErrorTag(uint16_t failedTagID, uint32_t bodySize, std::string message);
  uint16_t ErrorTagID = 0;  // code of the tag that failed
  std::string ErrorMessage;

  void Assign(const TBasedSWFObject& source) override;
};

// A tag kept as its bytes (a code without a class, or a tag inside a sprite
// whose body did not parse): writes the body back unchanged.
class TSWFRawTag : public TSWFObject {
 public:
  explicit TSWFRawTag(uint16_t code = 240) { TagID = code; }
  std::vector<uint8_t> Data;
  std::string Error;  // why the body was kept raw, when it failed to parse

  void Assign(const TBasedSWFObject& source) override;
  void ReadFromStream(TBitsEngine& be) override;  // BodySize bytes
  void WriteTagBody(TBitsEngine& be) override;
};
