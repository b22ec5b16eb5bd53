/*
 * Turns the parsed files into AVM1 instruction lists: one code block per class, which builds the
 * class on _global, and one frame script holding every file's top-level statements. GenerateAs
 * registers the classes and builds their member tables with ComputeInfo, then orders them so bases
 * come first. For each class, TClassCompiler runs the scope analysis (TAnalyzer) and then emits
 * code through TGenerator. TAnalyzer must finish a function before it is generated, because the
 * generator reads the registers, preload flags and Dynamic marks that analysis stores in
 * TAsFunction. Every generator shares one label counter, so label ids are unique across the whole
 * output.
 */
#include "compiler/lib/codegen.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

// Members of the player's own classes that a subclass reaches without
// "this." (the compiler qualifies them as it does for declared members).
const std::set<std::string> kObjectMembers = {
    "__proto__", "addProperty", "hasOwnProperty", "isPropertyEnumerable", "isPrototypeOf",
    "toString",  "unwatch",     "valueOf",        "watch"};

// Added to a class's instance member set when its base class resolves to MovieClip, so that an
// unqualified use such as _x inside a method becomes this._x rather than a global or a property of
// the current target.
const std::set<std::string> kMovieClipMembers = {
    "_alpha", "_currentframe", "_droptarget", "_focusrect", "_framesloaded", "_height", "_lockroot",
    "_name", "_parent", "_quality", "_rotation", "_soundbuftime", "_target", "_totalframes", "_url",
    "_visible", "_width", "_x", "_xmouse", "_xscale", "_y", "_ymouse", "_yscale", "blendMode",
    "cacheAsBitmap", "enabled", "filters", "focusEnabled", "forceSmoothing", "hitArea", "menu",
    "opaqueBackground", "scale9Grid", "scrollRect", "tabChildren", "tabEnabled", "tabIndex",
    "trackAsMenu", "transform", "useHandCursor", "attachAudio", "attachBitmap", "attachMovie",
    "beginBitmapFill", "beginFill", "beginGradientFill", "clear", "createEmptyMovieClip",
    "createTextField", "curveTo", "duplicateMovieClip", "endFill", "getBounds", "getBytesLoaded",
    "getBytesTotal", "getDepth", "getInstanceAtDepth", "getNextHighestDepth", "getRect",
    "getSWFVersion", "getTextSnapshot", "getURL", "globalToLocal", "gotoAndPlay", "gotoAndStop",
    "hitTest", "lineGradientStyle", "lineStyle", "lineTo", "loadMovie", "loadVariables",
    "localToGlobal", "moveTo", "nextFrame", "play", "prevFrame", "removeMovieClip", "setMask",
    "startDrag", "stop", "stopDrag", "swapDepths", "unloadMovie", "onData", "onDragOut", "onDragOver",
    "onEnterFrame", "onKeyDown", "onKeyUp", "onKillFocus", "onLoad", "onMouseDown", "onMouseMove",
    "onMouseUp", "onPress", "onRelease", "onReleaseOutside", "onRollOut", "onRollOver", "onSetFocus",
    "onUnload"};

// Global functions the player's compiler turns into actions that this
// compiler does not emit (calling them by name would do nothing).
const std::set<std::string> kFlash4Actions = {"print",          "printNum", "printAsBitmap",
                                              "printAsBitmapNum", "callFrame", "ifFrameLoaded"};

// Property numbers of GetProperty and SetProperty.
const std::map<std::string, int> kPropertyIndex = {
    {"_x", 0},           {"_y", 1},          {"_xscale", 2},       {"_yscale", 3},      {"_currentframe", 4},
    {"_totalframes", 5}, {"_alpha", 6},      {"_visible", 7},      {"_width", 8},       {"_height", 9},
    {"_rotation", 10},   {"_target", 11},    {"_framesloaded", 12}, {"_name", 13},      {"_droptarget", 14},
    {"_url", 15},        {"_highquality", 16}, {"_focusrect", 17}, {"_soundbuftime", 18}, {"_quality", 19},
    {"_xmouse", 20},     {"_ymouse", 21}};

// Flags byte of GetURL2.
constexpr uint16_t kUrlLoadTarget = 0x40;     // the target is a clip, not a window
// Combined with kUrlLoadTarget and a method: loadVariables(url, mc, "GET") gives 0x40 | 0x80 | 1 =
// 0xC1, while loadVariablesNum(url, 1) gives 0x80 alone.
constexpr uint16_t kUrlLoadVariables = 0x80;  // load variables rather than a movie

// Member names of the other built-in classes a program class may extend; BuiltinMembers picks one
// of these sets by short class name.
const std::set<std::string> kArrayMembers = {"length", "concat", "join", "pop", "push", "reverse", "shift",
                                             "slice", "sort", "sortOn", "splice", "unshift"};
const std::set<std::string> kErrorMembers = {"message", "name"};
const std::set<std::string> kTextFieldMembers = {
    "_alpha", "_height", "_name", "_parent", "_rotation", "_visible", "_width", "_x", "_y", "_xscale",
    "_yscale", "autoSize", "background", "backgroundColor", "border", "borderColor", "embedFonts",
    "html", "htmlText", "length", "maxChars", "multiline", "selectable", "text", "textColor",
    "textHeight", "textWidth", "type", "variable", "wordWrap", "getTextFormat", "setTextFormat",
    "setNewTextFormat", "removeTextField", "onChanged", "onKillFocus", "onSetFocus", "onScroller"};
const std::set<std::string> kSoundMembers = {"duration", "position", "attachSound", "getVolume",
                                             "setVolume", "getPan", "setPan", "start", "stop",
                                             "loadSound", "onSoundComplete", "onLoad"};

// Matches only the last segment of the base name, as passed by ComputeInfo; any other built-in
// base (Object included) adds nothing beyond kObjectMembers, which every class gets anyway.
const std::set<std::string>* BuiltinMembers(const std::string& name) {
  if (name == "MovieClip") return &kMovieClipMembers;
  if (name == "Array") return &kArrayMembers;
  if (name == "Error") return &kErrorMembers;
  if (name == "TextField") return &kTextFieldMembers;
  if (name == "Sound") return &kSoundMembers;
  return nullptr;
}

// Keeps empty segments and never returns an empty vector, so callers may always use [0] and
// back(): "a.b.C" gives {"a", "b", "C"}, "C" gives {"C"} and "a..b" gives {"a", "", "b"}.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) return parts;
    start = dot + 1;
  }
}

// "a.b.C" gives "a.b"; a name without a dot lies in no package and gives "".
std::string PackageOf(const std::string& fullName) {
  size_t dot = fullName.rfind('.');
  return dot == std::string::npos ? std::string() : fullName.substr(0, dot);
}

// ---- the program as a whole ---------------------------------------------------------

struct TClassInfo {
  // Set together with Ready; points into the TProgram's class map, so it lives as long as the
  // parsed files do.
  TAsClass* Class = nullptr;
  // Starts from kObjectMembers, then takes the base class's set (or a built-in set) and the
  // class's own non-static members.
  std::set<std::string> Instance;              // own and inherited instance members
  // Inherited statics keep the name of the class that declares them, so a static read through a
  // subclass still addresses the base class object.
  std::map<std::string, std::string> Statics;  // static member -> declaring class
  // Lets ComputeInfo run once per class even when several subclasses reach it through their bases.
  bool Ready = false;
};

// Program-wide tables; only read once ComputeInfo has filled Infos for every class.
struct TProgram {
  std::map<std::string, TAsClass*> Classes;  // by full name
  std::map<std::string, TClassInfo> Infos;
  // Copied into each TContext, which decides what SWF 6 and SWF 7 features the generators may use.
  uint8_t Version = 8;
};

// What the code is compiled within: the class (if any), the imports.
struct TContext {
  // Only read through Resolve and ResolveClassName, for the class map and the member tables.
  const TProgram* Program = nullptr;
  const TAsClass* Class = nullptr;
  // Decides whether names found among the class's instance members resolve to this.name; static
  // methods and variable initialisers compile with false.
  bool Instance = false;  // inside an instance method or a function nested in one
  std::string File;
  // The import tables of the class or file being compiled; either may be null, and
  // ResolveClassName then skips that step.
  const std::map<std::string, std::string>* Imports = nullptr;
  const std::vector<std::string>* Wildcards = nullptr;
  uint8_t Version = 8;  // SWF version of the movie

  // DefineFunction2, registers of its own per call, try/throw, extends,
  // casts and implements.
  bool Swf7() const { return Version >= 7; }
  // StrictEquals, Greater, InstanceOf, Enumerate2.
  bool Swf6() const { return Version >= 6; }
};

// Property: a movie-clip property of the current target (_x, _alpha, ...).
enum class TRefKind { Register, Named, ThisMember, StaticMember, Arguments, Special, ClassPath, Global, Property };

// The result of name resolution: Kind picks how Read, WriteTop, Call, New and Delete reach the
// name.
struct TRef {
  TRefKind Kind = TRefKind::Global;
  uint8_t Register = 0;
  std::string Name;       // variable or member name
  std::string Path;       // class path for StaticMember and ClassPath
  TAsFunction* Owner = nullptr;  // function declaring a local
};

// The full name of a class written as `name` in the context, or "".
std::string ResolveClassName(const std::string& name, const TContext& ctx) {
  // Tries the explicit imports, then the class's own package, then each wildcard import, then the
  // bare name; the first hit wins. For class a.b.C naming D, "a.b.D" is returned when that class
  // exists, else a wildcard or top-level match.
  const auto& classes = ctx.Program->Classes;
  if (ctx.Imports) {
    auto it = ctx.Imports->find(name);
    // An explicit import is returned as written, whether or not the program defines that class.
    if (it != ctx.Imports->end()) return it->second;
  }
  if (ctx.Class) {
    std::string pkg = PackageOf(ctx.Class->FullName);
    if (!pkg.empty() && classes.count(pkg + "." + name)) return pkg + "." + name;
  }
  if (ctx.Wildcards)
    for (const std::string& w : *ctx.Wildcards)
      if (classes.count(w + "." + name)) return w + "." + name;
  if (classes.count(name)) return name;
  return "";
}

// Precedence: locals of fn and its enclosing functions (innermost first), arguments, instance
// members, statics, _root/_global/_parent, movie-clip properties, class paths, and finally a
// global name. A local shadows a member of the same name, and a member shadows a movie-clip
// property such as _x.
TRef Resolve(const std::string& name, TAsFunction* fn, const TContext& ctx) {
  TRef r;
  r.Name = name;
  for (TAsFunction* f = fn; f; f = f->Parent) {
    auto it = f->Locals.find(name);
    if (it == f->Locals.end()) continue;
    r.Owner = f;
    // Only a local of fn itself is read from its register; a local of an enclosing function is
    // reached by name through the scope chain, which is why the analyzer marks such locals
    // Captured and Allocate never gives them a register.
    if (f == fn && it->second.Register) {
      r.Kind = TRefKind::Register;
      r.Register = it->second.Register;
    } else {
      r.Kind = TRefKind::Named;
    }
    return r;
  }
  // Only inside a function; at top level "arguments" falls through to a global name.
  if (name == "arguments" && fn) {
    r.Kind = TRefKind::Arguments;
    return r;
  }
  if (ctx.Class) {
    // at() throws when ComputeInfo has not run for the class, so it must precede all analysis and
    // generation.
    const TClassInfo& info = ctx.Program->Infos.at(ctx.Class->FullName);
    if (ctx.Instance && info.Instance.count(name)) {
      r.Kind = TRefKind::ThisMember;
      return r;
    }
    auto st = info.Statics.find(name);
    if (st != info.Statics.end()) {
      r.Kind = TRefKind::StaticMember;
      r.Path = st->second;
      return r;
    }
  }
  // These three keep their own kind so Read can use a preloaded register when the analyzer gave
  // the function one.
  if (name == "_root" || name == "_global" || name == "_parent") {
    r.Kind = TRefKind::Special;
    return r;
  }
  // Reached only when no local or member has the name: such names read and write a property of the
  // current target through GetProperty and SetProperty.
  if (kPropertyIndex.count(name)) {
    r.Kind = TRefKind::Property;
    return r;
  }
  std::string cls = ResolveClassName(name, ctx);
  // A top-level class whose full name equals the written name stays Global and is read by name
  // like any other variable; only names that resolve to a different, longer path become ClassPath.
  if (!cls.empty() && cls != name) {
    r.Kind = TRefKind::ClassPath;
    r.Path = cls;
    return r;
  }
  r.Kind = TRefKind::Global;
  return r;
}

// ---- scope analysis -----------------------------------------------------------------

void Declare(TAsFunction& fn, const std::string& name, bool isParam) {
  if (fn.Locals.count(name)) return;
  TAsLocal local;
  local.IsParam = isParam;
  fn.Locals[name] = local;
  fn.LocalOrder.push_back(name);
}

// Hoisted declarations of a function body (not those of nested functions).
void CollectDecls(const TAsStmt& s, TAsFunction& fn) {
  // Walks nested statements (branches, loop bodies, blocks, case bodies, catch bodies) but no
  // expressions and no nested function bodies, so function expressions keep their declarations to
  // themselves.
  switch (s.Kind) {
    case TAsStmtKind::Var:
      for (const std::string& n : s.Names) Declare(fn, n, false);
      break;
    case TAsStmtKind::Function:
      // IsFunction tells DefineFunction not to declare the name with DefineLocal2, since
      // FunctionDecl defines it itself.
      Declare(fn, s.Func->Name, false);
      fn.Locals[s.Func->Name].IsFunction = true;
      break;
    case TAsStmtKind::ForIn:
      for (const std::string& n : s.Names) Declare(fn, n, false);
      break;
    case TAsStmtKind::Try:
      // Catch clauses are not reached by the generic recursion below, so their names and bodies
      // are handled here.
      for (const TAsCatch& c : s.Catches) {
        Declare(fn, c.Name, false);
        CollectDecls(*c.Body, fn);
      }
      break;
    default:
      break;
  }
  if (s.Init) CollectDecls(*s.Init, fn);
  if (s.Then) CollectDecls(*s.Then, fn);
  if (s.Else) CollectDecls(*s.Else, fn);
  if (s.Finally) CollectDecls(*s.Finally, fn);
  for (const auto& b : s.Body) CollectDecls(*b, fn);
  for (const TAsCase& c : s.Cases)
    for (const auto& b : c.Body) CollectDecls(*b, fn);
}

