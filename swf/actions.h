// Action records: ActionScript byte code as a list of action objects.
//
// Branch targets and block ends are marker objects (TSWFOffsetMarker) placed
// in the list; the offsets are back-patched into the stream that receives the
// tag body, so that stream must be seekable (tags write through a memory
// stream anyway). Push values are variants whose SWF value type follows the
// variant type.
//
// Record layout: code byte; for codes >= 0x80 a 16-bit body length and the
// body. Codes 0xFE (raw byte code) and 0xFF (marker) are our own pseudo codes
// and never appear as such in a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "swf/bits.h"

class TSWFOffsetMarker;

// ---- root and version families ------------------------------------------------------

class TSWFAction {
 public:
  TSWFAction() = default;
  virtual ~TSWFAction() = default;
  TSWFAction(const TSWFAction&) = delete;
  TSWFAction& operator=(const TSWFAction&) = delete;

  uint8_t ActionCode = 0;
  uint16_t BodySize = 0;  // the record's length field, refreshed by every write

  // Copies BodySize and, in subclasses, their fields (source of the same class).
  virtual void Assign(const TSWFAction& source);
  virtual uint8_t MinVersion() const { return 3; }
  // Reads the body after the header (BodySize already set); skips it by default.
  virtual void ReadFromStream(TBitsEngine& be);
  virtual void WriteActionBody(TBitsEngine& be) { (void)be; }
  // Header and body; the body is measured in a scratch stream first.
  virtual void WriteToStream(TBitsEngine& be);

  // Bytes the action takes in a stream: 1, or 3 + BodySize for codes >= 0x80;
  // a marker takes none and raw byte code exactly its bytes.
  uint32_t GetFullSize() const;
};

class TSWFAction4 : public TSWFAction {
 public:
  uint8_t MinVersion() const override { return 4; }
};
class TSWFAction5 : public TSWFAction {
 public:
  uint8_t MinVersion() const override { return 5; }
};
class TSWFAction6 : public TSWFAction {
 public:
  uint8_t MinVersion() const override { return 6; }
};
class TSWFAction7 : public TSWFAction {
 public:
  uint8_t MinVersion() const override { return 7; }
};

// ---- actions without fields -------------------------------------------------------------

#define VAZ_SWF_PLAIN_ACTION(Name, Base, Code) \
  class TSWFAction##Name : public Base {       \
   public:                                     \
    TSWFAction##Name() { ActionCode = Code; }  \
  };

VAZ_SWF_PLAIN_ACTION(NextFrame, TSWFAction, 0x04)
VAZ_SWF_PLAIN_ACTION(PreviousFrame, TSWFAction, 0x05)
VAZ_SWF_PLAIN_ACTION(Play, TSWFAction, 0x06)
VAZ_SWF_PLAIN_ACTION(Stop, TSWFAction, 0x07)
VAZ_SWF_PLAIN_ACTION(ToggleQuality, TSWFAction, 0x08)
VAZ_SWF_PLAIN_ACTION(StopSounds, TSWFAction, 0x09)

