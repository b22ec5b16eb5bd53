/*
 * Reads and writes the button tags: DefineButton, DefineButton2, DefineButtonCxform and
 * DefineButtonSound. Both button kinds share TSWFBasedButton. It reads the list of button records
 * up to a zero byte. It turns each script into actions, parsed or kept raw according to
 * ParseActions, always working from a copy of exactly that script's bytes. Readers work out the
 * body end from BodySize before they start and seek to it when they finish. The DefineButton2
 * writer first puts zero placeholders for its action offset and its condition action sizes, then
 * patches them through PatchWord once the lengths are known. Assign makes deep copies and throws
 * when the source is of another class.
 */
#include "swf/buttons.h"

#include <algorithm>

#include "swf/errors.h"

namespace {

// Casts source to T for Assign, throwing ESWFError instead of returning null when the source is of
// another class.
template <class T>
const T& SourceAs(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const T*>(&source);
  if (!s) throw ESWFError("Assign: source is of another class");
  return *s;
}

// Gives the absolute end of a body of bodySize bytes that begins at start. It throws when that end
// would lie past the end of the stream, so later seeks to it stay inside the data.
int64_t BodyEnd(const TBitsEngine& be, int64_t start, uint32_t bodySize) {
  int64_t end = start + static_cast<int64_t>(bodySize);
  if (end > be.Stream.Size()) ThrowStreamError("Tag body shorter than its declared size");
  return end;
}

// Drops any partly read bit byte, then reads n whole bytes. A negative n, or one larger than what
// remains, throws instead of reading short.
std::vector<uint8_t> ReadBytes(TBitsEngine& be, int64_t n) {
  be.FlushLastByte(false);
  if (n < 0 || n > be.Remaining()) ThrowStreamError("Tag body too short");
  std::vector<uint8_t> data(static_cast<size_t>(n));
  be.Stream.ReadBuffer(data.data(), data.size());
  return data;
}

// Length of the byte code before its end action; found tells whether the end
// action is there (a list cut short or with a length running past the bytes
// has none and is taken whole).
size_t ScanActions(const std::vector<uint8_t>& b, bool& found) {
  // Codes below 0x80 take one byte; other codes are followed by a 16-bit little-endian length.
  // Example: for {0x07, 0x96, 0x02, 0x00, 0x08, 0x01, 0x00}, p goes from 0 to 1, then to 1+3+2 =
  // 6, where the zero byte is found, so the result is 6 and found is true.
  size_t p = 0;
  while (p < b.size()) {
    if (b[p] == 0) {
      found = true;
      return p;
    }
    if (b[p] < 0x80) {
      ++p;
    } else {
      // A long action whose length word is cut off stops the scan, and the whole vector then
      // counts as code.
      if (p + 3 > b.size()) break;
      p += 3 + (b[p + 1] | (b[p + 2] << 8));
    }
  }
  found = false;
  return b.size();
}

// The state mask uses its own bit order: the file has HitTest, Down, Over, Up.
uint8_t StatesToFile(uint8_t s) {
  // Each state bit is moved to its file position. For example, bsUp|bsDown (0x3) becomes 1|4 =
  // 0x5.
  return static_cast<uint8_t>(((s & bsHitTest) ? 8 : 0) | ((s & bsDown) ? 4 : 0) | ((s & bsOver) ? 2 : 0) |
                              ((s & bsUp) ? 1 : 0));
}

// Inverse of StatesToFile. Only the low four bits are tested, so the HasFilterList (0x10) and
// HasBlendMode (0x20) bits of the same byte do not leak into States.
uint8_t StatesFromFile(uint8_t f) {
  return static_cast<uint8_t>(((f & 8) ? bsHitTest : 0) | ((f & 4) ? bsDown : 0) | ((f & 2) ? bsOver : 0) |
                              ((f & 1) ? bsUp : 0));
}

// Condition byte, most significant bit first:
//  IdleToOverDown OutDownToIdle OutDownToOverDown OverDownToOutDown
//  OverDownToOverUp OverUpToOverDown OverUpToIdle IdleToOverUp
constexpr uint16_t kCondBits[8] = {bcIdleToOverDown, bcOutDownToIdle, bcOutDownToOverDown, bcOverDownToOutDown,
                                   bcOverDownToOverUp, bcOverUpToOverDown, bcOverUpToIdle, bcIdleToOverUp};

// Entry i of kCondBits goes to bit 0x80 >> i. For example, bcIdleToOverDown (index 0) becomes 0x80
// and bcIdleToOverUp (index 7) becomes 0x01. bcOverDownToIdle is not in the table, so it is
// dropped here; it travels in the key byte instead.
uint8_t ConditionsToFile(uint16_t c) {
  uint8_t b = 0;
  for (int i = 0; i < 8; ++i) {
    if (c & kCondBits[i]) b |= static_cast<uint8_t>(0x80 >> i);
  }
  return b;
}

// Inverse of ConditionsToFile. It never sets bcOverDownToIdle, which the caller takes from the key
// byte.
uint16_t ConditionsFromFile(uint8_t b) {
  uint16_t c = 0;
  for (int i = 0; i < 8; ++i) {
    if (b & (0x80 >> i)) c |= kCondBits[i];
  }
  return c;
}

// Filter list of a button record, copied through as raw bytes; the sizes are
// those of the SWF filter records (DropShadow, Blur, Glow, Bevel,
// GradientGlow, Convolution, ColorMatrix, GradientBevel).
std::vector<uint8_t> ReadFilterList(TBitsEngine& be) {
  // Every byte read is appended to out, from the count through each filter's id and body, so the
  // list is written back byte for byte.
  std::vector<uint8_t> out;
  // take returns the bytes it read, so that later lengths can depend on them.
  auto take = [&](int64_t n) {
    std::vector<uint8_t> b = ReadBytes(be, n);
    out.insert(out.end(), b.begin(), b.end());
    return b;
  };
  uint8_t count = take(1)[0];
  for (int i = 0; i < count; ++i) {
    uint8_t id = take(1)[0];
    switch (id) {
      case 0: take(23); break;
      case 1: take(9); break;
      case 2: take(15); break;
      case 3: take(27); break;
      case 4:
      // Gradient filters have a colour count byte, then 5 bytes per colour plus 19 more. With 2
      // colours that is 29 bytes.
      case 7: {
        uint8_t colors = take(1)[0];
        take(colors * 5 + 19);
        break;
      }
      case 5: {
        // Convolution has matrix width and height bytes, then 4+4 bytes, 4 bytes per cell, then 4
        // and 1. A 3 by 3 matrix gives 4+4+36+4+1 = 49 bytes.
        std::vector<uint8_t> xy = take(2);
        take(4 + 4 + 4 * xy[0] * xy[1] + 4 + 1);
        break;
      }
      case 6: take(80); break;
      // With an unknown id the length of the rest cannot be known, so reading stops with an error.
      default: ThrowFormatError("Button record: unknown filter type " + std::to_string(id));
    }
  }
  return out;
}

// Copies the conditions, key code and actions of one condition action.
void CopyCondAction(const TSWFButtonCondAction& source, TSWFButtonCondAction& dest) {
  dest.Conditions = source.Conditions;
  dest.KeyCode = source.KeyCode;
  CopyActionList(source, dest);
}

// Writes value as a 16-bit word at the earlier position at, then returns to the current position
// so that writing continues where it was. Values above 65535 throw instead of being truncated.
void PatchWord(TBitsEngine& be, int64_t at, int64_t value, const char* what) {
  if (value > 0xFFFF) throw ESWFError(std::string("DefineButton2: ") + what + " exceeds 65535 bytes");
  int64_t here = be.Position();
  be.Stream.Seek(at);
  be.WriteWord(static_cast<uint16_t>(value));
  be.Stream.Seek(here);
}

}  // namespace

