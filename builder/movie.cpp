#include "builder/movie.h"

#include <algorithm>
#include <cmath>

#include "builder/font.h"
#include "builder/image.h"
#include "builder/shape.h"
#include "builder/sound.h"
#include "builder/sprite.h"
#include "builder/video.h"
#include "common/report.h"
#include "swf/errors.h"
#include "swf/factory.h"

namespace {

bool IsEndTag(const TBasedSWFObject* obj) {
  auto* tag = dynamic_cast<const TSWFObject*>(obj);
  return tag && tag->TagID == 0;
}

// Tag codes by what an included movie does with them.
bool IsDefinitionCode(uint16_t code) {
  switch (code) {
    case 2: case 6: case 7: case 10: case 11: case 14: case 20: case 21: case 22: case 32: case 33:
    case 34: case 35: case 36: case 37: case 39: case 46: case 48: case 60:
      return true;
    default:
      return false;
  }
}

// End, SetBackgroundColor, Protect, EnableDebugger, EnableDebugger2.
bool IsMovieLevelCode(uint16_t code) {
  return code == 0 || code == 9 || code == 24 || code == 58 || code == 64;
}

bool IsDisplayListCode(uint16_t code) { return code == 4 || code == 5 || code == 26 || code == 28; }

// The timeline tags that IncludeAsSprite moves into the sprite.
bool IsTimelineCode(uint16_t code) {
  switch (code) {
    case 4: case 5: case 12: case 15: case 18: case 19: case 26: case 28: case 43: case 45:
      return true;
    default:
      return false;
  }
}

bool DropsTag(uint8_t mode, uint16_t code) {
  if (IsMovieLevelCode(code)) return true;
  switch (mode) {
    case TFlashExternalMovie::IncludeDefinitions: return code == 1 || IsDisplayListCode(code);
    case TFlashExternalMovie::IncludeIntoFrame: return code == 1;
    default: return false;
  }
}

// The code a read tag had in the file (a tag that failed to parse is
// listed as code 240 with its error object remembering the code).
uint16_t FileCode(const TSWFTagInfo& info) {
  if (auto* err = dynamic_cast<const TSWFErrorTag*>(info.SWFObject.get())) return err->ErrorTagID;
  return info.TagID;
}

// A tag object fit for writing: parsed, and not an error stand-in.
TSWFObject* UsableObject(const TSWFTagInfo& info) {
  TSWFObject* tag = info.SWFObject.get();
  return tag && !dynamic_cast<TSWFErrorTag*>(tag) ? tag : nullptr;
}

}  // namespace

// ---- TFlashMovie -------------------------------------------------------------------------------

TFlashMovie::TFlashMovie(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, float fps, bool systemCoord)
    : TBasedSWFStream(xmin, ymin, xmax, ymax, fps, systemCoord) {}

TFlashMovie::~TFlashMovie() = default;

TSWFRGB& TFlashMovie::BackgroundColor() {
  if (!backgroundColor_) backgroundColor_ = std::make_unique<TSWFRGB>();
  UseBackgroundColor = true;
  return *backgroundColor_;
}

TFlashActionScript& TFlashMovie::FrameActions() {
  if (!frameActions_) frameActions_ = std::make_unique<TFlashActionScript>(this);
  return *frameActions_;
}

int TFlashMovie::IndexOfObject(const TBasedSWFObject* obj) const {
  for (size_t i = 0; i < objects_.size(); ++i) {
    if (objects_[i].get() == obj) return static_cast<int>(i);
  }
  return -1;
}

namespace {
// Room between the keys of neighbouring objects: a definition can be moved
// in front of the same user many times before the keys are renumbered.
constexpr uint64_t kOrderKeyGap = uint64_t{1} << 24;
}  // namespace

TFlashObject* TFlashMovie::Listed(const TBasedSWFObject* obj) const {
  if (!obj || obj->LibraryLevel() != 1) return nullptr;
  auto* flash = const_cast<TFlashObject*>(static_cast<const TFlashObject*>(obj));
  return flash->listedIn_ == this ? flash : nullptr;
}