VAZ_SWF_PLAIN_ACTION(Add, TSWFAction4, 0x0A)
VAZ_SWF_PLAIN_ACTION(Subtract, TSWFAction4, 0x0B)
VAZ_SWF_PLAIN_ACTION(Multiply, TSWFAction4, 0x0C)
VAZ_SWF_PLAIN_ACTION(Divide, TSWFAction4, 0x0D)
VAZ_SWF_PLAIN_ACTION(Equals, TSWFAction4, 0x0E)
VAZ_SWF_PLAIN_ACTION(Less, TSWFAction4, 0x0F)
VAZ_SWF_PLAIN_ACTION(And, TSWFAction4, 0x10)
VAZ_SWF_PLAIN_ACTION(Or, TSWFAction4, 0x11)
VAZ_SWF_PLAIN_ACTION(Not, TSWFAction4, 0x12)
VAZ_SWF_PLAIN_ACTION(StringEquals, TSWFAction4, 0x13)
VAZ_SWF_PLAIN_ACTION(StringLength, TSWFAction4, 0x14)
VAZ_SWF_PLAIN_ACTION(StringExtract, TSWFAction4, 0x15)
VAZ_SWF_PLAIN_ACTION(Pop, TSWFAction4, 0x17)
VAZ_SWF_PLAIN_ACTION(ToInteger, TSWFAction4, 0x18)
VAZ_SWF_PLAIN_ACTION(GetVariable, TSWFAction4, 0x1C)
VAZ_SWF_PLAIN_ACTION(SetVariable, TSWFAction4, 0x1D)
VAZ_SWF_PLAIN_ACTION(SetTarget2, TSWFAction4, 0x20)
VAZ_SWF_PLAIN_ACTION(StringAdd, TSWFAction4, 0x21)
VAZ_SWF_PLAIN_ACTION(GetProperty, TSWFAction4, 0x22)
VAZ_SWF_PLAIN_ACTION(SetProperty, TSWFAction4, 0x23)
VAZ_SWF_PLAIN_ACTION(CloneSprite, TSWFAction4, 0x24)
VAZ_SWF_PLAIN_ACTION(RemoveSprite, TSWFAction4, 0x25)
VAZ_SWF_PLAIN_ACTION(Trace, TSWFAction4, 0x26)
VAZ_SWF_PLAIN_ACTION(StartDrag, TSWFAction4, 0x27)
VAZ_SWF_PLAIN_ACTION(EndDrag, TSWFAction4, 0x28)
VAZ_SWF_PLAIN_ACTION(StringLess, TSWFAction4, 0x29)
VAZ_SWF_PLAIN_ACTION(RandomNumber, TSWFAction4, 0x30)
VAZ_SWF_PLAIN_ACTION(MBStringLength, TSWFAction4, 0x31)
VAZ_SWF_PLAIN_ACTION(CharToAscii, TSWFAction4, 0x32)
VAZ_SWF_PLAIN_ACTION(AsciiToChar, TSWFAction4, 0x33)
VAZ_SWF_PLAIN_ACTION(GetTime, TSWFAction4, 0x34)
VAZ_SWF_PLAIN_ACTION(MBStringExtract, TSWFAction4, 0x35)
VAZ_SWF_PLAIN_ACTION(MBCharToAscii, TSWFAction4, 0x36)
VAZ_SWF_PLAIN_ACTION(MBAsciiToChar, TSWFAction4, 0x37)
VAZ_SWF_PLAIN_ACTION(Call, TSWFAction4, 0x9E)  // has a length field, always 0

VAZ_SWF_PLAIN_ACTION(Delete, TSWFAction5, 0x3A)
VAZ_SWF_PLAIN_ACTION(Delete2, TSWFAction5, 0x3B)
VAZ_SWF_PLAIN_ACTION(DefineLocal, TSWFAction5, 0x3C)
VAZ_SWF_PLAIN_ACTION(CallFunction, TSWFAction5, 0x3D)
VAZ_SWF_PLAIN_ACTION(Return, TSWFAction5, 0x3E)
VAZ_SWF_PLAIN_ACTION(Modulo, TSWFAction5, 0x3F)
VAZ_SWF_PLAIN_ACTION(NewObject, TSWFAction5, 0x40)
VAZ_SWF_PLAIN_ACTION(DefineLocal2, TSWFAction5, 0x41)
VAZ_SWF_PLAIN_ACTION(InitArray, TSWFAction5, 0x42)
VAZ_SWF_PLAIN_ACTION(InitObject, TSWFAction5, 0x43)
VAZ_SWF_PLAIN_ACTION(TypeOf, TSWFAction5, 0x44)
VAZ_SWF_PLAIN_ACTION(TargetPath, TSWFAction5, 0x45)
VAZ_SWF_PLAIN_ACTION(Enumerate, TSWFAction5, 0x46)
VAZ_SWF_PLAIN_ACTION(Add2, TSWFAction5, 0x47)
VAZ_SWF_PLAIN_ACTION(Less2, TSWFAction5, 0x48)
VAZ_SWF_PLAIN_ACTION(Equals2, TSWFAction5, 0x49)
VAZ_SWF_PLAIN_ACTION(ToNumber, TSWFAction5, 0x4A)
VAZ_SWF_PLAIN_ACTION(ToString, TSWFAction5, 0x4B)
VAZ_SWF_PLAIN_ACTION(PushDuplicate, TSWFAction5, 0x4C)
VAZ_SWF_PLAIN_ACTION(StackSwap, TSWFAction5, 0x4D)
VAZ_SWF_PLAIN_ACTION(GetMember, TSWFAction5, 0x4E)
VAZ_SWF_PLAIN_ACTION(SetMember, TSWFAction5, 0x4F)
VAZ_SWF_PLAIN_ACTION(Increment, TSWFAction5, 0x50)
VAZ_SWF_PLAIN_ACTION(Decrement, TSWFAction5, 0x51)
VAZ_SWF_PLAIN_ACTION(CallMethod, TSWFAction5, 0x52)
VAZ_SWF_PLAIN_ACTION(NewMethod, TSWFAction5, 0x53)
VAZ_SWF_PLAIN_ACTION(BitAnd, TSWFAction5, 0x60)
VAZ_SWF_PLAIN_ACTION(BitOr, TSWFAction5, 0x61)
VAZ_SWF_PLAIN_ACTION(BitXor, TSWFAction5, 0x62)
VAZ_SWF_PLAIN_ACTION(BitLShift, TSWFAction5, 0x63)
VAZ_SWF_PLAIN_ACTION(BitRShift, TSWFAction5, 0x64)
VAZ_SWF_PLAIN_ACTION(BitURShift, TSWFAction5, 0x65)

