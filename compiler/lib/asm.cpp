/*
 * Works on the compiler's instruction lists, where function, with and try instructions carry
 * nested Blocks. DisassembleAs prints an indented text listing. AddConstantPool rewrites strings
 * pushed at least twice into constant references and puts the pool first. LowerAsCode turns the
 * list into SWF action objects appended to a TSWFActionList, one function body at a time: Scan
 * numbers every instruction of the body, including those inside with and try blocks, and records
 * each branch and label; Lower then emits actions in order and places each branch's marker where
 * its label stands.
 */
#include "compiler/lib/asm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "common/limits.h"
#include "swf/actions.h"

namespace {

// Gives the mnemonic for an action code, used only by the listing; codes without a case return
// nullptr and are printed as action:N.
const char* CodeName(uint8_t code) {
  switch (code) {
    case 0x04: return "nextFrame";
    case 0x05: return "prevFrame";
    case 0x06: return "play";
    case 0x07: return "stop";
    case 0x08: return "toggleQuality";
    case 0x09: return "stopSounds";
    case 0x0A: return "add";
    case 0x0B: return "subtract";
    case 0x0C: return "multiply";
    case 0x0D: return "divide";
    case 0x0E: return "equals";
    case 0x0F: return "less";
    case 0x10: return "and";
    case 0x11: return "or";
    case 0x12: return "not";
    case 0x13: return "stringEquals";
    case 0x14: return "stringLength";
    case 0x15: return "substring";
    case 0x17: return "pop";
    case 0x18: return "toInteger";
    case 0x1C: return "getVariable";
    case 0x1D: return "setVariable";
    case 0x20: return "setTarget2";
    case 0x21: return "stringAdd";
    case 0x22: return "getProperty";
    case 0x23: return "setProperty";
    case 0x24: return "cloneSprite";
    case 0x25: return "removeSprite";
    case 0x26: return "trace";
    case 0x27: return "startDrag";
    case 0x28: return "endDrag";
    case 0x29: return "stringLess";
    case 0x2A: return "throw";
    case 0x2B: return "castOp";
    case 0x2C: return "implementsOp";
    case 0x30: return "random";
    case 0x31: return "mbLength";
    case 0x32: return "ord";
    case 0x33: return "chr";
    case 0x34: return "getTimer";
    case 0x35: return "mbSubstring";
    case 0x36: return "mbOrd";
    case 0x37: return "mbChr";
    case 0x3A: return "delete";
    case 0x3B: return "delete2";
    case 0x3C: return "defineLocal";
    case 0x3D: return "callFunction";
    case 0x3E: return "return";
    case 0x3F: return "modulo";
    case 0x40: return "new";
    case 0x41: return "defineLocal2";
    case 0x42: return "initArray";
    case 0x43: return "initObject";
    case 0x44: return "typeof";
    case 0x45: return "targetPath";
    case 0x46: return "enumerate";
    case 0x47: return "add2";
    case 0x48: return "less2";
    case 0x49: return "equals2";
    case 0x4A: return "toNumber";
    case 0x4B: return "toString";
    case 0x4C: return "dup";
    case 0x4D: return "swap";
    case 0x4E: return "getMember";
    case 0x4F: return "setMember";
    case 0x50: return "increment";
    case 0x51: return "decrement";
    case 0x52: return "callMethod";
    case 0x53: return "newMethod";
    case 0x54: return "instanceOf";
    case 0x55: return "enumerate2";
    case 0x60: return "bitAnd";
    case 0x61: return "bitOr";
    case 0x62: return "bitXor";
    case 0x63: return "bitLShift";
    case 0x64: return "bitRShift";
    case 0x65: return "bitURShift";
    case 0x66: return "strictEquals";
    case 0x67: return "greater";
    case 0x68: return "stringGreater";
    case 0x69: return "extends";
    case 0x81: return "gotoFrame";
    case 0x83: return "getUrl";
    case 0x87: return "storeRegister";
    case 0x88: return "constants";
    case 0x8B: return "setTarget";
    case 0x8C: return "gotoLabel";
    case 0x8E: return "function2";
    case 0x8F: return "try";
    case 0x94: return "with";
    case 0x96: return "push";
    case 0x99: return "jump";
    case 0x9B: return "function";
    case 0x9A: return "getUrl2";
    case 0x9D: return "if";
    case 0x9F: return "gotoFrame2";
    default: return nullptr;
  }
}

// Listing form of a string: quotes, backslashes, newline, carriage return and tab are escaped, and
// every other byte passes through unchanged.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Uses %.15g when that reads back as the same double, else %.17g. A result without '.', 'e' or 'E'
// gets ".0", so a Double 3 prints as 3.0 while an Integer 3 prints as 3.
std::string FormatNumber(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  if (std::strtod(buf, nullptr) != d) std::snprintf(buf, sizeof buf, "%.17g", d);
  std::string s = buf;
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";  // tell doubles from integers
  return s;
}

// Registers and constant references print as r:N and c:N; the final "?" covers a Kind value
// outside the listed cases.
std::string DescribeValue(const TAsValue& v) {
  switch (v.Kind) {
    case TAsValueKind::String: return Quote(v.Str);
    case TAsValueKind::Double: return FormatNumber(v.Num);
    case TAsValueKind::Integer: return std::to_string(v.Int);
    case TAsValueKind::Boolean: return v.Int ? "true" : "false";
    case TAsValueKind::Null: return "null";
    case TAsValueKind::Undefined: return "undefined";
    case TAsValueKind::Register: return "r:" + std::to_string(v.Int);
    case TAsValueKind::Constant: return "c:" + std::to_string(v.Int);
  }
  return "?";
}

// Each nesting level adds two spaces. A label prints one level further out than its code, so L3:
// stands two spaces left of the instructions it marks.
void Disassemble(const TAsCode& code, int indent, std::string& out) {
  std::string pad(static_cast<size_t>(indent) * 2, ' ');
  for (const TAsInstr& in : code) {
    if (in.Code == kAsLabel) {
      out += pad.substr(0, pad.size() >= 2 ? pad.size() - 2 : 0) + "L" + std::to_string(in.Label) + ":\n";
      continue;
    }
    const char* name = CodeName(in.Code);
    std::string line = name ? name : "action:" + std::to_string(in.Code);
    switch (in.Code) {
      case 0x96:
      case 0x88:
        for (const TAsValue& v : in.Values) line += " " + DescribeValue(v);
        break;
      case 0x99:
      case 0x9D:
        line += " L" + std::to_string(in.Label);
        break;
      case 0x87:
        line += " " + std::to_string(in.Register);
        break;
      case 0x81:
        line += " " + std::to_string(in.Num);
        break;
      case 0x9F:
        // For gotoFrame2, a nonzero Num means play.
        line += in.Num ? " play" : " stop";
        break;
      case 0x8B:
      case 0x8C:
        line += " " + Quote(in.Text);
        break;
      case 0x83:
        line += " " + Quote(in.Text) + " " + Quote(in.Text2);
        break;
      case 0x9A:
        line += " " + std::to_string(in.Num);
        break;
      case 0x9B: {
        const TAsFuncHeader& f = *in.Func;
        line += " " + Quote(f.Name) + " (";
        for (size_t i = 0; i < f.Params.size(); ++i) line += (i ? ", " : "") + f.Params[i].first;
        line += ")";
        break;
      }
      case 0x8E: {
        const TAsFuncHeader& f = *in.Func;
        line += " " + Quote(f.Name) + " (";
        for (size_t i = 0; i < f.Params.size(); ++i) {
          if (i) line += ", ";
          line += f.Params[i].first;
          if (f.Params[i].second) line += ":r" + std::to_string(f.Params[i].second);
        }
        line += ") regs=" + std::to_string(f.RegisterCount);
        std::string flags;
        auto flag = [&](bool on, const char* n) {
          if (on) flags += std::string(flags.empty() ? "" : ",") + n;
        };
        flag(f.PreloadThis, "this");
        flag(f.PreloadArguments, "arguments");
        flag(f.PreloadSuper, "super");
        flag(f.PreloadRoot, "_root");
        flag(f.PreloadParent, "_parent");
        flag(f.PreloadGlobal, "_global");
        if (!flags.empty()) line += " preload=" + flags;
        std::string sup;
        if (f.SuppressThis) sup += "this";
        if (f.SuppressArguments) sup += std::string(sup.empty() ? "" : ",") + "arguments";
        if (f.SuppressSuper) sup += std::string(sup.empty() ? "" : ",") + "super";
        if (!sup.empty()) line += " suppress=" + sup;
        break;
      }
      case 0x8F:
        // The catch target is a register or a variable name, as CatchInRegister chooses.
        if (in.HasCatch) line += in.CatchInRegister ? " catch=r:" + std::to_string(in.Register) : " catch=" + in.Text;
        if (in.HasFinally) line += " finally";
        break;
      default:
        break;
    }
    out += pad + line + "\n";
    // A try's blocks are try, catch and finally, in that order. Block 0 gets no heading, an absent
    // catch or finally is skipped, and every instruction with blocks closes with end.
    for (size_t b = 0; b < in.Blocks.size(); ++b) {
      if (in.Code == 0x8F && b > 0) {
        if (b == 1 && !in.HasCatch) continue;
        if (b == 2 && !in.HasFinally) continue;
        out += pad + (b == 1 ? "catch" : "finally") + "\n";
      }
      Disassemble(in.Blocks[b], indent + 1, out);
    }
    if (!in.Blocks.empty()) out += pad + "end\n";
  }
}

// ---- constant pool --------------------------------------------------------------

void CountStrings(const TAsCode& code, std::map<std::string, int>& counts) {
  // Counts every pushed string across all nested blocks, function bodies included, so one pool
  // serves the whole code.
  for (const TAsInstr& in : code) {
    if (in.Code == 0x96)
      for (const TAsValue& v : in.Values)
        if (v.Kind == TAsValueKind::String) ++counts[v.Str];
    for (const TAsCode& b : in.Blocks) CountStrings(b, counts);
  }
}

// Replaces each pushed string found in index with a Constant value holding its pool position, in
// all nested blocks; strings not in the pool stay inline.
void UseConstants(TAsCode& code, const std::map<std::string, int>& index) {
  for (TAsInstr& in : code) {
    if (in.Code == 0x96) {
      for (TAsValue& v : in.Values) {
        if (v.Kind != TAsValueKind::String) continue;
        auto it = index.find(v.Str);
        if (it == index.end()) continue;
        v.Kind = TAsValueKind::Constant;
        v.Int = it->second;
        v.Str.clear();
      }
    }
    for (TAsCode& b : in.Blocks) UseConstants(b, index);
  }
}

// ---- lowering -------------------------------------------------------------------

void AddPush(TSWFActionPush& push, const TAsValue& v) {
  // Maps each value kind to a push entry; registers and constants are pushed as integers and then
  // given their own value type.
  switch (v.Kind) {
    case TAsValueKind::String: {
      size_t i = push.AddValue(TSWFVariant(v.Str));
      push.ValueInfo(i).SetValueType(ptString);  // also for the texts the library reads as null/undefined
      break;
    }
    case TAsValueKind::Double:
      push.AddValue(TSWFVariant(v.Num));
      break;
    case TAsValueKind::Integer:
      push.AddValue(TSWFVariant(static_cast<int32_t>(v.Int)));
      break;
    case TAsValueKind::Boolean:
      push.AddValue(TSWFVariant(v.Int != 0));
      break;
    case TAsValueKind::Null:
      push.AddValue(TSWFVariant(TSWFNull{}));
      break;
    case TAsValueKind::Undefined:
      push.AddValue(TSWFVariant(std::monostate{}));
      break;
    case TAsValueKind::Register: {
      size_t i = push.AddValue(TSWFVariant(static_cast<int32_t>(v.Int)));
      push.ValueInfo(i).SetValueType(ptRegister);
      break;
    }
    case TAsValueKind::Constant: {
      size_t i = push.AddValue(TSWFVariant(static_cast<int32_t>(v.Int)));
      // Pool positions below 256 use the one-byte constant form, higher ones the two-byte form.
      push.ValueInfo(i).SetValueType(v.Int < 256 ? ptConstant8 : ptConstant16);
      break;
    }
  }
}

// Places the end marker of a function or with block after its body; that end always follows its
// start, so JumpToBack is false.
template <class T>
void PlaceBlockEnd(T& owner, TSWFActionList& out) {
  owner.Marker()->JumpToBack = false;
  out.Add(owner.TakeMarker());
}

// Branches of one body: the code of a function minus nested functions, with
// the blocks of With and Try, which share its labels.
struct TLowerState {
  // Branch objects are owned here from Scan until Lower reaches the branch. A backward branch's
  // marker is placed before that, through JumpObjects.
  std::map<const TAsInstr*, std::unique_ptr<TSWFActionJump>> Jumps;  // until placed
  // Raw pointers that stay usable after ownership has moved into the output list.
  std::map<const TAsInstr*, TSWFActionJump*> JumpObjects;
  // JumpOrder and LabelOrder hold scan positions, which Lower compares to tell backward branches
  // from forward ones.
  std::map<const TAsInstr*, size_t> JumpOrder;
  std::map<int, size_t> LabelOrder;
  // All branches to each label, so their markers can all be placed when Lower reaches that label.
  std::map<int, std::vector<const TAsInstr*>> JumpsTo;
  size_t Counter = 0;
};

// Numbers instructions in order with Counter, descending into with and try blocks but not into
// function bodies, which LowerBody scans with their own state.
void Scan(const TAsCode& code, TLowerState& st) {
  for (const TAsInstr& in : code) {
    size_t pos = st.Counter++;
    if (in.Code == 0x99 || in.Code == 0x9D) {
      st.Jumps[&in] = in.Code == 0x99 ? std::make_unique<TSWFActionJump>() : std::make_unique<TSWFActionIf>();
      st.JumpObjects[&in] = st.Jumps[&in].get();
      st.JumpOrder[&in] = pos;
      st.JumpsTo[in.Label].push_back(&in);
    } else if (in.Code == kAsLabel) {
      st.LabelOrder[in.Label] = pos;
    } else if (in.Code == 0x94 || in.Code == 0x8F) {
      for (const TAsCode& b : in.Blocks) Scan(b, st);
    }
  }
}

void Lower(const TAsCode& code, TSWFActionList& out, TLowerState& st);

// Lowers one function body with fresh branch state. A branch to a label that is not in this body,
// for example one inside a nested function, raises logic_error before any action of the body is
// emitted.
void LowerBody(const TAsCode& code, TSWFActionList& out) {
  TLowerState st;
  Scan(code, st);
  for (const auto& [label, froms] : st.JumpsTo)
    if (!st.LabelOrder.count(label))
      throw std::logic_error("branch to a label outside its function: L" + std::to_string(label));
  Lower(code, out, st);
}

void Lower(const TAsCode& code, TSWFActionList& out, TLowerState& st) {
  for (const TAsInstr& in : code) {
    switch (in.Code) {
      case kAsLabel: {
        size_t here = st.LabelOrder.at(in.Label);
        for (const TAsInstr* j : st.JumpsTo[in.Label]) {
          TSWFActionJump& jump = *st.JumpObjects.at(j);
          // The direction follows scan order: with the label at position 2, a branch at position 5
          // gets JumpToBack true and a branch at position 1 gets false. Every branch's marker is
          // placed here and named after the label.
          jump.Marker()->JumpToBack = st.JumpOrder.at(j) > here;
          jump.Marker()->MarkerName = "L" + std::to_string(in.Label);
          out.Add(jump.TakeMarker());
        }
        break;
      }
      case 0x99:
      case 0x9D:
        // Moves the branch object to its own place in the output; for a backward branch its marker
        // was already placed at the label.
        out.Add(std::move(st.Jumps.at(&in)));
        break;
      case 0x96: {
        auto push = std::make_unique<TSWFActionPush>();
        for (const TAsValue& v : in.Values) AddPush(*push, v);
        out.Add(std::move(push));
        break;
      }
      case 0x88: {
        auto pool = std::make_unique<TSWFActionConstantPool>();
        // Pool entries are taken from each value's Str, as AddConstantPool stores them.
        for (const TAsValue& v : in.Values) pool->ConstantPool.push_back(v.Str);
        out.Add(std::move(pool));
        break;
      }
      case 0x87: {
        auto a = std::make_unique<TSWFActionStoreRegister>();
        a->RegisterNumber = in.Register;
        out.Add(std::move(a));
        break;
      }
      case 0x81: {
        auto a = std::make_unique<TSWFActionGotoFrame>();
        a->Frame = in.Num;
        out.Add(std::move(a));
        break;
      }
      case 0x8B: {
        auto a = std::make_unique<TSWFActionSetTarget>();
        a->TargetName = in.Text;
        out.Add(std::move(a));
        break;
      }
      case 0x8C: {
        auto a = std::make_unique<TSWFActionGoToLabel>();
        a->FrameLabel = in.Text;
        out.Add(std::move(a));
        break;
      }
      case 0x83: {
        auto a = std::make_unique<TSWFActionGetUrl>();
        a->URL = in.Text;
        a->Target = in.Text2;
        out.Add(std::move(a));
        break;
      }
      case 0x9A: {
        // in.Num is the flags byte: method in bits 0-1, 0x40 load target, 0x80 load variables.
        auto a = std::make_unique<TSWFActionGetURL2>();
        a->SendVarsMethod = static_cast<uint8_t>(in.Num & 3);
        a->LoadTargetFlag = (in.Num & 0x40) != 0;
        a->LoadVariablesFlag = (in.Num & 0x80) != 0;
        out.Add(std::move(a));
        break;
      }
      case 0x9F: {
        auto a = std::make_unique<TSWFActionGotoFrame2>();
        a->PlayFlag = in.Num != 0;
        out.Add(std::move(a));
        break;
      }
      case 0x8E: {
        const TAsFuncHeader& h = *in.Func;
        auto f = std::make_unique<TSWFActionDefineFunction2>();
        f->FunctionName = h.Name;
        for (const auto& [name, reg] : h.Params) f->AddParam(name, reg);
        f->RegisterCount = h.RegisterCount;
        f->PreloadThis = h.PreloadThis;
        f->PreloadArguments = h.PreloadArguments;
        f->PreloadSuper = h.PreloadSuper;
        f->PreloadRoot = h.PreloadRoot;
        f->PreloadParent = h.PreloadParent;
        f->PreloadGlobal = h.PreloadGlobal;
        f->SuppressThis = h.SuppressThis;
        f->SuppressArguments = h.SuppressArguments;
        f->SuppressSuper = h.SuppressSuper;
        // Keeps a pointer to the header so its end marker can follow the body, which LowerBody
        // lowers with separate labels.
        TSWFActionDefineFunction2* fp = out.Add(std::move(f));
        LowerBody(in.Blocks.at(0), out);
        PlaceBlockEnd(*fp, out);
        break;
      }
      case 0x9B: {
        const TAsFuncHeader& h = *in.Func;
        auto f = std::make_unique<TSWFActionDefineFunction>();
        f->FunctionName = h.Name;
        for (const auto& p : h.Params) f->Params.push_back(p.first);
        TSWFActionDefineFunction* fp = out.Add(std::move(f));
        LowerBody(in.Blocks.at(0), out);
        PlaceBlockEnd(*fp, out);
        break;
      }
      case 0x94: {
        TSWFActionWith* w = out.Add(std::make_unique<TSWFActionWith>());
        // With and try blocks share the enclosing body's branch state, so branches may cross their
        // borders within one function.
        Lower(in.Blocks.at(0), out, st);
        PlaceBlockEnd(*w, out);
        break;
      }
      case 0x8F: {
        auto t = std::make_unique<TSWFActionTry>();
        t->CatchBlock = in.HasCatch;
        t->FinallyBlock = in.HasFinally;
        t->CatchInRegister = in.CatchInRegister;
        t->CatchRegister = in.Register;
        t->CatchName = in.Text;
        TSWFActionTry* tp = out.Add(std::move(t));
        Lower(in.Blocks.at(0), out, st);
        // The try, catch and finally markers follow their blocks in that order; the catch and
        // finally markers are placed even when that block is absent.
        tp->TryMarker()->JumpToBack = false;
        out.Add(tp->TakeTryMarker());
        if (in.HasCatch) Lower(in.Blocks.at(1), out, st);
        tp->CatchMarker()->JumpToBack = false;
        out.Add(tp->TakeCatchMarker());
        if (in.HasFinally) Lower(in.Blocks.at(2), out, st);
        tp->FinallyMarker()->JumpToBack = false;
        out.Add(tp->TakeFinallyMarker());
        break;
      }
      default: {
        // Any other code becomes a plain action from GenerateSWFAction; a code with no action
        // class raises logic_error.
        std::unique_ptr<TSWFAction> a = GenerateSWFAction(in.Code);
        if (!a) throw std::logic_error("no action class for code " + std::to_string(in.Code));
        out.Add(std::move(a));
        break;
      }
    }
  }
}

}  // namespace