// ---- button record ----------------------------------------------------------------------------

TSWFMatrix& TSWFButtonRecord::Matrix() {
  // Created on demand. A record without a matrix is written with a default TSWFMatrixRec.
  if (!matrix_) matrix_ = std::make_unique<TSWFMatrix>();
  return *matrix_;
}

TSWFColorTransform& TSWFButtonRecord::ColorTransform() {
  if (!cxform_) {
    cxform_ = std::make_unique<TSWFColorTransform>();
    cxform_->HasAlpha = true;
  }
  // Set on every call, so asking for the transform, even only to read it, makes the record write
  // one. FindColorTransform looks at it without this effect.
  HasColorTransform = true;
  return *cxform_;
}

// Copies every field, and gives this record its own matrix and colour transform objects instead of
// sharing the source's.
void TSWFButtonRecord::Assign(const TSWFButtonRecord& source) {
  States = source.States;
  CharacterId = source.CharacterId;
  Depth = source.Depth;
  HasColorTransform = source.HasColorTransform;
  FilterList = source.FilterList;
  HasBlendMode = source.HasBlendMode;
  BlendMode = source.BlendMode;
  matrix_.reset();
  if (source.matrix_) matrix_ = std::make_unique<TSWFMatrix>(*source.matrix_);
  cxform_.reset();
  if (source.cxform_) cxform_ = std::make_unique<TSWFColorTransform>(*source.cxform_);
}

