/*
 * Reads and writes the action records of an SWF action list, and links jumps and code blocks to
 * the positions they refer to. Each action reads its own body from a bit engine, and
 * TSWFAction::WriteToStream writes the code byte, then for codes 0x80 and above a 16-bit length
 * and a body built in a scratch memory stream. Jump, With, DefineFunction and Try refer to other
 * positions through TSWFOffsetMarker objects held in TSWFMarkerSlot. A backward marker must be
 * written before the field that refers to it, while a forward field is written as zero and patched
 * when its marker is written later, by seeking back. Push values are held as variants and
 * converted on write according to their value type.
 */
#include "swf/actions.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "swf/errors.h"

// Strings that stand for the undefined and null push values: AutomaticType maps a string equal to
// one of them to that type, and reading such a push stores the matching string.
const char* const FlashVarUndefined = "FlashVar_undefined";
const char* const FlashVarNull = "FlashVar_null";

namespace {

// Null unless source is a T or derives from one, so each Assign copies its own fields only from a
// matching action and otherwise keeps just the base fields.
template <class T>
const T* SameClass(const TSWFAction& source) {
  return dynamic_cast<const T*>(&source);
}

void WriteBody(TBitsEngine& be, const std::vector<uint8_t>& bytes) {
  // Flushes pending bits first so the raw bytes start on a byte boundary after any bit fields
  // already written.
  be.FlushLastByte();
  be.Stream.Write(bytes.data(), bytes.size());
}

}  // namespace

// ---- TSWFAction -------------------------------------------------------------------------

void TSWFAction::Assign(const TSWFAction& source) { BodySize = source.BodySize; }

void TSWFAction::ReadFromStream(TBitsEngine& be) {
  // Skips a body that is not interpreted, so the stream stays at the next action; BodySize must
  // already hold the record's length.
  std::vector<uint8_t> skip(BodySize);
  be.Stream.ReadBuffer(skip.data(), skip.size());
}

void TSWFAction::WriteToStream(TBitsEngine& be) {
  // Codes 0xFE and 0xFF are written as their body alone, with no code byte or length.
  if (ActionCode == 0xFE || ActionCode == 0xFF) {
    WriteActionBody(be);
    return;
  }
  be.WriteByte(ActionCode);
  // Codes below 0x80 carry no length and no body.
  if (ActionCode < 0x80) return;
  // The body goes to a separate stream first so its length is known before the length word is
  // written.
  TMemoryStream body;
  TBitsEngine bodyEngine(body);
  WriteActionBody(bodyEngine);
  // Trailing bits must be flushed before the size is taken, or a last partial byte would be left
  // out of the length.
  bodyEngine.FlushLastByte();
  if (body.Size() > 0xFFFF) {
    throw ESWFError("Action " + ActionName(ActionCode) + ": body of " + std::to_string(body.Size()) +
                    " bytes does not fit its 16-bit length");
  }
  // Keeps BodySize equal to the bytes just written, which GetFullSize then reports.
  BodySize = static_cast<uint16_t>(body.Size());
  be.WriteWord(BodySize);
  WriteBody(be, body.Data());
}

// Reports the bytes the action takes in the stream, e.g. code 0x96 with BodySize 5 gives 3 + 5 =
// 8, while a code below 0x80 gives 1; raw bytecode counts only its data, and code 0xFF counts
// nothing.
uint32_t TSWFAction::GetFullSize() const {
  if (ActionCode == 0xFF) return 0;
  if (auto* raw = dynamic_cast<const TSWFActionByteCode*>(this)) return static_cast<uint32_t>(raw->Data.size());
  return ActionCode >= 0x80 ? 3u + BodySize : 1u;
}

// ---- markers ----------------------------------------------------------------------------

namespace {

// A distance that does not fit its field would silently jump elsewhere.
void WriteOffsetValue(TBitsEngine& be, int64_t value, const TSWFOffsetMarker& marker) {
  // Any OffsetSize other than 4 is treated as a 16-bit field.
  const int bits = marker.OffsetSize == 4 ? 32 : 16;
  // For 16 bits the range is -32768..32767 when signed and 0..65535 when unsigned.
  const int64_t lo = marker.SignedOffset ? -(int64_t{1} << (bits - 1)) : 0;
  const int64_t hi = marker.SignedOffset ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
  if (value < lo || value > hi) {
    throw ESWFError("Offset to marker \"" + marker.MarkerName + "\" out of range: " + std::to_string(value));
  }
  if (bits == 32) {
    be.WriteDWord(static_cast<uint32_t>(value));
  } else {
    be.WriteWord(static_cast<uint16_t>(value));
  }
}

}  // namespace

