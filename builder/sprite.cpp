#include "builder/sprite.h"

#include <algorithm>

#include "builder/movie.h"
#include "builder/sound.h"
#include "builder/video.h"
#include "swf/errors.h"
#include "swf/factory.h"

namespace {

bool IsEndTag(const TBasedSWFObject* obj) {
  auto* tag = dynamic_cast<const TSWFObject*>(obj);
  return tag && tag->TagID == 0;
}

// A deep copy of a control tag of either library level.
std::unique_ptr<TBasedSWFObject> CopyControlTag(const TBasedSWFObject& source, TFlashMovie* owner) {
  if (auto* tag = dynamic_cast<const TSWFObject*>(&source)) return CloneSWFObject(*tag);
  if (auto* place = dynamic_cast<const TFlashPlaceObject*>(&source)) {
    auto copy = std::make_unique<TFlashPlaceObject>(owner, place->VisualObject, place->Depth());
    copy->Assign(*place);
    return copy;
  }
  if (auto* script = dynamic_cast<const TFlashActionScript*>(&source)) {
    auto copy = std::make_unique<TFlashActionScript>(owner);
    copy->Assign(*script);
    return copy;
  }
  return nullptr;
}

}  // namespace

// ---- TFlashSprite ------------------------------------------------------------------------------

TFlashSprite::TFlashSprite(TFlashMovie* owner) : TFlashVisualObject(owner) {}

TFlashSprite::~TFlashSprite() = default;

void TFlashSprite::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  SpriteTag.SpriteId = id;
}

TFlashActionScript& TFlashSprite::FrameActions() {
  if (!frameActions_) frameActions_ = std::make_unique<TFlashActionScript>(Owner);
  return *frameActions_;
}

TFlashActionScript& TFlashSprite::InitActions() {
  if (!initActions_) initActions_ = std::make_unique<TFlashActionScript>(Owner);
  return *initActions_;
}

TBasedSWFObject* TFlashSprite::AddControlTag(std::unique_ptr<TBasedSWFObject> tag) {
  controlTags_.push_back(std::move(tag));
  return controlTags_.back().get();
}

TFlashPlaceObject* TFlashSprite::PlaceObject(TFlashVisualObject* obj, uint16_t depth) {
  auto place = std::make_unique<TFlashPlaceObject>(Owner, obj, depth);
  TFlashPlaceObject* p = place.get();
  AddControlTag(std::move(place));
  if (Owner && obj) {
    Owner->MoveObjectBefore(obj, this);
    // A text moved ahead of this sprite takes its font along: the font is
    // defined before the text, whichever was made first.
    if (auto* text = dynamic_cast<TFlashText*>(obj); text && text->Font) Owner->MoveObjectBefore(text->Font, text);
  }
  return p;
}