void TSWFButtonRecord::ReadFromStream(TBitsEngine& be, uint8_t flags, bool button2) {
  // flags is the byte that ReadRecords already consumed. Its low four bits are the states, and
  // bits 0x10 and 0x20 announce a filter list and a blend mode.
  States = StatesFromFile(flags);
  CharacterId = be.ReadWord();
  Depth = be.ReadWord();
  Matrix().SetRec(be.ReadMatrix());
  // Reset so that a record read a second time does not keep filters or a blend mode from before.
  FilterList.clear();
  HasBlendMode = false;
  if (!button2) return;
  // DefineButton2 records always carry a transform with alpha. Going through ColorTransform() also
  // sets HasColorTransform.
  ColorTransform().SetRec(be.ReadColorTransform(true));
  if (flags & 0x10) FilterList = ReadFilterList(be);
  if (flags & 0x20) {
    HasBlendMode = true;
    BlendMode = be.ReadByte();
  }
}

void TSWFButtonRecord::WriteToStream(TBitsEngine& be, bool button2) {
  uint8_t flags = StatesToFile(States);
  // The filter and blend flags exist only in DefineButton2 records; DefineButton writes only the
  // state bits.
  if (button2) {
    if (!FilterList.empty()) flags |= 0x10;
    if (HasBlendMode) flags |= 0x20;
  }
  be.WriteByte(flags);
  be.WriteWord(CharacterId);
  be.WriteWord(Depth);
  be.WriteMatrix(matrix_ ? matrix_->GetRec() : TSWFMatrixRec{});
  // DefineButton records have no room for a colour transform.
  if (!button2) return;
  if (HasColorTransform) {
    // HasAlpha is forced because the DefineButton2 record holds a CXFORMWITHALPHA.
    TSWFColorTransform& c = ColorTransform();
    c.HasAlpha = true;
    be.WriteColorTransform(c.GetRec());
  }
  if (!FilterList.empty()) be.WriteBytes(FilterList.data(), FilterList.size());
  if (HasBlendMode) be.WriteByte(BlendMode);
}

// ---- buttons ----------------------------------------------------------------------------------

TSWFButtonRecord& TSWFBasedButton::AddRecord(uint16_t characterId) {
  // Records are held by unique_ptr, so the returned reference stays valid when later records are
  // added.
  ButtonRecords.push_back(std::make_unique<TSWFButtonRecord>(characterId));
  return *ButtonRecords.back();
}

void TSWFBasedButton::Assign(const TBasedSWFObject& source) {
  // Base fields are copied first, then the button's own fields. CopyRecords deep-copies the
  // records.
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFBasedButton>(source);
  ButtonId = s.ButtonId;
  ParseActions = s.ParseActions;
  CopyRecords(s);
}

void TSWFBasedButton::CopyRecords(const TSWFBasedButton& source) {
  // Old records are dropped, then each source record is copied into a fresh one through
  // TSWFButtonRecord::Assign.
  ButtonRecords.clear();
  for (const auto& r : source.ButtonRecords) {
    ButtonRecords.push_back(std::make_unique<TSWFButtonRecord>());
    ButtonRecords.back()->Assign(*r);
  }
}

void TSWFBasedButton::ReadRecords(TBitsEngine& be, bool button2) {
  ButtonRecords.clear();
  // A zero flags byte ends the list. Each record reads the rest of itself, given that byte.
  for (;;) {
    uint8_t flags = be.ReadByte();
    if (flags == 0) break;
    auto r = std::make_unique<TSWFButtonRecord>();
    r->ReadFromStream(be, flags, button2);
    ButtonRecords.push_back(std::move(r));
  }
}

void TSWFBasedButton::ReadActions(TBitsEngine& be, TSWFActionList& list, int64_t size) {
  // Parse from a copy of exactly these bytes so no action reads beyond them.
  std::vector<uint8_t> bytes = ReadBytes(be, size);
  // codeLength counts the bytes before the end action. All size bytes have already been consumed
  // from be, whatever is parsed afterwards.
  bool found = false;
  size_t codeLength = ScanActions(bytes, found);
  if (ParseActions) {
    // The parser sees only the code bytes, not the end byte.
    TMemoryStream ms(bytes.data(), codeLength);
    TBitsEngine sub(ms);
    ReadActionList(sub, list, static_cast<uint32_t>(codeLength));
  } else if (codeLength > 0) {
    auto raw = std::make_unique<TSWFActionByteCode>();
    raw->SetData(bytes.data(), codeLength);
    list.Add(std::move(raw));
  }
}