// WrittenPosition, BaseMarker and the private position and patch flags are not copied.
void TSWFOffsetMarker::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFOffsetMarker>(source)) {
    IsUsed = s->IsUsed;
    JumpToBack = s->JumpToBack;
    IsActive = s->IsActive;
    MarkerName = s->MarkerName;
    FieldPosition = s->FieldPosition;
    OffsetSize = s->OffsetSize;
    StreamPosition = s->StreamPosition;
    SignedOffset = s->SignedOffset;
    PatchBase = s->PatchBase;
  }
}

// Writes no bytes of its own: it records where it lands and, for a forward marker, patches the
// field that waits for it.
void TSWFOffsetMarker::WriteActionBody(TBitsEngine& be) {
  // Set even for an inactive marker, which then records nothing.
  IsUsed = true;
  if (!IsActive) return;
  int64_t p = be.Stream.Position();
  WrittenPosition = p;
  if (JumpToBack) {
    // A backward marker only remembers its position, which WriteOffset later subtracts from.
    StreamPosition = static_cast<uint32_t>(p);
    positionKnown_ = true;
    return;
  }
  // A forward marker without a waiting field (its action is static or was
  // not written) must not patch anything: StreamPosition would be stale.
  // The field must also lie before this marker in this write; a field left
  // waiting by an earlier write of the list is dropped.
  if (!pendingPatch_) return;
  pendingPatch_ = false;
  // Skips a field that would end after this marker, since its distance would be negative for an
  // unsigned or forward field.
  if (StreamPosition + OffsetSize > p) return;
  // By default the distance runs from the byte after the field, e.g. a 2-byte field at 100 and a
  // marker at 150 give 150 - 102 = 48.
  int64_t base = StreamPosition + OffsetSize;
  // A chained marker (Try's later blocks) measures from the previous marker as written in this
  // pass, and a fixed PatchBase measures from that position instead.
  if (BaseMarker && BaseMarker->WrittenPosition >= 0) {
    base = BaseMarker->WrittenPosition;
  } else if (PatchBase >= 0) {
    base = PatchBase;
  }
  // Seeks back to the field, writes the value and returns to p so the actions that follow continue
  // at the right place.
  be.Stream.Seek(StreamPosition);
  WriteOffsetValue(be, p - base, *this);
  be.Stream.Seek(p);
}

// Writes the field of a referring action at marker.FieldPosition, which the caller must set first.
void WriteOffset(TSWFOffsetMarker& marker, TBitsEngine& be) {
  if (!marker.IsActive) return;
  if (marker.JumpToBack) {
    // The backward target must already be placed and lie at or before the field.
    if (!marker.positionKnown_ || marker.StreamPosition > marker.FieldPosition) {
      throw ESWFError("Backward marker \"" + marker.MarkerName +
                      "\" must be written before the action that refers to it");
    }
    // Negative distance from the end of the field back to the marker, e.g. a marker at 40 and a
    // 2-byte field at 100 give -(100 + 2 - 40) = -62.
    int64_t value = -(static_cast<int64_t>(marker.FieldPosition) + marker.OffsetSize - marker.StreamPosition);
    WriteOffsetValue(be, value, marker);
  } else {
    // For a forward marker StreamPosition holds the field's position until the marker is written
    // and patches the zero placeholder.
    marker.StreamPosition = marker.FieldPosition;
    marker.pendingPatch_ = true;
    if (marker.OffsetSize == 4) {
      be.WriteDWord(0);
    } else {
      be.WriteWord(0);
    }
  }
}

// Creates and owns a marker on first use, so an action always has one to hand out.
TSWFOffsetMarker* TSWFMarkerSlot::Get() {
  if (!marker_) {
    owned_ = std::make_unique<TSWFOffsetMarker>();
    marker_ = owned_.get();
  }
  return marker_;
}

// Hands ownership to the caller while marker_ keeps pointing at the marker, so the action still
// writes through it; once taken, a second call returns null.
std::unique_ptr<TSWFOffsetMarker> TSWFMarkerSlot::Take() {
  Get();
  // Marked used so the marker counts as placed from the moment it is handed out.
  if (owned_) owned_->IsUsed = true;
  return std::move(owned_);
}

// Refers to a marker owned elsewhere, dropping any marker this slot owned.
void TSWFMarkerSlot::Observe(TSWFOffsetMarker* marker) {
  owned_.reset();
  marker_ = marker;
}

void TSWFMarkerSlot::Reset() {
  owned_.reset();
  marker_ = nullptr;
}

