/*
 * Recursive-descent parser that turns the token list from TokenizeAs into a TAsFile of imports,
 * classes and top-level statements. TParser walks toks_ with the cursor pos_, and Next never moves
 * past the final End token, so lookahead at the end keeps seeing End. Shared counters check where
 * constructs may appear: depth_ (through the TDepth guard) bounds nesting, and functionDepth_,
 * loopDepth_ and switchDepth_ decide where return, break and continue are legal. forInit_ lets
 * `in` end a for header's init expression. Expressions descend by precedence from ParseExpression
 * through ParseAssign, ParseConditional, ParseBinary, ParseUnary and ParseLeftHand to
 * ParsePrimary. Every error throws EAsError with the file name and a token position.
 */
#include "compiler/lib/parser.h"

#include <set>

#include "common/limits.h"
#include "compiler/lib/lexer.h"

namespace {

// These are the words ExpectIdent refuses as names and ParsePrimary refuses as expressions; they
// are still allowed after '.' and as object-literal keys. "undefined" is in the set, so it cannot
// be declared as a variable.
const std::set<std::string> kReserved = {
    "break", "case",       "catch", "class",    "continue",  "default", "delete", "do",
    "else",  "extends",    "false", "finally",  "for",       "function", "if",    "implements",
    "import", "in",        "instanceof", "interface", "new", "null",    "return", "super",
    "switch", "this",      "throw", "true",     "try",       "typeof",  "undefined", "var",
    "void",  "while",      "with"};

// Higher numbers bind tighter, and 0 means "not a binary operator", which ends ParseBinary's loop.
// Example: in "a + b * c", '*' (10) beats '+' (9), so b * c groups first. "in" has no entry.
int BinaryPrecedence(const std::string& op) {
  if (op == "||") return 1;
  if (op == "&&") return 2;
  if (op == "|") return 3;
  if (op == "^") return 4;
  if (op == "&") return 5;
  if (op == "==" || op == "!=" || op == "===" || op == "!==") return 6;
  if (op == "<" || op == ">" || op == "<=" || op == ">=" || op == "instanceof") return 7;
  if (op == "<<" || op == ">>" || op == ">>>") return 8;
  if (op == "+" || op == "-") return 9;
  if (op == "*" || op == "/" || op == "%") return 10;
  return 0;
}

// These are the only tokens ParseAssign treats as assignment.
bool IsAssignOp(const std::string& op) {
  return op == "=" || op == "+=" || op == "-=" || op == "*=" || op == "/=" || op == "%=" || op == "&=" ||
         op == "|=" || op == "^=" || op == "<<=" || op == ">>=" || op == ">>>=";
}

using ExprPtr = std::unique_ptr<TAsExpr>;
using StmtPtr = std::unique_ptr<TAsStmt>;

// Each Parse method starts at Cur() and leaves the cursor on the first token it did not use.
class TParser {
 public:
  // file_ is held by reference and must outlive the parser. The tokens must end with an End token,
  // as TokenizeAs guarantees, since Next and Peek stop there.
  TParser(const std::string& file, std::vector<TAsToken> tokens) : file_(file), toks_(std::move(tokens)) {}

  // Imports, classes and statements may mix in any order at the top level. An import only reaches
  // classes declared after it, because ParseClass copies the import lists as they stand at that
  // point.
  std::unique_ptr<TAsFile> ParseFile() {
    auto f = std::make_unique<TAsFile>();
    f->Name = file_;
    while (!AtEnd()) {
      if (IsWord("import")) {
        ParseImport(*f);
      } else if (IsClassStart()) {
        f->Classes.push_back(ParseClass(*f));
      } else if (IsPunct("#")) {
        // A "#" token only exists when the lexer found a '#' after other text on its line.
        Fail(Cur().Pos, "a directive such as #include must stand at the start of its own line");
      } else {
        f->Statements.push_back(ParseStatement());
      }
    }
    return f;
  }

 private:
  // Bounds the depth of the tree (and of every recursion over it later on).
  static constexpr int kMaxDepth = kMaxScriptNesting;
  // Scoped guard on depth_. The constructor adds n, Add adds more, and the destructor subtracts
  // exactly what this guard added, so the count drops back when the node's parse returns or
  // throws. Exceeding kMaxDepth fails at the current token.
  class TDepth {
   public:
    TDepth(TParser& p, int n = 1) : p_(p), n_(0) { Add(n); }
    ~TDepth() { p_.depth_ -= n_; }
    TDepth(const TDepth&) = delete;
    TDepth& operator=(const TDepth&) = delete;
    void Add(int n) {
      p_.depth_ += n;
      n_ += n;
      if (p_.depth_ > kMaxDepth) p_.Fail(p_.Cur().Pos, "statement or expression nested too deeply");
    }

   private:
    TParser& p_;
    int n_;
  };