void TFlashMovie::RenumberOrderKeys() {
  uint64_t key = 0;
  for (const auto& obj : objects_) {
    if (TFlashObject* flash = Listed(obj.get())) flash->orderKey_ = key;
    key += kOrderKeyGap;
    ++SearchSteps;
  }
  nextOrderKey_ = key;
}

bool TFlashMovie::MoveObjectBefore(const TBasedSWFObject* definition, const TBasedSWFObject* user) {
  TFlashObject* def = Listed(definition);
  TFlashObject* use = Listed(user);
  if (!def || !use || use->orderKey_ >= def->orderKey_) return false;
  // Both stand in the list, the user first: find them from the end, where
  // the newest objects are; the definition is mostly one of them.
  size_t j = objects_.size();
  while (j-- > 0 && objects_[j].get() != definition) ++SearchSteps;
  size_t i = j;
  while (i-- > 0 && objects_[i].get() != user) ++SearchSteps;
  // The user is in BodyStream already; its definition would follow it.
  if (i < written_) throw ESWFError("MoveObjectBefore: the user of a definition is written already");
  std::rotate(objects_.begin() + static_cast<std::ptrdiff_t>(i), objects_.begin() + static_cast<std::ptrdiff_t>(j),
              objects_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
  // A key between the user's and that of the nearest builder object before
  // it (tags carry none); renumbered when there is no room or it is far.
  const uint64_t above = use->orderKey_;
  uint64_t below = 0;
  bool room = true;
  for (size_t k = i; k-- > 0;) {
    ++SearchSteps;
    if (const TFlashObject* flash = Listed(objects_[k].get())) {
      below = flash->orderKey_;
      break;
    }
    if (i - k > 64) {
      room = false;
      break;
    }
  }
  if (room && above > below + 1) {
    def->orderKey_ = below + (above - below) / 2;
  } else {
    RenumberOrderKeys();
  }
  return true;
}

TBasedSWFObject* TFlashMovie::AddObject(std::unique_ptr<TBasedSWFObject> obj) {
  if (!obj) return nullptr;
  objects_.push_back(std::move(obj));
  TBasedSWFObject* added = objects_.back().get();
  if (TFlashObject* flash = added->LibraryLevel() == 1 ? static_cast<TFlashObject*>(added) : nullptr) {
    flash->listedIn_ = this;
    flash->orderKey_ = nextOrderKey_;
  }
  nextOrderKey_ += kOrderKeyGap;
  return added;
}

uint16_t TFlashMovie::TakeNextId() {
  // Id 0 is not a character; after 65535 the counter has wrapped.
  if (NextCharacterId == 0) throw ESWFCapacityError("All 65535 character ids are in use");
  return NextCharacterId++;
}

TFlashShape* TFlashMovie::AddShape(std::unique_ptr<TFlashShape> shape) {
  if (!shape) shape = std::make_unique<TFlashShape>(this);
  if (shape->Owner != this) shape->SetOwner(this);
  return RegisterObject(std::move(shape), ShapeList);
}

TFlashShape* TFlashMovie::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto shape = std::make_unique<TFlashShape>(this);
  shape->SetBounds(x1, y1, x2, y2);
  shape->Edges.MoveTo(x1, y1);
  shape->Edges.MakeRectangle(x2 - x1, y2 - y1);
  shape->Edges.EndEdges();
  return RegisterObject(std::move(shape), ShapeList);
}

TFlashShape* TFlashMovie::AddEllipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  auto shape = std::make_unique<TFlashShape>(this);
  shape->SetBounds(x1, y1, x2, y2);
  shape->Edges.MoveTo(x1, y1);
  shape->Edges.MakeEllipse(x2 - x1, y2 - y1);
  shape->Edges.EndEdges();
  return RegisterObject(std::move(shape), ShapeList);
}

