// Action lists: the class table, reading with branch resolution, copying,
// scanning raw byte code and one-line disassembly.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "swf/actions.h"
#include "swf/errors.h"

namespace {

// Each table row's Create points to one instance of this function, which makes a
// default-constructed action of that class.
template <class T>
std::unique_ptr<TSWFAction> Make() {
  return std::make_unique<T>();
}

// One table row: the action code byte, the class name and its factory.
struct TActionClass {
  uint8_t Code;
  const char* Name;
  std::unique_ptr<TSWFAction> (*Create)();
};

// Pairs class TSWFAction<Name> with its code and its stringified name.
#define VAZ_ACTION_CLASS(Name, Code) {Code, #Name, &Make<TSWFAction##Name>}

// GenerateSWFAction and ActionName both look codes up in this table. It also has rows for the raw
// byte-code class and the marker class, which CopyActionList needs in order to copy those actions.
const TActionClass kActionClasses[] = {
    VAZ_ACTION_CLASS(NextFrame, 0x04), VAZ_ACTION_CLASS(PreviousFrame, 0x05),
    VAZ_ACTION_CLASS(Play, 0x06), VAZ_ACTION_CLASS(Stop, 0x07), VAZ_ACTION_CLASS(ToggleQuality, 0x08),
    VAZ_ACTION_CLASS(StopSounds, 0x09), VAZ_ACTION_CLASS(Add, 0x0A), VAZ_ACTION_CLASS(Subtract, 0x0B),
    VAZ_ACTION_CLASS(Multiply, 0x0C), VAZ_ACTION_CLASS(Divide, 0x0D), VAZ_ACTION_CLASS(Equals, 0x0E),
    VAZ_ACTION_CLASS(Less, 0x0F), VAZ_ACTION_CLASS(And, 0x10), VAZ_ACTION_CLASS(Or, 0x11),
    VAZ_ACTION_CLASS(Not, 0x12), VAZ_ACTION_CLASS(StringEquals, 0x13),
    VAZ_ACTION_CLASS(StringLength, 0x14), VAZ_ACTION_CLASS(StringExtract, 0x15),
    VAZ_ACTION_CLASS(Pop, 0x17), VAZ_ACTION_CLASS(ToInteger, 0x18), VAZ_ACTION_CLASS(GetVariable, 0x1C),
    VAZ_ACTION_CLASS(SetVariable, 0x1D), VAZ_ACTION_CLASS(SetTarget2, 0x20),
    VAZ_ACTION_CLASS(StringAdd, 0x21), VAZ_ACTION_CLASS(GetProperty, 0x22),
    VAZ_ACTION_CLASS(SetProperty, 0x23), VAZ_ACTION_CLASS(CloneSprite, 0x24),
    VAZ_ACTION_CLASS(RemoveSprite, 0x25), VAZ_ACTION_CLASS(Trace, 0x26),
    VAZ_ACTION_CLASS(StartDrag, 0x27), VAZ_ACTION_CLASS(EndDrag, 0x28),
    VAZ_ACTION_CLASS(StringLess, 0x29), VAZ_ACTION_CLASS(Throw, 0x2A), VAZ_ACTION_CLASS(CastOp, 0x2B),
    VAZ_ACTION_CLASS(ImplementsOp, 0x2C), VAZ_ACTION_CLASS(RandomNumber, 0x30),
    VAZ_ACTION_CLASS(MBStringLength, 0x31), VAZ_ACTION_CLASS(CharToAscii, 0x32),
    VAZ_ACTION_CLASS(AsciiToChar, 0x33), VAZ_ACTION_CLASS(GetTime, 0x34),
    VAZ_ACTION_CLASS(MBStringExtract, 0x35), VAZ_ACTION_CLASS(MBCharToAscii, 0x36),
    VAZ_ACTION_CLASS(MBAsciiToChar, 0x37), VAZ_ACTION_CLASS(Delete, 0x3A),
    VAZ_ACTION_CLASS(Delete2, 0x3B), VAZ_ACTION_CLASS(DefineLocal, 0x3C),
    VAZ_ACTION_CLASS(CallFunction, 0x3D), VAZ_ACTION_CLASS(Return, 0x3E),
    VAZ_ACTION_CLASS(Modulo, 0x3F), VAZ_ACTION_CLASS(NewObject, 0x40),
    VAZ_ACTION_CLASS(DefineLocal2, 0x41), VAZ_ACTION_CLASS(InitArray, 0x42),
    VAZ_ACTION_CLASS(InitObject, 0x43), VAZ_ACTION_CLASS(TypeOf, 0x44),
    VAZ_ACTION_CLASS(TargetPath, 0x45), VAZ_ACTION_CLASS(Enumerate, 0x46), VAZ_ACTION_CLASS(Add2, 0x47),
    VAZ_ACTION_CLASS(Less2, 0x48), VAZ_ACTION_CLASS(Equals2, 0x49), VAZ_ACTION_CLASS(ToNumber, 0x4A),
    VAZ_ACTION_CLASS(ToString, 0x4B), VAZ_ACTION_CLASS(PushDuplicate, 0x4C),
    VAZ_ACTION_CLASS(StackSwap, 0x4D), VAZ_ACTION_CLASS(GetMember, 0x4E),
    VAZ_ACTION_CLASS(SetMember, 0x4F), VAZ_ACTION_CLASS(Increment, 0x50),
    VAZ_ACTION_CLASS(Decrement, 0x51), VAZ_ACTION_CLASS(CallMethod, 0x52),
    VAZ_ACTION_CLASS(NewMethod, 0x53), VAZ_ACTION_CLASS(InstanceOf, 0x54),
    VAZ_ACTION_CLASS(Enumerate2, 0x55), VAZ_ACTION_CLASS(BitAnd, 0x60), VAZ_ACTION_CLASS(BitOr, 0x61),
    VAZ_ACTION_CLASS(BitXor, 0x62), VAZ_ACTION_CLASS(BitLShift, 0x63),
    VAZ_ACTION_CLASS(BitRShift, 0x64), VAZ_ACTION_CLASS(BitURShift, 0x65),
    VAZ_ACTION_CLASS(StrictEquals, 0x66), VAZ_ACTION_CLASS(Greater, 0x67),
    VAZ_ACTION_CLASS(StringGreater, 0x68), VAZ_ACTION_CLASS(Extends, 0x69),
    VAZ_ACTION_CLASS(GotoFrame, 0x81), VAZ_ACTION_CLASS(GetUrl, 0x83),
    VAZ_ACTION_CLASS(StoreRegister, 0x87), VAZ_ACTION_CLASS(ConstantPool, 0x88),
    VAZ_ACTION_CLASS(WaitForFrame, 0x8A), VAZ_ACTION_CLASS(SetTarget, 0x8B),
    VAZ_ACTION_CLASS(GoToLabel, 0x8C), VAZ_ACTION_CLASS(WaitForFrame2, 0x8D),
    VAZ_ACTION_CLASS(DefineFunction2, 0x8E), VAZ_ACTION_CLASS(Try, 0x8F), VAZ_ACTION_CLASS(With, 0x94),
    VAZ_ACTION_CLASS(Push, 0x96), VAZ_ACTION_CLASS(Jump, 0x99), VAZ_ACTION_CLASS(GetURL2, 0x9A),
    VAZ_ACTION_CLASS(DefineFunction, 0x9B), VAZ_ACTION_CLASS(If, 0x9D), VAZ_ACTION_CLASS(Call, 0x9E),
    VAZ_ACTION_CLASS(GotoFrame2, 0x9F), VAZ_ACTION_CLASS(ByteCode, 0xFE),
    {0xFF, "OffsetMarker", &Make<TSWFOffsetMarker>},
};

#undef VAZ_ACTION_CLASS

// Linear scan in which the first row with the code wins. A code without a row gives nullptr.
const TActionClass* FindClass(uint8_t code) {
  for (const auto& c : kActionClasses) {
    if (c.Code == code) return &c;
  }
  return nullptr;
}

// Uppercase hex with a 0x prefix, padded with zeros to the given number of digits, so 10 gives
// "0x0A".
std::string Hex(unsigned value, int digits = 2) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
  return buf;
}

