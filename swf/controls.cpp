/*
 * Reads and writes the control and display-list tags: background colour, frame label, protect,
 * asset export and import, script limits, tab index, PlaceObject and PlaceObject2 with clip
 * actions, RemoveObject, DoAction and DoInitAction, DefineSprite, and raw and error tags. Readers
 * take BodySize as the length of the body, and WriteTagBody writes only the body. Scripts are read
 * through ReadActionBytes from copies of exactly their bytes, parsed or kept raw according to
 * ParseActions. Several readers finish with SkipToBodyEnd. Assign copies a class's own fields only
 * when the source is of that same class. DefineSprite reads its inner tags through the factory and
 * keeps the ones it cannot parse as raw bytes.
 */
#include "swf/controls.h"

#include <algorithm>
#include <random>

#include "swf/errors.h"
#include "swf/factory.h"
#include "swf/md5.h"

namespace {

// Returns null when the source is of another class; the Assign methods then copy only the base
// fields.
template <class T>
const T* Same(const TBasedSWFObject& source) {
  return dynamic_cast<const T*>(&source);
}

// Position where a body that started at start ends, within the stream.
void SkipToBodyEnd(TBitsEngine& be, int64_t start, uint32_t bodySize) {
  // Any partly read bit byte is dropped first.
  be.FlushLastByte(false);
  // The end is clamped to the stream size. The seek only moves forward, so a reader that went past
  // end is left where it is.
  int64_t end = std::min<int64_t>(start + bodySize, be.Stream.Size());
  if (be.Position() < end) be.Stream.Seek(end);
}

// Throws instead of reading fewer than n bytes when n is negative or exceeds what remains.
std::vector<uint8_t> ReadBytes(TBitsEngine& be, int64_t n) {
  be.FlushLastByte(false);
  if (n < 0 || n > be.Remaining()) ThrowStreamError("Tag body too short");
  std::vector<uint8_t> data(static_cast<size_t>(n));
  be.Stream.ReadBuffer(data.data(), data.size());
  return data;
}

// A raw byte-code action holding exactly the given bytes.
std::unique_ptr<TSWFActionByteCode> RawActions(std::vector<uint8_t> bytes) {
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->Data = std::move(bytes);
  // BodySize records the length of the held bytes.
  raw->BodySize = static_cast<uint16_t>(raw->Data.size());
  return raw;
}

// Reads a script of n bytes from the current position, bounded to those bytes.
void ReadActionBytes(TBitsEngine& be, TSWFActionList& list, int64_t n, bool parse) {
  std::vector<uint8_t> bytes = ReadBytes(be, n);
  // Raw mode adds one byte-code action holding all n bytes, end byte included, or adds nothing
  // when n is 0.
  if (!parse) {
    if (!bytes.empty()) list.Add(RawActions(std::move(bytes)));
    return;
  }
  // Parsing from an in-memory copy keeps the actions from reading past the script.
  TMemoryStream ms(std::move(bytes));
  TBitsEngine sub(ms);
  // The length is clamped to what 32 bits can hold.
  ReadActionList(sub, list, static_cast<uint32_t>(std::min<int64_t>(n, 0xFFFFFFFF)));
}

// True when the list's bytes already end with an end-of-actions byte.
bool EndsWithZero(const TSWFActionList& list) {
  // Markers write nothing; look at the last action that writes bytes.
  for (size_t i = list.Count(); i-- > 0;) {
    // Walks backwards from the last action. Actions with code 0xFF and empty raw blocks are
    // skipped. An action with code 0, or a raw block whose last byte is 0, counts as an ending.
    // Any other action does not. For example, a list that ends in raw bytes {0x07, 0x00} gets no
    // extra end byte.
    const TSWFAction* a = list[i];
    if (a->ActionCode == 0xFF) continue;
    if (a->ActionCode == 0) return true;
    if (auto* raw = dynamic_cast<const TSWFActionByteCode*>(a)) {
      if (raw->Data.empty()) continue;
      return raw->Data.back() == 0;
    }
    return false;
  }
  return false;
}

// A 64-character alphabet; SetPassword draws two characters from it at random to form the MD5Crypt
// salt.
const char kSaltChars[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

// ---- SetBackgroundColor, FrameLabel ------------------------------------------------------

void TSWFSetBackgroundColor::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  // The colour is copied only from a source of this class.
  if (auto* s = Same<TSWFSetBackgroundColor>(source)) Color.Assign(s->Color);
}

// Only RGB is stored; this tag has no alpha.
void TSWFSetBackgroundColor::ReadFromStream(TBitsEngine& be) { Color.SetValue(be.ReadRGB()); }

void TSWFSetBackgroundColor::WriteTagBody(TBitsEngine& be) { be.WriteRGB(Color.GetRGB()); }

void TSWFFrameLabel::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFFrameLabel>(source)) {
    Name = s->Name;
    IsAnchor = s->IsAnchor;
  }
}