// Forward declaration: the statement and expression walks call each other.
bool ContainsSuperCall(const TAsExpr* e);
// Does not look into a statement's Func, so a super(...) inside a nested function declaration does
// not count for the enclosing constructor.
bool ContainsSuperCall(const TAsStmt* s) {
  if (!s) return false;
  if (ContainsSuperCall(s->E.get()) || ContainsSuperCall(s->E2.get()) || ContainsSuperCall(s->Update.get()))
    return true;
  if (ContainsSuperCall(s->Init.get()) || ContainsSuperCall(s->Then.get()) || ContainsSuperCall(s->Else.get()) ||
      ContainsSuperCall(s->Finally.get()))
    return true;
  for (const auto& b : s->Body)
    if (ContainsSuperCall(b.get())) return true;
  for (const auto& i : s->Inits)
    if (ContainsSuperCall(i.get())) return true;
  for (const TAsCatch& c : s->Catches)
    if (ContainsSuperCall(c.Body.get())) return true;
  for (const TAsCase& c : s->Cases) {
    if (ContainsSuperCall(c.Test.get())) return true;
    for (const auto& b : c.Body)
      if (ContainsSuperCall(b.get())) return true;
  }
  return false;
}
bool ContainsSuperCall(const TAsExpr* e) {
  if (!e) return false;
  // Only super called directly counts; super.method() calls do not stop the implicit base
  // constructor call.
  if (e->Kind == TAsExprKind::Call && e->A->Kind == TAsExprKind::Super) return true;
  if (e->Kind == TAsExprKind::Function) return false;  // a nested function's super is its own
  if (ContainsSuperCall(e->A.get()) || ContainsSuperCall(e->B.get()) || ContainsSuperCall(e->C.get())) return true;
  for (const auto& i : e->Items)
    if (ContainsSuperCall(i.get())) return true;
  return false;
}

// Scope analysis: records each function's locals, which of them nested functions capture, which
// special objects it uses, and then assigns registers. Each instance works under one TContext and
// may be reused for many functions.
class TAnalyzer {
 public:
  explicit TAnalyzer(const TContext& ctx) : ctx_(ctx) {}

  // Analyses a function and everything nested in it.
  void Function(TAsFunction& fn, TAsFunction* parent, bool implicitSuper) {
    // Parameters are declared first so they lead LocalOrder; Allocate runs last because it depends
    // on flags that the walk, including nested functions' walks, sets on this function and its
    // locals.
    fn.Parent = parent;
    for (const std::string& p : fn.Params) Declare(fn, p, true);
    for (const auto& s : fn.Body) CollectDecls(*s, fn);
    // A constructor that will get the implicit base constructor call needs super (and this)
    // preloaded, though its body never names them.
    if (implicitSuper) fn.UsesSuper = fn.UsesThis = true;
    for (auto& s : fn.Body) Stmt(*s, &fn);
    Allocate(fn);
  }

  void Stmt(TAsStmt& s, TAsFunction* fn) {
    switch (s.Kind) {
      case TAsStmtKind::Function:
        // A nested declaration is analysed completely, registers included, before the enclosing
        // function's Allocate runs.
        Function(*s.Func, fn, false);
        break;
      case TAsStmtKind::Var:
        for (const std::string& n : s.Names) Name(n, fn);
        break;
      case TAsStmtKind::ForIn:
        for (const std::string& n : s.Names) Name(n, fn);
        break;
      case TAsStmtKind::Try:
        for (TAsCatch& c : s.Catches) {
          Name(c.Name, fn);
          // The catch type is read at play time when clauses are typed, so its first segment is
          // resolved like any name, which can mark a captured local or a this use.
          if (!c.Type.empty()) Name(SplitPath(c.Type)[0], fn);
          Stmt(*c.Body, fn);
        }
        break;
      case TAsStmtKind::With:
        MarkDynamic(fn);
        break;
      default:
        break;
    }
    // E2 is the for..in target expression when no var is declared, so its names count too.
    for (auto* e : {s.E.get(), s.E2.get(), s.Update.get()})
      if (e) Expr(*e, fn);
    for (auto& i : s.Inits)
      if (i) Expr(*i, fn);
    if (s.Kind != TAsStmtKind::ForIn && s.Init) Stmt(*s.Init, fn);
    for (auto* b : {s.Then.get(), s.Else.get(), s.Finally.get()})
      if (b) Stmt(*b, fn);
    for (auto& b : s.Body) Stmt(*b, fn);
    for (TAsCase& c : s.Cases) {
      if (c.Test) Expr(*c.Test, fn);
      for (auto& b : c.Body) Stmt(*b, fn);
    }
  }

  // Sets the use flags the generator relies on later; PushThis and PushSuper fall back to reading
  // by name only when the matching register is 0.
  void Expr(TAsExpr& e, TAsFunction* fn) {
    switch (e.Kind) {
      case TAsExprKind::Ident:
        Name(e.Str, fn);
        break;
      case TAsExprKind::This:
        // At top level there is no function to flag; the generator reads "this" by name there.
        if (fn) fn->UsesThis = true;
        break;
      case TAsExprKind::Super:
        if (!fn) throw EAsError(ctx_.File, e.Pos, "'super' outside of a method");
        // Setting both means Allocate gives super and this a register, in that order after each
        // other's fixed slots.
        fn->UsesSuper = fn->UsesThis = true;
        break;
      case TAsExprKind::Function:
        // Function() walks the body itself; returning skips the generic child walk, which has
        // nothing more to see in a function expression.
        Function(*e.Func, fn, false);
        return;
      case TAsExprKind::Call:
        // Only a call of the global eval makes the function dynamic; a local or member named eval
        // is an ordinary call.
        if (e.A->Kind == TAsExprKind::Ident && e.A->Str == "eval" &&
            Resolve("eval", fn, ctx_).Kind == TRefKind::Global)
          MarkDynamic(fn);
        break;
      default:
        break;
    }
    for (auto* c : {e.A.get(), e.B.get(), e.C.get()})
      if (c) Expr(*c, fn);
    for (auto& i : e.Items) Expr(*i, fn);
  }

 private:
  // Resolve runs before the top-level check so resolution errors such as a missing Infos entry
  // surface there too.
  void Name(const std::string& name, TAsFunction* fn) {
    TRef r = Resolve(name, fn, ctx_);
    if (!fn) return;
    switch (r.Kind) {
      case TRefKind::Register:
      case TRefKind::Named:
        // The local belongs to an enclosing function: it must stay a named variable of that
        // function's activation so this function can reach it through the scope chain.
        if (r.Owner != fn) r.Owner->Locals[name].Captured = true;
        break;
      case TRefKind::ThisMember:
        fn->UsesThis = true;
        break;
      case TRefKind::Arguments:
        fn->UsesArguments = true;
        break;
      case TRefKind::Special:
        if (name == "_root") fn->UsesRoot = true;
        if (name == "_global") fn->UsesGlobal = true;
        if (name == "_parent") fn->UsesParent = true;
        break;
      default:
        break;
    }
  }

  // eval and with look names up at play time: keep every local of the
  // function and of its enclosing functions a named variable.
  static void MarkDynamic(TAsFunction* fn) {
    // Marks fn and every enclosing function, since eval or with in a nested function can reach
    // their locals by name; a null fn (top level) marks nothing.
    for (TAsFunction* f = fn; f; f = f->Parent) f->Dynamic = true;
  }

  // Register 0 is never handed out; the preloads take the next numbers in a fixed order, then
  // parameters, then the other locals. Example: a method using this and arguments with params (a,
  // b) and an uncaptured var c gets ThisReg 1, ArgumentsReg 2, a 3, b 4, c 5 and FirstTemp 6.
  void Allocate(TAsFunction& fn) {
    // Before SWF 7 a function has no registers of its own: everything is a
    // named variable of its activation.
    if (!ctx_.Swf7()) {
      // With FirstTemp 0 the body's maxReg_ starts at -1 and its temporaries come from the
      // player's four shared registers.
      fn.FirstTemp = 0;
      return;
    }
    int reg = 1;
    auto take = [&](bool used, uint8_t& slot) {
      if (used) slot = static_cast<uint8_t>(reg++);
    };
    take(fn.UsesThis, fn.ThisReg);
    take(fn.UsesArguments, fn.ArgumentsReg);
    take(fn.UsesSuper, fn.SuperReg);
    take(fn.UsesRoot, fn.RootReg);
    take(fn.UsesParent, fn.ParentReg);
    take(fn.UsesGlobal, fn.GlobalReg);
    // Parameters first, in order, then the other locals.
    for (int pass = 0; pass < 2; ++pass) {
      for (const std::string& n : fn.LocalOrder) {
        TAsLocal& l = fn.Locals[n];
        if (l.IsParam != (pass == 0)) continue;
        // Dynamic functions, captured locals and locals past register 249 stay named; the cap
        // leaves registers up to 254 for temporaries.
        if (fn.Dynamic || l.Captured || reg >= 250) continue;
        l.Register = static_cast<uint8_t>(reg++);
      }
    }
    fn.FirstTemp = static_cast<uint8_t>(reg);
  }

  // Copied because ClassContext returns by value and the analyzer may outlive the expression that
  // built it.
  const TContext ctx_;  // a copy: callers pass temporaries
};

// ---- code generation -------------------------------------------------------------------

struct TLoop {
  // Label of the statement after the loop (or switch).
  int Break = -1;
  int Continue = -1;  // -1 for switch
  // blocks_.size() when the loop began; break and continue leave through every try or with block
  // opened since.
  size_t Blocks = 0;  // try and with blocks open around the loop
};

// A try or with block being generated. Control never jumps out of such a
// block: break, continue and return set a code register, jump to the end of
// the part they are in (so that finally runs and the with scope closes) and
// are carried on from behind the block.
struct TExitBlock {
  // Exits jump here; each part of a try (try, catch, finally) sets its own End in BlockPart.
  int End = -1;          // label at the end of the current part
  // The for..in depth when the block opened; ReturnOut pops only the enumerations opened inside
  // the block before leaving it.
  int ForInDepth = 0;    // enumerations open outside the block
  bool HasCode = false;  // CodeReg is taken once an exit needs it
  uint8_t CodeReg = 0;
  struct TExit {
    int Label = -1;      // -1: return
    size_t Blocks = 0;   // blocks open around the target
  };
  // Example: a break to label L inside a try records {L, n} as code 1; the code register gets 1,
  // control jumps to End, and after the Try action CloseBlock compares the register with 1 and
  // continues with JumpOut(L, n).
  std::vector<TExit> Exits;  // code k is Exits[k - 1]
};

// Emits instructions for one function body or for top-level code into out_. A nested function gets
// a generator of its own through DefineFunction; all generators share labels_, so every label id
// is unique in the output.
class TGenerator {
 public:
  TGenerator(const TContext& ctx, int& labels) : ctx_(ctx), labels_(labels) {}

  // Top-level code; reserved registers are kept away from temporaries.
  void BeginTopLevel(TAsCode& out, std::set<uint8_t> reserved) {
    // Top-level code has no function: returns fail, var becomes DefineLocal, and this is read by
    // name. Temporaries come from registers 0 to 3 except reserved ones, e.g. {1, 2} while a class
    // definition holds its constructor and prototype there.
    out_ = &out;
    fn_ = nullptr;
    for (int r = 0; r < 4; ++r)
      if (!reserved.count(static_cast<uint8_t>(r))) free_.insert(static_cast<uint8_t>(r));
  }

  // Two passes give hoisting: every function declaration of the list is defined before any other
  // statement runs, each in source order.
  void Statements(const std::vector<std::unique_ptr<TAsStmt>>& body) {
    // Function declarations are defined before the other statements run.
    for (const auto& s : body)
      if (s->Kind == TAsStmtKind::Function) FunctionDecl(*s);
    for (const auto& s : body)
      if (s->Kind != TAsStmtKind::Function) Stmt(*s);
  }

