// The compiler's own form of AVM1 code before it becomes action objects:
// instructions with symbolic labels and nested function bodies, so that
// branches, pushes and the constant pool can be settled in one place.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSWFActionList;

enum class TAsValueKind : uint8_t { String, Double, Integer, Boolean, Null, Undefined, Register, Constant };

struct TAsValue {
  TAsValueKind Kind = TAsValueKind::Undefined;
  std::string Str;
  double Num = 0;
  int32_t Int = 0;  // integer, boolean (0/1), register or constant index

  static TAsValue String(std::string s) { return {TAsValueKind::String, std::move(s), 0, 0}; }
  static TAsValue Number(double d);  // an integer when d is one and fits 32 bits
  static TAsValue Boolean(bool b) { return {TAsValueKind::Boolean, {}, 0, b ? 1 : 0}; }
  static TAsValue Null() { return {TAsValueKind::Null, {}, 0, 0}; }
  static TAsValue Undefined() { return {TAsValueKind::Undefined, {}, 0, 0}; }
  static TAsValue Register(uint8_t r) { return {TAsValueKind::Register, {}, 0, r}; }
};

struct TAsInstr;
using TAsCode = std::vector<TAsInstr>;

// Header of a DefineFunction2 record; of a DefineFunction record (0x9B),
// only the name and the parameter names count.
struct TAsFuncHeader {
  std::string Name;
  std::vector<std::pair<std::string, uint8_t>> Params;  // name, register (0: named)
  uint8_t RegisterCount = 0;
  bool PreloadThis = false, PreloadArguments = false, PreloadSuper = false, PreloadRoot = false,
       PreloadParent = false, PreloadGlobal = false;
  bool SuppressThis = false, SuppressArguments = false, SuppressSuper = false;
};

// Pseudo codes of instructions that are not actions.
constexpr uint8_t kAsLabel = 0xFF;

struct TAsInstr {
  uint8_t Code = 0;              // action code, or kAsLabel
  std::vector<TAsValue> Values;  // Push (0x96)
  int Label = -1;                // Jump/If target, or the label's own id
  uint8_t Register = 0;          // StoreRegister; Try: catch register
  std::string Text;              // GoToLabel, GetUrl URL, Try catch name
  std::string Text2;             // GetUrl target
  uint16_t Num = 0;              // GotoFrame frame; GotoFrame2 play flag; GetURL2 method
  std::unique_ptr<TAsFuncHeader> Func;  // DefineFunction(2): its body is Blocks[0]
  // DefineFunction(2) and With: one block; Try: try, catch, finally (empty when absent).
  std::vector<TAsCode> Blocks;
  bool HasCatch = false, HasFinally = false, CatchInRegister = false;

  explicit TAsInstr(uint8_t code = 0) : Code(code) {}
};

// Replaces repeated strings by a constant pool placed at the start of the
// code (functions defined in the code use it too).
void AddConstantPool(TAsCode& code);
// Turns the code into action objects with markers.
void LowerAsCode(const TAsCode& code, TSWFActionList& out);
// Readable listing, one instruction a line, nested bodies indented.
std::string DisassembleAs(const TAsCode& code);
