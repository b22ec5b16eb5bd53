#include "builder/script.h"

#include <algorithm>

#include "common/limits.h"
#include "swf/controls.h"
#include "swf/errors.h"

namespace {

// Takes marker out of the slot of the action in list that still owns it
// (other actions may only observe the same marker).
std::unique_ptr<TSWFOffsetMarker> TakeOwnedMarker(TSWFActionList& list, const TSWFOffsetMarker* marker) {
  std::unique_ptr<TSWFOffsetMarker> taken;
  auto take = [&](TSWFOffsetMarker* peek, auto&& takeFn) {
    if (!taken && peek == marker) taken = takeFn();
  };
  for (const auto& a : list) {
    if (auto* j = dynamic_cast<TSWFActionJump*>(a.get())) {
      take(j->PeekMarker(), [j] { return j->TakeMarker(); });
    } else if (auto* b = dynamic_cast<TSWFActionBlock*>(a.get())) {
      take(b->PeekMarker(), [b] { return b->TakeMarker(); });
    } else if (auto* t = dynamic_cast<TSWFActionTry*>(a.get())) {
      take(t->PeekTryMarker(), [t] { return t->TakeTryMarker(); });
      take(t->PeekCatchMarker(), [t] { return t->TakeCatchMarker(); });
      take(t->PeekFinallyMarker(), [t] { return t->TakeFinallyMarker(); });
    }
    if (taken) break;
  }
  return taken;
}

}  // namespace

TFlashActionScript::TFlashActionScript(TFlashMovie* owner, TSWFActionList* list) : TFlashObject(owner) {
  if (list) {
    ActionList = list;
  } else {
    ownedList_ = std::make_unique<TSWFActionList>();
    ActionList = ownedList_.get();
  }
}

TFlashActionScript::~TFlashActionScript() = default;

void TFlashActionScript::Add2() { Append<TSWFActionAdd2>(); }
void TFlashActionScript::CallFunction() { Append<TSWFActionCallFunction>(); }
void TFlashActionScript::CallMethod() { Append<TSWFActionCallMethod>(); }

TSWFActionConstantPool* TFlashActionScript::ConstantPool(const std::vector<std::string>& strings) {
  // Refused now, while the caller can still leave its object out, rather than
  // when the movie is written and nothing can be left out any more.
  size_t bytes = 2;
  for (const std::string& s : strings) bytes += s.size() + 1;
  if (strings.size() > kMaxPoolConstants || bytes > 0xFFFF) {
    throw ESWFError("Constant pool of " + std::to_string(strings.size()) + " strings and " + std::to_string(bytes) +
                    " bytes is larger than one action can hold (" + std::to_string(kMaxPoolConstants) +
                    " strings, 65535 bytes)");
  }
  auto* a = Append<TSWFActionConstantPool>();
  a->ConstantPool = strings;
  return a;
}

TSWFActionDefineFunction* TFlashActionScript::DefineFunction(const std::string& name,
                                                             const std::vector<std::string>& params) {
  auto* a = Append<TSWFActionDefineFunction>();
  a->FunctionName = name;
  a->Params = params;
  return a;
}

void TFlashActionScript::DefineLocal() { Append<TSWFActionDefineLocal>(); }
void TFlashActionScript::DefineLocal2() { Append<TSWFActionDefineLocal2>(); }
void TFlashActionScript::Equals2() { Append<TSWFActionEquals2>(); }
void TFlashActionScript::GetMember() { Append<TSWFActionGetMember>(); }
void TFlashActionScript::GetVariable() { Append<TSWFActionGetVariable>(); }

void TFlashActionScript::GotoFrame(uint16_t frame) { Append<TSWFActionGotoFrame>()->Frame = frame; }

void TFlashActionScript::Increment() { Append<TSWFActionIncrement>(); }
TSWFActionJump* TFlashActionScript::Jump() { return Append<TSWFActionJump>(); }
TSWFActionIf* TFlashActionScript::If() { return Append<TSWFActionIf>(); }
void TFlashActionScript::Less2() { Append<TSWFActionLess2>(); }
void TFlashActionScript::NewObject() { Append<TSWFActionNewObject>(); }
void TFlashActionScript::Not() { Append<TSWFActionNot>(); }
void TFlashActionScript::Play() { Append<TSWFActionPlay>(); }
void TFlashActionScript::Pop() { Append<TSWFActionPop>(); }

TSWFActionPush* TFlashActionScript::Push(const std::vector<TSWFVariant>& values,
                                         const std::vector<uint8_t>& types) {
  // A short type list would leave values without a type: refuse it whole.
  if (types.size() < values.size()) {
    throw ESWFError("Push: " + std::to_string(values.size()) + " values but only " +
                    std::to_string(types.size()) + " types");
  }
  auto* push = dynamic_cast<TSWFActionPush*>(ActionList->Last());
  if (!push) push = Append<TSWFActionPush>();
  for (size_t k = 0; k < values.size(); ++k) {
    size_t i = push->AddValue(values[k]);
    push->ValueInfo(i).SetValueType(types[k]);
  }
  return push;
}

void TFlashActionScript::Return() { Append<TSWFActionReturn>(); }
void TFlashActionScript::SetMember() { Append<TSWFActionSetMember>(); }
void TFlashActionScript::SetVariable() { Append<TSWFActionSetVariable>(); }
void TFlashActionScript::Stop() { Append<TSWFActionStop>(); }
void TFlashActionScript::Trace() { Append<TSWFActionTrace>(); }

TSWFOffsetMarker* TFlashActionScript::SetMarker(TSWFOffsetMarker* marker, bool jumpToBack) {
  if (!marker) {
    auto fresh = std::make_unique<TSWFOffsetMarker>();
    fresh->JumpToBack = true;
    fresh->IsUsed = true;
    return ActionList->Add(std::move(fresh));
  }
  std::unique_ptr<TSWFOffsetMarker> owned = TakeOwnedMarker(*ActionList, marker);
  if (!owned) {
    // Placed already, or held by an action of another list: a second place
    // would make the list refer to a marker it does not own.
    throw ESWFError("SetMarker: the marker does not belong to an unplaced action of this script");
  }
  owned->JumpToBack = jumpToBack;
  owned->IsUsed = true;
  return ActionList->Add(std::move(owned));
}

void TFlashActionScript::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashActionScript*>(&source);
  if (!s || s == this) return;
  CopyActionList(*s->ActionList, *ActionList);
}

uint8_t TFlashActionScript::MinVersion() const { return std::max<uint8_t>(1, ActionList->MinVersion()); }

void TFlashActionScript::WriteToStream(TBitsEngine& be) {
  TSWFDoAction tag(*ActionList);
  tag.WriteToStream(be);
}

void TFlashActionScript::ReleaseWritten() {
  // A list held for another object is that object's to drop.
  if (OwnsList()) ActionList->Clear();
}
