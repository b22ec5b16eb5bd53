// Syntax tree of an ActionScript 2 file: classes, top-level statements and
// functions. Every node keeps its source position for error messages.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "compiler/lib/aserror.h"

struct TAsFunction;
struct TAsStmt;

enum class TAsExprKind {
  Number,       // Num (IsInteger when written as an integer)
  String,       // Str
  Bool,         // Bool
  Null,
  Undefined,
  Ident,        // Str = name
  This,
  Super,        // only as callee or object of a member access
  Array,        // Items
  Object,       // Keys + Items
  Function,     // Func
  Member,       // A . Str
  Index,        // A [ B ]
  Call,         // A ( Items )
  New,          // new A ( Items )
  Unary,        // Op A: "!" "-" "+" "~" "typeof" "void" "delete"
  Update,       // "++"/"--" on A; Prefix tells the form
  Binary,       // A Op B (arithmetic, bitwise, comparison, instanceof)
  Logical,      // A && B, A || B
  Conditional,  // A ? B : C
  Assign,       // A Op B with Op "=" or a compound operator such as "+="
  Sequence,     // Items, comma operator
};

struct TAsExpr {
  TAsExprKind Kind;
  TAsSourcePos Pos;
  std::string Str;  // name, string value, member name
  std::string Op;
  double Num = 0;
  bool IsInteger = false;
  bool Bool = false;
  bool Prefix = false;
  std::unique_ptr<TAsExpr> A, B, C;
  std::vector<std::unique_ptr<TAsExpr>> Items;
  std::vector<std::string> Keys;
  std::unique_ptr<TAsFunction> Func;

  TAsExpr(TAsExprKind kind, TAsSourcePos pos) : Kind(kind), Pos(pos) {}
};

enum class TAsStmtKind {
  Expr,      // E
  Var,       // Names + Inits (null entries for declarations without value)
  Function,  // Func (a named function declaration)
  Block,     // Body
  If,        // E, Then, Else
  While,     // E, Then
  DoWhile,   // Then, E
  For,       // Init (statement or null), E (or null), Update (or null), Then
  ForIn,     // Target (var name in Names[0] when declared, else the expression E2), E (object), Then
  Break,
  Continue,
  Return,    // E or null
  Switch,    // E, Cases
  Throw,     // E
  Try,       // Then (try block), Catches, Finally
  With,      // E, Then
  TellTarget,  // E (the clip or its path), Then
  Empty,
};

struct TAsCase {
  std::unique_ptr<TAsExpr> Test;  // null for default
  std::vector<std::unique_ptr<TAsStmt>> Body;
  TAsSourcePos Pos;
};

// catch (Name:Type) Body; an empty Type catches everything.
struct TAsCatch {
  std::string Name, Type;
  TAsSourcePos Pos;
  std::unique_ptr<TAsStmt> Body;
};

struct TAsStmt {
  TAsStmtKind Kind;
  TAsSourcePos Pos;
  std::unique_ptr<TAsExpr> E, E2, Update;
  std::unique_ptr<TAsStmt> Init, Then, Else, Finally;
  std::vector<std::unique_ptr<TAsStmt>> Body;
  std::vector<std::string> Names;
  std::vector<std::unique_ptr<TAsExpr>> Inits;
  std::vector<TAsCase> Cases;
  std::unique_ptr<TAsFunction> Func;
  std::vector<TAsCatch> Catches;

  TAsStmt(TAsStmtKind kind, TAsSourcePos pos) : Kind(kind), Pos(pos) {}
};

// Where a name of a function body lives at play time.
struct TAsLocal {
  uint8_t Register = 0;  // 0: a named variable of the activation
  bool Captured = false;  // used by a nested function
  bool IsParam = false;
  bool IsFunction = false;  // a nested function declaration
};

struct TAsFunction {
  std::string Name;  // empty for function expressions and methods' own names
  TAsSourcePos Pos;
  std::vector<std::string> Params;
  std::vector<std::unique_ptr<TAsStmt>> Body;
  bool IsMethod = false;  // a class member or constructor: unqualified members mean this.member
  bool IsStatic = false;
  bool IsConstructor = false;

  // Filled by the scope analysis.
  TAsFunction* Parent = nullptr;
  std::map<std::string, TAsLocal> Locals;  // parameters, vars, nested function declarations
  std::vector<std::string> LocalOrder;     // declaration order of Locals
  bool UsesThis = false, UsesArguments = false, UsesSuper = false;
  bool UsesRoot = false, UsesParent = false, UsesGlobal = false;
  bool Dynamic = false;  // eval or with: every local stays a named variable
  uint8_t ThisReg = 0, ArgumentsReg = 0, SuperReg = 0, RootReg = 0, ParentReg = 0, GlobalReg = 0;
  uint8_t FirstTemp = 1;  // first register free for temporaries
};

enum class TAsMemberKind { Var, Method, Getter, Setter };

struct TAsMember {
  TAsMemberKind Kind = TAsMemberKind::Var;
  std::string Name;
  bool IsStatic = false;
  TAsSourcePos Pos;
  std::unique_ptr<TAsExpr> Init;      // vars
  std::unique_ptr<TAsFunction> Func;  // methods, getters, setters
};

struct TAsClass {
  std::string File;
  TAsSourcePos Pos;
  std::string FullName;  // a.b.C
  std::string BaseName;  // as written after extends, resolved later
  std::string BaseFullName;
  std::vector<std::string> Interfaces;  // as written
  bool IsInterface = false;
  bool IsIntrinsic = false;
  bool IsDynamic = false;
  std::unique_ptr<TAsFunction> Constructor;
  std::vector<TAsMember> Members;
  std::map<std::string, std::string> Imports;  // short name -> full name
  std::vector<std::string> WildcardImports;    // package prefixes "a.b"
};

struct TAsFile {
  std::string Name;
  std::vector<std::unique_ptr<TAsClass>> Classes;
  std::vector<std::unique_ptr<TAsStmt>> Statements;  // top-level script
  std::map<std::string, std::string> Imports;
  std::vector<std::string> WildcardImports;
};