void TFlashSprite::ShowFrame(uint16_t count) {
  if (count == 0) count = 1;
  SpriteTag.FrameCount = static_cast<uint16_t>(SpriteTag.FrameCount + count);
  // Inside a sprite the script comes before the label.
  if (frameActions_) controlTags_.push_back(std::move(frameActions_));
  if (!FrameLabel.empty()) {
    controlTags_.push_back(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  for (uint16_t i = 0; i < count; ++i) controlTags_.push_back(std::make_unique<TSWFShowFrame>());
  CurrentFrameIndex = static_cast<int32_t>(SpriteTag.FrameCount) - 1;
}

TFlashSound& TFlashSprite::SoundStream() {
  if (!soundStream_) soundStream_ = std::make_unique<TFlashSound>(Owner);
  return *soundStream_;
}

TFlashPlaceVideo* TFlashSprite::PlaceVideo(TFlashVideo* video, uint16_t depth, bool withAudio) {
  Videos.push_back(TFlashPlaceVideo::Start(Owner, video, depth, CurrentFrameIndex, withAudio,
                                          [this]() -> TFlashSound& { return SoundStream(); }));
  if (withAudio) HasSoundStream = true;
  if (Owner) Owner->MoveObjectBefore(video, this);
  return Videos.back().get();
}

void TFlashSprite::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashSprite*>(&source);
  if (!s || s == this) return;
  TFlashVisualObject::Assign(source);
  SpriteTag.FrameCount = s->SpriteTag.FrameCount;
  CurrentFrameIndex = s->CurrentFrameIndex;
  FrameLabel = s->FrameLabel;
  controlTags_.clear();
  for (const auto& t : s->controlTags_) {
    if (auto copy = CopyControlTag(*t, Owner)) controlTags_.push_back(std::move(copy));
  }
  frameActions_.reset();
  if (s->frameActions_) FrameActions().Assign(*s->frameActions_);
  initActions_.reset();
  if (s->initActions_) InitActions().Assign(*s->initActions_);
}

uint8_t TFlashSprite::MinVersion() const {
  uint8_t v = 3;
  for (const auto& t : controlTags_) v = std::max(v, t->MinVersion());
  if (HasSoundStream && soundStream_) v = std::max(v, soundStream_->MinVersion());
  // DoInitAction is an SWF 6 tag.
  if (initActions_) v = std::max<uint8_t>(v, std::max<uint8_t>(6, initActions_->MinVersion()));
  return v;
}

void TFlashSprite::WriteToStream(TBitsEngine& be) {
  if (SpriteTag.FrameCount == 0) ShowFrame(1);

  //  DefineSprite: id:16 frame count:16, control tags, End
  TMemoryStream body;
  TBitsEngine out(body);
  out.WriteWord(SpriteTag.SpriteId);
  out.WriteWord(SpriteTag.FrameCount);
  TFlashSound* sound = HasSoundStream ? soundStream_.get() : nullptr;
  if (sound && !Owner) throw ESWFError("A sprite's stream sound needs the movie's frame rate");
  if (sound) sound->StreamHead(Owner->FPS)->WriteToStream(out);
  uint32_t frame = 0;
  for (const auto& t : controlTags_) {
    if (auto* place = dynamic_cast<TFlashPlaceObject*>(t.get())) {
      if (Owner) place->PlaceTag->SWFVersion = Owner->Version;
    } else if (auto* tag = dynamic_cast<TSWFObject*>(t.get()); tag && tag->TagID == 1) {
      for (const auto& video : Videos) video->WriteFrame(out, frame);
      if (sound) {
        if (auto block = sound->StreamBlock(frame, Owner->FPS)) block->WriteToStream(out);
      }
      ++frame;
    }
    t->WriteToStream(out);
  }
  if (controlTags_.empty() || !IsEndTag(controlTags_.back().get())) out.WriteWord(0);
  out.FlushLastByte(true);
  be.FlushLastByte(true);
  WriteTagData(be.Stream, SpriteTag.TagID, body);

  if (initActions_) {
    TSWFDoInitAction init(*initActions_->ActionList);
    init.SpriteId = SpriteTag.SpriteId;
    init.WriteToStream(be);
  }
}

void TFlashSprite::ReleaseWritten() {
  // A sprite's own sound and videos stay: they are rare and small beside its tags.
  decltype(controlTags_)().swap(controlTags_);
  frameActions_.reset();
  initActions_.reset();
}

// ---- TFlashPlaceObject ---------------------------------------------------------------------------

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* owner, TFlashVisualObject* obj, uint16_t depth)
    : TFlashObject(owner), VisualObject(obj), PlaceTag(std::make_unique<TSWFPlaceObject2>()) {
  PlaceTag->Depth = depth;
  if (obj) PlaceTag->SetCharacterId(obj->GetCharacterId());
  if (dynamic_cast<TFlashSprite*>(obj)) script_ = std::make_unique<TFlashActionScript>(owner);
}

TFlashPlaceObject::~TFlashPlaceObject() = default;

void TFlashPlaceObject::ReleaseWritten() {
  // The script points into a clip event record: it goes first.
  if (script_) script_->ActionList = nullptr;
  script_.reset();
  if (PlaceTag->ClipActionsPtr()) decltype(TSWFClipActions::Records)().swap(PlaceTag->ClipActions().Records);
}

void TFlashPlaceObject::SetName(const std::string& name) { PlaceTag->SetName(name); }

void TFlashPlaceObject::SetTranslate(int32_t x, int32_t y) {
  if (x == 0 && y == 0 && !PlaceTag->HasMatrix && !PlaceTag->Move) return;
  int32_t m = Owner ? Owner->CoordMultiplier : 1;
  PlaceTag->Matrix().SetTranslate(x * m, y * m);
}

void TFlashPlaceObject::SetRotate(float degrees) { PlaceTag->Matrix().SetRotate(degrees); }