  // DefineFunction2 of fn, DefineFunction before SWF 7 (pushes the function
  // when anonymous).
  void DefineFunction(TAsFunction& fn, const std::string& name, const TAsClass* superOf = nullptr) {
    // The header comes from the analysis; with DefineFunction (before SWF 7) only the name and
    // parameter names count, and every other field is ignored.
    TAsInstr in(ctx_.Swf7() ? 0x8E : 0x9B);
    in.Func = std::make_unique<TAsFuncHeader>();
    TAsFuncHeader& h = *in.Func;
    h.Name = name;
    // A parameter's register is 0 when it stays named, e.g. when captured or in a dynamic
    // function.
    for (const std::string& p : fn.Params) h.Params.emplace_back(p, fn.Locals.at(p).Register);
    h.PreloadThis = fn.ThisReg != 0;
    // A value without a preload register is suppressed; _root, _parent and _global have preload
    // flags only, so 0 simply leaves them unloaded.
    h.SuppressThis = fn.ThisReg == 0;
    h.PreloadArguments = fn.ArgumentsReg != 0;
    h.SuppressArguments = fn.ArgumentsReg == 0;
    h.PreloadSuper = fn.SuperReg != 0;
    h.SuppressSuper = fn.SuperReg == 0;
    h.PreloadRoot = fn.RootReg != 0;
    h.PreloadParent = fn.ParentReg != 0;
    h.PreloadGlobal = fn.GlobalReg != 0;

    // A fresh generator keeps loops, blocks, free registers and the return register of the body
    // apart from the caller's; only the label counter is shared.
    TGenerator body(ctx_, labels_);
    in.Blocks.emplace_back();
    body.out_ = &in.Blocks[0];
    body.fn_ = &fn;
    // Starting at FirstTemp - 1 makes RegisterCount cover the preloads and locals even when no
    // temporary is used: FirstTemp 6 gives maxReg_ 5 and RegisterCount 6.
    body.maxReg_ = fn.FirstTemp - 1;
    if (ctx_.Swf7()) {
      // Registers from FirstTemp to 254 belong to this call alone.
      for (int r = fn.FirstTemp; r < 255; ++r) body.free_.insert(static_cast<uint8_t>(r));
    } else {
      // The player's four registers, shared with the code that calls.
      body.shared_ = true;
      for (uint8_t r = 0; r < 4; ++r) body.free_.insert(r);
    }
    // The stack becomes 0 (argument count), super, undefined; CallMethod with an undefined name
    // calls super itself, i.e. the base constructor, and the result is popped.
    if (superOf && !ContainsSuperCallBody(fn)) {
      // A constructor without super(...) calls the base constructor first.
      body.PushInt(0);
      body.PushSuper(fn.Pos);
      body.Push(TAsValue::Undefined());
      body.Emit(0x52);
      body.Emit(0x17);
    }
    // Named locals belong to the activation from the start, so that an
    // assignment before their `var` (or from for..in and catch) stays local.
    for (const std::string& n : fn.LocalOrder) {
      const TAsLocal& l = fn.Locals.at(n);
      if (l.IsParam || l.IsFunction || l.Register) continue;
      body.PushStr(n);
      body.Emit(0x41);
    }
    body.Statements(fn.Body);
    // At least 1; the player's register 0 counts, so a body using registers 1 to 5 needs 6.
    h.RegisterCount = static_cast<uint8_t>(std::max(body.maxReg_ + 1, 1));
    // Appended after the body is generated; the body lives inside the instruction's Blocks[0].
    out_->push_back(std::move(in));
  }

  // ---- emission helpers ---------------------------------------------------------------
  void Emit(uint8_t code) { out_->emplace_back(code); }
  // Consecutive pushes share one Push action of up to 64 values: PushStr("a") then PushInt(0) give
  // one Push with two values. After a label or any other instruction a new Push starts, so a jump
  // target never lands inside a merged Push.
  void Push(TAsValue v) {
    if (!out_->empty() && out_->back().Code == 0x96 && out_->back().Values.size() < 64) {
      out_->back().Values.push_back(std::move(v));
      return;
    }
    TAsInstr in(0x96);
    in.Values.push_back(std::move(v));
    out_->push_back(std::move(in));
  }
  void PushStr(const std::string& s) { Push(TAsValue::String(s)); }
  void PushInt(int32_t i) { Push(TAsValue::Number(i)); }
  void PushReg(uint8_t r) { Push(TAsValue::Register(r)); }
  // Pre-increment: ids start at 1 and grow across all generators sharing the counter.
  int NewLabel() { return ++labels_; }
  void Label(int l) {
    TAsInstr in(kAsLabel);
    in.Label = l;
    out_->push_back(std::move(in));
  }
  void Branch(uint8_t code, int l) {
    TAsInstr in(code);
    in.Label = l;
    out_->push_back(std::move(in));
  }
  void Jump(int l) { Branch(0x99, l); }
  void If(int l) { Branch(0x9D, l); }
  // StoreRegister leaves the value on the stack, so most callers pop it next; maxReg_ follows
  // every register written for RegisterCount.
  void Store(uint8_t r) {
    TAsInstr in(0x87);
    in.Register = r;
    out_->push_back(std::move(in));
    maxReg_ = std::max<int>(maxReg_, r);
  }

  // Takes the lowest free register; outside functions sharing the player's registers the order
  // does not matter.
  uint8_t AllocTemp(TAsSourcePos pos) {
    // At top level fn_ is null, so running out always reports the four shared registers.
    if (free_.empty())
      Fail(pos, fn_ && !shared_ ? "function needs more than 255 registers"
                                : "expression too complex for the player's 4 registers");
    uint8_t r = *free_.begin();
    // In a function sharing the player's registers, 1 and 2 last: class
    // definitions hold the constructor and prototype there.
    if (shared_)
      for (uint8_t pick : {0, 3, 1, 2})
        if (free_.count(pick)) {
          r = pick;
          break;
        }
    // The register stays taken until FreeTemp; callers free temporaries once their last read has
    // been emitted.
    free_.erase(r);
    maxReg_ = std::max<int>(maxReg_, r);
    return r;
  }
  void FreeTemp(uint8_t r) { free_.insert(r); }

  [[noreturn]] void Fail(TAsSourcePos pos, const std::string& message) { throw EAsError(ctx_.File, pos, message); }

  // Pushes the value of a dotted path: a.b.C
  void PushPath(const std::string& path) {
    // "a.b.C" becomes: push "a", GetVariable, push "b", GetMember, push "C", GetMember.
    std::vector<std::string> parts = SplitPath(path);
    PushStr(parts[0]);
    Emit(0x1C);
    for (size_t i = 1; i < parts.size(); ++i) {
      PushStr(parts[i]);
      Emit(0x4E);
    }
  }

  void PushThis() {
    // Falls back to GetVariable "this" at top level, before SWF 7, and in functions whose analysis
    // found no this use.
    if (fn_ && fn_->ThisReg) {
      PushReg(fn_->ThisReg);
    } else {
      PushStr("this");
      Emit(0x1C);
    }
  }

  void PushSuper(TAsSourcePos pos) {
    // Checks the analyzer's flag, which it sets for a function where super appears or which gets
    // the implicit base constructor call.
    if (!fn_ || !fn_->UsesSuper) Fail(pos, "'super' outside of a method");
    if (fn_->SuperReg) {
      PushReg(fn_->SuperReg);
    } else {
      PushStr("super");
      Emit(0x1C);
    }
  }

  // The object a member reference belongs to.
  void PushOwner(const TRef& r) {
    // StaticMember paths name the declaring class, so an inherited static is read from the base
    // class object.
    if (r.Kind == TRefKind::ThisMember) PushThis();
    else PushPath(r.Path);
  }

  // Pushes the value of the reference; each kind mirrors how WriteTop stores into it.
  void Read(const TRef& r) {
    switch (r.Kind) {
      case TRefKind::Register:
        PushReg(r.Register);
        break;
      case TRefKind::ThisMember:
      case TRefKind::StaticMember:
        PushOwner(r);
        PushStr(r.Name);
        Emit(0x4E);
        break;
      case TRefKind::Arguments:
        if (fn_ && fn_->ArgumentsReg) {
          PushReg(fn_->ArgumentsReg);
        } else {
          PushStr("arguments");
          Emit(0x1C);
        }
        break;
      case TRefKind::Special: {
        uint8_t reg = 0;
        // A preload register only exists inside a function; at top level the name is read with
        // GetVariable.
        if (fn_) reg = r.Name == "_root" ? fn_->RootReg : r.Name == "_global" ? fn_->GlobalReg : fn_->ParentReg;
        if (reg) {
          PushReg(reg);
        } else {
          PushStr(r.Name);
          Emit(0x1C);
        }
        break;
      }
      case TRefKind::ClassPath:
        PushPath(r.Path);
        break;
      case TRefKind::Named:
      case TRefKind::Global:
        PushStr(r.Name);
        Emit(0x1C);
        break;
      case TRefKind::Property:
        // The empty target names the current clip: reading _alpha pushes "", 6 and runs
        // GetProperty.
        PushStr("");
        PushInt(kPropertyIndex.at(r.Name));
        Emit(0x22);
        break;
    }
  }

  // Stores the value on top of the stack into r; keeps a copy when want.
  void WriteTop(const TRef& r, bool want, TAsSourcePos pos) {
    switch (r.Kind) {
      case TRefKind::Register:
        Store(r.Register);
        if (!want) Emit(0x17);
        break;
      case TRefKind::ThisMember:
      case TRefKind::StaticMember: {
        uint8_t t = AllocTemp(pos);
        Store(t);
        Emit(0x17);
        PushOwner(r);
        PushStr(r.Name);
        PushReg(t);
        Emit(0x4F);
        if (want) PushReg(t);
        FreeTemp(t);
        break;
      }
      case TRefKind::Named:
      case TRefKind::Global:
        if (want) Emit(0x4C);
        PushStr(r.Name);
        Emit(0x4D);
        Emit(0x1D);
        break;
      case TRefKind::Property: {
        uint8_t t = AllocTemp(pos);
        Store(t);
        Emit(0x17);
        PushStr("");
        PushInt(kPropertyIndex.at(r.Name));
        PushReg(t);
        Emit(0x23);
        if (want) PushReg(t);
        FreeTemp(t);
        break;
      }
      default:
        // Arguments, _root, _global, _parent and class paths cannot be assignment targets.
        Fail(pos, "cannot assign to '" + r.Name + "'");
    }
  }

  bool ContainsSuperCallBody(const TAsFunction& fn) {
    for (const auto& s : fn.Body)
      if (ContainsSuperCall(s.get())) return true;
    return false;
  }

  // ---- statements ------------------------------------------------------------------------
  void FunctionDecl(const TAsStmt& s) {
    // A declaration inside a function whose name got a register is defined anonymously and stored
    // there; otherwise the named definition binds the name itself.
    TAsFunction& f = *s.Func;
    if (fn_) {
      // at() cannot miss: CollectDecls declared every function declaration of the body, nested
      // blocks included.
      const TAsLocal& l = fn_->Locals.at(f.Name);
      if (l.Register) {
        DefineFunction(f, "");
        Store(l.Register);
        Emit(0x17);
        return;
      }
    }
    DefineFunction(f, f.Name);
  }