TFlashShape* TFlashMovie::AddRing(int32_t x, int32_t y, int32_t r1, int32_t r2) {
  const int32_t big = std::max(r1, r2);
  const int32_t small = std::min(r1, r2);
  auto shape = std::make_unique<TFlashShape>(this);
  shape->SetBounds(x - big, y - big, x + big, y + big);
  for (int32_t r : {big, small}) {
    shape->Edges.MoveTo(x - r, y - r);
    shape->Edges.MakeEllipse(2 * r, 2 * r);
  }
  shape->Edges.EndEdges();
  return RegisterObject(std::move(shape), ShapeList);
}

TFlashImage* TFlashMovie::AddImage(const std::string& fileName) {
  auto image = std::make_unique<TFlashImage>(this, fileName);
  if (image->IsShared()) {
    TFlashImage* p = AddObject(std::move(image));
    ImageList.Add(p);
    return p;
  }
  TFlashImage* p = RegisterObject(std::move(image), ImageList);
  ShareImage(*p);
  return p;
}

TFlashImage* TFlashMovie::ImageWithContent(const std::string& key) const {
  if (!Compact) return nullptr;
  const auto it = imagesByContent_.find(key);
  return it == imagesByContent_.end() ? nullptr : it->second;
}

void TFlashMovie::ShareImage(TFlashImage& image) {
  const std::string& key = image.ContentKey();
  if (!Compact || key.empty() || image.IsShared()) return;
  const auto it = imagesByContent_.find(key);
  if (it != imagesByContent_.end()) {
    if (it->second != &image) image.ShareWith(*it->second);
    return;
  }
  // Only an image this movie holds can be shared: it is written in the movie.
  if (Listed(&image)) imagesByContent_.emplace(key, &image);
}

TFlashFont* TFlashMovie::AddFont(const TSystemFont& font, bool asDevice) {
  auto flashFont = std::make_unique<TFlashFont>(this, asDevice, font.Name, font.Bold, font.Italic,
                                                font.Height < 0 ? -font.Height : font.Height);
  flashFont->SetCharSet(font.Charset);
  if (!Compact) return RegisterObject(std::move(flashFont), FontList);
  TFontKey key{flashFont->Name, flashFont->Bold, flashFont->Italic, flashFont->Size, flashFont->CharSet,
               flashFont->AsDevice};
  if (auto it = fontsByKey_.find(key); it != fontsByKey_.end()) {
    // Written where the first one stands, so it precedes every text made with it.
    TConversionReport::getInstance().fontShared();
    return it->second;
  }
  TFlashFont* added = RegisterObject(std::move(flashFont), FontList);
  fontsByKey_.emplace(std::move(key), added);
  return added;
}

TFlashText* TFlashMovie::AddText(const std::string& text, uint32_t color, TFlashFont* font, TPoint origin,
                                 uint8_t align) {
  return RegisterObject(std::make_unique<TFlashText>(this, text, color, font, origin, align), TextList);
}

TFlashSprite* TFlashMovie::AddSprite() {
  return RegisterObject(std::make_unique<TFlashSprite>(this), SpriteList);
}

TFlashButton* TFlashMovie::AddButton(bool trackAsMenu, bool advanced) {
  return RegisterObject(std::make_unique<TFlashButton>(this, trackAsMenu, advanced), ButtonList);
}

TFlashPlaceObject* TFlashMovie::PlaceObject(TFlashVisualObject* obj, uint16_t depth) {
  return AddObject(std::make_unique<TFlashPlaceObject>(this, obj, depth));
}

void TFlashMovie::RemoveObject(uint16_t depth, const TFlashIDObject* obj) {
  if (obj) {
    auto tag = std::make_unique<TSWFRemoveObject>();
    tag->CharacterId = obj->GetCharacterId();
    tag->Depth = depth;
    AddObject(std::move(tag));
  } else {
    auto tag = std::make_unique<TSWFRemoveObject2>();
    tag->Depth = depth;
    AddObject(std::move(tag));
  }
}