namespace {

// Copies an unplaced marker so the copy of its action has one of its own;
// a placed marker is re-pointed by CopyActionList instead.
void CopySlot(const TSWFMarkerSlot& source, TSWFMarkerSlot& dest) {
  // Drops whatever dest held, so a copy never shares a marker with its source through this slot.
  dest.Reset();
  if (source.Owned()) dest.Get()->Assign(*source.Peek());
}

// The offset or size field of a referring action: the stored value when
// static, without a marker or with an inactive one (an inactive marker would
// otherwise leave the field out), else through the marker.
void WriteMarkerField(TBitsEngine& body, TSWFOffsetMarker* marker, bool staticOffset, uint32_t writePosition,
                      int32_t storedValue, bool signedField) {
  // A stored value is truncated to 16 bits, so a Jump's negative offset goes out as its
  // two's-complement word.
  if (staticOffset || !marker || !marker->IsActive) {
    body.WriteWord(static_cast<uint16_t>(storedValue));
    return;
  }
  // Absolute position of the field: the action's start, plus 3 for the code byte and length word,
  // plus the offset inside the body, e.g. an action at 200 with the field first in its body gives
  // 203.
  marker->FieldPosition = writePosition + 3 + static_cast<uint32_t>(body.Position());
  marker->SignedOffset = signedField;
  WriteOffset(*marker, body);
}

}  // namespace

// ---- simple bodies -------------------------------------------------------------------------

void TSWFActionGotoFrame::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionGotoFrame>(source)) Frame = s->Frame;
}
void TSWFActionGotoFrame::ReadFromStream(TBitsEngine& be) { Frame = be.ReadWord(); }
void TSWFActionGotoFrame::WriteActionBody(TBitsEngine& be) { be.WriteWord(Frame); }

void TSWFActionGetUrl::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionGetUrl>(source)) {
    URL = s->URL;
    Target = s->Target;
  }
}
void TSWFActionGetUrl::ReadFromStream(TBitsEngine& be) {
  // The URL is passed through UTF8ToAnsi on read, while the target is kept as read.
  URL = UTF8ToAnsi(be.ReadString());
  Target = be.ReadString();
}
void TSWFActionGetUrl::WriteActionBody(TBitsEngine& be) {
  be.WriteString(URL, true, true);
  be.WriteString(Target);
}

void TSWFActionWaitForFrame::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionWaitForFrame>(source)) {
    Frame = s->Frame;
    SkipCount = s->SkipCount;
  }
}
void TSWFActionWaitForFrame::ReadFromStream(TBitsEngine& be) {
  Frame = be.ReadWord();
  SkipCount = be.ReadByte();
}
void TSWFActionWaitForFrame::WriteActionBody(TBitsEngine& be) {
  be.WriteWord(Frame);
  be.WriteByte(SkipCount);
}

void TSWFActionSetTarget::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionSetTarget>(source)) TargetName = s->TargetName;
}
void TSWFActionSetTarget::ReadFromStream(TBitsEngine& be) { TargetName = be.ReadString(); }
void TSWFActionSetTarget::WriteActionBody(TBitsEngine& be) { be.WriteString(TargetName); }

void TSWFActionGoToLabel::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionGoToLabel>(source)) FrameLabel = s->FrameLabel;
}
void TSWFActionGoToLabel::ReadFromStream(TBitsEngine& be) { FrameLabel = be.ReadString(); }
void TSWFActionGoToLabel::WriteActionBody(TBitsEngine& be) { be.WriteString(FrameLabel); }

void TSWFActionWaitForFrame2::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionWaitForFrame2>(source)) SkipCount = s->SkipCount;
}
void TSWFActionWaitForFrame2::ReadFromStream(TBitsEngine& be) { SkipCount = be.ReadByte(); }
void TSWFActionWaitForFrame2::WriteActionBody(TBitsEngine& be) { be.WriteByte(SkipCount); }

// GetURL2 flags byte, as players read it (the bit order of the format's own
// description puts the method at the top, which players take for the two
// load flags):
//   7              | 6           | 5 4 3 2 | 1 0
//   load variables | load target | 0 0 0 0 | method (0 none, 1 GET, 2 POST)
void TSWFActionGetURL2::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionGetURL2>(source)) {
    SendVarsMethod = s->SendVarsMethod;
    LoadTargetFlag = s->LoadTargetFlag;
    LoadVariablesFlag = s->LoadVariablesFlag;
  }
}
void TSWFActionGetURL2::ReadFromStream(TBitsEngine& be) {
  uint8_t b = be.ReadByte();
  // The method is the low two bits, so values 0 to 3 survive a read and write unchanged.
  SendVarsMethod = b & 0x03;
  LoadTargetFlag = (b & 0x40) != 0;
  LoadVariablesFlag = (b & 0x80) != 0;
}
void TSWFActionGetURL2::WriteActionBody(TBitsEngine& be) {
  // Bits go out most significant first, so the first bit written lands at 0x80, matching the masks
  // in ReadFromStream.
  be.WriteBit(LoadVariablesFlag);
  be.WriteBit(LoadTargetFlag);
  be.WriteBits(0, 4);
  be.WriteBits(SendVarsMethod, 2);
}