  void Stmt(const TAsStmt& s) {
    switch (s.Kind) {
      case TAsStmtKind::Expr:
        Expr(*s.E, false);
        break;
      case TAsStmtKind::Var:
        for (size_t i = 0; i < s.Names.size(); ++i) VarDecl(s.Names[i], s.Inits[i].get(), s.Pos);
        break;
      case TAsStmtKind::Function:
        FunctionDecl(s);
        break;
      case TAsStmtKind::Block:
        for (const auto& b : s.Body) Stmt(*b);
        break;
      case TAsStmtKind::If: {
        // Condition jumps to elseL when the test is false, so the then-branch falls through.
        int elseL = NewLabel();
        Condition(*s.E, false, elseL);
        Stmt(*s.Then);
        if (s.Else) {
          int endL = NewLabel();
          Jump(endL);
          Label(elseL);
          Stmt(*s.Else);
          Label(endL);
        } else {
          Label(elseL);
        }
        break;
      }
      case TAsStmtKind::While: {
        // Continue restarts at the test; break lands after the backward jump.
        TLoop loop{NewLabel(), NewLabel()};
        Label(loop.Continue);
        Condition(*s.E, false, loop.Break);
        Loop(loop, *s.Then);
        Jump(loop.Continue);
        Label(loop.Break);
        break;
      }
      case TAsStmtKind::DoWhile: {
        // continue goes to the condition, not to the top, so the test still runs; the loop repeats
        // by jumping to top when the condition is true.
        TLoop loop{NewLabel(), NewLabel()};
        int top = NewLabel();
        Label(top);
        Loop(loop, *s.Then);
        Label(loop.Continue);
        Condition(*s.E, true, top);
        Label(loop.Break);
        break;
      }
      case TAsStmtKind::For: {
        if (s.Init) Stmt(*s.Init);
        // continue must run the update, so its label sits before it; a missing condition loops
        // until a break.
        TLoop loop{NewLabel(), NewLabel()};
        int top = NewLabel();
        Label(top);
        if (s.E) Condition(*s.E, false, loop.Break);
        Loop(loop, *s.Then);
        Label(loop.Continue);
        if (s.Update) Expr(*s.Update, false);
        Jump(top);
        Label(loop.Break);
        break;
      }
      case TAsStmtKind::ForIn:
        ForIn(s);
        break;
      case TAsStmtKind::Break:
      case TAsStmtKind::Continue: {
        bool isBreak = s.Kind == TAsStmtKind::Break;
        // The innermost entry wins; continue skips switch entries (Continue -1) to reach the
        // enclosing loop.
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it) {
          if (!isBreak && it->Continue < 0) continue;  // switch
          JumpOut(isBreak ? it->Break : it->Continue, it->Blocks);
          return;
        }
        // Fail throws, so control never falls into the next case.
        Fail(s.Pos, isBreak ? "'break' outside of a loop or switch" : "'continue' outside of a loop");
      }
      case TAsStmtKind::Return:
        Return(s);
        break;
      case TAsStmtKind::Switch:
        Switch(s);
        break;
      case TAsStmtKind::Throw:
        if (!ctx_.Swf7()) Fail(s.Pos, "'throw' needs SWF 7 or later");
        Expr(*s.E, true);
        Emit(0x2A);
        break;
      case TAsStmtKind::Try:
        Try(s);
        break;
      case TAsStmtKind::With: {
        // The object is evaluated outside the block; break, continue and return inside it leave
        // through the block end so the with scope closes.
        Expr(*s.E, true);
        TAsInstr in(0x94);
        in.Blocks.emplace_back();
        // BlockPart redirects out_ into the block, so the caller's code is restored before
        // CloseBlock appends the With action there.
        TAsCode* saved = out_;
        OpenBlock();
        BlockPart(in.Blocks[0], [&] { Stmt(*s.Then); });
        out_ = saved;
        CloseBlock(std::move(in));
        break;
      }
      case TAsStmtKind::TellTarget: {
        // The actions between address the target clip; an empty path goes
        // back to the clip the code runs in.
        if (s.E->Kind == TAsExprKind::String) {
          TAsInstr in(0x8B);
          in.Text = s.E->Str;
          out_->push_back(std::move(in));
        } else {
          Expr(*s.E, true);
          Emit(0x20);
        }
        Stmt(*s.Then);
        // SetTarget with empty text after the body, returning to the clip the code runs in.
        out_->push_back(TAsInstr(0x8B));
        break;
      }
      case TAsStmtKind::Empty:
        break;
    }
  }

  // Records how many blocks are open at the loop so break and continue can tell which blocks lie
  // between them and the loop.
  void Loop(TLoop loop, const TAsStmt& body) {
    loop.Blocks = blocks_.size();
    loops_.push_back(loop);
    Stmt(body);
    loops_.pop_back();
  }

  void VarDecl(const std::string& name, const TAsExpr* init, TAsSourcePos pos) {
    // At top level a var without a value emits nothing, and one with a value becomes DefineLocal,
    // a variable of the timeline's scope.
    if (!fn_) {
      // Timeline variables of the frame script: locals of its scope.
      if (!init) return;
      PushStr(name);
      Expr(*init, true);
      Emit(0x3C);
      return;
    }
    const TAsLocal& l = fn_->Locals.at(name);
    // A register local is only written when there is a value; a bare `var x;` leaves the register
    // as it is.
    if (l.Register) {
      if (!init) return;
      Expr(*init, true);
      Store(l.Register);
      Emit(0x17);
      return;
    }
    // DefineLocal with a value, DefineLocal2 declares it undefined in the activation.
    PushStr(name);
    if (init) {
      Expr(*init, true);
      Emit(0x3C);
    } else {
      Emit(0x41);
    }
    (void)pos;
  }

  // Jumps to target when the condition is `when`.
  void Condition(const TAsExpr& e, bool when, int target) {
    // Each ! flips the sense instead of emitting Not: `if (!a)` jumps to the else label when a is
    // true, and `!!a` comes back to the original sense.
    if (e.Kind == TAsExprKind::Unary && e.Op == "!") {
      Condition(*e.A, !when, target);
      return;
    }
    Expr(e, true);
    // If jumps on true, so jumping on false needs a Not first.
    if (!when) Emit(0x12);
    If(target);
  }

  // for (k in obj): Enumerate2 leaves null and then the names on the stack.
  void ForIn(const TAsStmt& s) {
    // Enumerate2 takes the object value; SWF 5's Enumerate takes a variable path string, hence
    // VariablePath below.
    if (ctx_.Swf6()) {
      Expr(*s.E, true);
      Emit(0x55);
    } else {
      // SWF 5 enumerates an object named by a variable path.
      std::string path = VariablePath(*s.E);
      if (path.empty()) Fail(s.E->Pos, "for..in in SWF 5 needs a variable or a dotted path such as a.b");
      PushStr(path);
      Emit(0x46);
    }
    TLoop loop{NewLabel(), NewLabel()};
    int done = NewLabel(), end = NewLabel();
    // Each round duplicates the top name and compares it with null; at null the loop ends at done,
    // where the null itself is popped.
    Label(loop.Continue);
    Emit(0x4C);
    Push(TAsValue::Null());
    Emit(0x49);
    If(done);
    // WriteTop with want false consumes the name, so the stack again ends with the names still to
    // visit.
    if (!s.Names.empty()) {
      WriteTop(Resolve(s.Names[0], fn_, ctx_), false, s.Pos);
    } else {
      AssignFromStack(*s.E2);
    }
    // The depth lets return pop the enumerations this function left on the stack.
    ++forInDepth_;
    Loop(loop, *s.Then);
    --forInDepth_;
    Jump(loop.Continue);
    // break: drop the names not yet visited, up to and including the null
    Label(loop.Break);
    PopEnumeration();
    Jump(end);
    Label(done);
    Emit(0x17);
    Label(end);
  }

  // The path GetVariable would read for e ("a.b.c", "this.x"), or "".
  std::string VariablePath(const TAsExpr& e) {
    // Registers and movie-clip properties give "", as a register local has no name GetVariable
    // could read. Member(Member(a, b), c) with a global a gives "a.b.c"; a static x of p.C gives
    // "p.C.x".
    switch (e.Kind) {
      case TAsExprKind::This:
        return "this";
      case TAsExprKind::Ident: {
        TRef r = Resolve(e.Str, fn_, ctx_);
        switch (r.Kind) {
          case TRefKind::Named:
          case TRefKind::Global:
          case TRefKind::Special:
          case TRefKind::Arguments:
            return r.Name;
          case TRefKind::ThisMember:
            return "this." + r.Name;
          case TRefKind::StaticMember:
          case TRefKind::ClassPath:
            return r.Path + (r.Kind == TRefKind::StaticMember ? "." + r.Name : "");
          default:
            return "";
        }
      }
      case TAsExprKind::Member: {
        std::string base = VariablePath(*e.A);
        return base.empty() ? "" : base + "." + e.Str;
      }
      default:
        return "";
    }
  }

  // Each round pops one value by comparing it with null, so the names left and finally the null
  // itself are removed: [null, "b", "a"] pops "a", then "b", then null and stops.
  void PopEnumeration() {
    int again = NewLabel();
    Label(again);
    Push(TAsValue::Null());
    Emit(0x49);
    Emit(0x12);
    If(again);
  }

  // Stores the value on top of the stack into an assignable expression.
  void AssignFromStack(const TAsExpr& target) {
    // An identifier target goes through WriteTop; a member or index target parks the value in a
    // temporary, since SetMember needs object and key below it.
    if (target.Kind == TAsExprKind::Ident) {
      WriteTop(Resolve(target.Str, fn_, ctx_), false, target.Pos);
      return;
    }
    uint8_t t = AllocTemp(target.Pos);
    Store(t);
    Emit(0x17);
    Expr(*target.A, true);
    if (target.Kind == TAsExprKind::Member) PushStr(target.Str);
    else Expr(*target.B, true);
    PushReg(t);
    Emit(0x4F);
    FreeTemp(t);
  }

  void Return(const TAsStmt& s) {
    if (!fn_) Fail(s.Pos, "'return' outside of a function");
    // Inside a try or with block the value goes into retReg_, which is taken once per function
    // body and never freed, then leaves through the block ends via ReturnOut.
    if (!blocks_.empty()) {
      if (!hasRetReg_) retReg_ = AllocTemp(s.Pos);
      hasRetReg_ = true;
      if (s.E) Expr(*s.E, true);
      else Push(TAsValue::Undefined());
      Store(retReg_);
      Emit(0x17);
      ReturnOut(s.Pos);
      return;
    }
    if (forInDepth_ == 0) {
      if (s.E) Expr(*s.E, true);
      else Push(TAsValue::Undefined());
      Emit(0x3E);
      return;
    }
    // Leave no enumeration behind on the stack.
    uint8_t t = 0;
    if (s.E) {
      t = AllocTemp(s.Pos);
      Expr(*s.E, true);
      Store(t);
      Emit(0x17);
    }
    for (int i = 0; i < forInDepth_; ++i) PopEnumeration();
    if (s.E) {
      PushReg(t);
      FreeTemp(t);
    } else {
      Push(TAsValue::Undefined());
    }
    Emit(0x3E);
  }

  // The value is compared with each case (===) while it stays on the stack;
  // each entry pops it before jumping to its body.
  void Switch(const TAsStmt& s) {
    // Example `switch (x) { case 1: A; default: B; case 2: C }`: x is tested against 1 and 2; no
    // match pops x and jumps to the default body B, from which control falls through into C as
    // bodies stay in source order.
    Expr(*s.E, true);
    std::vector<int> entry(s.Cases.size()), body(s.Cases.size());
    int end = NewLabel();
    int defaultIndex = -1;
    for (size_t i = 0; i < s.Cases.size(); ++i) {
      entry[i] = NewLabel();
      body[i] = NewLabel();
      if (!s.Cases[i].Test) {
        defaultIndex = static_cast<int>(i);
        continue;
      }
      // Duplicates the switch value so it stays for the next test; the StrictEquals consumes the
      // copy.
      Emit(0x4C);
      Expr(*s.Cases[i].Test, true);
      StrictEquals(s.Cases[i].Pos);
      If(entry[i]);
    }
    // No case matched: the value is popped and control goes to the default body, or past the
    // switch when there is none.
    Emit(0x17);
    Jump(defaultIndex >= 0 ? body[static_cast<size_t>(defaultIndex)] : end);
    for (size_t i = 0; i < s.Cases.size(); ++i) {
      if (!s.Cases[i].Test) continue;
      Label(entry[i]);
      Emit(0x17);
      Jump(body[i]);
    }
    // The switch takes a TLoop entry with Continue -1, so break ends it and continue passes on to
    // the enclosing loop.
    loops_.push_back({end, -1, blocks_.size()});
    for (size_t i = 0; i < s.Cases.size(); ++i) {
      Label(body[i]);
      for (const auto& b : s.Cases[i].Body) Stmt(*b);
    }
    loops_.pop_back();
    Label(end);
  }

  // Jumps to a label outside the open blocks, through their ends.
  void JumpOut(int label, size_t blocks) {
    // No block opened since the loop: a plain jump. Otherwise only the innermost block is left
    // here; CloseBlock calls JumpOut again after it, so nested blocks unwind one at a time.
    if (blocks_.size() <= blocks) {
      Jump(label);
      return;
    }
    ExitBlock({label, blocks}, {});
  }

  // Returns retReg_, through the ends of the open blocks.
  void ReturnOut(TAsSourcePos pos) {
    // Once outside all blocks, the enumerations still open are popped and retReg_ is returned.
    if (blocks_.empty()) {
      for (int i = 0; i < forInDepth_; ++i) PopEnumeration();
      PushReg(retReg_);
      Emit(0x3E);
      return;
    }
    // Only the enumerations opened inside the innermost block are popped before leaving it; outer
    // ones are popped after the blocks enclosing them.
    for (int i = blocks_.back().ForInDepth; i < forInDepth_; ++i) PopEnumeration();
    ExitBlock({-1, 0}, pos);
  }

  // The code register is allocated at the first exit and held until CloseBlock; exits to the same
  // label share a code, so two breaks out of one loop both use code 1.
  void ExitBlock(TExitBlock::TExit exit, TAsSourcePos pos) {
    TExitBlock& b = blocks_.back();
    if (!b.HasCode) b.CodeReg = AllocTemp(pos);
    b.HasCode = true;
    size_t code = 0;
    for (size_t i = 0; i < b.Exits.size() && !code; ++i)
      if (b.Exits[i].Label == exit.Label) code = i + 1;
    if (!code) {
      b.Exits.push_back(exit);
      code = b.Exits.size();
    }
    // Push code, store it, pop, then jump to the end of the current part.
    PushInt(static_cast<int32_t>(code));
    Store(b.CodeReg);
    Emit(0x17);
    Jump(b.End);
  }

  void OpenBlock() {
    TExitBlock b;
    // Records the for..in depth at the block's start for ReturnOut.
    b.ForInDepth = forInDepth_;
    blocks_.push_back(b);
  }

  void BlockPart(TAsCode& code, const std::function<void()>& body) {
    // Each part gets its own End label, so an exit from the catch part jumps to the end of the
    // catch, not of the try.
    out_ = &code;
    blocks_.back().End = NewLabel();
    body();
    const TExitBlock& b = blocks_.back();
    // The zeroing sits just before End, so only normal completion runs it; exits jump past it with
    // their own code in the register.
    if (b.HasCode && !ctx_.Swf7()) {
      // Before SWF 7 the code register is one of the player's four, which
      // functions called in the block may use too: the way out without an
      // exit sets it last thing.
      PushInt(0);
      Store(b.CodeReg);
      Emit(0x17);
    }
    Label(b.End);
  }

  // Emits the block and carries on the exits taken in it.
  void CloseBlock(TAsInstr in) {
    // In SWF 7 the code register is the function's own and is zeroed once before the block's
    // action; before SWF 7 BlockPart zeroed it at each part's end instead.
    TExitBlock b = std::move(blocks_.back());
    blocks_.pop_back();
    if (b.HasCode && ctx_.Swf7()) {
      PushInt(0);
      Store(b.CodeReg);
      Emit(0x17);
    }
    out_->push_back(std::move(in));
    // Without exits no code register exists and nothing follows the block.
    if (!b.HasCode) return;
    std::vector<int> entries;
    int after = NewLabel();
    // One test per exit code, in the order the exits were recorded; code 0 matches none and jumps
    // to after.
    for (size_t i = 0; i < b.Exits.size(); ++i) {
      entries.push_back(NewLabel());
      PushReg(b.CodeReg);
      PushInt(static_cast<int32_t>(i + 1));
      Emit(ctx_.Swf6() ? 0x66 : 0x49);  // numbers: == is === here
      If(entries.back());
    }
    Jump(after);
    // Freed once every comparison has read it, so the code carried on below may reuse the
    // register.
    FreeTemp(b.CodeReg);
    for (size_t i = 0; i < b.Exits.size(); ++i) {
      Label(entries[i]);
      // A return continues through the next enclosing block via ReturnOut; a label exit uses
      // JumpOut with the loop's block count, possibly passing through further blocks.
      if (b.Exits[i].Label < 0) ReturnOut({});
      else JumpOut(b.Exits[i].Label, b.Exits[i].Blocks);
    }
    Label(after);
  }

  void Try(const TAsStmt& s) {
    // Only typed clauses other than Object force the register form; a single `catch (e)` can bind
    // e directly.
    if (!ctx_.Swf7()) Fail(s.Pos, "'try' needs SWF 7 or later");
    TAsInstr in(0x8F);
    in.HasCatch = !s.Catches.empty();
    in.HasFinally = s.Finally != nullptr;
    // Typed catches take the value in a register and pick their clause
    // with instanceof; a value no clause takes is thrown on.
    bool typed = false;
    for (const TAsCatch& c : s.Catches)
      if (!c.Type.empty() && c.Type != "Object") typed = true;
    uint8_t caught = 0;
    if (typed) {
      // The caught value goes to a temporary; each clause then assigns it to its own name.
      caught = AllocTemp(s.Catches[0].Pos);
      in.CatchInRegister = true;
      in.Register = caught;
    } else if (in.HasCatch) {
      // Without types only the first clause counts; its name is bound by the Try action, in its
      // register when the local has one.
      const std::string& name = s.Catches[0].Name;
      TRef r = Resolve(name, fn_, ctx_);
      if (r.Kind == TRefKind::Register) {
        in.CatchInRegister = true;
        in.Register = r.Register;
      } else {
        in.Text = name;
      }
    }
    // All three parts always exist; unused ones stay empty, as the Has flags say.
    in.Blocks.resize(3);
    TAsCode* saved = out_;
    OpenBlock();
    BlockPart(in.Blocks[0], [&] { Stmt(*s.Then); });
    if (in.HasCatch && !typed) BlockPart(in.Blocks[1], [&] { Stmt(*s.Catches[0].Body); });
    if (typed) {
      // Each typed clause tests InstanceOf and skips to the next on a mismatch; a matching clause
      // assigns the value, runs its body and jumps to the end of the catch part.
      BlockPart(in.Blocks[1], [&] {
        bool all = false;
        for (const TAsCatch& c : s.Catches) {
          int next = NewLabel();
          if (!c.Type.empty() && c.Type != "Object") {
            PushReg(caught);
            PushTypeName(c.Type);
            Emit(0x54);
            Emit(0x12);
            If(next);
          } else {
            all = true;
          }
          PushReg(caught);
          WriteTop(Resolve(c.Name, fn_, ctx_), false, c.Pos);
          Stmt(*c.Body);
          Jump(blocks_.back().End);
          Label(next);
          // An untyped or Object clause takes any value, so later clauses could never run and are
          // not emitted.
          if (all) break;
        }
        // No clause took everything: the value no clause matched is thrown on.
        if (!all) {
          PushReg(caught);
          Emit(0x2A);
        }
      });
      // Freed after the catch part is generated, so the finally part may reuse the register.
      FreeTemp(caught);
    }
    if (s.Finally) BlockPart(in.Blocks[2], [&] { Stmt(*s.Finally); });
    out_ = saved;
    CloseBlock(std::move(in));
  }

  // A class named in a type position: catch (e:pkg.MyError).
  void PushTypeName(const std::string& type) {
    // A dotted type is read as a path; a simple name resolves like any identifier, locals and
    // imports included.
    if (type.find('.') != std::string::npos) PushPath(type);
    else Read(Resolve(type, fn_, ctx_));
  }

  // ---- expressions -----------------------------------------------------------------------
  static bool IsSimpleObject(const TAsExpr& e) {
    // Such objects are read twice rather than kept in a temporary, as a second read has no side
    // effects.
    return e.Kind == TAsExprKind::This || e.Kind == TAsExprKind::Ident;
  }

  void Args(const std::vector<std::unique_ptr<TAsExpr>>& items) {
    // Arguments are pushed last to first and then the count, so f(a, b) pushes b, a, 2 and the
    // first argument sits nearest the count.
    for (auto it = items.rbegin(); it != items.rend(); ++it) Expr(**it, true);
    PushInt(static_cast<int32_t>(items.size()));
  }

  // When want is false the expression leaves nothing on the stack: literals emit nothing, cases
  // ending with break get the Pop at the end, and cases that return handle want themselves.
  void Expr(const TAsExpr& e, bool want) {
    switch (e.Kind) {
      case TAsExprKind::Number:
        if (want) Push(TAsValue::Number(e.Num));
        return;
      case TAsExprKind::String:
        if (want) PushStr(e.Str);
        return;
      case TAsExprKind::Bool:
        if (want) Push(TAsValue::Boolean(e.Bool));
        return;
      case TAsExprKind::Null:
        if (want) Push(TAsValue::Null());
        return;
      case TAsExprKind::Undefined:
        if (want) Push(TAsValue::Undefined());
        return;
      case TAsExprKind::Ident:
        if (want) Read(Resolve(e.Str, fn_, ctx_));
        return;
      case TAsExprKind::This:
        if (want) PushThis();
        return;
      case TAsExprKind::Super:
        Fail(e.Pos, "'super' must be called or followed by a member");
      case TAsExprKind::Array:
        Args(e.Items);
        Emit(0x42);
        break;
      case TAsExprKind::Object:
        for (size_t i = 0; i < e.Items.size(); ++i) {
          PushStr(e.Keys[i]);
          Expr(*e.Items[i], true);
        }
        PushInt(static_cast<int32_t>(e.Items.size()));
        Emit(0x43);
        break;
      case TAsExprKind::Function:
        DefineFunction(*e.Func, "");
        break;
      case TAsExprKind::Member:
        // super.name gets its own path, which may go through an inherited accessor.
        if (e.A->Kind == TAsExprKind::Super) {
          SuperGet(e);
          break;
        }
        Expr(*e.A, true);
        PushStr(e.Str);
        Emit(0x4E);
        break;
      case TAsExprKind::Index:
        Expr(*e.A, true);
        Expr(*e.B, true);
        Emit(0x4E);
        break;
      case TAsExprKind::Call:
        Call(e, want);
        return;
      case TAsExprKind::New:
        New(e);
        break;
      case TAsExprKind::Unary:
        Unary(e);
        break;
      case TAsExprKind::Update:
        Update(e, want);
        return;
      case TAsExprKind::Binary:
        Binary(e);
        break;
      case TAsExprKind::Logical: {
        // a || b: a is duplicated and the copy tested; a true a jumps to end with a as the result,
        // otherwise a is popped and b evaluated. For && a Not is inserted so a false a is kept.
        int end = NewLabel();
        Expr(*e.A, true);
        Emit(0x4C);
        if (e.Op == "&&") Emit(0x12);
        If(end);
        Emit(0x17);
        Expr(*e.B, true);
        Label(end);
        break;
      }
      case TAsExprKind::Conditional: {
        int elseL = NewLabel(), end = NewLabel();
        Condition(*e.A, false, elseL);
        // want passes into both branches, so neither leaves a value when none is wanted.
        Expr(*e.B, want);
        Jump(end);
        Label(elseL);
        Expr(*e.C, want);
        Label(end);
        return;
      }
      case TAsExprKind::Assign:
        Assign(e, want);
        return;
      case TAsExprKind::Sequence:
        // Only the last item's value is kept, and only when wanted.
        for (size_t i = 0; i < e.Items.size(); ++i) Expr(*e.Items[i], want && i + 1 == e.Items.size());
        return;
    }
    if (!want) Emit(0x17);
  }

  static uint8_t BinaryCode(const std::string& op) {
    // Returns 0 for unknown operators; "+" is Add2, which concatenates strings and adds numbers.
    static const std::map<std::string, uint8_t> codes = {
        {"+", 0x47},   {"-", 0x0B},  {"*", 0x0C},  {"/", 0x0D},   {"%", 0x3F},   {"&", 0x60},
        {"|", 0x61},   {"^", 0x62},  {"<<", 0x63}, {">>", 0x64},  {">>>", 0x65}, {"==", 0x49},
        {"===", 0x66}, {"<", 0x48},  {">", 0x67},  {"instanceof", 0x54}};
    auto it = codes.find(op);
    return it == codes.end() ? 0 : it->second;
  }

  // b is evaluated after a and sits on top of the stack for every operator below.
  void Binary(const TAsExpr& e) {
    const std::string& op = e.Op;
    if (op == "instanceof" && !ctx_.Swf6()) Fail(e.Pos, "'instanceof' needs SWF 6 or later");
    Expr(*e.A, true);
    Expr(*e.B, true);
    // a <= b is !(a > b) and a >= b is !(a < b), as the player's own compiler does
    if (op == "!=") { Emit(0x49); Emit(0x12); return; }
    if (op == "===") { StrictEquals(e.Pos); return; }
    if (op == "!==") { StrictEquals(e.Pos); Emit(0x12); return; }
    if (op == "<=") { Greater(); Emit(0x12); return; }
    if (op == ">=") { Emit(0x48); Emit(0x12); return; }
    if (op == ">") { Greater(); return; }
    uint8_t code = BinaryCode(op);
    if (!code) Fail(e.Pos, "unsupported operator '" + op + "'");
    Emit(code);
  }

  // a > b from a and b on the stack; SWF 5 has only a < b.
  void Greater() {
    // SWF 5: StackSwap then Less2 computes b < a. For a = 3, b = 2 the stack [3, 2] becomes [2, 3]
    // and Less2 gives 2 < 3, true, as 3 > 2 should.
    if (ctx_.Swf6()) {
      Emit(0x67);
    } else {
      Emit(0x4D);
      Emit(0x48);
    }
  }

  // a === b from a and b on the stack. SWF 5 has no StrictEquals: values of
  // one type are equal exactly when == says so, so it is
  // typeof a == typeof b && a == b.
  void StrictEquals(TAsSourcePos pos) {
    if (ctx_.Swf6()) {
      Emit(0x66);
      return;
    }
    // b is popped into its temporary, a stays on the stack while copied, and TypeOf a is compared
    // with TypeOf b; different types jump to end with false. For 1 and "1": "number" vs "string"
    // gives false.
    uint8_t b = AllocTemp(pos), a = AllocTemp(pos);
    int end = NewLabel();
    Store(b);
    Emit(0x17);
    Store(a);
    Emit(0x44);
    PushReg(b);
    Emit(0x44);
    Emit(0x49);
    Emit(0x4C);
    Emit(0x12);
    If(end);
    // Types equal: the comparison result is dropped and Equals2 compares the two values from their
    // registers.
    Emit(0x17);
    PushReg(a);
    PushReg(b);
    Emit(0x49);
    Label(end);
    FreeTemp(a);
    FreeTemp(b);
  }

  void Unary(const TAsExpr& e) {
    const std::string& op = e.Op;
    if (op == "delete") {
      Delete(e);
      return;
    }
    // -a is computed as 0 - a with Subtract.
    if (op == "-") {
      PushInt(0);
      Expr(*e.A, true);
      Emit(0x0B);
      return;
    }
    Expr(*e.A, true);
    // + is ToNumber, ~ is BitXor with -1, and void evaluates the operand, pops it and pushes
    // undefined.
    if (op == "!") Emit(0x12);
    else if (op == "+") Emit(0x4A);
    else if (op == "~") { PushInt(-1); Emit(0x62); }
    else if (op == "typeof") Emit(0x44);
    else if (op == "void") { Emit(0x17); Push(TAsValue::Undefined()); }
    else Fail(e.Pos, "unsupported operator '" + op + "'");
  }

  void Delete(const TAsExpr& e) {
    const TAsExpr& t = *e.A;
    // Members and indexed elements use Delete with object and key; a plain name uses Delete2
    // unless it is a member, which needs its owner.
    if (t.Kind == TAsExprKind::Member) {
      Expr(*t.A, true);
      PushStr(t.Str);
      Emit(0x3A);
    } else if (t.Kind == TAsExprKind::Index) {
      Expr(*t.A, true);
      Expr(*t.B, true);
      Emit(0x3A);
    } else {
      TRef r = Resolve(t.Str, fn_, ctx_);
      if (r.Kind == TRefKind::ThisMember || r.Kind == TRefKind::StaticMember) {
        PushOwner(r);
        PushStr(r.Name);
        Emit(0x3A);
      } else if (r.Kind == TRefKind::Named || r.Kind == TRefKind::Global) {
        PushStr(r.Name);
        Emit(0x3B);
      } else {
        // Pushes the result delete would give for these, without emitting any deletion.
        Push(TAsValue::Boolean(false));  // registers and special names cannot be deleted
      }
    }
  }

  // Arguments go first so the constructor reference ends on top, as NewObject and NewMethod
  // expect.
  void New(const TAsExpr& e) {
    Args(e.Items);
    const TAsExpr& c = *e.A;
    if (c.Kind == TAsExprKind::Ident) {
      TRef r = Resolve(c.Str, fn_, ctx_);
      if (r.Kind == TRefKind::Named || r.Kind == TRefKind::Global) {
        PushStr(r.Name);
        Emit(0x40);
        return;
      }
      if (r.Kind == TRefKind::ThisMember || r.Kind == TRefKind::StaticMember) {
        PushOwner(r);
        PushStr(r.Name);
        Emit(0x53);
        return;
      }
      // A class path "a.b.C" becomes NewMethod on the value of a.b with name "C"; a path of one
      // segment is constructed by name with NewObject.
      if (r.Kind == TRefKind::ClassPath) {
        std::vector<std::string> parts = SplitPath(r.Path);
        if (parts.size() == 1) {
          PushStr(parts[0]);
          Emit(0x40);
          return;
        }
        PushPath(r.Path.substr(0, r.Path.rfind('.')));
        PushStr(parts.back());
        Emit(0x53);
        return;
      }
      // Registers and other values: NewMethod with an undefined name constructs the value itself.
      Read(r);
      Push(TAsValue::Undefined());
      Emit(0x53);
      return;
    }
    if (c.Kind == TAsExprKind::Member) {
      Expr(*c.A, true);
      PushStr(c.Str);
      Emit(0x53);
      return;
    }
    if (c.Kind == TAsExprKind::Index) {
      Expr(*c.A, true);
      Expr(*c.B, true);
      Emit(0x53);
      return;
    }
    Expr(c, true);
    Push(TAsValue::Undefined());
    Emit(0x53);
  }

  // The send-variables method of getURL() and the load functions: a
  // constant "GET" or "POST".
  uint16_t UrlMethod(const std::string& name, const TAsExpr& m) {
    // Accepts only a constant string: "GET" gives 1, "POST" gives 2; any other value, even a
    // variable holding one, fails.
    if (m.Kind != TAsExprKind::String || (m.Str != "GET" && m.Str != "POST"))
      Fail(m.Pos, "the method of " + name + "() must be \"GET\" or \"POST\"");
    return m.Str == "GET" ? 1 : 2;
  }

  // Global functions the player's compiler turns into actions.
  bool BuiltinCall(const TAsExpr& e, bool want) {
    // Reached only when the callee is an identifier that resolves to a global name, so a local or
    // member called trace is an ordinary call.
    const std::string& name = e.A->Str;
    const auto& args = e.Items;
    auto expectArgs = [&](size_t n) {
      if (args.size() != n)
        Fail(e.Pos, name + "() takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s"));
    };
    // Unlike Args, evaluates the arguments in source order: substring(s, 1, 2) pushes s, 1, 2
    // before its action. An action that gives no result gets an undefined pushed when the call's
    // value is wanted.
    auto simple = [&](size_t n, uint8_t code, bool pushes) {
      expectArgs(n);
      for (const auto& a : args) Expr(*a, true);
      Emit(code);
      if (pushes && !want) Emit(0x17);
      if (!pushes && want) Push(TAsValue::Undefined());
    };
    if (name == "trace") simple(1, 0x26, false);
    else if (name == "getTimer") simple(0, 0x34, true);
    else if (name == "int") simple(1, 0x18, true);
    else if (name == "random") simple(1, 0x30, true);
    else if (name == "chr") simple(1, 0x33, true);
    else if (name == "ord") simple(1, 0x32, true);
    else if (name == "mbchr") simple(1, 0x37, true);
    else if (name == "mbord") simple(1, 0x36, true);
    else if (name == "length") simple(1, 0x14, true);
    else if (name == "mblength") simple(1, 0x31, true);
    else if (name == "substring") simple(3, 0x15, true);
    else if (name == "mbsubstring") simple(3, 0x35, true);
    else if (name == "eval") simple(1, 0x1C, true);
    else if (name == "targetPath") simple(1, 0x45, true);
    else if (name == "play") simple(0, 0x06, false);
    else if (name == "stop") simple(0, 0x07, false);
    else if (name == "nextFrame") simple(0, 0x04, false);
    else if (name == "prevFrame") simple(0, 0x05, false);
    else if (name == "stopAllSounds") simple(0, 0x09, false);
    else if (name == "toggleHighQuality") simple(0, 0x08, false);
    else if (name == "stopDrag") simple(0, 0x28, false);
    else if (name == "set") simple(2, 0x1D, false);
    else if (name == "gotoAndStop" || name == "gotoAndPlay") {
      expectArgs(1);
      bool play = name == "gotoAndPlay";
      const TAsExpr& f = *args[0];
      // A constant integer frame becomes GotoFrame with a 0-based number: gotoAndStop(5) stores 4,
      // and gotoAndPlay adds Play. A string becomes GoToLabel; anything else is evaluated at play
      // time by GotoFrame2 with its play flag.
      if (f.Kind == TAsExprKind::Number && f.IsInteger && f.Num >= 1 && f.Num <= 65536) {
        TAsInstr in(0x81);
        in.Num = static_cast<uint16_t>(f.Num - 1);
        out_->push_back(std::move(in));
        if (play) Emit(0x06);
      } else if (f.Kind == TAsExprKind::String) {
        TAsInstr in(0x8C);
        in.Text = f.Str;
        out_->push_back(std::move(in));
        if (play) Emit(0x06);
      } else {
        Expr(f, true);
        TAsInstr in(0x9F);
        in.Num = play ? 1 : 0;
        out_->push_back(std::move(in));
      }
      if (want) Push(TAsValue::Undefined());
    } else if (name == "getURL" || name == "fscommand") {
      // GetURL with constant strings, GetURL2 otherwise; fscommand is a
      // request for "FSCommand:name".
      bool fs = name == "fscommand";
      if (args.empty() || args.size() > (fs ? 2u : 3u))
        Fail(e.Pos, name + "() takes " + (fs ? "1 or 2 arguments" : "1 to 3 arguments"));
      // Only the third argument gives a method; with two or fewer it is 0.
      uint16_t method = args.size() == 3 ? UrlMethod(name, *args[2]) : 0;
      const TAsExpr* target = args.size() > 1 ? args[1].get() : nullptr;
      bool constant = args[0]->Kind == TAsExprKind::String && (!target || target->Kind == TAsExprKind::String);
      // Constant URL and target without a method use GetURL: fscommand("x", "y") requests
      // "FSCommand:x" into target "y". With a method, e.g. getURL("a", "_self", "POST"), GetURL2
      // is used with Num 2.
      if (constant && method == 0) {
        TAsInstr in(0x83);
        in.Text = (fs ? "FSCommand:" : "") + args[0]->Str;
        in.Text2 = target ? target->Str : "";
        out_->push_back(std::move(in));
      } else {
        // A computed fscommand joins "FSCommand:" and the command with Add2; a missing target
        // becomes the empty string.
        if (fs) PushStr("FSCommand:");
        Expr(*args[0], true);
        if (fs) Emit(0x47);
        if (target) Expr(*target, true);
        else PushStr("");
        TAsInstr in(0x9A);
        in.Num = method;
        out_->push_back(std::move(in));
      }
      if (want) Push(TAsValue::Undefined());
    } else if (name == "getProperty" || name == "setProperty") {
      bool set = name == "setProperty";
      expectArgs(set ? 3 : 2);
      const TAsExpr& p = *args[1];
      // The property must be written as a bare name from kPropertyIndex: setProperty(mc, _x, 10)
      // pushes mc, 0, 10 and runs SetProperty.
      auto prop = p.Kind == TAsExprKind::Ident ? kPropertyIndex.find(p.Str) : kPropertyIndex.end();
      if (prop == kPropertyIndex.end())
        Fail(p.Pos, "the second argument of " + name + "() must be a property name such as _x");
      Expr(*args[0], true);
      Push(TAsValue::Number(prop->second));
      if (set) Expr(*args[2], true);
      Emit(set ? 0x23 : 0x22);
      if (set && want) Push(TAsValue::Undefined());
      if (!set && !want) Emit(0x17);
    } else if (name == "duplicateMovieClip") {
      // Depths given to scripts start at 16384 below the depths the player uses.
      expectArgs(3);
      // Target, new name and depth are pushed in source order, the depth shifted by 16384: depth 1
      // becomes 16385 before CloneSprite.
      for (const auto& a : args) Expr(*a, true);
      Push(TAsValue::Number(16384));
      Emit(0x47);
      Emit(0x24);
      if (want) Push(TAsValue::Undefined());
    } else if (name == "removeMovieClip") {
      simple(1, 0x25, false);
    } else if (name == "startDrag") {
      // Popped as target, lock centre, constrain flag, then bottom, right,
      // top, left when constrained.
      if (args.size() != 1 && args.size() != 2 && args.size() != 6)
        Fail(e.Pos, "startDrag() takes 1, 2 or 6 arguments");
      // Source order is target, lock, left, top, right, bottom; the four bounds are pushed first
      // so that they are popped last, bottom first.
      bool constrain = args.size() == 6;
      if (constrain)
        for (size_t i = 2; i < 6; ++i) Expr(*args[i], true);
      Push(TAsValue::Number(constrain ? 1 : 0));
      if (args.size() < 2) {
        Push(TAsValue::Boolean(false));
      } else if (args[1]->Kind == TAsExprKind::Bool) {
        Push(TAsValue::Boolean(args[1]->Bool));
      } else {
        // made a boolean: some players take only exactly 1 as true
        Expr(*args[1], true);
        // Two Nots turn any value into true or false.
        Emit(0x12);
        Emit(0x12);
      }
      Expr(*args[0], true);
      Emit(0x27);
      if (want) Push(TAsValue::Undefined());
    } else if (name == "loadMovie" || name == "loadMovieNum" || name == "loadVariables" ||
               name == "loadVariablesNum" || name == "unloadMovie" || name == "unloadMovieNum") {
      // GetURL2 into a clip (flagged) or into a level ("_levelN" as a
      // window name); unloading loads the empty URL.
      bool unload = name.rfind("unload", 0) == 0;
      bool level = name.size() > 3 && name.compare(name.size() - 3, 3, "Num") == 0;
      uint16_t flags = level ? 0 : kUrlLoadTarget;
      if (name.find("Variables") != std::string::npos) flags |= kUrlLoadVariables;
      if (unload) {
        expectArgs(1);
        PushStr("");
      } else {
        if (args.size() != 2 && args.size() != 3) Fail(e.Pos, name + "() takes 2 or 3 arguments");
        if (args.size() == 3) flags |= UrlMethod(name, *args[2]);
        Expr(*args[0], true);
      }
      const TAsExpr& target = *args[unload ? 0 : 1];
      if (!level) {
        Expr(target, true);
      } else if (target.Kind == TAsExprKind::Number && target.IsInteger && target.Num >= 0 &&
                 target.Num <= 2147483647) {
        PushStr("_level" + std::to_string(static_cast<int64_t>(target.Num)));
      } else {
        PushStr("_level");
        Expr(target, true);
        Emit(0x47);
      }
      TAsInstr in(0x9A);
      in.Num = flags;
      out_->push_back(std::move(in));
      if (want) Push(TAsValue::Undefined());
    } else if (kFlash4Actions.count(name)) {
      Fail(e.Pos, "the global function " + name + "() is not supported by this compiler");
    } else {
      // Not a built-in: Call goes on with an ordinary function call.
      return false;
    }
    return true;
  }

  // The class or interface of the program that a callee names, or "".
  std::string CastType(const TAsExpr& c) {
    // Builds the dotted path from a member chain, e.g. a.b.C gives root a and path ".b.C"; only an
    // identifier root qualifies.
    std::string path;
    const TAsExpr* root = &c;
    while (root->Kind == TAsExprKind::Member) {
      path = "." + root->Str + path;
      root = root->A.get();
    }
    if (root->Kind != TAsExprKind::Ident) return "";
    TRef r = Resolve(root->Str, fn_, ctx_);
    if (path.empty()) {
      if (r.Kind == TRefKind::ClassPath) return r.Path;
      if (r.Kind != TRefKind::Global) return "";
      // the conversion functions stay calls
      static const std::set<std::string> kConversions = {"Number", "String", "Boolean", "Object", "Array"};
      // Number(x), String(x) and the like stay conversions even if a class of the name exists.
      if (kConversions.count(c.Str)) return "";
      // Gives the name itself for a top-level program class, so MyClass(x) is a cast, and "" for
      // anything else.
      return ResolveClassName(c.Str, ctx_);
    }
    if (r.Kind != TRefKind::Global) return "";
    path = root->Str + path;
    // A dotted callee counts only when its root is a plain global name and the full path is a
    // class of the program.
    return ctx_.Program->Classes.count(path) ? path : "";
  }

  void Call(const TAsExpr& e, bool want) {
    const TAsExpr& c = *e.A;
    // Only a one-argument call of a class or interface is a cast; in SWF 7 CastOp finds the class
    // below the value.
    if (e.Items.size() == 1) {
      std::string type = CastType(c);
      if (!type.empty()) {
        // A cast: the object when it is an instance of the class (or
        // implements the interface), else null. Before SWF 7 there is no
        // such check: the object as it is.
        if (ctx_.Swf7()) PushPath(type);
        Expr(*e.Items[0], true);
        if (ctx_.Swf7()) Emit(0x2B);
        if (!want) Emit(0x17);
        return;
      }
    }
    if (c.Kind == TAsExprKind::Ident) {
      TRef r = Resolve(c.Str, fn_, ctx_);
      // A builtin applies only when the name is not shadowed by a local, member or class path.
      if (r.Kind == TRefKind::Global && BuiltinCall(e, want)) return;
      {
        Args(e.Items);
        switch (r.Kind) {
          case TRefKind::Named:
          case TRefKind::Global:
            PushStr(r.Name);
            Emit(0x3D);
            break;
          case TRefKind::ThisMember:
          case TRefKind::StaticMember:
            PushOwner(r);
            PushStr(r.Name);
            Emit(0x52);
            break;
          // Register, arguments and special values are called as values: CallMethod with an
          // undefined name calls the value itself.
          default:
            Read(r);
            Push(TAsValue::Undefined());
            Emit(0x52);
            break;
        }
      }
    } else if (c.Kind == TAsExprKind::Super) {
      // super(...) calls the base constructor through the super object.
      Args(e.Items);
      PushSuper(c.Pos);
      Push(TAsValue::Undefined());
      Emit(0x52);
    } else if (c.Kind == TAsExprKind::Member) {
      Args(e.Items);
      // super.m(...) calls m on the super object; this stays the current object.
      if (c.A->Kind == TAsExprKind::Super) PushSuper(c.Pos);
      else Expr(*c.A, true);
      PushStr(c.Str);
      Emit(0x52);
    } else if (c.Kind == TAsExprKind::Index) {
      Args(e.Items);
      Expr(*c.A, true);
      Expr(*c.B, true);
      Emit(0x52);
    } else {
      Args(e.Items);
      Expr(c, true);
      Push(TAsValue::Undefined());
      Emit(0x52);
    }
    if (!want) Emit(0x17);
  }

  // Drops the trailing "=": "+=" gives "+" and ">>>=" gives ">>>".
  static std::string CompoundOp(const std::string& op) { return op.substr(0, op.size() - 1); }

  // ++ and -- use Increment and Decrement; the other operators go through the binary table.
  void ApplyOp(const std::string& op, TAsSourcePos pos) {
    if (op == "++") { Emit(0x50); return; }
    if (op == "--") { Emit(0x51); return; }
    uint8_t code = BinaryCode(op);
    if (!code) Fail(pos, "unsupported operator '" + op + "='");
    Emit(code);
  }

  // A member target: pushes object and name; with `again`, makes them
  // available a second time through PushTargetAgain.
  struct TTarget {
    // Where PushTarget kept the object and key so that PushTargetAgain reads them instead of
    // evaluating them again.
    uint8_t ObjTemp = 0, KeyTemp = 0;
    bool ObjInTemp = false, KeyInTemp = false;
  };

  TTarget PushTarget(const TAsExpr& t, bool again) {
    TTarget tt;
    // Identifier targets are instance or static members here: owner and name are pushed again in
    // full each time, without temporaries.
    if (t.Kind == TAsExprKind::Ident) {
      TRef r = Resolve(t.Str, fn_, ctx_);
      PushOwner(r);
      PushStr(r.Name);
      return tt;
    }
    if (t.A->Kind == TAsExprKind::Super) Fail(t.Pos, "cannot assign to a member of 'super'");
    Expr(*t.A, true);
    // A complex object such as f().x is evaluated once and kept; StoreRegister leaves it on the
    // stack for the first use.
    if (again && !IsSimpleObject(*t.A)) {
      tt.ObjInTemp = true;
      tt.ObjTemp = AllocTemp(t.Pos);
      Store(tt.ObjTemp);
    }
    if (t.Kind == TAsExprKind::Member) {
      PushStr(t.Str);
    } else {
      Expr(*t.B, true);
      bool constant = t.B->Kind == TAsExprKind::Number || t.B->Kind == TAsExprKind::String;
      // Before SWF 7 a named key is read again rather than kept in one of
      // the player's registers, which a function called meanwhile may use.
      if (!ctx_.Swf7() && t.B->Kind == TAsExprKind::Ident) constant = true;
      // Non-constant keys are kept so side effects run once: in a[i++] += 1 the key i++ is
      // evaluated only once.
      if (again && !constant) {
        tt.KeyInTemp = true;
        tt.KeyTemp = AllocTemp(t.Pos);
        Store(tt.KeyTemp);
      }
    }
    return tt;
  }

  void PushTargetAgain(const TAsExpr& t, const TTarget& tt) {
    if (t.Kind == TAsExprKind::Ident) {
      TRef r = Resolve(t.Str, fn_, ctx_);
      PushOwner(r);
      PushStr(r.Name);
      return;
    }
    if (tt.ObjInTemp) PushReg(tt.ObjTemp);
    else Expr(*t.A, true);
    if (t.Kind == TAsExprKind::Member) PushStr(t.Str);
    else if (tt.KeyInTemp) PushReg(tt.KeyTemp);
    else Expr(*t.B, true);
  }

  // Freed after the second use has been read, so later temporaries may reuse these registers.
  void ReleaseTarget(const TTarget& tt) {
    if (tt.KeyInTemp) FreeTemp(tt.KeyTemp);
    if (tt.ObjInTemp) FreeTemp(tt.ObjTemp);
  }

  // Anything but an identifier counts as a member target; for an identifier the resolved reference
  // is returned through ref and only instance or static members count.
  bool IsMemberTarget(const TAsExpr& t, TRef* ref) {
    if (t.Kind != TAsExprKind::Ident) return true;
    *ref = Resolve(t.Str, fn_, ctx_);
    return ref->Kind == TRefKind::ThisMember || ref->Kind == TRefKind::StaticMember;
  }

  // Sets a member from [object, name, value] on the stack; keeps the value when want.
  void SetMemberKeep(bool want, TAsSourcePos pos) {
    // With want, the value is copied to a temporary (StoreRegister keeps it for SetMember) and
    // pushed again afterwards.
    if (!want) {
      Emit(0x4F);
      return;
    }
    uint8_t t = AllocTemp(pos);
    Store(t);
    Emit(0x4F);
    PushReg(t);
    FreeTemp(t);
  }

  // An implicit accessor (get or set) declared in a class the current class
  // extends: super.name then goes through __get__name / __set__name, as a
  // plain member access through super would reach this class's own accessor.
  bool SuperAccessor(const std::string& name) const {
    // Walks the chain of base classes known to the program; the seen set stops on a cycle, and a
    // base outside the program (such as MovieClip) ends the search with false.
    if (!ctx_.Class) return false;
    std::set<std::string> seen;
    for (std::string base = ctx_.Class->BaseFullName; !base.empty() && seen.insert(base).second;) {
      auto it = ctx_.Program->Classes.find(base);
      if (it == ctx_.Program->Classes.end()) return false;
      for (const TAsMember& m : it->second->Members)
        if (m.Name == name && !m.IsStatic && (m.Kind == TAsMemberKind::Getter || m.Kind == TAsMemberKind::Setter))
          return true;
      base = it->second->BaseFullName;
    }
    return false;
  }

  // Pushes super.name.
  void SuperGet(const TAsExpr& t) {
    // An inherited accessor is called directly as super.__get__name() with no arguments; otherwise
    // the member is read from the super object.
    if (SuperAccessor(t.Str)) {
      PushInt(0);
      PushSuper(t.Pos);
      PushStr("__get__" + t.Str);
      Emit(0x52);
    } else {
      PushSuper(t.Pos);
      PushStr(t.Str);
      Emit(0x4E);
    }
  }

  // super.name = the value on top of the stack; keeps the value when want.
  void SuperSetTop(const TAsExpr& t, bool want) {
    // With want, StoreRegister keeps a copy of the value for the result while the original is
    // consumed by the store.
    uint8_t keep = 0;
    if (want) {
      keep = AllocTemp(t.Pos);
      Store(keep);
    }
    if (SuperAccessor(t.Str)) {
      // The value below stays as the only argument: [v, 1, super, "__set__name"] runs CallMethod,
      // and the setter's result is popped.
      PushInt(1);
      PushSuper(t.Pos);
      PushStr("__set__" + t.Str);
      Emit(0x52);
      Emit(0x17);
    } else {
      // SetMember needs super and the name below the value, so the value is parked in a temporary
      // first.
      uint8_t v = AllocTemp(t.Pos);
      Store(v);
      Emit(0x17);
      PushSuper(t.Pos);
      PushStr(t.Str);
      PushReg(v);
      Emit(0x4F);
      FreeTemp(v);
    }
    if (want) {
      PushReg(keep);
      FreeTemp(keep);
    }
  }

  void AssignSuper(const TAsExpr& e, bool want) {
    const TAsExpr& t = *e.A;
    if (e.Op != "=") {
      SuperGet(t);
      Expr(*e.B, true);
      ApplyOp(CompoundOp(e.Op), e.Pos);
    } else if (!SuperAccessor(t.Str) && !want) {
      PushSuper(t.Pos);
      PushStr(t.Str);
      Expr(*e.B, true);
      Emit(0x4F);
      return;
    } else {
      Expr(*e.B, true);
    }
    SuperSetTop(t, want);
  }

  void UpdateSuper(const TAsExpr& e, bool want) {
    const TAsExpr& t = *e.A;
    SuperGet(t);
    // Postfix with a result: the old value is kept in a temporary and pushed after the new value
    // is stored.
    if (want && !e.Prefix) {
      uint8_t old = AllocTemp(e.Pos);
      Store(old);
      ApplyOp(e.Op, e.Pos);
      SuperSetTop(t, false);
      PushReg(old);
      FreeTemp(old);
      return;
    }
    ApplyOp(e.Op, e.Pos);
    SuperSetTop(t, want);
  }

  void Assign(const TAsExpr& e, bool want) {
    const TAsExpr& t = *e.A;
    bool compound = e.Op != "=";
    TRef r;
    if (t.Kind == TAsExprKind::Member && t.A->Kind == TAsExprKind::Super) {
      AssignSuper(e, want);
      return;
    }
    if (!IsMemberTarget(t, &r)) {
      // A plain assignment to a name with no result needed is SetVariable with name then value,
      // avoiding the swap in WriteTop.
      if (r.Kind == TRefKind::Named || r.Kind == TRefKind::Global) {
        if (!compound && !want) {
          PushStr(r.Name);
          Expr(*e.B, true);
          Emit(0x1D);
          return;
        }
      } else if (r.Kind == TRefKind::Property) {
        // Likewise a property becomes SetProperty on the current target directly.
        if (!compound && !want) {
          PushStr("");
          PushInt(kPropertyIndex.at(r.Name));
          Expr(*e.B, true);
          Emit(0x23);
          return;
        }
      } else if (r.Kind != TRefKind::Register) {
        // Registers fall through to the general path; arguments, special names and class paths are
        // rejected.
        Fail(t.Pos, "cannot assign to '" + t.Str + "'");
      }
      if (compound) {
        Read(r);
        Expr(*e.B, true);
        ApplyOp(CompoundOp(e.Op), e.Pos);
      } else {
        Expr(*e.B, true);
      }
      WriteTop(r, want, e.Pos);
      return;
    }
    // Only a compound assignment needs the target a second time, to read the old value. Example
    // o.x += 2 with o an identifier: o, "x", o, "x", GetMember, 2, Add2, SetMember.
    TTarget tt = PushTarget(t, compound);
    if (compound) {
      PushTargetAgain(t, tt);
      Emit(0x4E);
      Expr(*e.B, true);
      ApplyOp(CompoundOp(e.Op), e.Pos);
    } else {
      Expr(*e.B, true);
    }
    ReleaseTarget(tt);
    SetMemberKeep(want, e.Pos);
  }

  void Update(const TAsExpr& e, bool want) {
    const TAsExpr& t = *e.A;
    TRef r;
    if (t.Kind == TAsExprKind::Member && t.A->Kind == TAsExprKind::Super) {
      UpdateSuper(e, want);
      return;
    }
    if (!IsMemberTarget(t, &r)) {
      if (r.Kind != TRefKind::Register && r.Kind != TRefKind::Named && r.Kind != TRefKind::Global &&
          r.Kind != TRefKind::Property)
        Fail(t.Pos, "cannot assign to '" + t.Str + "'");
      // Postfix with a result: the old value is duplicated and stays below. With x = 5, [5]
      // becomes [5, 5], Increment gives [5, 6], and the write consumes 6, leaving 5.
      Read(r);
      if (want && !e.Prefix) {
        // old value stays below
        Emit(0x4C);
        ApplyOp(e.Op, e.Pos);
        WriteTop(r, false, e.Pos);
      } else {
        ApplyOp(e.Op, e.Pos);
        WriteTop(r, want, e.Pos);
      }
      return;
    }
    // The target is pushed twice, once for GetMember and once left below for SetMember.
    TTarget tt = PushTarget(t, true);
    PushTargetAgain(t, tt);
    Emit(0x4E);
    ReleaseTarget(tt);
    // Postfix with a result: StoreRegister keeps the old value on the stack for the operator while
    // the temporary holds it for the result.
    if (want && !e.Prefix) {
      uint8_t old = AllocTemp(e.Pos);
      Store(old);
      ApplyOp(e.Op, e.Pos);
      Emit(0x4F);
      PushReg(old);
      FreeTemp(old);
      return;
    }
    ApplyOp(e.Op, e.Pos);
    SetMemberKeep(want, e.Pos);
  }

  const TContext ctx_;  // a copy: callers pass temporaries
  // Shared with every generator of the output, so labels never collide across functions, classes
  // and the script.
  int& labels_;
  // Where instructions go; BlockPart redirects it into a block's code and callers restore it.
  TAsCode* out_ = nullptr;
  // The function being generated, null at top level.
  TAsFunction* fn_ = nullptr;
  // An ordered set, so AllocTemp takes the lowest free register unless shared_ changes the order.
  std::set<uint8_t> free_;
  // Highest register written, used for the function's RegisterCount.
  int maxReg_ = 0;
  // Enclosing loops and switches, innermost last.
  std::vector<TLoop> loops_;
  // Enclosing try and with blocks, innermost last.
  std::vector<TExitBlock> blocks_;
  bool shared_ = false;  // temporaries in the player's 4 registers (functions before SWF 7)
  bool hasRetReg_ = false;
  uint8_t retReg_ = 0;  // the value of a return taken inside a block
  // Enclosing for..in loops of this body whose names are still on the stack.
  int forInDepth_ = 0;
};

