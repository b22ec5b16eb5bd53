// Button tags: DefineButton and DefineButton2 with their button records,
// actions and condition actions, and the companions DefineButtonCxform and
// DefineButtonSound.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "swf/actions.h"
#include "swf/bits.h"
#include "swf/object.h"
#include "swf/sound.h"

// Button state mask of a record.
constexpr uint8_t bsUp = 0x1;
constexpr uint8_t bsDown = 0x2;
constexpr uint8_t bsOver = 0x4;
constexpr uint8_t bsHitTest = 0x8;

//  BUTTONRECORD: 0:2 HasBlendMode:1 HasFilterList:1 HitTest:1 Down:1 Over:1 Up:1
//                CharacterId:16 PlaceDepth:16 MATRIX
//                [CXFORMWITHALPHA] [FilterList] [BlendMode:8]   (the last three in DefineButton2)
class TSWFButtonRecord {
 public:
  explicit TSWFButtonRecord(uint16_t characterId = 0) : CharacterId(characterId) {}

  uint8_t States = 0;  // bsUp | bsDown | bsOver | bsHitTest
  uint16_t CharacterId = 0;
  uint16_t Depth = 0;
  bool HasColorTransform = false;
  // Filters and blend mode of records read from later files, kept as they
  // stand (FilterList includes its count byte) so a re-write reproduces them.
  std::vector<uint8_t> FilterList;
  bool HasBlendMode = false;
  uint8_t BlendMode = 0;

  // Created on first access.
  TSWFMatrix& Matrix();
  const TSWFMatrix* FindMatrix() const { return matrix_.get(); }
  // Created on first access with alpha, which sets HasColorTransform.
  TSWFColorTransform& ColorTransform();
  const TSWFColorTransform* FindColorTransform() const { return cxform_.get(); }

  void Assign(const TSWFButtonRecord& source);
  // flags: the record's first byte, already read.
  void ReadFromStream(TBitsEngine& be, uint8_t flags, bool button2);
  void WriteToStream(TBitsEngine& be, bool button2);

 private:
  std::unique_ptr<TSWFMatrix> matrix_;
  std::unique_ptr<TSWFColorTransform> cxform_;
};

using TSWFButtonRecords = std::vector<std::unique_ptr<TSWFButtonRecord>>;

// Condition mask of a condition action.
constexpr uint16_t bcIdleToOverUp = 0x1;
constexpr uint16_t bcOverUpToIdle = 0x2;
constexpr uint16_t bcOverUpToOverDown = 0x4;
constexpr uint16_t bcOverDownToOverUp = 0x8;
constexpr uint16_t bcOutDownToOverDown = 0x10;
constexpr uint16_t bcOverDownToOutDown = 0x20;
constexpr uint16_t bcOutDownToIdle = 0x40;
constexpr uint16_t bcIdleToOverDown = 0x80;
constexpr uint16_t bcOverDownToIdle = 0x100;

//  BUTTONCONDACTION: CondActionSize:16 (0 for the last)
//    IdleToOverDown:1 OutDownToIdle:1 OutDownToOverDown:1 OverDownToOutDown:1
//    OverDownToOverUp:1 OverUpToOverDown:1 OverUpToIdle:1 IdleToOverUp:1
//    KeyPress:7 OverDownToIdle:1  actions 0:8
class TSWFButtonCondAction : public TSWFActionList {
 public:
  uint16_t Conditions = 0;
  uint8_t KeyCode = 0;  // 7 bits
};

using TSWFButtonCondActions = std::vector<std::unique_ptr<TSWFButtonCondAction>>;

class TSWFBasedButton : public TSWFObject {
 public:
  uint16_t ButtonId = 0;
  TSWFButtonRecords ButtonRecords;
  bool ParseActions = true;  // read scripts into action objects, else keep them raw

  // Appends a new record for characterId and returns it.
  TSWFButtonRecord& AddRecord(uint16_t characterId);

  void Assign(const TBasedSWFObject& source) override;

 protected:
  TSWFBasedButton() = default;
  void CopyRecords(const TSWFBasedButton& source);
  // Records up to their zero end byte.
  void ReadRecords(TBitsEngine& be, bool button2);
  // Actions up to the end action, parsed or raw by ParseActions, within
  // size bytes; the end byte is consumed.
  void ReadActions(TBitsEngine& be, TSWFActionList& list, int64_t size);
};

//  DefineButton: ButtonId:16 BUTTONRECORD[] 0:8 actions 0:8
class TSWFDefineButton : public TSWFBasedButton {
 public:
  TSWFDefineButton() { TagID = 7; }

  TSWFActionList Actions;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineButton2: ButtonId:16 0:7 TrackAsMenu:1 ActionOffset:16
//                 BUTTONRECORD[] 0:8 BUTTONCONDACTION[]
// ActionOffset counts from its own position to the first condition action
// (0 without any).
class TSWFDefineButton2 : public TSWFBasedButton {
 public:
  TSWFDefineButton2() { TagID = 34; }

  bool TrackAsMenu = false;
  TSWFButtonCondActions CondActions;

  // Appends a new condition action and returns it.
  TSWFButtonCondAction& AddCondAction(uint16_t conditions, uint8_t keyCode = 0);

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 3; }
  void ReadFromStream(TBitsEngine& be) override;
  // Sets HasColorTransform on every record: each carries a CXFORMWITHALPHA.
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineButtonCxform: ButtonId:16 CXFORM
class TSWFDefineButtonCxform : public TSWFObject {
 public:
  TSWFDefineButtonCxform() { TagID = 23; }

  uint16_t ButtonId = 0;
  TSWFColorTransform ColorTransform;  // written without alpha

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 2; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;
};

//  DefineButtonSound: ButtonId:16 then per transition, in the order
//    OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp:
//    SoundId:16 (0: none) [SOUNDINFO when not 0]
class TSWFDefineButtonSound : public TSWFObject {
 public:
  enum Transition { OverUpToIdle = 0, IdleToOverUp = 1, OverUpToOverDown = 2, OverDownToOverUp = 3 };

  TSWFDefineButtonSound() { TagID = 17; }

  uint16_t ButtonId = 0;

  // Created on first access, which marks the transition's sound present.
  TSWFStartSound& Sound(Transition t);
  TSWFStartSound& SndOverUpToIdle() { return Sound(OverUpToIdle); }
  TSWFStartSound& SndIdleToOverUp() { return Sound(IdleToOverUp); }
  TSWFStartSound& SndOverUpToOverDown() { return Sound(OverUpToOverDown); }
  TSWFStartSound& SndOverDownToOverUp() { return Sound(OverDownToOverUp); }
  // nullptr when the transition has no sound.
  TSWFStartSound* FindSound(Transition t) const { return sounds_[t].get(); }

  void Assign(const TBasedSWFObject& source) override;
  uint8_t MinVersion() const override { return 2; }
  void ReadFromStream(TBitsEngine& be) override;
  void WriteTagBody(TBitsEngine& be) override;

 private:
  std::unique_ptr<TSWFStartSound> sounds_[4];
};