// GotoFrame2 flags byte:
//   7 .. 2      | 1          | 0
//   0 0 0 0 0 0 | scene bias | play          then the bias (16-bit) when flagged
void TSWFActionGotoFrame2::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionGotoFrame2>(source)) {
    PlayFlag = s->PlayFlag;
    SceneBiasFlag = s->SceneBiasFlag;
    SceneBias = s->SceneBias;
  }
}
void TSWFActionGotoFrame2::ReadFromStream(TBitsEngine& be) {
  uint8_t b = be.ReadByte();
  SceneBiasFlag = (b & 0x02) != 0;
  PlayFlag = (b & 0x01) != 0;
  // Without the flag SceneBias keeps whatever value it held before.
  if (SceneBiasFlag) SceneBias = be.ReadWord();
}
void TSWFActionGotoFrame2::WriteActionBody(TBitsEngine& be) {
  be.WriteBits(0, 6);
  be.WriteBit(SceneBiasFlag);
  be.WriteBit(PlayFlag);
  if (SceneBiasFlag) be.WriteWord(SceneBias);
}

void TSWFActionByteCode::SetData(const void* buffer, size_t size) {
  auto* p = static_cast<const uint8_t*>(buffer);
  Data.assign(p, p + size);
  // The length is truncated to 16 bits; Data keeps every byte.
  BodySize = static_cast<uint16_t>(size);
}
void TSWFActionByteCode::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionByteCode>(source)) Data = s->Data;
}
void TSWFActionByteCode::ReadFromStream(TBitsEngine& be) {
  // Takes exactly BodySize bytes as the raw body.
  Data.resize(BodySize);
  be.Stream.ReadBuffer(Data.data(), Data.size());
}
void TSWFActionByteCode::WriteActionBody(TBitsEngine& be) {
  BodySize = static_cast<uint16_t>(Data.size());
  WriteBody(be, Data);
}

void TSWFActionConstantPool::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionConstantPool>(source)) ConstantPool = s->ConstantPool;
}
void TSWFActionConstantPool::ReadFromStream(TBitsEngine& be) {
  uint16_t count = be.ReadWord();
  ConstantPool.clear();
  // Each constant takes at least its zero byte: a count beyond the body is malformed.
  if (count > be.Remaining()) {
    ThrowFormatError("ConstantPool: " + std::to_string(count) + " constants in " +
                     std::to_string(be.Remaining()) + " bytes");
  }
  ConstantPool.reserve(count);
  // Each constant is read as a zero-terminated string.
  for (uint16_t i = 0; i < count; ++i) ConstantPool.push_back(be.ReadString());
}
void TSWFActionConstantPool::WriteActionBody(TBitsEngine& be) {
  // Checked before the count is written, so nothing of the body is written for an oversized pool.
  if (ConstantPool.size() > 0xFFFF) throw ESWFError("ConstantPool: more than 65535 constants");
  be.WriteWord(static_cast<uint16_t>(ConstantPool.size()));
  for (const auto& s : ConstantPool) be.WriteString(s);
}

void TSWFActionStoreRegister::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionStoreRegister>(source)) RegisterNumber = s->RegisterNumber;
}
void TSWFActionStoreRegister::ReadFromStream(TBitsEngine& be) { RegisterNumber = be.ReadByte(); }
void TSWFActionStoreRegister::WriteActionBody(TBitsEngine& be) { be.WriteByte(RegisterNumber); }

// ---- push values --------------------------------------------------------------------------