// One field of an action that a marker can drive, with the offset read from
// the file counted from the end of the action.
struct TMarkerRef {
  // Current is the marker as peeked from the action, and CopyActionList uses it to find the
  // original's marker in the source list. Get, Take and Set reach the same field through the
  // action's accessors.
  TSWFOffsetMarker* Current = nullptr;
  std::function<TSWFOffsetMarker*()> Get;
  std::function<std::unique_ptr<TSWFOffsetMarker>()> Take;
  std::function<void(TSWFOffsetMarker*)> Set;
  // The offset or size read from the file, counted from the end of the referring action.
  int64_t Offset = 0;
  // True only for jump actions; ResolveMarkers uses it for JumpToBack.
  bool Jump = false;
  bool StaticOffset = false;
};

// Actions without a branch or block field give an empty list. A jump gives its BranchOffset and a
// block gives its CodeSize. A try gives one entry for its try block plus one for each catch or
// finally block that exists or already has a marker.
std::vector<TMarkerRef> MarkerRefs(TSWFAction& action) {
  std::vector<TMarkerRef> refs;
  if (auto* j = dynamic_cast<TSWFActionJump*>(&action)) {
    refs.push_back({j->PeekMarker(), [j] { return j->Marker(); }, [j] { return j->TakeMarker(); },
                    [j](TSWFOffsetMarker* m) { j->SetMarker(m); }, j->BranchOffset, true, j->StaticOffset});
  } else if (auto* b = dynamic_cast<TSWFActionBlock*>(&action)) {
    refs.push_back({b->PeekMarker(), [b] { return b->Marker(); }, [b] { return b->TakeMarker(); },
                    [b](TSWFOffsetMarker* m) { b->SetMarker(m); }, b->CodeSize, false, b->StaticOffset});
  } else if (auto* t = dynamic_cast<TSWFActionTry*>(&action)) {
    // The blocks follow each other after the record.
    int64_t tryEnd = t->TrySize;
    int64_t catchEnd = tryEnd + t->CatchSize;
    // The ends add up: TrySize 10, CatchSize 5 and FinallySize 3 put the ends 10, 15 and 18 bytes
    // after the Try record.
    int64_t finallyEnd = catchEnd + t->FinallySize;
    refs.push_back({t->PeekTryMarker(), [t] { return t->TryMarker(); }, [t] { return t->TakeTryMarker(); },
                    [t](TSWFOffsetMarker* m) { t->SetTryMarker(m); }, tryEnd, false, t->StaticOffset});
    if (t->CatchBlock || t->PeekCatchMarker()) {
      refs.push_back({t->PeekCatchMarker(), [t] { return t->CatchMarker(); },
                      [t] { return t->TakeCatchMarker(); }, [t](TSWFOffsetMarker* m) { t->SetCatchMarker(m); },
                      catchEnd, false, t->StaticOffset});
    }
    if (t->FinallyBlock || t->PeekFinallyMarker()) {
      refs.push_back({t->PeekFinallyMarker(), [t] { return t->FinallyMarker(); },
                      [t] { return t->TakeFinallyMarker(); },
                      [t](TSWFOffsetMarker* m) { t->SetFinallyMarker(m); }, finallyEnd, false, t->StaticOffset});
    }
  }
  return refs;
}