  // ---- token helpers ------------------------------------------------------------
  const TAsToken& Cur() const { return toks_[pos_]; }
  // Clamped to the last token, so lookahead past the end sees End instead of reading out of range.
  const TAsToken& Peek(size_t n = 1) const { return toks_[std::min(pos_ + n, toks_.size() - 1)]; }
  bool AtEnd() const { return Cur().Kind == TAsTokenKind::End; }
  bool IsPunct(const char* p) const { return Cur().Kind == TAsTokenKind::Punct && Cur().Text == p; }
  bool IsWord(const char* w) const { return Cur().Kind == TAsTokenKind::Identifier && Cur().Text == w; }
  static bool TokIsWord(const TAsToken& t, const char* w) { return t.Kind == TAsTokenKind::Identifier && t.Text == w; }
  // Never moves past the last token, so repeated calls at the end keep returning End; loops that
  // test AtEnd rely on this.
  const TAsToken& Next() {
    const TAsToken& t = toks_[pos_];
    if (pos_ + 1 < toks_.size()) ++pos_;
    return t;
  }
  bool AcceptPunct(const char* p) {
    if (!IsPunct(p)) return false;
    Next();
    return true;
  }
  bool AcceptWord(const char* w) {
    if (!IsWord(w)) return false;
    Next();
    return true;
  }
  [[noreturn]] void Fail(TAsSourcePos pos, const std::string& message) { throw EAsError(file_, pos, message); }
  // Builds the error-message text for a token. String literals are not quoted back, since their
  // text is the decoded value.
  std::string Describe(const TAsToken& t) const {
    switch (t.Kind) {
      case TAsTokenKind::End: return "end of file";
      case TAsTokenKind::String: return "string literal";
      case TAsTokenKind::Number: return "number '" + t.Text + "'";
      default: return "'" + t.Text + "'";
    }
  }
  void ExpectPunct(const char* p) {
    if (!AcceptPunct(p)) Fail(Cur().Pos, std::string("expected '") + p + "' but found " + Describe(Cur()));
  }
  // Words from kReserved are refused, so `var if` fails with "expected variable name but found
  // 'if'".
  std::string ExpectIdent(const char* what = "identifier") {
    if (Cur().Kind != TAsTokenKind::Identifier || kReserved.count(Cur().Text))
      Fail(Cur().Pos, std::string("expected ") + what + " but found " + Describe(Cur()));
    return Next().Text;
  }
  // A name after '.' may be any word, keywords included.
  std::string ExpectAnyWord() {
    if (Cur().Kind != TAsTokenKind::Identifier) Fail(Cur().Pos, "expected a name but found " + Describe(Cur()));
    return Next().Text;
  }
  // Automatic semicolon: before '}', at the end, or after a line break.
  void ConsumeSemicolon() {
    // Example: `x = 1 y = 2` on one line fails at y, while the same text on two lines gives two
    // statements.
    if (AcceptPunct(";")) return;
    if (IsPunct("}") || AtEnd() || Cur().NewlineBefore) return;
    Fail(Cur().Pos, "expected ';' but found " + Describe(Cur()));
  }
  std::string ParseDottedName() {
    std::string name = ExpectIdent("name");
    // The Peek test leaves a '.' that is not followed by a word unconsumed for the caller.
    while (IsPunct(".") && Peek().Kind == TAsTokenKind::Identifier) {
      Next();
      name += "." + ExpectAnyWord();
    }
    return name;
  }
  // ":Type" annotations are read and dropped.
  void SkipTypeAnnotation() {
    // Accepts any identifier token, keywords included, and dotted names such as ":a.b.C"; nothing
    // is stored.
    if (!AcceptPunct(":")) return;
    if (Cur().Kind != TAsTokenKind::Identifier) Fail(Cur().Pos, "expected a type name but found " + Describe(Cur()));
    Next();
    while (IsPunct(".") && Peek().Kind == TAsTokenKind::Identifier) {
      Next();
      Next();
    }
  }

  // ---- files and classes ----------------------------------------------------------
  void ParseImport(TAsFile& f) {
    // `import a.b.C;` maps the short name "C" to "a.b.C", and a later import with the same short
    // name replaces it. `import a.b.*;` stores "a.b" as a wildcard, and the '*' ends the name.
    Next();
    std::string name = ExpectIdent("package or class name");
    bool wildcard = false;
    while (AcceptPunct(".")) {
      if (AcceptPunct("*")) {
        wildcard = true;
        break;
      }
      name += "." + ExpectAnyWord();
    }
    ConsumeSemicolon();
    if (wildcard) {
      f.WildcardImports.push_back(name);
    } else {
      size_t dot = name.rfind('.');
      f.Imports[dot == std::string::npos ? name : name.substr(dot + 1)] = name;
    }
  }

  // Looks ahead without consuming anything. Each modifier must be followed by another word, so
  // `public = 1` is parsed as a statement. toks_[i+1] exists because an identifier is never the
  // last token.
  bool IsClassStart() const {
    size_t i = pos_;
    while (TokIsWord(toks_[i], "dynamic") || TokIsWord(toks_[i], "intrinsic") || TokIsWord(toks_[i], "public")) {
      if (toks_[i + 1].Kind != TAsTokenKind::Identifier) return false;
      ++i;
    }
    return TokIsWord(toks_[i], "class") || TokIsWord(toks_[i], "interface");
  }