// Whole numbers in the int32 range take the integer form, e.g. 3.0 gives Integer 3. Values such as
// 2.5, 3e9, infinities and NaN stay Double.
TAsValue TAsValue::Number(double d) {
  // -0 must stay a double: the integer form would lose its sign.
  if (std::isfinite(d) && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0 &&
      !(d == 0 && std::signbit(d)))
    return {TAsValueKind::Integer, {}, 0, static_cast<int32_t>(d)};
  return {TAsValueKind::Double, {}, d, 0};
}

// Puts strings pushed at least twice into one constant pool, most used first. Ties keep the map's
// alphabetical order because the sort is stable.
void AddConstantPool(TAsCode& code) {
  std::map<std::string, int> counts;
  CountStrings(code, counts);
  std::vector<std::pair<std::string, int>> order;
  for (auto& [s, n] : counts)
    if (n >= 2) order.emplace_back(s, n);  // a string used once is cheaper inline
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::map<std::string, int> index;
  TAsInstr pool(0x88);
  // bytes starts at 2, and each string adds its length plus one terminating byte. For example, "x"
  // then "abc" bring it to 4 and then 8, with indexes 0 and 1.
  size_t bytes = 2;
  for (auto& [s, n] : order) {
    if (s.find('\0') != std::string::npos) continue;  // cannot be stored null-terminated
    // The first string that would pass 0xFFFF bytes or the kMaxPoolConstants limit ends the pool,
    // even if a shorter later string would still fit.
    if (bytes + s.size() + 1 > 0xFFFF || index.size() >= kMaxPoolConstants) break;
    bytes += s.size() + 1;
    index[s] = static_cast<int>(index.size());
    pool.Values.push_back(TAsValue::String(s));
  }
  // When no string is pushed twice, the code stays as it was and gets no pool.
  if (index.empty()) return;
  UseConstants(code, index);
  // Inserting at the front makes the pool the first instruction, ahead of every push that refers
  // to it.
  code.insert(code.begin(), std::move(pool));
}

// The top-level code is lowered as one body with its own labels.
void LowerAsCode(const TAsCode& code, TSWFActionList& out) { LowerBody(code, out); }

std::string DisassembleAs(const TAsCode& code) {
  std::string out;
  Disassemble(code, 0, out);
  return out;
}