void TSWFFrameLabel::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  Name = be.ReadString();
  IsAnchor = false;
  // If exactly one byte of the body remains after the string, it is the anchor flag, and the label
  // is an anchor only when that byte is 1.
  if (start + static_cast<int64_t>(BodySize) - be.Position() == 1) IsAnchor = be.ReadByte() == 1;
}

void TSWFFrameLabel::WriteTagBody(TBitsEngine& be) {
  be.WriteString(Name);
  // The anchor byte is written only when set, so a plain label's body is just the string.
  if (IsAnchor) be.WriteByte(1);
}

// ---- Protect and the debugger tags --------------------------------------------------------

void TSWFProtect::SetPassword(const std::string& password) {
  // Hash is cleared first, so an empty password leaves none. Otherwise each call draws a new
  // random salt, so the same password can give a different hash each time.
  Password = password;
  Hash.clear();
  if (password.empty()) return;
  std::random_device rd;
  std::uniform_int_distribution<int> pick(0, 63);
  std::string salt{kSaltChars[pick(rd)], kSaltChars[pick(rd)]};
  Hash = MD5Crypt(password, salt);
}

void TSWFProtect::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFProtect>(source)) {
    Hash = s->Hash;
    Password = s->Password;
  }
}

void TSWFProtect::ReadFromStream(TBitsEngine& be) {
  Hash.clear();
  // An empty body means there is no password.
  if (BodySize == 0) return;
  // The first two bytes are skipped; the hash text follows them.
  be.ReadWord();
  std::vector<uint8_t> text = ReadBytes(be, static_cast<int64_t>(BodySize) - 2);
  // The hash is stored null-terminated; keep the text only.
  auto zero = std::find(text.begin(), text.end(), 0);
  // Only the text before the first zero byte is kept, or the whole text when there is no zero
  // byte.
  Hash.assign(text.begin(), zero);
}

void TSWFProtect::WriteTagBody(TBitsEngine& be) {
  // A password put into Password directly is hashed now. With neither a password nor a hash, the
  // body stays empty.
  if (!Password.empty() && Hash.empty()) SetPassword(Password);
  if (Hash.empty()) return;
  // A zero word goes in front of the hash, matching the two bytes the reader skips.
  be.WriteWord(0);
  be.WriteString(Hash);
}

// ---- ExportAssets, ImportAssets ------------------------------------------------------------

void TSWFExportAssets::SetAsset(const std::string& name, uint16_t id) {
  // Names stay unique: an existing name gets the new id, and a new name is appended.
  for (auto& a : Assets) {
    if (a.Name == name) {
      a.ID = id;
      return;
    }
  }
  Assets.push_back({name, id});
}

void TSWFExportAssets::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFExportAssets>(source)) Assets = s->Assets;
}