TSWFExportAssets* TFlashMovie::ExportAssets(const std::string& name, uint16_t characterId) {
  auto tag = std::make_unique<TSWFExportAssets>();
  tag->SetAsset(name, characterId);
  return AddObject(std::move(tag));
}

void TFlashMovie::ShowFrame(uint16_t count) {
  if (count == 0) count = 1;
  if (!FrameLabel.empty()) {
    AddObject(std::make_unique<TSWFFrameLabel>(FrameLabel));
    FrameLabel.clear();
  }
  if (frameActions_) AddObject(std::unique_ptr<TBasedSWFObject>(std::move(frameActions_)));
  for (uint16_t i = 0; i < count; ++i) {
    AddObject(std::make_unique<TSWFShowFrame>());
    ++FramesCount;
  }
  CurrentFrameIndex = static_cast<int32_t>(FramesCount) - 1;
}

TFlashSound* TFlashMovie::AddSound(const std::string& fileName) {
  return AddIDObject(std::make_unique<TFlashSound>(this, fileName), true);
}

TSWFStartSound* TFlashMovie::StartSound(const TFlashSound& sound) {
  auto tag = std::make_unique<TSWFStartSound>();
  tag->SoundId = sound.GetCharacterId();
  return AddObject(std::move(tag));
}

TFlashSound& TFlashMovie::SoundStream() {
  if (!soundStream_) soundStream_ = std::make_unique<TFlashSound>(this);
  return *soundStream_;
}

TFlashVideo* TFlashMovie::AddVideo(const std::string& fileName) {
  return AddIDObject(std::make_unique<TFlashVideo>(this, fileName), true);
}

TFlashPlaceVideo* TFlashMovie::PlaceVideo(TFlashVideo* video, uint16_t depth, bool withAudio) {
  Videos.push_back(TFlashPlaceVideo::Start(this, video, depth, CurrentFrameIndex, withAudio,
                                          [this]() -> TFlashSound& { return SoundStream(); }));
  if (withAudio) HasSoundStream = true;
  return Videos.back().get();
}

TFlashExternalMovie* TFlashMovie::AddExternalMovie(TStream& stream, uint8_t mode, bool renumberIds) {
  return IncludeExternalMovie(std::make_unique<TFlashExternalMovie>(this, stream), mode, renumberIds);
}

TFlashExternalMovie* TFlashMovie::IncludeExternalMovie(std::unique_ptr<TFlashExternalMovie> ext, uint8_t mode,
                                                       bool renumberIds) {
  if (mode > TFlashExternalMovie::IncludeAsSprite) {
    throw ESWFError("Unknown include mode " + std::to_string(mode));
  }
  ext->IncludeMode = mode;
  // Parse and count before the movie takes the object, so a failure adds nothing.
  ext->Reader->ParseTags(renumberIds, false);
  const bool asSprite = mode == TFlashExternalMovie::IncludeAsSprite;
  const uint32_t n = NextCharacterId;
  const uint32_t next = n + ext->CountDefinitions() + (asSprite ? 1 : 0) + 1;
  if (n == 0 || next > 0x10000) {
    throw ESWFCapacityError("The included movie needs more character ids than are left");
  }

  TFlashExternalMovie* p = AddIDObject(std::move(ext), true);
  if (renumberIds) p->RenumberIDs(static_cast<uint16_t>(n + (asSprite ? 1 : 0)));
  NextCharacterId = static_cast<uint16_t>(next);  // 0x10000 wraps to 0: ids used up
  if (asSprite) {
    p->Sprite = std::make_unique<TFlashSprite>(this);
    p->Sprite->SetCharacterId(static_cast<uint16_t>(n));
    p->Sprite->SetFrameCount(p->Reader->FramesCount);
    SpriteList.Add(p->Sprite.get());
  }
  return p;
}