VAZ_SWF_PLAIN_ACTION(InstanceOf, TSWFAction6, 0x54)
VAZ_SWF_PLAIN_ACTION(Enumerate2, TSWFAction6, 0x55)
VAZ_SWF_PLAIN_ACTION(StrictEquals, TSWFAction6, 0x66)
VAZ_SWF_PLAIN_ACTION(Greater, TSWFAction6, 0x67)
VAZ_SWF_PLAIN_ACTION(StringGreater, TSWFAction6, 0x68)

VAZ_SWF_PLAIN_ACTION(Throw, TSWFAction7, 0x2A)
VAZ_SWF_PLAIN_ACTION(CastOp, TSWFAction7, 0x2B)
VAZ_SWF_PLAIN_ACTION(ImplementsOp, TSWFAction7, 0x2C)
VAZ_SWF_PLAIN_ACTION(Extends, TSWFAction7, 0x69)

#undef VAZ_SWF_PLAIN_ACTION

// ---- offset markers -----------------------------------------------------------------------

// A position in an action list. Writes no bytes of its own: a backward marker
// records where it was written so a later Jump can point back at it; a forward
// marker patches the field of the action written before it.
class TSWFOffsetMarker : public TSWFAction {
 public:
  TSWFOffsetMarker() { ActionCode = 0xFF; }

  bool IsUsed = false;     // placed in a list or written
  bool JumpToBack = true;  // the marker precedes the action that refers to it
  bool IsActive = true;    // an inactive marker does nothing when written
  std::string MarkerName;
  uint32_t FieldPosition = 0;  // set by the referring action
  uint8_t OffsetSize = 2;      // 2 or 4
  uint32_t StreamPosition = 0;
  bool SignedOffset = true;  // branch offsets are signed, block sizes are not
  // Forward only: where the patched distance is counted from. Unset, it is
  // the end of the field; Try blocks count from the end of the previous block.
  int64_t PatchBase = -1;
  const TSWFOffsetMarker* BaseMarker = nullptr;  // counts from where that one was written
  int64_t WrittenPosition = -1;                  // last position this marker was written at

  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override { (void)be; }
  void WriteActionBody(TBitsEngine& be) override;

 private:
  friend void WriteOffset(TSWFOffsetMarker& marker, TBitsEngine& be);
  bool pendingPatch_ = false;  // a forward field waits for this marker
  bool positionKnown_ = false;  // a backward marker has been written
};

// Writes the offset field that refers to marker; marker.FieldPosition must
// already be the field's position in the stream that receives the tag body.
void WriteOffset(TSWFOffsetMarker& marker, TBitsEngine& be);

// Holds the marker of a referring action: owned until placed into a list
// (TakeMarker), afterwards only observed; the list then owns it.
class TSWFMarkerSlot {
 public:
  TSWFOffsetMarker* Get();  // creates on first use
  TSWFOffsetMarker* Peek() const { return marker_; }
  std::unique_ptr<TSWFOffsetMarker> Take();  // null when already placed
  void Observe(TSWFOffsetMarker* marker);    // points at a marker owned elsewhere
  bool Owned() const { return owned_ != nullptr; }
  void Reset();

 private:
  std::unique_ptr<TSWFOffsetMarker> owned_;
  TSWFOffsetMarker* marker_ = nullptr;
};

// ---- actions with fields ----------------------------------------------------------------