void TSWFExportAssets::ReadFromStream(TBitsEngine& be) {
  Assets.clear();
  // A count word, then an id and a name for each asset.
  uint16_t count = be.ReadWord();
  for (uint16_t i = 0; i < count; ++i) {
    TSWFAsset a;
    a.ID = be.ReadWord();
    a.Name = be.ReadString();
    Assets.push_back(std::move(a));
  }
}

void TSWFExportAssets::WriteTagBody(TBitsEngine& be) {
  // The count is written as a 16-bit word.
  be.WriteWord(static_cast<uint16_t>(Assets.size()));
  for (const auto& a : Assets) {
    be.WriteWord(a.ID);
    be.WriteString(a.Name);
  }
}

void TSWFImportAssets::Assign(const TBasedSWFObject& source) {
  TSWFExportAssets::Assign(source);
  if (auto* s = Same<TSWFImportAssets>(source)) URL = s->URL;
}

void TSWFImportAssets::ReadFromStream(TBitsEngine& be) {
  // The URL comes before the asset list shared with ExportAssets, and writing keeps the same
  // order.
  URL = be.ReadString();
  TSWFExportAssets::ReadFromStream(be);
}

void TSWFImportAssets::WriteTagBody(TBitsEngine& be) {
  be.WriteString(URL);
  TSWFExportAssets::WriteTagBody(be);
}

// ---- ScriptLimits, SetTabIndex ---------------------------------------------------------------

void TSWFScriptLimits::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFScriptLimits>(source)) {
    MaxRecursionDepth = s->MaxRecursionDepth;
    ScriptTimeoutSeconds = s->ScriptTimeoutSeconds;
  }
}

void TSWFScriptLimits::ReadFromStream(TBitsEngine& be) {
  // Two words in this order; the writer mirrors it.
  MaxRecursionDepth = be.ReadWord();
  ScriptTimeoutSeconds = be.ReadWord();
}

void TSWFScriptLimits::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(MaxRecursionDepth);
  be.WriteWord(ScriptTimeoutSeconds);
}

void TSWFSetTabIndex::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFSetTabIndex>(source)) {
    Depth = s->Depth;
    TabIndex = s->TabIndex;
  }
}

void TSWFSetTabIndex::ReadFromStream(TBitsEngine& be) {
  Depth = be.ReadWord();
  TabIndex = be.ReadWord();
}

void TSWFSetTabIndex::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(Depth);
  be.WriteWord(TabIndex);
}

// ---- PlaceObject ------------------------------------------------------------------------------

void TSWFBasedPlaceObject::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  // The cast also succeeds for derived place tags, so their common fields are copied.
  if (auto* s = Same<TSWFBasedPlaceObject>(source)) {
    CharacterId = s->CharacterId;
    Depth = s->Depth;
  }
}

void TSWFPlaceObject::Assign(const TBasedSWFObject& source) {
  TSWFBasedPlaceObject::Assign(source);
  if (auto* s = Same<TSWFPlaceObject>(source)) {
    Matrix.Assign(s->Matrix);
    ColorTransform.Assign(s->ColorTransform);
    HasColorTransform = s->HasColorTransform;
  }
}

void TSWFPlaceObject::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  CharacterId = be.ReadWord();
  Depth = be.ReadWord();
  Matrix.SetRec(be.ReadMatrix());
  // PlaceObject has no flag for the transform. The transform is present exactly when bytes of the
  // body remain after the matrix.
  HasColorTransform = be.Position() < start + static_cast<int64_t>(BodySize);
  if (HasColorTransform) ColorTransform.SetRec(be.ReadColorTransform(false));
}

void TSWFPlaceObject::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
  be.WriteMatrix(Matrix.GetRec());
  // Written when flagged, or when the transform has terms even without the flag. Alpha is cleared
  // because PlaceObject holds a CXFORM.
  if (HasColorTransform || ColorTransform.HasAddTerms || ColorTransform.HasMultTerms) {
    TSWFColorTransformRec rec = ColorTransform.GetRec();
    rec.hasAlpha = 0;
    be.WriteColorTransform(rec);
  }
}