namespace {

// Combines the lambdas into one visitor so each variant alternative picks its own case.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Integer alternatives fall to the generic lambda, since an exact template match beats a
// non-template that needs a conversion.
uint8_t AutomaticType(const TSWFVariant& v) {
  return std::visit(Overloaded{
                        [](std::monostate) -> uint8_t { return ptUndefined; },
                        [](TSWFNull) -> uint8_t { return ptNull; },
                        [](bool) -> uint8_t { return ptBoolean; },
                        [](float) -> uint8_t { return ptFloat; },
                        [](double) -> uint8_t { return ptDouble; },
                        [](const std::string& s) -> uint8_t {
                          // A string equal to a sentinel takes that type, so the undefined and
                          // null values read by ReadFromStream keep their type when re-set.
                          if (s == FlashVarUndefined) return ptUndefined;
                          if (s == FlashVarNull) return ptNull;
                          return ptString;
                        },
                        [](auto) -> uint8_t { return ptInteger; },
                    },
                    v);
}

std::string FormatDouble(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-Infinity" : "Infinity";
  char buf[40];
  // Fifteen significant digits, e.g. 0.1 gives "0.1" and 1e20 gives "1e+20".
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

void TPushValueInfo::SetValue(TSWFVariant value) {
  Value = std::move(value);
  // The type follows the value each time, overriding any type set earlier.
  ValueType = AutomaticType(Value);
  IsValid = true;
}

void TPushValueInfo::SetValueType(uint8_t type) {
  // The automatic type leaves the current type alone; only types up to ptConstant16 are valid, and
  // WriteActionBody skips the rest.
  if (type == ptAutomatic) return;
  ValueType = type;
  IsValid = type <= ptConstant16;
}

int64_t TPushValueInfo::AsInteger() const {
  return std::visit(Overloaded{
                        [](std::monostate) -> int64_t { return 0; },
                        [](TSWFNull) -> int64_t { return 0; },
                        [](bool b) -> int64_t { return b ? 1 : 0; },
                        [](float f) -> int64_t { return static_cast<int64_t>(std::nearbyint(f)); },
                        [](double d) -> int64_t { return static_cast<int64_t>(std::nearbyint(d)); },
                        [](const std::string& s) -> int64_t {
                          try {
                            size_t used = 0;
                            // The whole string must parse, e.g. "12" gives 12 while "12a" throws
                            // an ESWFError.
                            long long v = std::stoll(s, &used);
                            if (used == s.size()) return v;
                          } catch (const std::exception&) {
                          }
                          throw ESWFError("Push value \"" + s + "\" is not an integer");
                        },
                        [](auto i) -> int64_t { return static_cast<int64_t>(i); },
                    },
                    Value);
}

double TPushValueInfo::AsDouble() const {
  return std::visit(Overloaded{
                        [](std::monostate) -> double { return std::nan(""); },
                        [](TSWFNull) -> double { return 0; },
                        [](bool b) -> double { return b ? 1 : 0; },
                        [](const std::string& s) -> double {
                          try {
                            size_t used = 0;
                            double v = std::stod(s, &used);
                            if (used == s.size()) return v;
                          } catch (const std::exception&) {
                          }
                          throw ESWFError("Push value \"" + s + "\" is not a number");
                        },
                        [](auto n) -> double { return static_cast<double>(n); },
                    },
                    Value);
}

std::string TPushValueInfo::AsString() const {
  return std::visit(Overloaded{
                        [](std::monostate) -> std::string { return FlashVarUndefined; },
                        [](TSWFNull) -> std::string { return FlashVarNull; },
                        [](bool b) -> std::string { return b ? "true" : "false"; },
                        [](float f) -> std::string { return FormatDouble(f); },
                        [](double d) -> std::string { return FormatDouble(d); },
                        [](const std::string& s) -> std::string { return s; },
                        [](auto i) -> std::string { return std::to_string(i); },
                    },
                    Value);
}

size_t TSWFActionPush::AddValue(TSWFVariant value) {
  Values.emplace_back(std::move(value));
  // Returns the index of the new value in Values.
  return Values.size() - 1;
}

void TSWFActionPush::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionPush>(source)) Values = s->Values;
}

uint8_t TSWFActionPush::MinVersion() const {
  for (const auto& v : Values) {
    // Any value with a type code above ptFloat makes the action need version 5; otherwise 4.
    if (v.ValueType > ptFloat) return 5;
  }
  return 4;
}

void TSWFActionPush::ReadFromStream(TBitsEngine& be) {
  Values.clear();
  // The body ends BodySize bytes from here, so BodySize must hold the record's length.
  int64_t end = be.Position() + BodySize;
  while (be.Position() < end) {
    uint8_t type = be.ReadByte();
    TPushValueInfo info;
    switch (type) {
      case ptString: info.Value = be.ReadString(); break;
      case ptFloat: {
        uint32_t bits = be.ReadDWord();
        float f;
        std::memcpy(&f, &bits, 4);
        info.Value = f;
        break;
      }
      // Null and undefined carry no data and are stored as their sentinel strings.
      case ptNull: info.Value = std::string(FlashVarNull); break;
      case ptUndefined: info.Value = std::string(FlashVarUndefined); break;
      case ptRegister: info.Value = be.ReadByte(); break;
      // Kept as the byte read, so a re-write reproduces 1 or 0xFF as found.
      case ptBoolean: info.Value = be.ReadByte(); break;
      case ptDouble: {
        // A double is stored as its high 32 bits, then its low 32 bits.
        uint64_t high = be.ReadDWord();
        uint64_t low = be.ReadDWord();
        uint64_t bits = (high << 32) | low;
        double d;
        std::memcpy(&d, &bits, 8);
        info.Value = d;
        break;
      }
      case ptInteger: info.Value = static_cast<int32_t>(be.ReadDWord()); break;
      case ptConstant8: info.Value = be.ReadByte(); break;
      case ptConstant16: info.Value = be.ReadWord(); break;
      default:
        // The length of an unknown type's data is unknown: the rest of the
        // body cannot be interpreted.
        ThrowFormatError("Push: unknown value type " + std::to_string(type));
    }
    // The type is kept as read, e.g. a ptConstant8 stays a one-byte index rather than becoming an
    // integer.
    info.ValueType = type;
    Values.push_back(std::move(info));
  }
}