// ---- classes -----------------------------------------------------------------------------

TContext ClassContext(const TProgram& program, const TAsClass& c, bool instance) {
  // Class code resolves names against the class's imports and package; instance selects whether
  // this.member lookups apply.
  TContext ctx;
  ctx.Program = &program;
  ctx.Class = &c;
  ctx.Instance = instance;
  ctx.File = c.File;
  ctx.Imports = &c.Imports;
  ctx.Wildcards = &c.WildcardImports;
  ctx.Version = program.Version;
  return ctx;
}

std::string ResolveBase(const TProgram& program, const TAsClass& c, const std::string& name) {
  // A name that resolves to no program class is kept as written, e.g. "MovieClip".
  std::string full = ResolveClassName(name, ClassContext(program, c, false));
  return full.empty() ? name : full;
}

void ComputeInfo(TProgram& program, const std::string& name, std::set<std::string>& visiting) {
  // Computes the base first; visiting holds the classes on the current path, so A extends B
  // extends A is reported at the class that reappears.
  TClassInfo& info = program.Infos[name];
  if (info.Ready) return;
  TAsClass& c = *program.Classes.at(name);
  info.Class = &c;
  if (visiting.count(name)) throw EAsError(c.File, c.Pos, "class '" + name + "' inherits from itself");
  visiting.insert(name);
  // Every class starts with the Object members, so toString and the like resolve to this.toString
  // in methods.
  info.Instance = kObjectMembers;
  if (!c.BaseName.empty()) {
    c.BaseFullName = ResolveBase(program, c, c.BaseName);
    // Only a base defined in the program passes on its members and statics; otherwise a built-in
    // base may add its member set.
    if (program.Classes.count(c.BaseFullName)) {
      ComputeInfo(program, c.BaseFullName, visiting);
      const TClassInfo& base = program.Infos.at(c.BaseFullName);
      info.Instance.insert(base.Instance.begin(), base.Instance.end());
      info.Statics = base.Statics;
    } else if (const std::set<std::string>* builtin = BuiltinMembers(SplitPath(c.BaseFullName).back())) {
      info.Instance.insert(builtin->begin(), builtin->end());
    }
  }
  // Own statics overwrite inherited entries, so the static map names this class for a redeclared
  // name.
  for (const TAsMember& m : c.Members) {
    if (m.IsStatic) info.Statics[m.Name] = name;
    else info.Instance.insert(m.Name);
  }
  visiting.erase(name);
  info.Ready = true;
}