// ---- clip actions ------------------------------------------------------------------------------

TSWFClipActionRecord* TSWFClipActions::AddActionRecord(uint32_t eventFlags, uint8_t keyCode) {
  auto rec = std::make_unique<TSWFClipActionRecord>();
  rec->EventFlags = eventFlags;
  // A non-zero keyCode also sets ceKeyPress. AllEventFlags gathers the union of every added
  // record's flags.
  if (keyCode != 0) {
    rec->KeyCode = keyCode;
    rec->EventFlags |= ceKeyPress;
  }
  AllEventFlags |= rec->EventFlags;
  Records.push_back(std::move(rec));
  return Records.back().get();
}

void TSWFClipActions::Assign(const TSWFClipActions& source) {
  // Deep-copies each record's flags, key code and actions. AllEventFlags is copied, not
  // recomputed.
  Records.clear();
  for (const auto& r : source.Records) {
    auto rec = std::make_unique<TSWFClipActionRecord>();
    rec->EventFlags = r->EventFlags;
    rec->KeyCode = r->KeyCode;
    CopyActionList(*r, *rec);
    Records.push_back(std::move(rec));
  }
  AllEventFlags = source.AllEventFlags;
}

//  CLIPEVENTFLAGS, most significant first:
//    KeyUp KeyDown MouseUp MouseDown MouseMove Unload EnterFrame Load
//    DragOver RollOut RollOver ReleaseOutside Release Press Initialize Data
//  from SWF 6:  0 0 0 0 0 Construct KeyPress DragOut | 0 x 8
void WriteClipEventFlags(TBitsEngine& be, uint32_t flags, uint8_t swfVersion) {
  // The first bit written is bit 0 of the mask. From SWF 6 on, five zero bits, bits 16 to 18 and a
  // zero byte follow, so the flags take 4 bytes instead of 2.
  for (unsigned bit = 0; bit < 16; ++bit) be.WriteBit((flags >> bit) & 1);
  if (swfVersion >= 6) {
    be.WriteBits(0, 5);
    for (unsigned bit = 16; bit < 19; ++bit) be.WriteBit((flags >> bit) & 1);
    be.WriteByte(0);
  }
}

uint32_t ReadClipEventFlags(TBitsEngine& be, uint8_t swfVersion) {
  // Mirror of WriteClipEventFlags. The version must match the writer's, or the flag width and
  // every later field shift.
  be.FlushLastByte(false);
  uint32_t flags = 0;
  for (unsigned bit = 0; bit < 16; ++bit) flags |= be.ReadBits(1) << bit;
  if (swfVersion >= 6) {
    be.ReadBits(5);
    for (unsigned bit = 16; bit < 19; ++bit) flags |= be.ReadBits(1) << bit;
    be.ReadBits(8);
  }
  return flags;
}

// ---- PlaceObject2 ------------------------------------------------------------------------------

void TSWFPlaceObject2::SetCharacterId(uint16_t id) {
  CharacterId = id;
  // Setting the id also sets HasCharacter, so the id gets written.
  HasCharacter = true;
}

TSWFMatrix& TSWFPlaceObject2::Matrix() {
  if (!matrix_) matrix_ = std::make_unique<TSWFMatrix>();
  // HasMatrix is set on every call, just as ColorTransform() and ClipActions() set their flags, so
  // even reading through these getters marks the field for writing.
  HasMatrix = true;
  return *matrix_;
}

TSWFColorTransform& TSWFPlaceObject2::ColorTransform() {
  if (!cxform_) {
    cxform_ = std::make_unique<TSWFColorTransform>();
    cxform_->HasAlpha = true;
  }
  HasColorTransform = true;
  return *cxform_;
}

TSWFClipActions& TSWFPlaceObject2::ClipActions() {
  if (!clipActions_) clipActions_ = std::make_unique<TSWFClipActions>();
  HasClipActions = true;
  return *clipActions_;
}