// Places a marker for every branch offset and block size of the actions read
// from index first on. Byte positions are computed once and looked up, and the
// list is rebuilt once at the end, so long scripts stay linear to resolve.
void ResolveMarkers(TSWFActionList& list, size_t first) {
  const size_t count = list.Count();
  const size_t n = count - first;
  // pos[k]: byte position of action first + k; pos[n]: the end of the list.
  std::vector<int64_t> pos(n + 1, 0);
  // Prefix sums of full sizes: sizes 3, 5 and 1 give pos 0, 3, 8, 9. Sizes are never negative, so
  // pos stays sorted for lower_bound.
  for (size_t k = 0; k < n; ++k) pos[k + 1] = pos[k] + list[first + k]->GetFullSize();
  // Markers to stand before action first + k (k = n: at the end), in the
  // order they were made, so labels keep their order at a shared place.
  std::vector<std::vector<std::unique_ptr<TSWFAction>>> before(n + 1);
  bool placed = false;
  int label = 1;
  for (size_t k = 0; k < n; ++k) {
    for (auto& ref : MarkerRefs(*list[first + k])) {
      TSWFOffsetMarker* marker = ref.Get();
      marker->IsActive = false;  // the action keeps its offset as read
      // Only backward jumps are marked as jumping back.
      marker->JumpToBack = ref.Jump && ref.Offset < 0;
      // Offsets count from the end of the referring action.
      const int64_t target = pos[k + 1] + ref.Offset;
      // For action k at pos 3 with size 5 and offset 1, the target is 9, which is pos[3] (the list
      // end here), so its marker goes into before[3] and ends up last.
      auto at = std::lower_bound(pos.begin(), pos.end(), target);
      // A target inside an action or outside the actions read gets an error name, and its marker
      // stays with the action instead of being placed.
      if (at == pos.end() || *at != target) {
        marker->MarkerName = "Error Size offset: " + std::to_string(ref.Offset);
        continue;
      }
      // Labels are numbered from 1 on each call, in the order of the referring actions.
      marker->MarkerName = "label " + std::to_string(label++);
      before[static_cast<size_t>(at - pos.begin())].push_back(ref.Take());
      placed = true;
    }
  }
  // When no marker was placed, the list is left exactly as it was read.
  if (!placed) return;
  std::vector<std::unique_ptr<TSWFAction>> actions(n);
  for (size_t k = n; k-- > 0;) actions[k] = list.Extract(first + k);  // from the back: no shifting
  // Rebuilds the list from index first on: the markers for place k come before action k, and those
  // for place n come last. Actions before first are never touched.
  for (size_t k = 0; k <= n; ++k) {
    for (auto& m : before[k]) list.Add(std::move(m));
    if (k < n) list.Add(std::move(actions[k]));
  }
}