// Base classes and interfaces first, otherwise in the order given.
std::vector<TAsClass*> OrderClasses(const TProgram& program, const std::vector<TAsClass*>& classes) {
  // Depth-first: a class is marked done before its dependencies are visited, so a cycle ends
  // instead of recursing forever; dependencies outside the program are ignored.
  std::vector<TAsClass*> order;
  std::set<std::string> done;
  std::function<void(TAsClass*)> visit = [&](TAsClass* c) {
    if (done.count(c->FullName)) return;
    done.insert(c->FullName);
    std::vector<std::string> deps;
    if (!c->BaseFullName.empty()) deps.push_back(c->BaseFullName);
    for (const std::string& i : c->Interfaces) deps.push_back(ResolveBase(program, *c, i));
    for (const std::string& d : deps) {
      auto it = program.Classes.find(d);
      if (it != program.Classes.end()) visit(it->second);
    }
    order.push_back(c);
  };
  for (TAsClass* c : classes) visit(c);
  return order;
}

// Builds the code that defines one class on _global: packages, constructor, inheritance, methods,
// accessors, variable initialisers and interfaces. Compile runs the analysis first, then emits
// everything through one top-level generator plus one generator per function.
class TClassCompiler {
 public:
  TClassCompiler(TProgram& program, TAsClass& c, int& labels) : program_(program), c_(c), labels_(labels) {}