void TSWFPlaceObject2::SetName(const std::string& name) {
  Name = name;
  // An empty name clears HasName, so no empty string is written.
  HasName = !name.empty();
}

void TSWFPlaceObject2::SetRatio(uint16_t ratio) {
  Ratio = ratio;
  HasRatio = true;
}

void TSWFPlaceObject2::SetClipDepth(uint16_t depth) {
  ClipDepth = depth;
  HasClipDepth = true;
}

void TSWFPlaceObject2::Assign(const TBasedSWFObject& source) {
  TSWFBasedPlaceObject::Assign(source);
  auto* s = Same<TSWFPlaceObject2>(source);
  // Against another class only the base fields are copied. Otherwise the flags and values are
  // copied, and the matrix, the transform and the clip actions are deep-copied.
  if (!s) return;
  HasClipActions = s->HasClipActions;
  HasClipDepth = s->HasClipDepth;
  HasName = s->HasName;
  HasRatio = s->HasRatio;
  HasColorTransform = s->HasColorTransform;
  HasMatrix = s->HasMatrix;
  HasCharacter = s->HasCharacter;
  Move = s->Move;
  ClipDepth = s->ClipDepth;
  Ratio = s->Ratio;
  Name = s->Name;
  SWFVersion = s->SWFVersion;
  ParseActions = s->ParseActions;
  matrix_.reset();
  cxform_.reset();
  clipActions_.reset();
  if (s->matrix_) matrix_ = std::make_unique<TSWFMatrix>(*s->matrix_);
  if (s->cxform_) cxform_ = std::make_unique<TSWFColorTransform>(*s->cxform_);
  if (s->clipActions_) {
    clipActions_ = std::make_unique<TSWFClipActions>();
    clipActions_->Assign(*s->clipActions_);
  }
}

uint8_t TSWFPlaceObject2::MinVersion() const {
  // With clip actions the minimum is 5, or SWFVersion when that is higher; without them it is 3.
  return WritesClipActions() ? std::max<uint8_t>(5, SWFVersion) : 3;
}

void TSWFPlaceObject2::WriteTagBody(TBitsEngine& be) {
  bool clip = WritesClipActions();
  // The flag bits run from the most significant down, in the same order the reader tests 0x80 down
  // to 0x01.
  be.WriteBit(clip);
  be.WriteBit(HasClipDepth);
  be.WriteBit(HasName);
  be.WriteBit(HasRatio);
  be.WriteBit(HasColorTransform);
  be.WriteBit(HasMatrix);
  be.WriteBit(HasCharacter);
  be.WriteBit(Move);
  be.WriteWord(Depth);
  if (HasCharacter) be.WriteWord(CharacterId);
  // A set flag with no matrix object writes a default matrix.
  if (HasMatrix) be.WriteMatrix(matrix_ ? matrix_->GetRec() : TSWFMatrixRec{});
  if (HasColorTransform) {
    TSWFColorTransformRec rec = cxform_ ? cxform_->GetRec() : TSWFColorTransformRec{};
    // PlaceObject2 holds a CXFORMWITHALPHA, so alpha is always marked.
    rec.hasAlpha = 1;
    be.WriteColorTransform(rec);
  }
  if (HasRatio) be.WriteWord(Ratio);
  if (HasName) be.WriteString(Name);
  if (HasClipDepth) be.WriteWord(ClipDepth);
  if (!clip) return;

  // SWFVersion is raised to at least 5, so the event flags below take the width that version uses.
  if (SWFVersion < MinVersion()) SWFVersion = MinVersion();
  // A reserved zero word, then the union of all event flags.
  be.WriteWord(0);
  WriteClipEventFlags(be, clipActions_->AllEventFlags, SWFVersion);
  for (const auto& rec : clipActions_->Records) {
    WriteClipEventFlags(be, rec->EventFlags, SWFVersion);
    // Size placeholder, patched below. It counts from just after the size dword and includes the
    // key code byte. For example, a key byte, 10 action bytes and an end byte give 12.
    int64_t sizePos = be.Position();
    be.WriteDWord(0);
    if (rec->EventFlags & ceKeyPress) be.WriteByte(rec->KeyCode);
    rec->WriteToStream(be);
    // The end byte is added only when the actions do not already end with one.
    if (!EndsWithZero(*rec)) be.WriteByte(0);
    int64_t end = be.Position();
    be.Stream.Seek(sizePos);
    be.WriteDWord(static_cast<uint32_t>(end - sizePos - 4));
    be.Stream.Seek(end);
  }
  // The terminator has the width of the event flags: 2 bytes before SWF 6, 4 bytes from 6 on.
  if (SWFVersion < 6) {
    be.WriteWord(0);
  } else {
    be.WriteDWord(0);
  }
}