class TSWFActionGotoFrame : public TSWFAction {
 public:
  TSWFActionGotoFrame() { ActionCode = 0x81; }
  uint16_t Frame = 0;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionGetUrl : public TSWFAction {
 public:
  TSWFActionGetUrl() { ActionCode = 0x83; }
  std::string URL;  // 8-bit text, written as UTF-8
  std::string Target;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionWaitForFrame : public TSWFAction {
 public:
  TSWFActionWaitForFrame() { ActionCode = 0x8A; }
  uint16_t Frame = 0;
  uint8_t SkipCount = 0;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionSetTarget : public TSWFAction {
 public:
  TSWFActionSetTarget() { ActionCode = 0x8B; }
  std::string TargetName;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionGoToLabel : public TSWFAction {
 public:
  TSWFActionGoToLabel() { ActionCode = 0x8C; }
  std::string FrameLabel;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

// The skip count is kept: a body without it would not play.
class TSWFActionWaitForFrame2 : public TSWFAction4 {
 public:
  TSWFActionWaitForFrame2() { ActionCode = 0x8D; }
  uint8_t SkipCount = 0;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

// ---- push values ----------------------------------------------------------------------------

struct TSWFNull {
  bool operator==(const TSWFNull&) const = default;
};

// A push value as the callers hold it: empty (monostate), null, integers,
// floats, a boolean or an 8-bit string.
using TSWFVariant = std::variant<std::monostate, TSWFNull, bool, int8_t, uint8_t, int16_t, uint16_t,
                                 int32_t, uint32_t, int64_t, float, double, std::string>;

// Push value types as written in the file.
enum TSWFPushType : uint8_t {
  ptString = 0,
  ptFloat = 1,
  ptNull = 2,
  ptUndefined = 3,
  ptRegister = 4,
  ptBoolean = 5,
  ptDouble = 6,
  ptInteger = 7,
  ptConstant8 = 8,
  ptConstant16 = 9,
  ptAutomatic = 10,  // SetValueType: keep the type chosen from the variant
};

extern const char* const FlashVarUndefined;  // "FlashVar_undefined"
extern const char* const FlashVarNull;       // "FlashVar_null"

class TPushValueInfo {
 public:
  TPushValueInfo() = default;
  explicit TPushValueInfo(TSWFVariant value) { SetValue(std::move(value)); }
  virtual ~TPushValueInfo() = default;
  TPushValueInfo(const TPushValueInfo&) = default;
  TPushValueInfo& operator=(const TPushValueInfo&) = default;

  TSWFVariant Value;
  uint8_t ValueType = ptUndefined;
  bool IsValid = true;  // invalid values stay in the list but are not written

  // Stores the value and chooses its type from the variant type.
  void SetValue(TSWFVariant value);
  // Overrides the chosen type; ptAutomatic leaves it as it is.
  void SetValueType(uint8_t type);

  // Conversions used when writing (throw ESWFError when impossible).
  int64_t AsInteger() const;
  double AsDouble() const;
  std::string AsString() const;
};

class TSWFActionPush : public TSWFAction4 {
 public:
  TSWFActionPush() { ActionCode = 0x96; }
  std::vector<TPushValueInfo> Values;

  size_t AddValue(TSWFVariant value);
  size_t AddValue(const char* s) { return AddValue(TSWFVariant(std::string(s))); }
  TPushValueInfo& ValueInfo(size_t index) { return Values.at(index); }
  const TPushValueInfo& ValueInfo(size_t index) const { return Values.at(index); }
  size_t ValueCount() const { return Values.size(); }

  void Assign(const TSWFAction& source) override;
  uint8_t MinVersion() const override;  // 5 once any value needs more than SWF 4 types
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

// ---- branches and blocks -----------------------------------------------------------------

class TSWFActionJump : public TSWFAction4 {
 public:
  TSWFActionJump() { ActionCode = 0x99; }
  int16_t BranchOffset = 0;
  bool StaticOffset = false;  // write BranchOffset as stored, ignore the marker
  uint32_t WritePosition = 0;

  TSWFOffsetMarker* Marker() { return marker_.Get(); }
  TSWFOffsetMarker* PeekMarker() const { return marker_.Peek(); }
  // The marker to place into a list (the list then owns it); null when placed.
  std::unique_ptr<TSWFOffsetMarker> TakeMarker();
  void SetMarker(TSWFOffsetMarker* marker) { marker_.Observe(marker); }
  void SetBranchOffset(int16_t offset);

  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  TSWFMarkerSlot marker_;
};

class TSWFActionIf : public TSWFActionJump {
 public:
  TSWFActionIf() { ActionCode = 0x9D; }
};

class TSWFActionGetURL2 : public TSWFAction4 {
 public:
  TSWFActionGetURL2() { ActionCode = 0x9A; }
  uint8_t SendVarsMethod = 0;  // 0 none, 1 GET, 2 POST
  bool LoadTargetFlag = false;
  bool LoadVariablesFlag = false;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionGotoFrame2 : public TSWFAction4 {
 public:
  TSWFActionGotoFrame2() { ActionCode = 0x9F; }
  bool PlayFlag = false;
  bool SceneBiasFlag = false;
  uint16_t SceneBias = 0;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

// Byte code kept as it stands: a whole script read unparsed, or one action of
// a code without a class (then Data holds code, length and body).
class TSWFActionByteCode : public TSWFAction4 {
 public:
  TSWFActionByteCode() { ActionCode = 0xFE; }
  std::vector<uint8_t> Data;
  void SetData(const void* buffer, size_t size);
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;  // BodySize bytes
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionConstantPool : public TSWFAction5 {
 public:
  TSWFActionConstantPool() { ActionCode = 0x88; }
  std::vector<std::string> ConstantPool;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

class TSWFActionStoreRegister : public TSWFAction5 {
 public:
  TSWFActionStoreRegister() { ActionCode = 0x87; }
  uint8_t RegisterNumber = 0;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
};

// A block whose length is a size field of the record (With, DefineFunction,
// DefineFunction2); the marker stands at the end of the block.
class TSWFActionBlock {
 public:
  virtual ~TSWFActionBlock() = default;
  uint16_t CodeSize = 0;
  bool StaticOffset = false;
  uint32_t WritePosition = 0;

  TSWFOffsetMarker* Marker() { return marker_.Get(); }
  TSWFOffsetMarker* PeekMarker() const { return marker_.Peek(); }
  std::unique_ptr<TSWFOffsetMarker> TakeMarker();
  void SetMarker(TSWFOffsetMarker* marker) { marker_.Observe(marker); }
  void SetCodeSize(uint16_t size);

 protected:
  void AssignBlock(const TSWFActionBlock& source);
  // Writes the size field at its place in the body.
  void WriteSizeField(TBitsEngine& body);
  TSWFMarkerSlot marker_;
};

class TSWFActionWith : public TSWFAction5, public TSWFActionBlock {
 public:
  TSWFActionWith() { ActionCode = 0x94; }
  uint16_t Size() const { return CodeSize; }
  void SetSize(uint16_t size) { SetCodeSize(size); }
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

class TSWFActionDefineFunction : public TSWFAction5, public TSWFActionBlock {
 public:
  TSWFActionDefineFunction() { ActionCode = 0x9B; }
  std::string FunctionName;
  std::vector<std::string> Params;
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

struct TSWFRegisterParam {
  uint8_t Register = 0;  // 0: an ordinary variable
  std::string Name;
  bool operator==(const TSWFRegisterParam&) const = default;
};

class TSWFActionDefineFunction2 : public TSWFAction7, public TSWFActionBlock {
 public:
  TSWFActionDefineFunction2() { ActionCode = 0x8E; }
  std::string FunctionName;
  std::vector<TSWFRegisterParam> Parameters;
  uint8_t RegisterCount = 0;
  bool PreloadArguments = false, PreloadGlobal = false, PreloadParent = false, PreloadRoot = false,
       PreloadSuper = false, PreloadThis = false, SuppressArguments = false, SuppressSuper = false,
       SuppressThis = false;

  void AddParam(const std::string& name, uint8_t reg) { Parameters.push_back({reg, name}); }
  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;
};

// Try: the try block follows the record, the catch block the try block and
// the finally block the catch block. Marker-driven sizes count from the start
// of their own block.
class TSWFActionTry : public TSWFAction7 {
 public:
  TSWFActionTry() { ActionCode = 0x8F; }
  bool CatchBlock = false, CatchInRegister = false, FinallyBlock = false;
  uint8_t CatchRegister = 0;
  std::string CatchName;
  uint16_t TrySize = 0, CatchSize = 0, FinallySize = 0;
  bool StaticOffset = false;
  uint32_t WritePosition = 0;

  TSWFOffsetMarker* TryMarker() { return try_.Get(); }
  TSWFOffsetMarker* CatchMarker() { return catch_.Get(); }
  TSWFOffsetMarker* FinallyMarker() { return finally_.Get(); }
  TSWFOffsetMarker* PeekTryMarker() const { return try_.Peek(); }
  TSWFOffsetMarker* PeekCatchMarker() const { return catch_.Peek(); }
  TSWFOffsetMarker* PeekFinallyMarker() const { return finally_.Peek(); }
  std::unique_ptr<TSWFOffsetMarker> TakeTryMarker();
  std::unique_ptr<TSWFOffsetMarker> TakeCatchMarker();
  std::unique_ptr<TSWFOffsetMarker> TakeFinallyMarker();
  void SetTryMarker(TSWFOffsetMarker* m) { try_.Observe(m); }
  void SetCatchMarker(TSWFOffsetMarker* m) { catch_.Observe(m); }
  void SetFinallyMarker(TSWFOffsetMarker* m) { finally_.Observe(m); }
  void SetTrySize(uint16_t size);
  void SetCatchSize(uint16_t size);
  void SetFinallySize(uint16_t size);

  void Assign(const TSWFAction& source) override;
  void ReadFromStream(TBitsEngine& be) override;
  void WriteActionBody(TBitsEngine& be) override;
  void WriteToStream(TBitsEngine& be) override;

 private:
  TSWFMarkerSlot try_, catch_, finally_;
};

// ---- lists ---------------------------------------------------------------------------------

// An owning list of actions, markers included.
class TSWFActionList {
 public:
  using Container = std::vector<std::unique_ptr<TSWFAction>>;

  TSWFActionList() = default;
  virtual ~TSWFActionList() = default;
  TSWFActionList(const TSWFActionList&) = delete;
  TSWFActionList& operator=(const TSWFActionList&) = delete;
  TSWFActionList(TSWFActionList&&) = default;
  TSWFActionList& operator=(TSWFActionList&&) = default;

  // Appends and returns the action as an observer pointer (null for null).
  // Placing a marker marks it used.
  TSWFAction* Add(std::unique_ptr<TSWFAction> action);
  template <class T>
  T* Add(std::unique_ptr<T> action) {
    return static_cast<T*>(Add(std::unique_ptr<TSWFAction>(std::move(action))));
  }
  TSWFAction* Insert(size_t index, std::unique_ptr<TSWFAction> action);
  // Deleting a marker that an action still refers to leaves that action
  // pointing nowhere; delete the referring action first or re-point it.
  void Delete(size_t index);
  std::unique_ptr<TSWFAction> Extract(size_t index);
  void Clear() { Container().swap(items_); }

  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  TSWFAction* operator[](size_t index) const { return items_.at(index).get(); }
  TSWFAction* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  // Index of an action in this list, or -1.
  int IndexOf(const TSWFAction* action) const;

  Container::const_iterator begin() const { return items_.begin(); }
  Container::const_iterator end() const { return items_.end(); }

  // Every action in order (no end byte).
  void WriteToStream(TBitsEngine& be);
  uint8_t MinVersion() const;

 private:
  Container items_;
};

// A new object of the class for code, or null for codes without a class.
std::unique_ptr<TSWFAction> GenerateSWFAction(uint8_t code);
// The action's name as in the class name without its prefix ("Push", "If").
std::string ActionName(uint8_t code);

// Reads actions until code 0 or until size bytes are consumed (0xFFFF: until
// code 0 or the end of the stream, as for button actions) and resolves branch
// offsets into (inactive) markers named "label N". Unknown codes are kept as
// raw byte code; an action whose body does not parse back to the same bytes
// is kept raw as well. A length that runs past the list throws ESWFFormatError.
void ReadActionList(TBitsEngine& be, TSWFActionList& list, uint32_t size);
// Appends copies of source's actions to dest; marker-driven actions refer to
// the copies of their markers.
void CopyActionList(const TSWFActionList& source, TSWFActionList& dest);
// Position just after the end byte (code 0) of the action list that starts at
// the current position, or the end of the stream; the position is restored.
int64_t FindActionListEnd(TBitsEngine& be);

// One line of disassembly: `Push "abc" 1 true register:2`, `If label 1`,
// `label 1:` for a marker.
std::string DescribeAction(const TSWFAction& action);