void TFlashMovie::StartBody(TBitsEngine& be) {
  BodyStream.Clear();
  bodyVersion_ = Version;
  bodyFrames_ = 0;
  externalFrames_ = 0;
  written_ = 0;
  bodyEnded_ = false;

  if (UseBackgroundColor) {
    TSWFSetBackgroundColor tag;
    if (!backgroundColor_) backgroundColor_ = std::make_unique<TSWFRGB>();
    tag.Color = *backgroundColor_;
    tag.WriteToStream(be);
  }

  // The stream sound's head comes before the timeline, its blocks before each ShowFrame.
  TFlashSound* sound = HasSoundStream ? soundStream_.get() : nullptr;
  if (sound) {
    auto head = sound->StreamHead(FPS);
    bodyVersion_ = std::max({bodyVersion_, sound->MinVersion(), head->MinVersion()});
    head->WriteToStream(be);
  }
}

void TFlashMovie::WriteObjects(TBitsEngine& be, size_t end, bool progress) {
  TFlashSound* sound = HasSoundStream ? soundStream_.get() : nullptr;
  const size_t count = objects_.size();
  for (size_t k = written_; k < end; ++k) {
    TBasedSWFObject* obj = objects_[k].get();
    if (progress && OnProgress) {
      // Halves round to even (12.5 % shows as 12).
      const double percent = static_cast<double>(k + 1) / static_cast<double>(count) * 100;
      Progress(static_cast<int>(std::nearbyint(percent)), 1);
    }
    bodyVersion_ = std::max(bodyVersion_, obj->MinVersion());
    if (auto* place = dynamic_cast<TFlashPlaceObject*>(obj)) {
      // The running version, not the final one.
      place->PlaceTag->SWFVersion = bodyVersion_;
    } else if (auto* tag = dynamic_cast<TSWFObject*>(obj); tag && tag->TagID == 1) {
      for (const auto& video : Videos) video->WriteFrame(be, bodyFrames_);
      if (sound) {
        if (auto block = sound->StreamBlock(bodyFrames_, FPS)) block->WriteToStream(be);
      }
      ++bodyFrames_;
    }
    obj->WriteToStream(be);
    written_ = k + 1;
  }
}

bool TFlashMovie::Settled(const TBasedSWFObject* obj) const {
  // A shared font takes more glyphs with every text that uses it, and the
  // glyph indices of its texts change with them.
  return !(Compact && (dynamic_cast<const TFlashFont*>(obj) || dynamic_cast<const TFlashText*>(obj)));
}

size_t TFlashMovie::WriteSettledObjects() {
  if (bodyEnded_ || HasSoundStream || soundStream_ || !Videos.empty()) return written_;
  TBitsEngine be(BodyStream);
  if (!writtenEarly_) {
    StartBody(be);
    writtenEarly_ = true;
  }
  size_t end = written_;
  while (end < objects_.size() && Settled(objects_[end].get())) ++end;
  const size_t first = written_;
  WriteObjects(be, end, false);
  // Written for good: what only the writing needed goes.
  for (size_t k = first; k < end; ++k) objects_[k]->ReleaseWritten();
  return written_;
}

void TFlashMovie::MakeStream() {
  TBitsEngine be(BodyStream);
  if (!writtenEarly_) {
    StartBody(be);
  } else if (bodyEnded_) {
    // Written in steps and complete: released objects cannot be written again.
    if (written_ == objects_.size()) return;
    throw ESWFError("MakeStream: objects were added after the movie was written");
  } else if (HasSoundStream || !Videos.empty()) {
    throw ESWFError("MakeStream: a stream sound or video came after the first frames were written");
  }
  WriteObjects(be, objects_.size(), true);
  if (objects_.empty() || !IsEndTag(objects_.back().get())) be.WriteWord(0);
  be.FlushLastByte(true);
  bodyEnded_ = writtenEarly_;

  // Frames that an included movie wrote itself (IncludeFrames) are frames of this movie too.
  FramesCount = static_cast<uint16_t>(bodyFrames_ + externalFrames_);
  CurrentFrameIndex = static_cast<int32_t>(FramesCount) - 1;
  if (bodyVersion_ > Version) SetVersion(bodyVersion_);
}

// ---- TFlashExternalMovie ----------------------------------------------------------------------------