void TSWFPlaceObject2::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  uint8_t flags = be.ReadByte();
  // The flags byte uses the same bit order the writer produces.
  HasClipActions = flags & 0x80;
  HasClipDepth = flags & 0x40;
  HasName = flags & 0x20;
  HasRatio = flags & 0x10;
  HasColorTransform = flags & 0x08;
  HasMatrix = flags & 0x04;
  HasCharacter = flags & 0x02;
  Move = flags & 0x01;
  Depth = be.ReadWord();
  if (HasCharacter) CharacterId = be.ReadWord();
  if (HasMatrix) Matrix().SetRec(be.ReadMatrix());
  // Read with alpha, matching the writer.
  if (HasColorTransform) ColorTransform().SetRec(be.ReadColorTransform(true));
  if (HasRatio) Ratio = be.ReadWord();
  if (HasName) Name = be.ReadString();
  if (HasClipDepth) ClipDepth = be.ReadWord();
  // Discarded before reading, so a tag without clip actions keeps none from before.
  clipActions_.reset();
  if (HasClipActions) {
    TSWFClipActions& clip = ClipActions();
    // The reserved word is skipped. SWFVersion must already be set, because it decides the width
    // of the event flags.
    be.ReadWord();
    clip.AllEventFlags = ReadClipEventFlags(be, SWFVersion);
    for (;;) {
      uint32_t events = ReadClipEventFlags(be, SWFVersion);
      // All-zero event flags end the list.
      if (events == 0) break;
      uint32_t size = be.ReadDWord();
      if (size > be.Remaining()) ThrowFormatError("Clip action record runs past the tag body");
      int64_t recStart = be.Position();
      auto rec = std::make_unique<TSWFClipActionRecord>();
      rec->EventFlags = events;
      int64_t n = size;
      // The record size includes the key code byte, so it is taken off what is left for the
      // actions.
      if (events & ceKeyPress) {
        if (n < 1) ThrowFormatError("Clip action record too short for its key code");
        rec->KeyCode = be.ReadByte();
        --n;
      }
      ReadActionBytes(be, *rec, n, ParseActions);
      // The next record starts at recStart + size, whatever the action reader consumed.
      be.Stream.Seek(recStart + size);
      clip.Records.push_back(std::move(rec));
    }
    // A clip action list without records counts as absent.
    HasClipActions = !clip.Records.empty();
  }
  // Skips any bytes the fields above did not use.
  SkipToBodyEnd(be, start, BodySize);
}

// ---- RemoveObject, RemoveObject2 --------------------------------------------------------------

void TSWFRemoveObject::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFRemoveObject>(source)) {
    CharacterId = s->CharacterId;
    Depth = s->Depth;
  }
}

void TSWFRemoveObject::ReadFromStream(TBitsEngine& be) {
  CharacterId = be.ReadWord();
  Depth = be.ReadWord();
}

// Character id, then depth, mirroring the reader.
void TSWFRemoveObject::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
}