// The action for one record read from a file; raw byte code when the code has
// no class or the body does not read back to exactly the same bytes.
std::unique_ptr<TSWFAction> ParseAction(uint8_t code, const std::vector<uint8_t>& body) {
  std::unique_ptr<TSWFAction> action;
  // Codes 0xFE and 0xFF from a file are never turned into their classes; they are kept as raw byte
  // code.
  if (code != 0xFE && code != 0xFF) action = GenerateSWFAction(code);
  // Codes below 0x80 carry no body, so the bare action is already complete.
  if (action && code < 0x80) return action;
  if (action) {
    try {
      action->BodySize = static_cast<uint16_t>(body.size());
      TMemoryStream in(body);
      TBitsEngine reader(in);
      action->ReadFromStream(reader);
      // A parsed action is kept only if reading used up the whole body and writing it back gives
      // the same bytes. Otherwise the raw bytes are kept, so the output matches the input byte for
      // byte.
      if (in.Position() == in.Size()) {
        TMemoryStream out;
        TBitsEngine writer(out);
        action->WriteActionBody(writer);
        writer.FlushLastByte();
        if (out.Data() == body) {
          action->BodySize = static_cast<uint16_t>(body.size());
          return action;
        }
      }
    } catch (const ESWFError&) {
      // kept raw below
    }
  }
  auto raw = std::make_unique<TSWFActionByteCode>();
  // Raw data is the code, then for codes from 0x80 the little-endian length and the body. A body
  // of 300 bytes gives length bytes 0x2C 0x01 and a Data size of 303.
  raw->Data.push_back(code);
  if (code >= 0x80) {
    raw->Data.push_back(static_cast<uint8_t>(body.size() & 0xFF));
    raw->Data.push_back(static_cast<uint8_t>(body.size() >> 8));
    raw->Data.insert(raw->Data.end(), body.begin(), body.end());
  }
  // For raw byte code, BodySize holds the whole record length, not only the body.
  raw->BodySize = static_cast<uint16_t>(raw->Data.size());
  return raw;
}