TFlashActionScript& TFlashPlaceObject::EventScript(uint32_t event) {
  if (!script_) throw ESWFError("Clip events exist only for placed sprites");
  TSWFClipActions& clip = PlaceTag->ClipActions();
  TSWFClipActionRecord* record = nullptr;
  for (const auto& r : clip.Records) {
    if (r->EventFlags & event) {
      record = r.get();
      break;
    }
  }
  if (!record) record = clip.AddActionRecord(event);
  script_->ActionList = record;
  return *script_;
}

TFlashActionScript& TFlashPlaceObject::OnKeyDown() { return EventScript(ceKeyDown); }

TFlashActionScript& TFlashPlaceObject::OnLoad() { return EventScript(ceLoad); }

void TFlashPlaceObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashPlaceObject*>(&source);
  if (!s || s == this) return;
  if (!Owner) Owner = s->Owner;
  VisualObject = s->VisualObject;
  PlaceTag->Assign(*s->PlaceTag);
  script_.reset();
  if (s->script_) script_ = std::make_unique<TFlashActionScript>(Owner);
}

// ---- TFlashButton ----------------------------------------------------------------------------------

TFlashButton::TFlashButton(TFlashMovie* owner, bool trackAsMenu, bool advanced)
    : TFlashVisualObject(owner), Advanced(advanced), ButtonSound(std::make_unique<TSWFDefineButtonSound>()) {
  if (advanced) {
    auto tag = std::make_unique<TSWFDefineButton2>();
    tag->TrackAsMenu = trackAsMenu;
    ButtonTag = std::move(tag);
    script_ = std::make_unique<TFlashActionScript>(owner, &FindCondAction(bcnOverDownToOverUp));
  } else {
    auto tag = std::make_unique<TSWFDefineButton>();
    script_ = std::make_unique<TFlashActionScript>(owner, &tag->Actions);
    ButtonTag = std::move(tag);
  }
}

TFlashButton::~TFlashButton() = default;

void TFlashButton::SetCharacterId(uint16_t id) {
  TFlashVisualObject::SetCharacterId(id);
  ButtonTag->ButtonId = id;
}

TSWFButtonRecord& TFlashButton::AddRecord(const TFlashIDObject& obj, uint8_t states, uint16_t depth) {
  TSWFButtonRecord& rec = ButtonTag->AddRecord(obj.GetCharacterId());
  rec.States = states;
  rec.Depth = depth;
  if (Advanced) rec.ColorTransform();  // identity, with alpha
  return rec;
}

TSWFButtonCondAction& TFlashButton::AddCondAction(uint16_t conditionSet) {
  auto* tag = dynamic_cast<TSWFDefineButton2*>(ButtonTag.get());
  if (!tag) throw ESWFError("Condition actions need an advanced button");
  // Condition k is bit k of the tag's condition mask as well.
  return tag->AddCondAction(static_cast<uint16_t>(conditionSet & 0x1FF));
}

TSWFButtonCondAction& TFlashButton::FindCondAction(uint8_t condition) {
  auto* tag = dynamic_cast<TSWFDefineButton2*>(ButtonTag.get());
  if (!tag) throw ESWFError("Condition actions need an advanced button");
  if (condition > bcnOverDownToIdle) throw ESWFError("Button condition " + std::to_string(condition) + " does not exist");
  uint16_t bit = static_cast<uint16_t>(1u << condition);
  for (const auto& c : tag->CondActions) {
    if (c->Conditions & bit) return *c;
  }
  return AddCondAction(bit);
}

TFlashActionScript& TFlashButton::OnRelease() {
  if (Advanced) {
    script_->ActionList = &FindCondAction(bcnOverDownToOverUp);
  } else {
    script_->ActionList = &static_cast<TSWFDefineButton&>(*ButtonTag).Actions;
  }
  return *script_;
}

void TFlashButton::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashButton*>(&source);
  if (!s || s == this) return;
  TFlashVisualObject::Assign(source);
  if (Advanced == s->Advanced) {
    ButtonTag->Assign(*s->ButtonTag);
    ButtonTag->ButtonId = GetCharacterId();
  }
  ButtonSound->Assign(*s->ButtonSound);
  OnRelease();
}

void TFlashButton::WriteToStream(TBitsEngine& be) {
  ButtonTag->WriteToStream(be);
  bool hasSound = false;
  for (int t = 0; t < 4; ++t) {
    if (ButtonSound->FindSound(static_cast<TSWFDefineButtonSound::Transition>(t))) hasSound = true;
  }
  if (hasSound) {
    ButtonSound->ButtonId = GetCharacterId();
    ButtonSound->WriteToStream(be);
  }
}