void TSWFRemoveObject2::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFRemoveObject2>(source)) Depth = s->Depth;
}

void TSWFRemoveObject2::ReadFromStream(TBitsEngine& be) { Depth = be.ReadWord(); }

void TSWFRemoveObject2::WriteTagBody(TBitsEngine& be) { be.WriteWord(Depth); }

// ---- DoAction, DoInitAction ---------------------------------------------------------------------

TSWFDoAction::TSWFDoAction() : ownedList_(std::make_unique<TSWFActionList>()), actions_(ownedList_.get()) {
  // This constructor owns its action list.
  TagID = 12;
}

// actions_ points at the caller's list, which must outlive this tag.
TSWFDoAction::TSWFDoAction(TSWFActionList& actions) : actions_(&actions) { TagID = 12; }

void TSWFDoAction::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = Same<TSWFDoAction>(source);
  // Self-assignment would free the list being copied from, so it returns early. After Assign the
  // tag always owns its list.
  if (!s || s == this) return;
  ownedList_ = std::make_unique<TSWFActionList>();
  actions_ = ownedList_.get();
  CopyActionList(s->Actions(), *actions_);
  ParseActions = s->ParseActions;
}

uint8_t TSWFDoAction::MinVersion() const { return std::max<uint8_t>(3, actions_->MinVersion()); }

void TSWFDoAction::ReadActions(TBitsEngine& be, int64_t n) {
  actions_->Clear();
  // An n of 0 or less leaves the list empty.
  if (n <= 0) return;
  if (ParseActions) {
    ReadActionBytes(be, *actions_, n, true);
  } else {
    // Kept as it stands, less the closing end byte that writing adds again.
    // A script without one keeps its last action.
    std::vector<uint8_t> bytes = ReadBytes(be, n);
    // n is positive here, so bytes is not empty.
    if (bytes.back() == 0) bytes.pop_back();
    if (!bytes.empty()) actions_->Add(RawActions(std::move(bytes)));
  }
}

void TSWFDoAction::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  // The whole body is script.
  ReadActions(be, BodySize);
  SkipToBodyEnd(be, start, BodySize);
}

void TSWFDoAction::WriteTagBody(TBitsEngine& be) {
  actions_->WriteToStream(be);
  // The end byte follows the actions.
  be.WriteByte(0);
}

void TSWFDoInitAction::Assign(const TBasedSWFObject& source) {
  TSWFDoAction::Assign(source);
  if (auto* s = Same<TSWFDoInitAction>(source)) SpriteId = s->SpriteId;
}

// At least 6, and higher when the actions or DoAction need more.
uint8_t TSWFDoInitAction::MinVersion() const { return std::max<uint8_t>(6, TSWFDoAction::MinVersion()); }

void TSWFDoInitAction::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  SpriteId = be.ReadWord();
  // The two bytes of SpriteId are not part of the script.
  ReadActions(be, static_cast<int64_t>(BodySize) - 2);
  SkipToBodyEnd(be, start, BodySize);
}

void TSWFDoInitAction::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SpriteId);
  TSWFDoAction::WriteTagBody(be);
}

// ---- DefineSprite ------------------------------------------------------------------------------

TSWFObject* TSWFDefineSprite::Add(std::unique_ptr<TSWFObject> tag) {
  // Takes ownership of the tag and returns it for further setup.
  ControlTags.push_back(std::move(tag));
  return ControlTags.back().get();
}

void TSWFDefineSprite::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = Same<TSWFDefineSprite>(source);
  if (!s || s == this) return;
  SpriteId = s->SpriteId;
  FrameCount = s->FrameCount;
  ParseActions = s->ParseActions;
  SWFVersion = s->SWFVersion;
  ControlTags.clear();
  // Each inner tag is cloned, so the two sprites share none.
  for (const auto& t : s->ControlTags) ControlTags.push_back(CloneSWFObject(*t));
}