  // The class code is wrapped so that nothing runs when _global already holds the class; inside,
  // the constructor and prototype stay in registers kCtor and kProto throughout.
  TAsCode Compile() {
    Analyze();
    TAsCode code;
    TContext staticCtx = ClassContext(program_, c_, false);
    TGenerator g(staticCtx, labels_);
    g.BeginTopLevel(code, {kCtor, kProto});
    std::vector<std::string> parts = SplitPath(c_.FullName);
    // Packages: if (!_global.a) _global.a = new Object(); ...
    std::string path = "_global";
    // For a.b.C: if _global.a is missing it gets new Object(), then _global.a.b likewise; If jumps
    // over the creation when the object already exists.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
      int skip = g.NewLabel();
      g.PushPath(path + "." + parts[i]);
      g.If(skip);
      g.PushPath(path);
      g.PushStr(parts[i]);
      g.PushInt(0);
      g.PushStr("Object");
      g.Emit(0x40);
      g.Emit(0x4F);
      g.Label(skip);
      path += "." + parts[i];
    }
    // if (!_global.a.C) { ... }
    int end = g.NewLabel();
    // The class already exists on _global: the whole definition is skipped, so the first
    // definition wins.
    g.PushPath(path + "." + parts.back());
    g.If(end);
    // Object and name are pushed before the constructor so SetMember finds them below it.
    g.PushPath(path);
    g.PushStr(parts.back());
    // The constructor compiles in instance context and appends to the same code between these
    // pushes and the SetMember.
    TGenerator ctorGen(ClassContext(program_, c_, true), labels_);
    ctorGen.BeginTopLevel(code, {});
    ctorGen.DefineFunction(*c_.Constructor, "", c_.BaseName.empty() || c_.IsInterface ? nullptr : &c_);
    // StoreRegister keeps the constructor on the stack as the value of the SetMember.
    g.Store(kCtor);
    g.Emit(0x4F);
    if (!c_.BaseName.empty() && !c_.IsInterface) {
      g.PushReg(kCtor);
      // Extends takes the constructor and the base class value. Classes require SWF 6 or later, so
      // the other branch serves SWF 6.
      if (staticCtx.Swf7()) {
        g.PushPath(c_.BaseFullName);
        g.Emit(0x69);
      } else {
        // No Extends before SWF 7: the prototype is an instance of the base
        // class (its constructor runs once, here).
        g.PushStr("prototype");
        // ctor.prototype = new Base(), built with NewObject for a top-level base and NewMethod on
        // its package object otherwise.
        g.PushInt(0);
        std::vector<std::string> parts = SplitPath(c_.BaseFullName);
        if (parts.size() == 1) {
          g.PushStr(parts[0]);
          g.Emit(0x40);
        } else {
          g.PushPath(c_.BaseFullName.substr(0, c_.BaseFullName.rfind('.')));
          g.PushStr(parts.back());
          g.Emit(0x53);
        }
        g.Emit(0x4F);
      }
    }
    if (!c_.IsInterface) {
      // The prototype is kept in kProto for all the member definitions that follow.
      g.PushReg(kCtor);
      g.PushStr("prototype");
      g.Emit(0x4E);
      g.Store(kProto);
      g.Emit(0x17);
    }
    // Methods first, so that static initialisers can call them.
    std::set<std::string> properties, staticProperties;
    // Each method is set on kProto, or on kCtor when static; getters and setters are stored under
    // __get__name and __set__name and remembered for addProperty.
    for (TAsMember& m : c_.Members) {
      // An interface is its constructor alone.
      if (m.Kind == TAsMemberKind::Var || !m.Func || c_.IsInterface) continue;
      std::string name = m.Name;
      if (m.Kind == TAsMemberKind::Getter) name = "__get__" + m.Name;
      if (m.Kind == TAsMemberKind::Setter) name = "__set__" + m.Name;
      if (m.Kind != TAsMemberKind::Method) (m.IsStatic ? staticProperties : properties).insert(m.Name);
      g.PushReg(m.IsStatic ? kCtor : kProto);
      g.PushStr(name);
      // A separate generator per method compiles its body; it appends to the same code, so the
      // function lands between the name push and the SetMember.
      TGenerator mg(ClassContext(program_, c_, !m.IsStatic), labels_);
      mg.BeginTopLevel(code, {});
      mg.DefineFunction(*m.Func, "");
      g.Emit(0x4F);
    }
    // Instance properties first, then static ones, each once per name even when both halves exist.
    for (int pass = 0; pass < 2; ++pass) {
      bool isStatic = pass == 1;
      for (const std::string& p : isStatic ? staticProperties : properties) {
        uint8_t owner = isStatic ? kCtor : kProto;
        // owner.addProperty(name, getter, setter); a missing half is a no-op function
        for (const char* half : {"__set__", "__get__"}) {
          // The third character tells "__set__" ('s') from "__get__" ('g').
          if (HasMember(p, isStatic, half[2] == 's' ? TAsMemberKind::Setter : TAsMemberKind::Getter)) {
            g.PushReg(owner);
            g.PushStr(half + p);
            g.Emit(0x4E);
          } else {
            TAsFunction empty;
            // The empty function must be analysed too, as DefineFunction reads the registers and
            // FirstTemp that Allocate sets.
            TAnalyzer(staticCtx).Function(empty, nullptr, false);
            g.DefineFunction(empty, "");
          }
        }
        g.PushStr(p);
        g.PushInt(3);
        g.PushReg(owner);
        g.PushStr("addProperty");
        g.Emit(0x52);
        g.Emit(0x17);
      }
    }
    // Initialisers are evaluated once, when the class is defined, in static context; instance
    // values are set on the prototype, so every instance starts with the same value.
    for (TAsMember& m : c_.Members) {
      if (m.Kind != TAsMemberKind::Var || !m.Init) continue;
      g.PushReg(m.IsStatic ? kCtor : kProto);
      g.PushStr(m.Name);
      g.Expr(*m.Init, true);
      g.Emit(0x4F);
    }
    // An interface extending others implements them, so that instanceof
    // sees through to the base interfaces.
    std::vector<std::string> interfaces = c_.Interfaces;
    if (c_.IsInterface && !c_.BaseName.empty()) interfaces.insert(interfaces.begin(), c_.BaseName);
    if (!interfaces.empty() && staticCtx.Swf7()) {
      // ImplementsOp takes the interface values, their count and the constructor.
      for (const std::string& i : interfaces) g.PushPath(ResolveBase(program_, c_, i));
      g.PushInt(static_cast<int32_t>(interfaces.size()));
      g.PushReg(kCtor);
      g.Emit(0x2C);
    }
    // Hide the prototype's members from for..in.
    if (!c_.IsInterface) {
      // Arguments in reverse: 1, null, the prototype, count 3, then CallFunction of ASSetPropFlags
      // by name; the result is popped.
      g.PushInt(1);
      g.Push(TAsValue::Null());
      g.PushReg(kProto);
      g.PushInt(3);
      g.PushStr("ASSetPropFlags");
      g.Emit(0x3D);
      g.Emit(0x17);
    }
    g.Label(end);
    return code;
  }

 private:
  // Registers 1 and 2, reserved from the top-level generator's temporaries by BeginTopLevel.
  static constexpr uint8_t kCtor = 1;
  static constexpr uint8_t kProto = 2;

  // Exact match on name, staticness and kind, used to tell whether a getter or setter half exists.
  bool HasMember(const std::string& name, bool isStatic, TAsMemberKind kind) const {
    for (const TAsMember& m : c_.Members)
      if (m.Name == name && m.IsStatic == isStatic && m.Kind == kind) return true;
    return false;
  }

  // A class without a constructor gets an empty one, so every class has a function to define.
  void Analyze() {
    if (!c_.Constructor) {
      c_.Constructor = std::make_unique<TAsFunction>();
      c_.Constructor->Pos = c_.Pos;
      c_.Constructor->IsMethod = c_.Constructor->IsConstructor = true;
    }
    // Mirrors DefineFunction's test, so the constructor is flagged for super exactly when the base
    // call will be inserted.
    bool implicitSuper = !c_.BaseName.empty() && !c_.IsInterface;
    if (implicitSuper)
      for (const auto& s : c_.Constructor->Body)
        if (ContainsSuperCall(s.get())) implicitSuper = false;
    // A setter ends with `return this.__get__name();`: after a set the
    // getter runs once, as players expect from the usual compiler.
    for (TAsMember& m : c_.Members) {
      // The appended return statement is part of the tree before analysis, so its this use counts
      // when registers are assigned.
      if (m.Kind != TAsMemberKind::Setter || !m.Func || c_.IsInterface) continue;
      TAsSourcePos pos = m.Func->Pos;
      auto self = std::make_unique<TAsExpr>(TAsExprKind::This, pos);
      auto getter = std::make_unique<TAsExpr>(TAsExprKind::Member, pos);
      getter->A = std::move(self);
      getter->Str = "__get__" + m.Name;
      auto call = std::make_unique<TAsExpr>(TAsExprKind::Call, pos);
      call->A = std::move(getter);
      auto ret = std::make_unique<TAsStmt>(TAsStmtKind::Return, pos);
      ret->E = std::move(call);
      m.Func->Body.push_back(std::move(ret));
    }
    TContext instanceCtx = ClassContext(program_, c_, true);
    TContext staticCtx = ClassContext(program_, c_, false);
    TAnalyzer(instanceCtx).Function(*c_.Constructor, nullptr, implicitSuper);
    for (TAsMember& m : c_.Members) {
      // Static methods and all variable initialisers analyse in static context; initialisers run
      // at top level (no function), matching how Compile evaluates them.
      if (m.Func) TAnalyzer(m.IsStatic ? staticCtx : instanceCtx).Function(*m.Func, nullptr, false);
      if (m.Init) TAnalyzer(staticCtx).Expr(*m.Init, nullptr);
    }
  }

  TProgram& program_;
  TAsClass& c_;
  int& labels_;
};

}  // namespace

