// Sprites (a timeline of their own), placements on a timeline, and buttons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/object.h"
#include "builder/script.h"
#include "swf/buttons.h"
#include "swf/controls.h"

class TFlashPlaceObject;
class TFlashPlaceVideo;
class TFlashSound;
class TFlashVideo;

class TFlashSprite : public TFlashVisualObject {
 public:
  explicit TFlashSprite(TFlashMovie* owner = nullptr);
  ~TFlashSprite() override;

  int32_t CurrentFrameIndex = -1;  // frame count - 1 after the last ShowFrame
  std::string FrameLabel;          // label of the sprite frame being built
  // Id and frame count; its own tag list stays empty, the sprite keeps the
  // control tags (builder placements and scripts among them) itself.
  TSWFDefineSprite SpriteTag;

  void SetCharacterId(uint16_t id) override;
  uint16_t FrameCount() const { return SpriteTag.FrameCount; }
  void SetFrameCount(uint16_t n) { SpriteTag.FrameCount = n; }

  // Script of the sprite frame being built, created on first use.
  TFlashActionScript& FrameActions();
  bool HasFrameActions() const { return frameActions_ != nullptr; }
  // Init script (DoInitAction after the DefineSprite), created on first use.
  TFlashActionScript& InitActions();
  bool HasInitActions() const { return initActions_ != nullptr; }

  // Placements, labels, scripts and ShowFrame tags, in writing order.
  const std::vector<std::unique_ptr<TBasedSWFObject>>& ControlTags() const { return controlTags_; }
  TBasedSWFObject* AddControlTag(std::unique_ptr<TBasedSWFObject> tag);
  void ClearControlTags() { controlTags_.clear(); }

  // Places obj inside the sprite; moves obj ahead of the sprite in the
  // owner's ObjectList when it stands behind it.
  TFlashPlaceObject* PlaceObject(TFlashVisualObject* obj, uint16_t depth);
  // Closes the sprite frame: its script, then its label, then count
  // ShowFrame tags (0 counts as 1).
  void ShowFrame(uint16_t count = 1);

  // The sprite's stream sound, created on first use, written (at the owner's
  // frame rate) only while HasSoundStream is set.
  TFlashSound& SoundStream();
  TFlashSound* SoundStreamPtr() const { return soundStream_.get(); }
  bool HasSoundStream = false;
  // Shows the video at depth from the sprite frame being built on (see
  // TFlashMovie::PlaceVideo); the video moves ahead of the sprite in the
  // owner's ObjectList when it stands behind it.
  TFlashPlaceVideo* PlaceVideo(TFlashVideo* video, uint16_t depth, bool withAudio = false);
  std::vector<std::unique_ptr<TFlashPlaceVideo>> Videos;

  void Assign(const TBasedSWFObject& source) override;
  // The highest version of the control tags, at least 3 (6 with init actions).
  uint8_t MinVersion() const override;
  // DefineSprite, then DoInitAction when there are init actions. A sprite
  // without a closed frame gets one.
  void WriteToStream(TBitsEngine& be) override;
  void ReleaseWritten() override;

 private:
  std::vector<std::unique_ptr<TBasedSWFObject>> controlTags_;
  std::unique_ptr<TFlashActionScript> frameActions_;
  std::unique_ptr<TFlashActionScript> initActions_;
  std::unique_ptr<TFlashSound> soundStream_;
};

// A PlaceObject2 of a visual object; placed sprites can carry clip-event scripts.
class TFlashPlaceObject : public TFlashObject {
 public:
  // The character id is taken from obj now.
  TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* obj, uint16_t depth);
  ~TFlashPlaceObject() override;

  TFlashVisualObject* VisualObject = nullptr;  // not owned
  std::unique_ptr<TSWFPlaceObject2> PlaceTag;

  uint16_t GetCharacterId() const { return PlaceTag->CharacterId; }
  uint16_t Depth() const { return PlaceTag->Depth; }

  void SetName(const std::string& name);
  // In movie units. (0, 0) on a placement without matrix and move flag records nothing.
  void SetTranslate(int32_t x, int32_t y);
  void SetRotate(float degrees);
  void SetMove(bool flag) { PlaceTag->Move = flag; }
  void SetRatio(uint16_t ratio) { PlaceTag->SetRatio(ratio); }

  // Clip-event scripts of a placed sprite: the script appends to the
  // record of that event (made on first use). The two share one script
  // object, which follows the event asked for last. ESWFError for a
  // placement of anything but a sprite.
  TFlashActionScript& OnKeyDown();
  TFlashActionScript& OnLoad();
  TFlashActionScript* Script() const { return script_.get(); }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return PlaceTag->HasClipActions ? 5 : 3; }
  void WriteToStream(TBitsEngine& be) override { PlaceTag->WriteToStream(be); }
  void ReleaseWritten() override;

 private:
  TFlashActionScript& EventScript(uint32_t event);
  std::unique_ptr<TFlashActionScript> script_;
};

// Button conditions by number (the bit k of a condition set is condition k).
enum TFlashButtonCondition : uint8_t {
  bcnIdleToOverUp = 0,
  bcnOverUpToIdle = 1,
  bcnOverUpToOverDown = 2,
  bcnOverDownToOverUp = 3,  // the release of a click
  bcnOutDownToOverDown = 4,
  bcnOverDownToOutDown = 5,
  bcnOutDownToIdle = 6,
  bcnIdleToOverDown = 7,
  bcnOverDownToIdle = 8,
};

class TFlashButton : public TFlashVisualObject {
 public:
  // advanced: DefineButton2 (with trackAsMenu) and an OnRelease entry from
  // the start; else a DefineButton.
  TFlashButton(TFlashMovie* owner, bool trackAsMenu, bool advanced);
  ~TFlashButton() override;

  bool Advanced = false;
  std::unique_ptr<TSWFBasedButton> ButtonTag;
  std::unique_ptr<TSWFDefineButtonSound> ButtonSound;

  void SetCharacterId(uint16_t id) override;
  // A record of obj's character (id taken now) in the states (bsUp, bsDown,
  // bsOver, bsHitTest) at depth; records of an advanced button carry an
  // identity colour transform with alpha.
  TSWFButtonRecord& AddRecord(const TFlashIDObject& obj, uint8_t states, uint16_t depth);
  // A new condition entry; bit k of conditionSet stands for condition k.
  // ESWFError on a button that is not advanced.
  TSWFButtonCondAction& AddCondAction(uint16_t conditionSet);
  // The first entry whose set holds the condition, else a new one for it alone.
  TSWFButtonCondAction& FindCondAction(uint8_t condition);
  // Script of the release of a click (condition 3), or the DefineButton's actions.
  TFlashActionScript& OnRelease();
  TFlashActionScript& Script() { return *script_; }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return Advanced ? 3 : 1; }
  // The button tag, then DefineButtonSound when a sound is set.
  void WriteToStream(TBitsEngine& be) override;

 private:
  std::unique_ptr<TFlashActionScript> script_;
};