  std::unique_ptr<TAsClass> ParseClass(const TAsFile& f) {
    auto c = std::make_unique<TAsClass>();
    c->File = file_;
    c->Imports = f.Imports;
    c->WildcardImports = f.WildcardImports;
    for (;;) {
      // Modifiers may come in any order and repeat; "public" is accepted but not recorded.
      if (AcceptWord("dynamic")) c->IsDynamic = true;
      else if (AcceptWord("intrinsic")) c->IsIntrinsic = true;
      else if (AcceptWord("public")) {}
      else break;
    }
    c->Pos = Cur().Pos;
    // The following Next consumes the keyword, class or interface.
    c->IsInterface = IsWord("interface");
    Next();
    c->FullName = ParseDottedName();
    // For an interface, the first extended name goes to BaseName and the rest go to Interfaces.
    if (AcceptWord("extends")) {
      c->BaseName = ParseDottedName();
      // interfaces may extend several interfaces
      while (c->IsInterface && AcceptPunct(",")) c->Interfaces.push_back(ParseDottedName());
    }
    if (AcceptWord("implements")) {
      do {
        c->Interfaces.push_back(ParseDottedName());
      } while (AcceptPunct(","));
    }
    // With no dot, rfind gives npos and npos + 1 wraps to 0, so the whole name is used: "a.b.Foo"
    // gives "Foo", and "Foo" gives "Foo".
    std::string shortName = c->FullName.substr(c->FullName.rfind('.') + 1);
    ExpectPunct("{");
    while (!AcceptPunct("}")) {
      if (AtEnd()) Fail(Cur().Pos, "unterminated class body of '" + c->FullName + "'");
      // Stray semicolons between members are allowed.
      if (AcceptPunct(";")) continue;
      ParseMember(*c, shortName);
    }
    return c;
  }

  void ParseMember(TAsClass& c, const std::string& shortName) {
    bool isStatic = false;
    // Only static is recorded; the other modifiers are read and dropped.
    for (;;) {
      if (AcceptWord("static")) isStatic = true;
      else if (AcceptWord("public") || AcceptWord("private") || AcceptWord("dynamic") || AcceptWord("intrinsic")) {}
      else break;
    }
    TAsSourcePos pos = Cur().Pos;
    if (AcceptWord("var")) {
      // `var a = 1, b;` makes one member per name, all sharing the static flag. Initializers are
      // single assignment expressions, so the comma separates names.
      do {
        TAsMember m;
        m.Kind = TAsMemberKind::Var;
        m.Pos = Cur().Pos;
        m.Name = ExpectIdent("field name");
        m.IsStatic = isStatic;
        SkipTypeAnnotation();
        if (AcceptPunct("=")) m.Init = ParseAssign();
        c.Members.push_back(std::move(m));
      } while (AcceptPunct(","));
      ConsumeSemicolon();
      return;
    }
    if (!AcceptWord("function")) Fail(pos, "expected a 'var' or 'function' member but found " + Describe(Cur()));
    TAsMemberKind kind = TAsMemberKind::Method;
    // get or set makes an accessor only when a name follows, so `function get()` is an ordinary
    // method named "get".
    if ((IsWord("get") || IsWord("set")) && Peek().Kind == TAsTokenKind::Identifier) {
      kind = IsWord("get") ? TAsMemberKind::Getter : TAsMemberKind::Setter;
      Next();
    }
    TAsSourcePos namePos = Cur().Pos;
    std::string name = ExpectIdent("method name");
    // Members of an interface or an intrinsic class may end with ';' instead of a body; a body is
    // still parsed when '{' follows.
    bool bodyless = c.IsInterface || c.IsIntrinsic;
    auto fn = ParseFunctionRest(pos, "", true, bodyless);
    fn->IsMethod = true;
    fn->IsStatic = isStatic;
    // A non-static plain method named after the class is the constructor. It is kept apart from
    // Members, and a second one fails.
    if (name == shortName && kind == TAsMemberKind::Method && !isStatic) {
      if (c.Constructor) Fail(namePos, "duplicate constructor of '" + c.FullName + "'");
      fn->IsConstructor = true;
      c.Constructor = std::move(fn);
      return;
    }
    TAsMember m;
    m.Kind = kind;
    m.Name = name;
    m.IsStatic = isStatic;
    m.Pos = namePos;
    m.Func = std::move(fn);
    c.Members.push_back(std::move(m));
  }

  // From the parameter list on; the keyword and name are already read.
  std::unique_ptr<TAsFunction> ParseFunctionRest(TAsSourcePos pos, const std::string& name, bool inClass,
                                                 bool bodyless = false) {
    auto fn = std::make_unique<TAsFunction>();
    fn->Name = name;
    fn->Pos = pos;
    ExpectPunct("(");
    if (!AcceptPunct(")")) {
      do {
        std::string p = ExpectIdent("parameter name");
        // A duplicate parameter name fails at the token after its second occurrence.
        for (const std::string& q : fn->Params)
          if (q == p) Fail(Cur().Pos, "duplicate parameter '" + p + "'");
        fn->Params.push_back(p);
        SkipTypeAnnotation();
      } while (AcceptPunct(","));
      ExpectPunct(")");
    }
    SkipTypeAnnotation();
    // A bodyless member without '{' ends under the automatic-semicolon rule.
    if (bodyless && !IsPunct("{")) {
      ConsumeSemicolon();
      return fn;
    }
    (void)inClass;
    // break and continue do not reach out of a function
    int loops = loopDepth_, switches = switchDepth_;
    loopDepth_ = switchDepth_ = 0;
    ++functionDepth_;
    ExpectPunct("{");
    while (!AcceptPunct("}")) {
      if (AtEnd()) Fail(pos, "unterminated function body");
      fn->Body.push_back(ParseStatement());
    }
    --functionDepth_;
    loopDepth_ = loops;
    switchDepth_ = switches;
    return fn;
  }