// Escapes quote, backslash, newline, carriage return and tab C-style. Other bytes below 0x20
// become \xNN, and every other byte is copied unchanged.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string DescribePushValue(const TPushValueInfo& v) {
  // Invalid values read "invalid". Unknown types, or an ESWFError while reading the value, give
  // "?".
  if (!v.IsValid) return "invalid";
  try {
    switch (v.ValueType) {
      case ptString: return Quote(v.AsString());
      case ptFloat: return v.AsString() + "f";
      case ptNull: return "null";
      case ptUndefined: return "undefined";
      case ptRegister: return "register:" + std::to_string(v.AsInteger());
      case ptBoolean: return v.AsInteger() ? "true" : "false";
      case ptDouble: return v.AsString();
      // Cast to int32_t so negative integers print with a sign.
      case ptInteger: return std::to_string(static_cast<int32_t>(v.AsInteger()));
      case ptConstant8:
      case ptConstant16: return "constant:" + std::to_string(v.AsInteger());
      default: break;
    }
  } catch (const ESWFError&) {
  }
  return "?";
}

// The target of a branch or block: its marker's name, else the stored value.
std::string DescribeTarget(const TSWFOffsetMarker* marker, bool staticOffset, int64_t value, const char* what) {
  // A named marker wins. A marker without a name on a non-static offset reads as unnamed, and
  // otherwise the stored number is shown after its label.
  if (marker && !marker->MarkerName.empty()) return marker->MarkerName;
  if (marker && !staticOffset) return "(unnamed marker)";
  return std::string(what) + " " + std::to_string(value);
}

}  // namespace

// ---- list -------------------------------------------------------------------------------------

TSWFAction* TSWFActionList::Add(std::unique_ptr<TSWFAction> action) {
  // Add inserts at the end, so markers added this way are flagged too.
  return Insert(items_.size(), std::move(action));
}

TSWFAction* TSWFActionList::Insert(size_t index, std::unique_ptr<TSWFAction> action) {
  if (!action) return nullptr;
  // An index equal to the size appends.
  if (index > items_.size()) throw std::out_of_range("TSWFActionList::Insert: index out of range");
  // Only markers carry code 0xFF among the actions made here; the code is
  // looked at first because lists of thousands of actions come this way.
  if (action->ActionCode == 0xFF) {
    // Every marker that enters a list is flagged IsUsed.
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(action.get())) m->IsUsed = true;
  }
  TSWFAction* p = action.get();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(action));
  return p;
}

// The extracted action is destroyed at the end of this statement.
void TSWFActionList::Delete(size_t index) { Extract(index); }

std::unique_ptr<TSWFAction> TSWFActionList::Extract(size_t index) {
  if (index >= items_.size()) throw std::out_of_range("TSWFActionList: index out of range");
  auto p = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return p;
}

// Compares pointers, so only the very same object matches. Returns -1 when it is absent.
int TSWFActionList::IndexOf(const TSWFAction* action) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == action) return static_cast<int>(i);
  }
  return -1;
}