TFlashExternalMovie::TFlashExternalMovie(TFlashMovie* owner, TStream& stream)
    : TFlashIDObject(owner), Reader(std::make_unique<TSWFStreamReader>(stream)) {}

TFlashExternalMovie::~TFlashExternalMovie() = default;

uint16_t TFlashExternalMovie::CountDefinitions() const {
  uint32_t n = 0;
  for (const auto& info : Reader->TagList) {
    if (IsDefinitionCode(FileCode(*info))) {
      ++n;
    } else if (auto* import = dynamic_cast<const TSWFImportAssets*>(info->SWFObject.get())) {
      n += static_cast<uint32_t>(import->Assets.size());
    }
  }
  return static_cast<uint16_t>(std::min<uint32_t>(n, 0xFFFF));
}

uint16_t TFlashExternalMovie::RenumberIDs(uint16_t base) { return Reader->RenumberIDs(base); }

void TFlashExternalMovie::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  if (auto* s = dynamic_cast<const TFlashExternalMovie*>(&source)) IncludeMode = s->IncludeMode;
}

void TFlashExternalMovie::ReleaseWritten() {
  // An empty reader: nothing to count, renumber or write any more.
  TMemoryStream none;
  Reader = std::make_unique<TSWFStreamReader>(none);
  Sprite.reset();
}

void TFlashExternalMovie::WriteToStream(TBitsEngine& be) {
  if (Reader->TagList.empty()) return;
  const bool asSprite = IncludeMode == IncludeAsSprite;
  if (asSprite) {
    if (Sprite) {
      Sprite->ClearControlTags();
      Sprite->SetFrameCount(0);
    } else {
      Sprite = std::make_unique<TFlashSprite>(Owner);
      Sprite->SetCharacterId(GetCharacterId());
    }
  }

  const std::vector<uint8_t>& data = Reader->BodyStream.Data();
  const int64_t dataSize = static_cast<int64_t>(data.size());
  auto rawBytes = [&](const TSWFTagInfo& info, int64_t skipHeader) {
    int64_t from = std::clamp<int64_t>(info.Position + skipHeader, 0, dataSize);
    int64_t n = std::clamp<int64_t>(info.GetFullSize() - skipHeader, 0, dataSize - from);
    return std::pair<const uint8_t*, size_t>(data.data() + from, static_cast<size_t>(n));
  };
  auto writeTag = [&](const TSWFTagInfo& info) {
    if (TSWFObject* tag = UsableObject(info)) {
      // Written tags follow this movie's version (clip event layout).
      ConfigureSWFObject(*tag, Owner ? Owner->Version : Reader->Version, false);
      tag->WriteToStream(be);
    } else {
      auto [bytes, n] = rawBytes(info, 0);
      be.FlushLastByte(true);
      be.Stream.Write(bytes, n);
    }
  };

  for (const auto& entry : Reader->TagList) {
    const TSWFTagInfo& info = *entry;
    const uint16_t code = FileCode(info);
    // The mode decides by tag code, parsed or not: an End or ShowFrame
    // copied raw into the middle of this movie would cut it short.
    if (DropsTag(IncludeMode, code)) continue;
    if (code == 1) {
      if (asSprite) {
        Sprite->ShowFrame(1);
      } else {
        writeTag(info);
        if (Owner) {
          ++Owner->FramesCount;
          ++Owner->externalFrames_;
        }
      }
    } else if (asSprite && IsTimelineCode(code)) {
      if (TSWFObject* tag = UsableObject(info)) {
        Sprite->AddControlTag(CloneSWFObject(*tag));
      } else {
        auto raw = std::make_unique<TSWFRawTag>(code);
        auto [bytes, n] = rawBytes(info, info.IsLongHeader ? 6 : 2);
        raw->Data.assign(bytes, bytes + n);
        Sprite->AddControlTag(std::move(raw));
      }
    } else {
      writeTag(info);
    }
  }
  if (asSprite) Sprite->WriteToStream(be);
}