void TSWFActionPush::WriteActionBody(TBitsEngine& be) {
  for (const auto& v : Values) {
    // Invalid values are left out entirely, type byte included.
    if (!v.IsValid) continue;
    be.WriteByte(v.ValueType);
    switch (v.ValueType) {
      // Any value converts to text here, e.g. an integer 5 pushed as a string goes out as "5".
      case ptString: be.WriteString(v.AsString()); break;
      case ptFloat: {
        // The value is narrowed to single precision, so extra precision of a double is lost.
        float f = static_cast<float>(v.AsDouble());
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        be.WriteDWord(bits);
        break;
      }
      case ptNull:
      case ptUndefined: break;
      case ptRegister:
      // Only the low byte of the integer is written, e.g. 300 goes out as 44.
      case ptConstant8: be.WriteByte(static_cast<uint8_t>(v.AsInteger())); break;
      // A boolean true goes out as 0xFF (all bits set); players take any non-zero byte as true.
      case ptBoolean:
        if (const bool* b = std::get_if<bool>(&v.Value)) {
          be.WriteByte(*b ? 0xFF : 0x00);
        } else {
          be.WriteByte(static_cast<uint8_t>(v.AsInteger()));
        }
        break;
      case ptDouble: {
        double d = v.AsDouble();
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        // High word first, mirroring ReadFromStream.
        be.WriteDWord(static_cast<uint32_t>(bits >> 32));
        be.WriteDWord(static_cast<uint32_t>(bits));
        break;
      }
      // Truncated to 32 bits.
      case ptInteger: be.WriteDWord(static_cast<uint32_t>(v.AsInteger())); break;
      case ptConstant16: be.WriteWord(static_cast<uint16_t>(v.AsInteger())); break;
      // An unknown type writes its type byte with no data after it.
      default: break;
    }
  }
}

// ---- Jump and If ---------------------------------------------------------------------------

std::unique_ptr<TSWFOffsetMarker> TSWFActionJump::TakeMarker() { return marker_.Take(); }

// A static offset is written as stored and ignores any marker.
void TSWFActionJump::SetBranchOffset(int16_t offset) {
  BranchOffset = offset;
  StaticOffset = true;
}

void TSWFActionJump::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionJump>(source)) {
    BranchOffset = s->BranchOffset;
    StaticOffset = s->StaticOffset;
    WritePosition = s->WritePosition;
    CopySlot(s->marker_, marker_);
  }
}

void TSWFActionJump::ReadFromStream(TBitsEngine& be) {
  // Read as a signed 16-bit distance and marked static, so a re-write reproduces it unless a
  // marker is set.
  BranchOffset = static_cast<int16_t>(be.ReadWord());
  StaticOffset = true;
}

void TSWFActionJump::WriteActionBody(TBitsEngine& be) {
  // Signed, since a jump may go forward or back.
  WriteMarkerField(be, marker_.Peek(), StaticOffset, WritePosition, BranchOffset, true);
}

void TSWFActionJump::WriteToStream(TBitsEngine& be) {
  // Recorded before the base write so the marker field's absolute position can be computed.
  WritePosition = static_cast<uint32_t>(be.Stream.Position());
  TSWFAction4::WriteToStream(be);
}

// ---- blocks --------------------------------------------------------------------------------

std::unique_ptr<TSWFOffsetMarker> TSWFActionBlock::TakeMarker() {
  auto m = marker_.Take();
  if (m) m->JumpToBack = false;  // a block ends after its action
  return m;
}

void TSWFActionBlock::SetCodeSize(uint16_t size) {
  // Marks the size static, so WriteSizeField writes CodeSize and not the marker's distance.
  CodeSize = size;
  StaticOffset = true;
}

void TSWFActionBlock::AssignBlock(const TSWFActionBlock& source) {
  CodeSize = source.CodeSize;
  StaticOffset = source.StaticOffset;
  WritePosition = source.WritePosition;
  // An owned marker is copied into a new one; otherwise the copy's slot is left empty.
  CopySlot(source.marker_, marker_);
}

// Always written: a With whose body lacked its size would swallow the next action.
void TSWFActionBlock::WriteSizeField(TBitsEngine& body) {
  // Unsigned, since a block size cannot be negative.
  WriteMarkerField(body, marker_.Peek(), StaticOffset, WritePosition, CodeSize, false);
}