void TSWFActionList::WriteToStream(TBitsEngine& be) {
  for (auto& a : items_) a->WriteToStream(be);
}

uint8_t TSWFActionList::MinVersion() const {
  uint8_t v = 0;
  for (const auto& a : items_) {
    // Markers do not count toward the version. An empty list gives 0.
    if (a->ActionCode != 0xFF) v = std::max(v, a->MinVersion());
  }
  return v;
}

// ---- free functions --------------------------------------------------------------------------

std::unique_ptr<TSWFAction> GenerateSWFAction(uint8_t code) {
  const TActionClass* c = FindClass(code);
  return c ? c->Create() : nullptr;
}

std::string ActionName(uint8_t code) {
  const TActionClass* c = FindClass(code);
  // An unknown code such as 0x70 gives "Unknown0x70".
  return c ? c->Name : "Unknown" + Hex(code);
}

void ReadActionList(TBitsEngine& be, TSWFActionList& list, uint32_t size) {
  be.FlushLastByte(false);
  const int64_t start = be.Position();
  const int64_t streamEnd = be.Stream.Size();
  // A size of 0xFFFF reads up to the end of the stream. Any other size is clipped to the stream
  // end.
  const int64_t limit = size == 0xFFFF ? streamEnd : std::min<int64_t>(start + size, streamEnd);
  // New actions start at first, so ResolveMarkers touches only the actions this call adds.
  const size_t first = list.Count();
  while (be.Position() < limit) {
    const int64_t at = be.Position();
    uint8_t code = be.ReadByte();
    // Code 0 ends the list; it is consumed but not added.
    if (code == 0) break;
    std::vector<uint8_t> body;
    if (code >= 0x80) {
      // The length field and the body are both checked against the limit before they are read, so
      // a record never runs past the list or the stream.
      if (limit - be.Position() < 2) {
        ThrowFormatError("Action " + Hex(code) + " at offset " + std::to_string(at - start) +
                         ": length field runs past the end of the action list");
      }
      uint16_t length = be.ReadWord();
      if (length > limit - be.Position()) {
        ThrowFormatError("Action " + Hex(code) + " at offset " + std::to_string(at - start) + ": length " +
                         std::to_string(length) + " runs past the end of the action list");
      }
      body.resize(length);
      be.Stream.ReadBuffer(body.data(), body.size());
    }
    list.Add(ParseAction(code, body));
  }
  // Offsets are resolved only after the whole list is read, because targets may lie ahead of their
  // action.
  ResolveMarkers(list, first);
}

void CopyActionList(const TSWFActionList& source, TSWFActionList& dest) {
  // Copies are appended after whatever dest already holds, so source action i becomes dest action
  // base + i.
  const size_t base = dest.Count();
  for (const auto& a : source) {
    auto copy = GenerateSWFAction(a->ActionCode);
    // Every source action needs a class row, including raw byte code and markers.
    if (!copy) throw ESWFError("CopyActionList: no class for action " + Hex(a->ActionCode));
    copy->Assign(*a);
    dest.Add(std::move(copy));
  }
  // Re-point the copies at the copies of the markers their originals use
  // (indexed once: looking each marker up in the list would be quadratic).
  std::unordered_map<const TSWFAction*, size_t> markerIndex;
  for (size_t i = 0; i < source.Count(); ++i) {
    // Maps each marker in the source list to its index, so each lookup costs the same however long
    // the list is.
    if (source[i]->ActionCode == 0xFF) markerIndex.emplace(source[i], i);
  }
  for (size_t i = 0; i < source.Count(); ++i) {
    auto from = MarkerRefs(*source[i]);
    if (from.empty()) continue;
    auto to = MarkerRefs(*dest[base + i]);
    // Entries are paired by position, and MarkerRefs lists them in the same order for copies of
    // the same class.
    for (size_t k = 0; k < from.size() && k < to.size(); ++k) {
      auto found = markerIndex.find(from[k].Current);
      // A marker that is not in the source list leaves the copy as Assign made it.
      if (found == markerIndex.end()) continue;
      if (auto* m = dynamic_cast<TSWFOffsetMarker*>(dest[base + found->second])) to[k].Set(m);
    }
  }
}