void TSWFDefineSprite::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(SpriteId);
  be.WriteWord(FrameCount);
  for (const auto& t : ControlTags) t->WriteToStream(be);
  // An End tag is added unless the last tag already has TagID 0.
  if (ControlTags.empty() || ControlTags.back()->TagID != 0) be.WriteWord(0);
}

void TSWFDefineSprite::ReadFromStream(TBitsEngine& be) {
  int64_t start = be.Position();
  // The sprite body is clamped to the stream.
  int64_t end = std::min<int64_t>(start + BodySize, be.Stream.Size());
  ControlTags.clear();
  SpriteId = be.ReadWord();
  FrameCount = be.ReadWord();
  // A sprite without its End tag simply stops at the end of its body.
  while (be.Position() < end) {
    // The header word holds the code in its upper 10 bits and a short length in its lower 6. For
    // example, 0x0086 gives code 2 and length 6. A short length of 63 means a 32-bit length
    // follows.
    uint16_t head = be.ReadWord();
    uint16_t code = head >> 6;
    uint32_t length = head & 0x3F;
    if (length == 63) length = be.ReadDWord();
    // A zero header is the End tag and closes the sprite.
    if (head == 0) {
      Add(std::make_unique<TSWFEnd>());
      break;
    }
    // A tag whose length runs past the sprite body throws.
    if (length > end - be.Position()) ThrowFormatError("Tag " + std::to_string(code) + " runs past the end of sprite " +
                                                      std::to_string(SpriteId));
    std::vector<uint8_t> body = ReadBytes(be, length);
    // Sprites do not nest; one inside a sprite is kept as its bytes.
    std::unique_ptr<TSWFObject> tag = code == 39 ? nullptr : GenerateSWFObject(code);
    if (tag) {
      // Configured with the sprite's version and ParseActions before reading, so that, for
      // instance, PlaceObject2 reads clip event flags of the right width.
      ConfigureSWFObject(*tag, SWFVersion, ParseActions);
      tag->BodySize = length;
      TMemoryStream ms(body);
      TBitsEngine sub(ms);
      // A tag that fails to parse becomes a raw tag that carries the error message and keeps its
      // bytes.
      try {
        tag->ReadFromStream(sub);
      } catch (const ESWFError& e) {
        auto raw = std::make_unique<TSWFRawTag>(code);
        raw->Error = e.what();
        tag = std::move(raw);
      }
    } else {
      tag = std::make_unique<TSWFRawTag>(code);
    }
    // Raw tags get the body bytes and length unchanged.
    if (auto* raw = dynamic_cast<TSWFRawTag*>(tag.get())) {
      raw->Data = std::move(body);
      raw->BodySize = length;
    }
    Add(std::move(tag));
  }
  // Leaves the stream at the sprite's body end even when an End tag came early.
  SkipToBodyEnd(be, start, BodySize);
}

// ---- error and raw tags -------------------------------------------------------------------------

TSWFErrorTag::TSWFErrorTag(uint16_t failedTagID, uint32_t bodySize, std::string message)
    : ErrorTagID(failedTagID), ErrorMessage(std::move(message)) {
  // Keeps the body size of the tag that failed.
  BodySize = bodySize;
}

void TSWFErrorTag::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFErrorTag>(source)) {
    ErrorTagID = s->ErrorTagID;
    ErrorMessage = s->ErrorMessage;
  }
}

void TSWFRawTag::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = Same<TSWFRawTag>(source)) {
    // TagID is copied too, since a raw tag stands for whatever code it was read with.
    TagID = s->TagID;
    Data = s->Data;
    Error = s->Error;
  }
}

// Data holds exactly BodySize bytes, or the read throws.
void TSWFRawTag::ReadFromStream(TBitsEngine& be) { Data = ReadBytes(be, BodySize); }

// The bytes are written back as they stand.
void TSWFRawTag::WriteTagBody(TBitsEngine& be) { be.WriteBytes(Data.data(), Data.size()); }