void TSWFDefineButton::Assign(const TBasedSWFObject& source) {
  TSWFBasedButton::Assign(source);
  // Cleared first, so that copying replaces the present actions instead of appending to them.
  Actions.Clear();
  CopyActionList(SourceAs<TSWFDefineButton>(source).Actions, Actions);
}

// At least 3, and higher when an action needs a later version.
uint8_t TSWFDefineButton::MinVersion() const { return std::max<uint8_t>(3, Actions.MinVersion()); }

void TSWFDefineButton::ReadFromStream(TBitsEngine& be) {
  // end is fixed before reading, so the action bytes can be measured as what is left of the body.
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  ButtonId = be.ReadWord();
  ReadRecords(be, false);
  Actions.Clear();
  // Records that overran the body would otherwise leave a negative action length.
  if (be.Position() > end) ThrowFormatError("DefineButton: records run past the tag body");
  ReadActions(be, Actions, end - be.Position());
  // Leaves the stream at the body end, however many bytes the actions used.
  be.Stream.Seek(end);
}

void TSWFDefineButton::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  for (auto& r : ButtonRecords) {
    // A record in no state would write the end byte of the list.
    if (StatesToFile(r->States) == 0) continue;
    r->WriteToStream(be, false);
  }
  // Ends the record list. The actions and their own end byte follow.
  be.WriteByte(0);
  Actions.WriteToStream(be);
  be.WriteByte(0);
}

// ---- DefineButton2 ----------------------------------------------------------------------------

TSWFButtonCondAction& TSWFDefineButton2::AddCondAction(uint16_t conditions, uint8_t keyCode) {
  CondActions.push_back(std::make_unique<TSWFButtonCondAction>());
  CondActions.back()->Conditions = conditions;
  CondActions.back()->KeyCode = keyCode;
  return *CondActions.back();
}

void TSWFDefineButton2::Assign(const TBasedSWFObject& source) {
  // Throws before copying when the source is not a DefineButton2. Existing condition actions are
  // replaced by deep copies.
  TSWFBasedButton::Assign(source);
  auto& s = SourceAs<TSWFDefineButton2>(source);
  TrackAsMenu = s.TrackAsMenu;
  CondActions.clear();
  for (const auto& c : s.CondActions) {
    CondActions.push_back(std::make_unique<TSWFButtonCondAction>());
    CopyCondAction(*c, *CondActions.back());
  }
}

void TSWFDefineButton2::ReadFromStream(TBitsEngine& be) {
  int64_t end = BodyEnd(be, be.Position(), BodySize);
  ButtonId = be.ReadWord();
  // Only the low bit of this flags byte is kept.
  TrackAsMenu = be.ReadByte() & 1;
  // Position of the offset word, because the action offset counts from there.
  int64_t offsetAt = be.Position();
  uint16_t actionOffset = be.ReadWord();
  ReadRecords(be, true);
  CondActions.clear();
  // An offset of 0 means there are no condition actions. None are read either when the records
  // already reached the body end.
  if (actionOffset != 0 && be.Position() < end) {
    if (offsetAt + actionOffset > end) {
      ThrowFormatError("DefineButton2: action offset " + std::to_string(actionOffset) + " lies outside the tag body");
    }
    be.Stream.Seek(offsetAt + actionOffset);
    for (;;) {
      int64_t start = be.Position();
      // Each entry needs at least its size word, its condition byte and its key byte.
      if (end - start < 4) ThrowFormatError("DefineButton2: condition action runs past the tag body");
      uint16_t size = be.ReadWord();
      // A non-zero size must cover those 4 header bytes and must end inside the body.
      if (size != 0 && (size < 4 || start + size > end)) {
        ThrowFormatError("DefineButton2: condition action size " + std::to_string(size) + " does not fit the tag body");
      }
      auto& ca = *CondActions.emplace_back(std::make_unique<TSWFButtonCondAction>());
      ca.Conditions = ConditionsFromFile(be.ReadByte());
      uint8_t key = be.ReadByte();
      // In the key byte the low bit is OverDownToIdle and the upper seven bits are the key code.
      // For example, 0x1B gives bcOverDownToIdle and key code 13.
      if (key & 1) ca.Conditions |= bcOverDownToIdle;
      ca.KeyCode = key >> 1;
      // Size 0 marks the last entry, whose actions run to the body end. Otherwise, with start 40
      // and size 20, stop is 60 and the actions get 60 - 44 = 16 bytes.
      int64_t stop = size == 0 ? end : start + size;
      ReadActions(be, ca, stop - be.Position());
      if (size == 0) break;
      // The next entry starts exactly at start + size.
      be.Stream.Seek(stop);
    }
  }
  // Leaves the stream at the body end, also when there were no condition actions.
  be.Stream.Seek(end);
}