void TSWFActionWith::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionWith>(source)) AssignBlock(*s);
}
void TSWFActionWith::ReadFromStream(TBitsEngine& be) {
  CodeSize = be.ReadWord();
  StaticOffset = true;
}
void TSWFActionWith::WriteActionBody(TBitsEngine& be) { WriteSizeField(be); }
void TSWFActionWith::WriteToStream(TBitsEngine& be) {
  WritePosition = static_cast<uint32_t>(be.Stream.Position());
  TSWFAction5::WriteToStream(be);
}

void TSWFActionDefineFunction::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionDefineFunction>(source)) {
    AssignBlock(*s);
    FunctionName = s->FunctionName;
    Params = s->Params;
  }
}
void TSWFActionDefineFunction::ReadFromStream(TBitsEngine& be) {
  FunctionName = be.ReadString();
  uint16_t count = be.ReadWord();
  // Each name takes at least its zero byte, so a count beyond the remaining bytes is malformed.
  if (count > be.Remaining()) ThrowFormatError("DefineFunction: too many parameters");
  Params.clear();
  for (uint16_t i = 0; i < count; ++i) Params.push_back(be.ReadString());
  CodeSize = be.ReadWord();
  StaticOffset = true;
}
void TSWFActionDefineFunction::WriteActionBody(TBitsEngine& be) {
  be.WriteString(FunctionName);
  // The count is truncated to 16 bits.
  be.WriteWord(static_cast<uint16_t>(Params.size()));
  for (const auto& p : Params) be.WriteString(p);
  WriteSizeField(be);
}
void TSWFActionDefineFunction::WriteToStream(TBitsEngine& be) {
  WritePosition = static_cast<uint32_t>(be.Stream.Position());
  TSWFAction5::WriteToStream(be);
}

// DefineFunction2 flags (16 bits):
//   preload parent | preload root | suppress super | preload super |
//   suppress arguments | preload arguments | suppress this | preload this |
//   0 0 0 0 0 0 0 | preload global
void TSWFActionDefineFunction2::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionDefineFunction2>(source)) {
    AssignBlock(*s);
    FunctionName = s->FunctionName;
    Parameters = s->Parameters;
    RegisterCount = s->RegisterCount;
    PreloadArguments = s->PreloadArguments;
    PreloadGlobal = s->PreloadGlobal;
    PreloadParent = s->PreloadParent;
    PreloadRoot = s->PreloadRoot;
    PreloadSuper = s->PreloadSuper;
    PreloadThis = s->PreloadThis;
    SuppressArguments = s->SuppressArguments;
    SuppressSuper = s->SuppressSuper;
    SuppressThis = s->SuppressThis;
  }
}
void TSWFActionDefineFunction2::ReadFromStream(TBitsEngine& be) {
  FunctionName = be.ReadString();
  uint16_t count = be.ReadWord();
  RegisterCount = be.ReadByte();
  uint8_t f1 = be.ReadByte();
  uint8_t f2 = be.ReadByte();
  // Masks from 0x80 down follow the order of the flags comment above Assign.
  PreloadParent = f1 & 0x80;
  PreloadRoot = f1 & 0x40;
  SuppressSuper = f1 & 0x20;
  PreloadSuper = f1 & 0x10;
  SuppressArguments = f1 & 0x08;
  PreloadArguments = f1 & 0x04;
  SuppressThis = f1 & 0x02;
  PreloadThis = f1 & 0x01;
  PreloadGlobal = f2 & 0x01;
  // Each parameter takes at least its register byte and the name's zero byte, hence two bytes
  // apiece.
  if (count * 2 > be.Remaining()) ThrowFormatError("DefineFunction2: too many parameters");
  Parameters.clear();
  for (uint16_t i = 0; i < count; ++i) {
    TSWFRegisterParam p;
    p.Register = be.ReadByte();
    p.Name = be.ReadString();
    Parameters.push_back(std::move(p));
  }
  CodeSize = be.ReadWord();
  StaticOffset = true;
}
void TSWFActionDefineFunction2::WriteActionBody(TBitsEngine& be) {
  be.WriteString(FunctionName);
  be.WriteWord(static_cast<uint16_t>(Parameters.size()));
  be.WriteByte(RegisterCount);
  // Written in the same order as the masks in ReadFromStream, first bit at 0x80.
  be.WriteBit(PreloadParent);
  be.WriteBit(PreloadRoot);
  be.WriteBit(SuppressSuper);
  be.WriteBit(PreloadSuper);
  be.WriteBit(SuppressArguments);
  be.WriteBit(PreloadArguments);
  be.WriteBit(SuppressThis);
  be.WriteBit(PreloadThis);
  // Seven zero bits put the global flag in the low bit of the second byte, matching f2 & 0x01.
  be.WriteBits(0, 7);
  be.WriteBit(PreloadGlobal);
  for (const auto& p : Parameters) {
    be.WriteByte(p.Register);
    be.WriteString(p.Name);
  }
  WriteSizeField(be);
}
void TSWFActionDefineFunction2::WriteToStream(TBitsEngine& be) {
  WritePosition = static_cast<uint32_t>(be.Stream.Position());
  TSWFAction7::WriteToStream(be);
}