// Walks the records without parsing bodies. Each record moves past its code, and for codes from
// 0x80 also past the 2-byte length and the body, so a record of code 0x96 with length 5 moves 8
// bytes. The walk stops after a 0 code, at the stream end, or at a cut-off length field. It
// restores the stream position and returns at most the stream size.
int64_t FindActionListEnd(TBitsEngine& be) {
  TStream& s = be.Stream;
  const int64_t start = s.Position();
  const int64_t size = s.Size();
  int64_t p = start;
  while (p < size) {
    uint8_t code = 0;
    s.Seek(p);
    if (s.Read(&code, 1) != 1) break;
    ++p;
    if (code == 0) break;
    if (code >= 0x80) {
      uint8_t len[2];
      if (s.Read(len, 2) != 2) {
        p = size;
        break;
      }
      p += 2 + (len[0] | (len[1] << 8));
    }
  }
  s.Seek(start);
  return std::min(p, size);
}

std::string DescribeAction(const TSWFAction& action) {
  const uint8_t code = action.ActionCode;
  if (auto* m = dynamic_cast<const TSWFOffsetMarker*>(&action)) {
    // Markers print like labels: their name, or "marker" when unnamed, followed by a colon.
    return (m->MarkerName.empty() ? std::string("marker") : m->MarkerName) + ":";
  }
  std::string out = ActionName(code);
  if (auto* a = dynamic_cast<const TSWFActionPush*>(&action)) {
    // Appended piece by piece: " " + text here makes GCC 12 -O3 warn wrongly (-Wrestrict).
    for (const auto& v : a->Values) {
      out += ' ';
      out += DescribePushValue(v);
    }
  } else if (auto* a = dynamic_cast<const TSWFActionJump*>(&action)) {
    out += " " + DescribeTarget(a->PeekMarker(), a->StaticOffset, a->BranchOffset, "offset");
  } else if (auto* a = dynamic_cast<const TSWFActionGotoFrame*>(&action)) {
    out += " " + std::to_string(a->Frame);
  } else if (auto* a = dynamic_cast<const TSWFActionGetUrl*>(&action)) {
    out += " " + Quote(a->URL) + " " + Quote(a->Target);
  } else if (auto* a = dynamic_cast<const TSWFActionWaitForFrame*>(&action)) {
    out += " " + std::to_string(a->Frame) + " skip=" + std::to_string(a->SkipCount);
  } else if (auto* a = dynamic_cast<const TSWFActionWaitForFrame2*>(&action)) {
    out += " skip=" + std::to_string(a->SkipCount);
  } else if (auto* a = dynamic_cast<const TSWFActionSetTarget*>(&action)) {
    out += " " + Quote(a->TargetName);
  } else if (auto* a = dynamic_cast<const TSWFActionGoToLabel*>(&action)) {
    out += " " + Quote(a->FrameLabel);
  } else if (auto* a = dynamic_cast<const TSWFActionStoreRegister*>(&action)) {
    out += " " + std::to_string(a->RegisterNumber);
  } else if (auto* a = dynamic_cast<const TSWFActionGetURL2*>(&action)) {
    out += " method=" + std::to_string(a->SendVarsMethod) + " target=" + (a->LoadTargetFlag ? "1" : "0") +
           " variables=" + (a->LoadVariablesFlag ? "1" : "0");
  } else if (auto* a = dynamic_cast<const TSWFActionGotoFrame2*>(&action)) {
    out += std::string(" play=") + (a->PlayFlag ? "1" : "0");
    if (a->SceneBiasFlag) out += " bias=" + std::to_string(a->SceneBias);
  } else if (auto* a = dynamic_cast<const TSWFActionConstantPool*>(&action)) {
    for (const auto& c : a->ConstantPool) out += " " + Quote(c);
  } else if (auto* a = dynamic_cast<const TSWFActionWith*>(&action)) {
    out += " end " + DescribeTarget(a->PeekMarker(), a->StaticOffset, a->CodeSize, "size");
  } else if (auto* a = dynamic_cast<const TSWFActionDefineFunction*>(&action)) {
    out += " " + a->FunctionName + "(";
    // Parameters are comma-separated with no spaces.
    for (size_t i = 0; i < a->Params.size(); ++i) out += (i ? "," : "") + a->Params[i];
    out += ") end " + DescribeTarget(a->PeekMarker(), a->StaticOffset, a->CodeSize, "size");
  } else if (auto* a = dynamic_cast<const TSWFActionDefineFunction2*>(&action)) {
    out += " " + a->FunctionName + "(";
    for (size_t i = 0; i < a->Parameters.size(); ++i) {
      const auto& p = a->Parameters[i];
      // A parameter held in a register is shown with its register first, as in "r3:x".
      out += (i ? "," : "") + (p.Register ? "r" + std::to_string(p.Register) + ":" : std::string()) + p.Name;
    }
    out += ") regs=" + std::to_string(a->RegisterCount);
    const std::pair<bool, const char*> flags[] = {
        {a->PreloadParent, "preloadParent"},         {a->PreloadRoot, "preloadRoot"},
        {a->SuppressSuper, "suppressSuper"},         {a->PreloadSuper, "preloadSuper"},
        {a->SuppressArguments, "suppressArguments"}, {a->PreloadArguments, "preloadArguments"},
        {a->SuppressThis, "suppressThis"},           {a->PreloadThis, "preloadThis"},
        {a->PreloadGlobal, "preloadGlobal"}};
    std::string f;
    // Only the flags that are set are listed, joined by commas.
    for (const auto& [on, name] : flags) {
      if (on) f += (f.empty() ? "" : ",") + std::string(name);
    }
    if (!f.empty()) out += " " + f;
    out += " end " + DescribeTarget(a->PeekMarker(), a->StaticOffset, a->CodeSize, "size");
  } else if (auto* a = dynamic_cast<const TSWFActionTry*>(&action)) {
    // The caught value goes either to a register or to a named variable.
    if (a->CatchInRegister) {
      out += " catch=register:" + std::to_string(a->CatchRegister);
    } else {
      out += " catch=" + Quote(a->CatchName);
    }
    out += " try end " + DescribeTarget(a->PeekTryMarker(), a->StaticOffset, a->TrySize, "size");
    if (a->CatchBlock) out += ", catch end " + DescribeTarget(a->PeekCatchMarker(), a->StaticOffset, a->CatchSize, "size");
    if (a->FinallyBlock) {
      out += ", finally end " + DescribeTarget(a->PeekFinallyMarker(), a->StaticOffset, a->FinallySize, "size");
    }
  } else if (auto* a = dynamic_cast<const TSWFActionByteCode*>(&action)) {
    // Shows the byte count, the name of the first byte's code and up to 16 bytes in hex, with
    // "..." when there are more.
    out += " " + std::to_string(a->Data.size()) + " bytes";
    if (!a->Data.empty()) out += " (" + ActionName(a->Data[0]) + ")";
    size_t shown = std::min<size_t>(a->Data.size(), 16);
    for (size_t i = 0; i < shown; ++i) {
      char buf[4];
      // Four chars fit a space, two hex digits and the terminating NUL.
      std::snprintf(buf, sizeof buf, " %02X", a->Data[i]);
      out += (i ? "" : ":") + std::string(buf);
    }
    if (shown < a->Data.size()) out += " ...";
  }
  return out;
}