void TSWFDefineButton2::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  be.WriteByte(TrackAsMenu ? 1 : 0);
  // The offset word is written as 0 now. It is patched after the records, and it stays 0 when
  // there are no condition actions.
  const int64_t offsetAt = be.Position();
  be.WriteWord(0);
  for (auto& r : ButtonRecords) {
    // A record whose flags byte would be zero would be read back as the end of the list, so it is
    // left out.
    if (StatesToFile(r->States) == 0 && r->FilterList.empty() && !r->HasBlendMode) continue;
    r->ColorTransform();  // every DefineButton2 record carries one
    r->WriteToStream(be, true);
  }
  be.WriteByte(0);
  // Distance from the offset word to the first condition action. With offsetAt 10 and the records
  // ending at 40, the offset is 30.
  if (!CondActions.empty()) PatchWord(be, offsetAt, be.Position() - offsetAt, "action offset");
  for (size_t i = 0; i < CondActions.size(); ++i) {
    TSWFButtonCondAction& ca = *CondActions[i];
    const int64_t start = be.Position();
    // Size placeholder, patched below once the entry's length is known.
    be.WriteWord(0);
    be.WriteByte(ConditionsToFile(ca.Conditions));
    // The seven bits of the key code go above the OverDownToIdle bit, mirroring the reader.
    be.WriteByte(static_cast<uint8_t>(((ca.KeyCode & 0x7F) << 1) | ((ca.Conditions & bcOverDownToIdle) ? 1 : 0)));
    ca.WriteToStream(be);
    // End byte of this entry's actions.
    be.WriteByte(0);
    // The last one keeps size 0.
    if (i + 1 < CondActions.size()) PatchWord(be, start, be.Position() - start, "condition action");
  }
}

// ---- DefineButtonCxform -----------------------------------------------------------------------

void TSWFDefineButtonCxform::Assign(const TBasedSWFObject& source) {
  // Throws when the source is not a DefineButtonCxform.
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineButtonCxform>(source);
  ButtonId = s.ButtonId;
  ColorTransform = s.ColorTransform;
}

void TSWFDefineButtonCxform::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  // Read without alpha, since the tag holds a CXFORM.
  ColorTransform.SetRec(be.ReadColorTransform(false));
}

void TSWFDefineButtonCxform::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  TSWFColorTransformRec rec = ColorTransform.GetRec();
  // Alpha is cleared whatever the transform holds, so the written form matches the reader's
  // CXFORM.
  rec.hasAlpha = 0;
  be.WriteColorTransform(rec);
}

// ---- DefineButtonSound ------------------------------------------------------------------------

TSWFStartSound& TSWFDefineButtonSound::Sound(Transition t) {
  // Created on demand, so a slot becomes present as soon as it is asked for.
  if (!sounds_[t]) sounds_[t] = std::make_unique<TSWFStartSound>();
  return *sounds_[t];
}

void TSWFDefineButtonSound::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto& s = SourceAs<TSWFDefineButtonSound>(source);
  ButtonId = s.ButtonId;
  // Each slot is emptied, then only the source's present sounds are recreated and copied.
  for (int t = 0; t < 4; ++t) {
    sounds_[t].reset();
    if (s.sounds_[t]) Sound(static_cast<Transition>(t)).Assign(*s.sounds_[t]);
  }
}

void TSWFDefineButtonSound::ReadFromStream(TBitsEngine& be) {
  ButtonId = be.ReadWord();
  for (int t = 0; t < 4; ++t) {
    sounds_[t].reset();
    int64_t at = be.Position();
    // A SoundId of 0 means there is no sound. Otherwise the position is restored so that
    // TSWFStartSound reads its own id and then its SOUNDINFO.
    if (be.ReadWord() == 0) continue;
    be.Stream.Seek(at);
    Sound(static_cast<Transition>(t)).ReadFromStream(be);
  }
}

void TSWFDefineButtonSound::WriteTagBody(TBitsEngine& be) {
  be.WriteWord(ButtonId);
  for (auto& s : sounds_) {
    // A missing sound, or one with SoundId 0, is written as a single 0 word, which the reader
    // takes as no sound.
    if (s && s->SoundId != 0) {
      s->WriteTagBody(be);
    } else {
      be.WriteWord(0);
    }
  }
}
