// The script builder: one call per SWF action appends the matching action
// record to a list. Callers emit stack-machine code themselves; the builder
// only merges consecutive pushes and places branch targets with markers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "builder/object.h"
#include "swf/actions.h"

class TFlashActionScript : public TFlashObject {
 public:
  // Without a list the script makes and owns one; with a list it appends
  // there and leaves it to its owner.
  explicit TFlashActionScript(TFlashMovie* owner = nullptr, TSWFActionList* list = nullptr);
  ~TFlashActionScript() override;

  // Where actions go. Other builders point it at lists they hold (a clip
  // event record, a button condition); the script never frees those.
  TSWFActionList* ActionList = nullptr;
  bool OwnsList() const { return ownedList_ && ActionList == ownedList_.get(); }

  // Appends any action and returns it.
  template <class T>
  T* Add(std::unique_ptr<T> action) {
    return ActionList->Add(std::move(action));
  }
  TSWFAction* Action(size_t index) const { return (*ActionList)[index]; }
  size_t Count() const { return ActionList->Count(); }

  void Add2();
  void CallFunction();
  void CallMethod();
  TSWFActionConstantPool* ConstantPool(const std::vector<std::string>& strings);
  // The function body is what follows until its Marker is placed.
  TSWFActionDefineFunction* DefineFunction(const std::string& name, const std::vector<std::string>& params);
  void DefineLocal();
  void DefineLocal2();
  void Equals2();
  void GetMember();
  void GetVariable();
  void GotoFrame(uint16_t frame);  // 0-based
  void Increment();
  TSWFActionJump* Jump();
  TSWFActionIf* If();
  void Less2();
  void NewObject();
  void Not();
  void Play();
  void Pop();
  // Appends the values to the last action when it is a Push, else to a new
  // Push. Each value gets the caller's type (types[k]), whatever its variant
  // type: 0 string, 1 float, 2 null, 3 undefined, 4 register, 5 boolean,
  // 6 double, 7 integer, 8/9 constant-pool index.
  TSWFActionPush* Push(const std::vector<TSWFVariant>& values, const std::vector<uint8_t>& types);
  void Return();
  void SetMember();
  void SetVariable();
  void Stop();
  void Trace();
  // Places a marker at the end of the list. A marker of an action of this
  // script (Jump, If, DefineFunction, ...) gets jumpToBack and is moved into
  // the list; without a marker a new backward one is placed, which a later
  // Jump or If can point at with SetMarker.
  TSWFOffsetMarker* SetMarker(TSWFOffsetMarker* marker, bool jumpToBack);

  // Copies the source's actions (branch markers follow their copies).
  void Assign(const TBasedSWFObject& source) override;
  // The highest version any action needs, at least 1.
  uint8_t MinVersion() const override;
  // Writes a DoAction tag over the list.
  void WriteToStream(TBitsEngine& be) override;
  void ReleaseWritten() override;

 private:
  template <class T>
  T* Append() {
    return ActionList->Add(std::make_unique<T>());
  }
  std::unique_ptr<TSWFActionList> ownedList_;
};