  // ---- statements --------------------------------------------------------------------
  StmtPtr ParseBlock() {
    // An unterminated block reports the position of its '{'.
    auto s = std::make_unique<TAsStmt>(TAsStmtKind::Block, Cur().Pos);
    ExpectPunct("{");
    while (!AcceptPunct("}")) {
      if (AtEnd()) Fail(s->Pos, "unterminated block");
      s->Body.push_back(ParseStatement());
    }
    return s;
  }

  // requireSemicolon is false in a for header, where ';' or 'in' follows. Inits stays parallel to
  // Names, with null where a name has no initializer.
  StmtPtr ParseVarList(bool requireSemicolon) {
    auto s = std::make_unique<TAsStmt>(TAsStmtKind::Var, Cur().Pos);
    Next();  // var
    do {
      s->Names.push_back(ExpectIdent("variable name"));
      SkipTypeAnnotation();
      s->Inits.push_back(AcceptPunct("=") ? ParseAssign() : nullptr);
    } while (AcceptPunct(","));
    if (requireSemicolon) ConsumeSemicolon();
    return s;
  }

  StmtPtr ParseStatement() {
    // Each nested statement adds one level to depth_, so deeply nested blocks fail at kMaxDepth
    // before the recursion grows without bound.
    TDepth depth(*this);
    const TAsToken& t = Cur();
    TAsSourcePos pos = t.Pos;
    if (t.Kind == TAsTokenKind::Punct) {
      if (t.Text == "{") return ParseBlock();
      if (t.Text == ";") {
        Next();
        return std::make_unique<TAsStmt>(TAsStmtKind::Empty, pos);
      }
      if (t.Text == "#") Fail(pos, "a directive such as #include must stand at the start of its own line");
    }
    if (t.Kind == TAsTokenKind::Identifier) {
      const std::string& w = t.Text;
      if (w == "var") return ParseVarList(true);
      // `function` followed by a name is a declaration; otherwise control falls through to an
      // expression statement holding a function expression.
      if (w == "function" && Peek().Kind == TAsTokenKind::Identifier) {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::Function, pos);
        std::string name = ExpectIdent("function name");
        s->Func = ParseFunctionRest(pos, name, false);
        return s;
      }
      if (w == "if") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::If, pos);
        ExpectPunct("(");
        s->E = ParseExpression();
        ExpectPunct(")");
        s->Then = ParseStatement();
        // The else binds to the nearest if, because the inner ParseStatement takes it first.
        if (AcceptWord("else")) s->Else = ParseStatement();
        return s;
      }
      if (w == "while") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::While, pos);
        ExpectPunct("(");
        s->E = ParseExpression();
        ExpectPunct(")");
        ++loopDepth_;
        s->Then = ParseStatement();
        --loopDepth_;
        return s;
      }
      if (w == "do") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::DoWhile, pos);
        ++loopDepth_;
        s->Then = ParseStatement();
        --loopDepth_;
        if (!AcceptWord("while")) Fail(Cur().Pos, "expected 'while' after the body of 'do'");
        ExpectPunct("(");
        s->E = ParseExpression();
        ExpectPunct(")");
        // After do-while the semicolon is optional, and the next statement may follow on the same
        // line.
        AcceptPunct(";");
        return s;
      }
      if (w == "for") return ParseFor();
      if (w == "break" || w == "continue") {
        Next();
        bool isBreak = w == "break";
        // break is allowed in a loop or a switch; continue only in a loop.
        if (isBreak ? (loopDepth_ == 0 && switchDepth_ == 0) : loopDepth_ == 0)
          Fail(pos, std::string("'") + (isBreak ? "break" : "continue") + "' outside of a loop" +
                        (isBreak ? " or switch" : ""));
        // An identifier on the same line would be a label; on the next line it starts a new
        // statement.
        if (Cur().Kind == TAsTokenKind::Identifier && !Cur().NewlineBefore)
          Fail(Cur().Pos, "labelled break and continue are not supported");
        ConsumeSemicolon();
        return std::make_unique<TAsStmt>(isBreak ? TAsStmtKind::Break : TAsStmtKind::Continue, pos);
      }
      if (w == "return") {
        Next();
        if (functionDepth_ == 0) Fail(pos, "'return' outside of a function");
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::Return, pos);
        // Example: a `return` at the end of a line returns nothing, and the next line is a
        // separate statement.
        if (!IsPunct(";") && !IsPunct("}") && !AtEnd() && !Cur().NewlineBefore) s->E = ParseExpression();
        ConsumeSemicolon();
        return s;
      }
      if (w == "throw") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::Throw, pos);
        // Unlike return, throw always needs an expression, so a line break right after it is an
        // error.
        if (Cur().NewlineBefore) Fail(Cur().Pos, "line break after 'throw'");
        s->E = ParseExpression();
        ConsumeSemicolon();
        return s;
      }
      if (w == "switch") return ParseSwitch();
      if (w == "try") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::Try, pos);
        s->Then = ParseBlock();
        while (IsWord("catch")) {
          TAsCatch c;
          c.Pos = Next().Pos;
          ExpectPunct("(");
          c.Name = ExpectIdent("catch variable");
          if (AcceptPunct(":")) c.Type = ParseDottedName();
          ExpectPunct(")");
          c.Body = ParseBlock();
          // A catch without a type catches everything, so any catch after it fails; catches are
          // kept in source order.
          if (!s->Catches.empty() && s->Catches.back().Type.empty())
            Fail(c.Pos, "a catch after the catch without a type is never reached");
          s->Catches.push_back(std::move(c));
        }
        if (AcceptWord("finally")) s->Finally = ParseBlock();
        if (s->Catches.empty() && !s->Finally) Fail(Cur().Pos, "expected 'catch' or 'finally' after the try block");
        return s;
      }
      if (w == "with") {
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::With, pos);
        ExpectPunct("(");
        s->E = ParseExpression();
        ExpectPunct(")");
        s->Then = ParseStatement();
        return s;
      }
      if (w == "class" || w == "interface") Fail(pos, "a class must be declared at the top level of its file");
      if (w == "import") Fail(pos, "'import' must stand at the top level of the file");
      if (w == "else") Fail(pos, "'else' without 'if'");
      if (w == "case" || w == "default") Fail(pos, std::string("'") + w + "' outside of a switch");
      // These words start a statement only when a block follows the closing parenthesis; otherwise
      // `tellTarget(x);` is an ordinary call. Example: `tellTarget("/a") { ... }` gives a
      // TellTarget statement, while `on(press) { ... }` fails.
      if ((w == "tellTarget" || w == "on" || w == "onClipEvent") && Peek().Kind == TAsTokenKind::Punct &&
          Peek().Text == "(") {
        // a statement only when a block follows the parenthesis
        size_t i = pos_ + 2;
        int depth = 1;
        // Counts parentheses to find the matching ')'. The bound stops i at the last token, End,
        // at most.
        while (i < toks_.size() - 1 && depth > 0) {
          if (toks_[i].Kind == TAsTokenKind::Punct && toks_[i].Text == "(") ++depth;
          if (toks_[i].Kind == TAsTokenKind::Punct && toks_[i].Text == ")") --depth;
          ++i;
        }
        if (toks_[i].Kind == TAsTokenKind::Punct && toks_[i].Text == "{") {
          if (w != "tellTarget") Fail(pos, "'" + w + "' handlers belong to a button or clip instance, not to a script");
          Next();
          auto s = std::make_unique<TAsStmt>(TAsStmtKind::TellTarget, pos);
          ExpectPunct("(");
          s->E = ParseExpression();
          ExpectPunct(")");
          s->Then = ParseStatement();
          return s;
        }
      }
      // A non-keyword followed by ':' would be a label.
      if (!kReserved.count(w) && Peek().Kind == TAsTokenKind::Punct && Peek().Text == ":")
        Fail(pos, "labelled statements are not supported in ActionScript 2");
    }
    // Everything else is an expression statement.
    auto s = std::make_unique<TAsStmt>(TAsStmtKind::Expr, pos);
    s->E = ParseExpression();
    ConsumeSemicolon();
    return s;
  }

  // Handles three forms: `for (var k in o)`, `for (t in o)` with an assignable target, and the
  // three-part loop with every part optional.
  StmtPtr ParseFor() {
    TAsSourcePos pos = Next().Pos;
    ExpectPunct("(");
    StmtPtr init;
    if (IsWord("var")) {
      init = ParseVarList(false);
      if (IsWord("in")) {
        // for-var-in takes exactly one name without an initializer, so `for (var k = 0 in o)` and
        // `for (var a, b in o)` fail.
        if (init->Names.size() != 1 || init->Inits[0]) Fail(init->Pos, "malformed 'for (var ... in ...)'");
        Next();
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::ForIn, pos);
        s->Names = init->Names;
        s->Init = std::move(init);
        s->E = ParseExpression();
        ExpectPunct(")");
        ++loopDepth_;
        s->Then = ParseStatement();
        --loopDepth_;
        return s;
      }
    } else if (!IsPunct(";")) {
      TAsSourcePos ipos = Cur().Pos;
      // forInit_ makes ParseBinary stop at 'in' instead of rejecting it, only while the init
      // expression is parsed.
      forInit_ = true;
      ExprPtr e = ParseExpression();
      forInit_ = false;
      if (AcceptWord("in")) {
        if (e->Kind != TAsExprKind::Ident && e->Kind != TAsExprKind::Member && e->Kind != TAsExprKind::Index)
          Fail(e->Pos, "invalid target of 'for ... in'");
        auto s = std::make_unique<TAsStmt>(TAsStmtKind::ForIn, pos);
        s->E2 = std::move(e);
        s->E = ParseExpression();
        ExpectPunct(")");
        ++loopDepth_;
        s->Then = ParseStatement();
        --loopDepth_;
        return s;
      }
      // A non-var init expression is wrapped as an expression statement; with an empty init, Init
      // stays null.
      init = std::make_unique<TAsStmt>(TAsStmtKind::Expr, ipos);
      init->E = std::move(e);
    }
    auto s = std::make_unique<TAsStmt>(TAsStmtKind::For, pos);
    s->Init = std::move(init);
    ExpectPunct(";");
    if (!IsPunct(";")) s->E = ParseExpression();
    ExpectPunct(";");
    if (!IsPunct(")")) s->Update = ParseExpression();
    ExpectPunct(")");
    ++loopDepth_;
    s->Then = ParseStatement();
    --loopDepth_;
    return s;
  }

  StmtPtr ParseSwitch() {
    // Next consumes 'switch', and its position marks the statement.
    auto s = std::make_unique<TAsStmt>(TAsStmtKind::Switch, Next().Pos);
    ExpectPunct("(");
    s->E = ParseExpression();
    ExpectPunct(")");
    ExpectPunct("{");
    // Inside the switch, break becomes legal; continue still needs an enclosing loop.
    ++switchDepth_;
    bool hasDefault = false;
    while (!AcceptPunct("}")) {
      TAsCase c;
      c.Pos = Cur().Pos;
      if (AcceptWord("case")) {
        c.Test = ParseExpression();
      } else if (AcceptWord("default")) {
        if (hasDefault) Fail(c.Pos, "more than one 'default' in a switch");
        hasDefault = true;
      } else {
        Fail(Cur().Pos, "expected 'case' or 'default' but found " + Describe(Cur()));
      }
      ExpectPunct(":");
      // A case body runs until the next case, default or closing brace, so a case with no
      // statements gets an empty body.
      while (!IsWord("case") && !IsWord("default") && !IsPunct("}")) {
        if (AtEnd()) Fail(s->Pos, "unterminated switch");
        c.Body.push_back(ParseStatement());
      }
      s->Cases.push_back(std::move(c));
    }
    --switchDepth_;
    return s;
  }

  // ---- expressions -------------------------------------------------------------------
  ExprPtr Make(TAsExprKind kind, TAsSourcePos pos) { return std::make_unique<TAsExpr>(kind, pos); }

  // A Sequence node is made only when a comma follows. Argument lists and literals call
  // ParseAssign directly, so their commas act as separators.
  ExprPtr ParseExpression() {
    ExprPtr e = ParseAssign();
    if (!IsPunct(",")) return e;
    auto seq = Make(TAsExprKind::Sequence, e->Pos);
    seq->Items.push_back(std::move(e));
    while (AcceptPunct(",")) seq->Items.push_back(ParseAssign());
    return seq;
  }

  // Assignment is right associative: `a = b += c` gives Assign(a, Assign(b, c)), since the right
  // side recurses into ParseAssign. The target must be a name, member or index, so `f() = 1` fails
  // at the operator.
  ExprPtr ParseAssign() {
    ExprPtr left = ParseConditional();
    if (Cur().Kind == TAsTokenKind::Punct && IsAssignOp(Cur().Text)) {
      const TAsToken& op = Next();
      if (left->Kind != TAsExprKind::Ident && left->Kind != TAsExprKind::Member && left->Kind != TAsExprKind::Index)
        Fail(op.Pos, "invalid assignment target");
      auto a = Make(TAsExprKind::Assign, op.Pos);
      a->Op = op.Text;
      a->A = std::move(left);
      a->B = ParseAssign();
      return a;
    }
    return left;
  }

  // Both branches are full assignments, and nested conditionals group to the right: `a ? b : c ? d
  // : e` is a ? b : (c ? d : e).
  ExprPtr ParseConditional() {
    ExprPtr c = ParseBinary(1);
    if (!IsPunct("?")) return c;
    auto e = Make(TAsExprKind::Conditional, Next().Pos);
    e->A = std::move(c);
    e->B = ParseAssign();
    ExpectPunct(":");
    e->C = ParseAssign();
    return e;
  }

  // instanceof is a word token, so it is tested apart from the punctuators; "in" is not an
  // operator here.
  std::string CurBinaryOp() const {
    if (Cur().Kind == TAsTokenKind::Punct && BinaryPrecedence(Cur().Text) > 0) return Cur().Text;
    if (IsWord("instanceof")) return "instanceof";
    return "";
  }

  // Precedence climbing: the right operand is parsed with prec + 1, so an operator of equal
  // precedence stops it, and the loop here folds to the left. Example: in `a - b - c`, the right
  // side of the first '-' is only b (9 < 10), giving (a - b) - c.
  ExprPtr ParseBinary(int minPrec) {
    ExprPtr left = ParseUnary();
    TDepth depth(*this, 0);
    for (;;) {
      // Outside a for header 'in' is rejected; inside one it ends the expression so ParseFor can
      // take it.
      if (IsWord("in") && !forInit_)
        Fail(Cur().Pos, "the 'in' operator is not supported in ActionScript 2 (only in 'for ... in')");
      std::string op = CurBinaryOp();
      int prec = op.empty() ? 0 : BinaryPrecedence(op);
      if (prec < minPrec || prec == 0) return left;
      // Each operator in a chain adds a level, since a long chain builds a left-deep tree without
      // recursing here.
      depth.Add(1);
      TAsSourcePos pos = Next().Pos;
      ExprPtr right = ParseBinary(prec + 1);  // left associative
      auto e = Make(op == "&&" || op == "||" ? TAsExprKind::Logical : TAsExprKind::Binary, pos);
      e->Op = op;
      e->A = std::move(left);
      e->B = std::move(right);
      left = std::move(e);
    }
  }

  // Prefix operators recurse, so `!-x` nests two Unary nodes.
  ExprPtr ParseUnary() {
    TDepth depth(*this);
    const TAsToken& t = Cur();
    if ((t.Kind == TAsTokenKind::Punct && (t.Text == "!" || t.Text == "-" || t.Text == "+" || t.Text == "~")) ||
        TokIsWord(t, "typeof") || TokIsWord(t, "void") || TokIsWord(t, "delete")) {
      const TAsToken& op = Next();
      auto e = Make(TAsExprKind::Unary, op.Pos);
      e->Op = op.Text;
      e->A = ParseUnary();
      if (e->Op == "delete" && e->A->Kind != TAsExprKind::Ident && e->A->Kind != TAsExprKind::Member &&
          e->A->Kind != TAsExprKind::Index)
        Fail(e->Pos, "'delete' needs a variable or a member");
      // Fold negative number literals.
      if (e->Op == "-" && e->A->Kind == TAsExprKind::Number) {
        // A parenthesized expression returns its inner node, so `-(5)` also folds to -5, and `-
        // -5` folds twice back to 5. The literal takes the position of the '-'.
        e->A->Num = -e->A->Num;
        e->A->Pos = e->Pos;
        return std::move(e->A);
      }
      return e;
    }
    if (t.Kind == TAsTokenKind::Punct && (t.Text == "++" || t.Text == "--")) {
      const TAsToken& op = Next();
      auto e = Make(TAsExprKind::Update, op.Pos);
      e->Op = op.Text;
      e->Prefix = true;
      e->A = ParseUnary();
      CheckUpdateTarget(*e);
      return e;
    }
    ExprPtr e = ParseLeftHand();
    // A postfix ++ or -- must be on the same line, so `a` followed by `++b` on the next line
    // parses as a, then ++b.
    if (Cur().Kind == TAsTokenKind::Punct && (Cur().Text == "++" || Cur().Text == "--") && !Cur().NewlineBefore) {
      const TAsToken& op = Next();
      auto u = Make(TAsExprKind::Update, op.Pos);
      u->Op = op.Text;
      u->A = std::move(e);
      CheckUpdateTarget(*u);
      return u;
    }
    return e;
  }

  void CheckUpdateTarget(const TAsExpr& e) {
    TAsExprKind k = e.A->Kind;
    if (k != TAsExprKind::Ident && k != TAsExprKind::Member && k != TAsExprKind::Index)
      Fail(e.Pos, "invalid operand of '" + e.Op + "'");
  }

  // An empty list yields no items. Arguments are single assignments, so commas separate them.
  std::vector<ExprPtr> ParseArguments() {
    std::vector<ExprPtr> args;
    ExpectPunct("(");
    if (AcceptPunct(")")) return args;
    do {
      args.push_back(ParseAssign());
    } while (AcceptPunct(","));
    ExpectPunct(")");
    return args;
  }

  // Applies one ".name" or "[expression]" that follows to e; false when
  // neither follows.
  bool AcceptMemberOrIndex(ExprPtr& e) {
    // A Member node keeps the position of the object it starts from; an Index node takes the
    // position of '['.
    if (AcceptPunct(".")) {
      auto m = Make(TAsExprKind::Member, e->Pos);
      m->Str = ExpectAnyWord();
      m->A = std::move(e);
      e = std::move(m);
      return true;
    }
    if (IsPunct("[")) {
      auto m = Make(TAsExprKind::Index, Next().Pos);
      m->A = std::move(e);
      m->B = ParseExpression();
      ExpectPunct("]");
      e = std::move(m);
      return true;
    }
    return false;
  }

  // Parses the constructor part of `new`: names, members and indexes but no calls, so in `new
  // a.b.C(1)` the '(' is left to the caller as the argument list. A nested new takes the first
  // argument list, as in `new new F()()`.
  ExprPtr ParseNewCallee() {
    TDepth depth(*this);
    if (IsWord("new")) {
      auto e = Make(TAsExprKind::New, Next().Pos);
      e->A = ParseNewCallee();
      if (IsPunct("(")) e->Items = ParseArguments();
      return e;
    }
    ExprPtr e = ParsePrimary();
    for (;;) {
      depth.Add(1);
      if (!AcceptMemberOrIndex(e)) return e;
    }
  }

  ExprPtr ParseLeftHand() {
    ExprPtr e;
    if (IsWord("new")) {
      e = Make(TAsExprKind::New, Next().Pos);
      e->A = ParseNewCallee();
      // `new X` without parentheses leaves Items empty.
      if (IsPunct("(")) e->Items = ParseArguments();
    } else {
      e = ParsePrimary();
    }
    TDepth depth(*this, 0);
    // Calls, members and indexes chain in any order: `new X().f()[0]` builds Index(Call(Member(New
    // X, f)), 0). Each link adds a depth level.
    for (;;) {
      depth.Add(1);
      if (AcceptMemberOrIndex(e)) continue;
      if (!IsPunct("(")) break;
      auto c = Make(TAsExprKind::Call, e->Pos);
      c->A = std::move(e);
      c->Items = ParseArguments();
      e = std::move(c);
    }
    if (e->Kind == TAsExprKind::Super) Fail(e->Pos, "'super' must be called or followed by a member");
    return e;
  }

  // Dispatches on the token kind; Fail never returns, so the switch cases do not fall through.
  ExprPtr ParsePrimary() {
    const TAsToken& t = Cur();
    TAsSourcePos pos = t.Pos;
    switch (t.Kind) {
      case TAsTokenKind::Number: {
        auto e = Make(TAsExprKind::Number, pos);
        e->Num = t.Number;
        e->IsInteger = t.IsInteger;
        Next();
        return e;
      }
      case TAsTokenKind::String: {
        auto e = Make(TAsExprKind::String, pos);
        e->Str = t.Text;
        Next();
        return e;
      }
      case TAsTokenKind::End:
        Fail(pos, "unexpected end of file");
      case TAsTokenKind::Punct:
        // Parentheses make no node of their own; the inner expression is returned as it is.
        if (t.Text == "(") {
          Next();
          ExprPtr e = ParseExpression();
          ExpectPunct(")");
          return e;
        }
        if (t.Text == "[") return ParseArrayLiteral();
        if (t.Text == "{") return ParseObjectLiteral();
        Fail(pos, "unexpected " + Describe(t));
      case TAsTokenKind::Identifier:
        break;
    }
    const std::string& w = t.Text;
    if (w == "true" || w == "false") {
      auto e = Make(TAsExprKind::Bool, pos);
      e->Bool = w == "true";
      Next();
      return e;
    }
    // The comma operator consumes the word first, then makes the node at the saved position.
    if (w == "null") return Next(), Make(TAsExprKind::Null, pos);
    if (w == "undefined") return Next(), Make(TAsExprKind::Undefined, pos);
    if (w == "this") return Next(), Make(TAsExprKind::This, pos);
    // "newline" reads as the string "\n".
    if (w == "newline") {
      Next();
      auto e = Make(TAsExprKind::String, pos);
      e->Str = "\n";
      return e;
    }
    if (w == "super") {
      Next();
      // A bare super must be followed by a call or a member access.
      if (!IsPunct("(") && !IsPunct(".")) Fail(pos, "'super' must be called or followed by a member");
      return Make(TAsExprKind::Super, pos);
    }
    if (w == "function") {
      Next();
      std::string name;
      if (Cur().Kind == TAsTokenKind::Identifier) name = ExpectIdent("function name");
      auto e = Make(TAsExprKind::Function, pos);
      e->Func = ParseFunctionRest(pos, "", false);
      return e;
    }
    // Any other keyword cannot start an expression.
    if (kReserved.count(w)) Fail(pos, "unexpected keyword '" + w + "'");
    auto e = Make(TAsExprKind::Ident, pos);
    e->Str = w;
    Next();
    return e;
  }

  ExprPtr ParseArrayLiteral() {
    auto e = Make(TAsExprKind::Array, Next().Pos);
    while (!AcceptPunct("]")) {
      // Holes read as undefined: `[1,,2]` gives 1, undefined, 2, and `[,]` gives one undefined. A
      // trailing comma, as in `[1,]`, adds nothing.
      if (IsPunct(",")) {  // a hole reads as undefined
        e->Items.push_back(Make(TAsExprKind::Undefined, Next().Pos));
        continue;
      }
      e->Items.push_back(ParseAssign());
      if (!AcceptPunct(",")) {
        ExpectPunct("]");
        break;
      }
    }
    return e;
  }

  ExprPtr ParseObjectLiteral() {
    auto e = Make(TAsExprKind::Object, Next().Pos);
    while (!AcceptPunct("}")) {
      const TAsToken& k = Cur();
      std::string key;
      // A key may be any word, keywords included, or a string. Integer number keys below 2^53 are
      // normalized, so `0x10` gives "16" and `007` gives "7"; other numbers keep their spelling,
      // so `1.5` stays "1.5".
      if (k.Kind == TAsTokenKind::Identifier || k.Kind == TAsTokenKind::String) key = k.Text;
      else if (k.Kind == TAsTokenKind::Number)
        key = k.IsInteger && k.Number < 9007199254740992.0 ? std::to_string(static_cast<long long>(k.Number)) : k.Text;
      else Fail(k.Pos, "expected a property name but found " + Describe(k));
      Next();
      ExpectPunct(":");
      e->Keys.push_back(key);
      e->Items.push_back(ParseAssign());
      // A trailing comma before '}' is accepted, and `{}` gives an empty object.
      if (!AcceptPunct(",")) {
        ExpectPunct("}");
        break;
      }
    }
    return e;
  }

  const std::string& file_;
  std::vector<TAsToken> toks_;
  size_t pos_ = 0;
  // depth_ is changed only through TDepth. functionDepth_ counts enclosing function bodies;
  // loopDepth_ and switchDepth_ count enclosing loops and switches within the current function.
  int depth_ = 0;
  int functionDepth_ = 0;
  int loopDepth_ = 0;
  int switchDepth_ = 0;
  bool forInit_ = false;  // 'in' ends the expression: for (k in o)
};

}  // namespace

// Lexing errors from TokenizeAs and parsing errors both surface as EAsError.
std::unique_ptr<TAsFile> ParseAs(const std::string& file, const std::string& text) {
  return TParser(file, TokenizeAs(file, text)).ParseFile();
}