// ---- Try --------------------------------------------------------------------------------

// Try flags byte:
//   7 6 5 3 4 | 2                 | 1              | 0
//   0 0 0 0 0 | catch in register | finally block  | catch block
// then try, catch, finally sizes (16-bit) and the catch register or name.
std::unique_ptr<TSWFOffsetMarker> TSWFActionTry::TakeTryMarker() {
  auto m = try_.Take();
  // Blocks follow the Try record, so every marker here is a forward one.
  if (m) m->JumpToBack = false;
  return m;
}
std::unique_ptr<TSWFOffsetMarker> TSWFActionTry::TakeCatchMarker() {
  auto m = catch_.Take();
  if (m) m->JumpToBack = false;
  return m;
}
std::unique_ptr<TSWFOffsetMarker> TSWFActionTry::TakeFinallyMarker() {
  auto m = finally_.Take();
  if (m) m->JumpToBack = false;
  return m;
}
void TSWFActionTry::SetTrySize(uint16_t size) {
  // StaticOffset is shared by all three sizes, so setting any one makes every size static.
  TrySize = size;
  StaticOffset = true;
}
void TSWFActionTry::SetCatchSize(uint16_t size) {
  CatchSize = size;
  StaticOffset = true;
}
void TSWFActionTry::SetFinallySize(uint16_t size) {
  FinallySize = size;
  StaticOffset = true;
}

void TSWFActionTry::Assign(const TSWFAction& source) {
  TSWFAction::Assign(source);
  if (auto* s = SameClass<TSWFActionTry>(source)) {
    CatchBlock = s->CatchBlock;
    CatchInRegister = s->CatchInRegister;
    FinallyBlock = s->FinallyBlock;
    CatchRegister = s->CatchRegister;
    CatchName = s->CatchName;
    TrySize = s->TrySize;
    CatchSize = s->CatchSize;
    FinallySize = s->FinallySize;
    StaticOffset = s->StaticOffset;
    WritePosition = s->WritePosition;
    CopySlot(s->try_, try_);
    CopySlot(s->catch_, catch_);
    CopySlot(s->finally_, finally_);
  }
}

void TSWFActionTry::ReadFromStream(TBitsEngine& be) {
  uint8_t flags = be.ReadByte();
  CatchInRegister = flags & 0x04;
  FinallyBlock = flags & 0x02;
  CatchBlock = flags & 0x01;
  TrySize = be.ReadWord();
  CatchSize = be.ReadWord();
  FinallySize = be.ReadWord();
  // The catch target is either a register byte or a name, never both.
  if (CatchInRegister) {
    CatchRegister = be.ReadByte();
  } else {
    CatchName = be.ReadString();
  }
  StaticOffset = true;
}

void TSWFActionTry::WriteActionBody(TBitsEngine& be) {
  be.WriteBits(0, 5);
  be.WriteBit(CatchInRegister);
  be.WriteBit(FinallyBlock);
  be.WriteBit(CatchBlock);
  // The blocks follow the record: its end is known before the sizes are.
  uint32_t recordEnd = WritePosition + 3 + 7 +
                       (CatchInRegister ? 1u : static_cast<uint32_t>(CatchName.size()) + 1u);
  TSWFOffsetMarker* markers[3] = {try_.Peek(), catch_.Peek(), finally_.Peek()};
  uint16_t sizes[3] = {TrySize, CatchSize, FinallySize};
  const TSWFOffsetMarker* previous = nullptr;
  for (int i = 0; i < 3; ++i) {
    TSWFOffsetMarker* m = markers[i];
    if (!StaticOffset && m && m->IsActive) {
      m->JumpToBack = false;
      // The first active marker measures from the record end and each later one from the previous
      // active marker, so each patched value is its own block's length, e.g. markers at 560 and
      // 580 after a record ending at 512 give 48 and 20.
      m->PatchBase = previous ? -1 : recordEnd;
      m->BaseMarker = previous;
    }
    WriteMarkerField(be, m, StaticOffset, WritePosition, sizes[i], false);
    // Inactive markers are skipped, so the next block chains to the last active one.
    if (m && m->IsActive) previous = m;
  }
  if (CatchInRegister) {
    be.WriteByte(CatchRegister);
  } else {
    be.WriteString(CatchName);
  }
}

void TSWFActionTry::WriteToStream(TBitsEngine& be) {
  // Recorded first, since recordEnd and each field position are computed from it.
  WritePosition = static_cast<uint32_t>(be.Stream.Position());
  TSWFAction7::WriteToStream(be);
}