// Registers the classes, computes member tables, compiles classes bases first, then builds the
// frame script from all files.
TAsGenerated GenerateAs(std::vector<std::unique_ptr<TAsFile>>& files, uint8_t swfVersion) {
  TProgram program;
  program.Version = swfVersion;
  std::vector<TAsClass*> classes;
  for (auto& f : files) {
    for (auto& c : f->Classes) {
      // Full names must be unique across all files.
      if (program.Classes.count(c->FullName))
        throw EAsError(c->File, c->Pos, "class '" + c->FullName + "' is defined twice");
      program.Classes[c->FullName] = c.get();
      classes.push_back(c.get());
    }
  }
  std::set<std::string> visiting;
  // Every class's member table must exist before any compilation, since Resolve reads it and
  // ComputeInfo also sets BaseFullName for OrderClasses and the constructors.
  for (TAsClass* c : classes) ComputeInfo(program, c->FullName, visiting);

  TAsGenerated out;
  int labels = 0;
  for (TAsClass* c : OrderClasses(program, classes)) {
    // Intrinsic classes only take part in name resolution and produce no code.
    if (c->IsIntrinsic) continue;
    // Classes are defined on _global, which SWF 5 movies do not have.
    if (swfVersion < 6)
      throw EAsError(c->File, c->Pos, std::string(c->IsInterface ? "interfaces" : "classes") + " need SWF 6 or later");
    TAsClassCode cc;
    cc.FullName = c->FullName;
    cc.Code = TClassCompiler(program, *c, labels).Compile();
    out.Classes.push_back(std::move(cc));
  }

  // The frame script: every file's top-level statements, function
  // declarations of all files first.
  std::vector<TContext> contexts(files.size());
  // One context per file, without a class: its imports apply and names never resolve to members.
  for (size_t i = 0; i < files.size(); ++i) {
    TContext& ctx = contexts[i];
    ctx.Program = &program;
    ctx.File = files[i]->Name;
    ctx.Imports = &files[i]->Imports;
    ctx.Wildcards = &files[i]->WildcardImports;
    ctx.Version = program.Version;
    TAnalyzer analyzer(ctx);
    // Analysis at top level (fn null) still reaches nested functions, which must have registers
    // before generation.
    for (auto& s : files[i]->Statements) analyzer.Stmt(*s, nullptr);
  }
  // Pass 0 defines the function declarations of all files, pass 1 runs the other statements, so a
  // function declared in a later file exists before any file's statements run.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t i = 0; i < files.size(); ++i) {
      // Each file gets a fresh generator, all appending to the one script and sharing the label
      // counter.
      TGenerator g(contexts[i], labels);
      g.BeginTopLevel(out.Script, {});
      for (const auto& s : files[i]->Statements)
        if ((s->Kind == TAsStmtKind::Function) == (pass == 0)) g.Stmt(*s);
    }
  }
  return out;
}
