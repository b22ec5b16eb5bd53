// The ActionScript compiler: errors with their positions, the code emitted
// for the facts AVM1 depends on (listings), and the tags of a compiled movie.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "compiler/lib/aserror.h"
#include "compiler/lib/compiler.h"
#include "compiler/lib/lexer.h"
#include "swf/actions.h"
#include "swf/controls.h"
#include "swf/swfstream.h"

namespace {

struct TSource {
  const char* Name;
  const char* Text;
};

// Compiles the sources in the order given, under SWF `version` (8 by default), with the constant
// pool off so that names appear as push operands in the listing. The listing has each class first,
// headed by "class " and its full name. The frame script follows unless `classesOnly` is set. Any
// EAsError propagates to the caller.
std::string Listing(const std::vector<TSource>& sources, bool classesOnly = false, uint8_t version = 8) {
  TAsOptions options;
  options.ConstantPool = false;
  options.SwfVersion = version;
  TAsCompiler compiler(options);
  for (const TSource& s : sources) compiler.AddSource(s.Name, s.Text);
  TAsGenerated gen = compiler.Generate();
  std::string out;
  // The class order is the compiler's own, not the order of the sources: the class test below
  // gives Sub before Base and still sees Base first.
  for (const TAsClassCode& c : gen.Classes) out += "class " + c.FullName + "\n" + DisassembleAs(c.Code);
  // With `classesOnly`, tests that look at class code compare only that code, whatever the frame
  // script holds.
  if (!classesOnly) out += DisassembleAs(gen.Script);
  return out;
}

// One file named main.as, compiled under SWF 8, with its classes and frame script together.
std::string Script(const char* text) { return Listing({{"main.as", text}}); }

// The frame script alone of a program with classes.
std::string ScriptOf(const std::vector<TSource>& sources, uint8_t version = 8) {
  TAsOptions options;
  options.ConstantPool = false;
  options.SwfVersion = version;
  TAsCompiler compiler(options);
  for (const TSource& s : sources) compiler.AddSource(s.Name, s.Text);
  return DisassembleAs(compiler.Generate().Script);
}

// Returns the text of the EAsError thrown while compiling, or "(no error)" if compiling succeeds;
// any other exception type still escapes and fails the test. Messages read "file:line:column:
// text", with columns counted from 1.
std::string CompileError(const std::vector<TSource>& sources, uint8_t version = 8) {
  try {
    Listing(sources, false, version);
  } catch (const EAsError& e) {
    return e.what();
  }
  return "(no error)";
}

// ---- errors ----------------------------------------------------------------------------

TEST(AsCompilerErrors, NameFileLineAndColumn) {
  // One source text and the exact message it must produce when compiled as f.as under SWF 8.
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  // Columns count from the first character of the line. In "  var b = 'open" the two leading
  // spaces put the opening quote at column 11, which is where the unterminated string is reported.
  // Other cases point at the offending token rather than at the statement, such as the 'default'
  // at column 31.
  const TCase cases[] = {
      {"var x = ;", "f.as:1:9: unexpected ';'"},
      {"trace(1", "f.as:1:8: expected ')' but found end of file"},
      {"var a = 1;\n  var b = 'open", "f.as:2:11: unterminated string"},
      {"/* never closed", "f.as:1:1: unterminated comment"},
      {"x = 1 @ 2;", "f.as:1:7: unexpected character '@'"},
      {"break;", "f.as:1:1: 'break' outside of a loop or switch"},
      {"while (1) { function f() { continue; } }", "f.as:1:28: 'continue' outside of a loop"},
      {"return 1;", "f.as:1:1: 'return' outside of a function"},
      {"1 = 2;", "f.as:1:3: invalid assignment target"},
      {"++a++;", "f.as:1:1: invalid operand of '++'"},
      {"x = 1; #include \"x.as\"", "f.as:1:8: a directive such as #include must stand at the start of its own line"},
      {"x = 1;\n  #initclip", "f.as:2:3: #initclip belongs to a clip symbol's actions and is not supported in a script"},
      {"#endinitclip", "f.as:1:1: #endinitclip belongs to a clip symbol's actions and is not supported in a script"},
      {"#pragma x", "f.as:1:1: unknown directive #pragma; only #include is supported"},
      {"#include 'x.as'", "f.as:1:10: expected the path of #include in double quotes"},
      {"#include \"x.as", "f.as:1:1: unterminated path of #include"},
      {"#include \"x.as\" x = 1;", "f.as:1:17: unexpected text after #include"},
      {"function f() { class X {} }", "f.as:1:16: a class must be declared at the top level of its file"},
      {"switch (x) { case 1: default: default: }", "f.as:1:31: more than one 'default' in a switch"},
      {"var s = \"\\u12\";", "f.as:1:10: malformed \\u escape"},
      {"trace(1, 2);", "f.as:1:1: trace() takes 1 argument"},
      {"var v = 3x;", "f.as:1:9: identifier directly after a number"},
      {"x = super.y;", "f.as:1:5: 'super' outside of a method"},
      {"class A { function A() {} function A() {} }", "f.as:1:36: duplicate constructor of 'A'"},
      {"class A extends B {} class B extends A {}", "f.as:1:1: class 'A' inherits from itself"},
      {"on (release) { x = 1; }", "f.as:1:1: 'on' handlers belong to a button or clip instance, not to a script"},
      {"x = print(a, \"bmovie\");", "f.as:1:5: the global function print() is not supported by this compiler"},
      {"x = getProperty(a, \"_x\");", "f.as:1:20: the second argument of getProperty() must be a property name such as _x"},
      {"setProperty(a, _X, 1);", "f.as:1:16: the second argument of setProperty() must be a property name such as _x"},
      {"setProperty(a, _x);", "f.as:1:1: setProperty() takes 3 arguments"},
      {"  duplicateMovieClip(a, \"b\");", "f.as:1:3: duplicateMovieClip() takes 3 arguments"},
      {"removeMovieClip();", "f.as:1:1: removeMovieClip() takes 1 argument"},
      {"startDrag(a, true, 0, 0, 10);", "f.as:1:1: startDrag() takes 1, 2 or 6 arguments"},
      {"loadMovie(\"a.swf\");", "f.as:1:1: loadMovie() takes 2 or 3 arguments"},
      {"unloadMovieNum(1, 2);", "f.as:1:1: unloadMovieNum() takes 1 argument"},
      {"loadVariablesNum(u, 0, m);", "f.as:1:24: the method of loadVariablesNum() must be \"GET\" or \"POST\""},
      {"getURL(u, \"_self\", \"PUT\");", "f.as:1:20: the method of getURL() must be \"GET\" or \"POST\""},
      {"outer: for (;;) break;", "f.as:1:1: labelled statements are not supported in ActionScript 2"},
      {"if (\"a\" in o) x = 1;", "f.as:1:9: the 'in' operator is not supported in ActionScript 2 (only in 'for ... in')"},
      {"try {} catch (e) {} catch (f:Error) {}", "f.as:1:21: a catch after the catch without a type is never reached"},
  };
  // The failing source text is streamed into the message, so a failure in this table names its
  // case.
  for (const TCase& c : cases) EXPECT_EQ(CompileError({{"f.as", c.Text}}), c.Expected) << c.Text;
}

// Each of four shapes nests 20000 levels: a chain of '+', parentheses, blocks, and member
// accesses. Each must end in an EAsError that mentions nesting, not in a stack overflow.
TEST(AsCompilerErrors, DeepNestingIsAnErrorNotACrash) {
  // Even a left-leaning chain of binary operators counts as nested, so 20000 additions must trip
  // the same limit as 20000 parentheses.
  std::string sum = "x = 1";
  for (int i = 0; i < 20000; ++i) sum += " + 1";
  std::string parens = "x = " + std::string(20000, '(') + "1" + std::string(20000, ')') + ";";
  std::string blocks = std::string(20000, '{') + std::string(20000, '}');
  std::string members = "x = a";
  for (int i = 0; i < 20000; ++i) members += ".b";
  // Only the phrase is searched for, so the position and the rest of the message may vary from
  // shape to shape.
  for (const std::string& text : {sum, parens, blocks, members})
    EXPECT_NE(CompileError({{"f.as", text.c_str()}}).find("nested too deeply"), std::string::npos);
  // a long flat program is fine
  std::string flat;
  // 2000 statements side by side compile without error, which shows the limit counts depth and not
  // the length of the program.
  for (int i = 0; i < 2000; ++i) flat += "x = x + 1;\n";
  EXPECT_EQ(CompileError({{"f.as", flat.c_str()}}), "(no error)");
}

// The second definition is the one reported. b.as starts with a newline and a space, so position
// 2:2 shows that lines and columns are counted within b.as itself.
TEST(AsCompilerErrors, DuplicateClassNamesTheSecondFile) {
  EXPECT_EQ(CompileError({{"a.as", "class p.A {}"}, {"b.as", "\n class p.A {}"}}),
            "b.as:2:2: class 'p.A' is defined twice");
}

// ---- #include -------------------------------------------------------------------------

// A directory of source files, removed afterwards. Messages name its path as "@".
class TSourceDir {
 public:
  // The directory name joins the current test's name with a random number. Tests that run at the
  // same time thus do not share a directory. remove_all first clears anything left under the same
  // name, and then every file of the map is written.
  explicit TSourceDir(const std::map<std::string, std::string>& files) {
    // current_test_info() is only non-null while a test is running, so a TSourceDir must be built
    // inside a TEST body.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("as-include-") + info->name() + "-" + std::to_string(std::random_device()()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    for (const auto& [name, text] : files) Write(name, text);
  }
  // Removes the whole tree, including files added later through Write.
  ~TSourceDir() { std::filesystem::remove_all(dir_); }

  // Creates any parent directories first, so names such as "lib/sub/two.as" work. An existing file
  // of that name is overwritten, which is how tests swap main.as between cases.
  void Write(const std::string& name, const std::string& text) const {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps the text byte for byte, with no newline translation. The temporary stream
    // is closed at the end of the statement, so the file is complete before the next compile reads
    // it.
    std::ofstream(p, std::ios::binary) << text;
  }

  // Listing of the files given, or the error with the directory shown as "@".
  std::string Compile(const std::vector<std::string>& names) const {
    TAsOptions options;
    options.ConstantPool = false;
    TAsCompiler compiler(options);
    try {
      // generic_string() uses '/' as its separator, which is the form the expected messages assume
      // after the directory is replaced by "@".
      for (const std::string& n : names) compiler.AddFile((dir_ / n).generic_string());
      TAsGenerated gen = compiler.Generate();
      std::string out;
      for (const TAsClassCode& c : gen.Classes) out += "class " + c.FullName + "\n" + DisassembleAs(c.Code);
      return out + DisassembleAs(gen.Script);
    } catch (const EAsError& e) {
      std::string m = e.what();
      const std::string d = dir_.generic_string();
      // Replaces every occurrence, not just the first: a cycle message names the directory twice,
      // as in "@/cycle_b.as:2:1: ... @/cycle_a.as is already being included".
      for (size_t at; (at = m.find(d)) != std::string::npos;) m.replace(at, d.size(), "@");
      return m;
    }
  }

 private:
  std::filesystem::path dir_;
};

TEST(AsInclude, SplicesNestedFilesRelativeToTheirOwnDirectory) {
  TSourceDir dir({
      {"main.as", "trace(\"a\");\n  #include \"lib/one.as\" ; // shared code\ntrace(\"c\")"},
      {"lib/one.as", "trace(\"b1\")\n\t#include \"sub\\two.as\" /* tools */\n"},
      {"lib/sub/two.as", "trace(\"b2\");\n#include \"../three.as\""},
      {"lib/three.as", "var t = 3;"},
      // where the paths would lead if taken relative to main.as
      {"sub/two.as", "trace(\"wrong two\");"},
      {"three.as", "trace(\"wrong three\");"},
      {"Box.as", "#include \"geom/imports.as\"\nclass Box { var s = new Size(); }"},
      {"geom/imports.as", "import geom.Size;"},
  });
  // The expected output is the listing of a single file holding the spliced text, so an include
  // must compile exactly as if its text stood in place.
  EXPECT_EQ(dir.Compile({"main.as"}), Script("trace(\"a\");\ntrace(\"b1\");\ntrace(\"b2\");\nvar t = 3;\ntrace(\"c\");"));
  // An included file may hold the import that a class declaration in the including file relies on.
  EXPECT_EQ(dir.Compile({"Box.as"}), Listing({{"Box.as", "import geom.Size;\nclass Box { var s = new Size(); }"}}));
}

// The reported position lies in the file where the fault is, not at the #include that led to it.
TEST(AsInclude, ErrorsNameTheFileAndLineWhereTheyAre) {
  struct TCase {
    const char* Main;
    const char* Expected;
  };
  TSourceDir dir({
      {"bad_syntax.as", "x = 1;\n\n  var y = ;"},
      {"bad_char.as", "x = 1 @ 2;"},
      {"bad_code.as", "// loose\nbreak;"},
      {"ok.as", "x = 1;\nx = 2;\nx = 3;"},
      {"cycle_a.as", "#include \"cycle_b.as\""},
      {"cycle_b.as", "x = 1;\n#include \"./cycle_a.as\""},
      {"wrap.as", "\n#include \"missing.as\""},
      {"self.as", "#include \"self.as\""},
      {"lib/x.as", ""},
  });
  // A read failure is reported at the #include line, such as main.as:2:4 for an indented
  // directive, and names the full path it tried. A cycle is found even through the spelling
  // "./cycle_a.as" and even when main.as includes itself. A directory named by #include gets its
  // own message.
  const TCase cases[] = {
      {"x = 0;\n   #include \"nope.as\"", "@/main.as:2:4: #include \"nope.as\": cannot read @/nope.as"},
      {"#include \"wrap.as\"", "@/wrap.as:2:1: #include \"missing.as\": cannot read @/missing.as"},
      {"#include \"bad_syntax.as\"", "@/bad_syntax.as:3:11: unexpected ';'"},
      {"#include \"bad_char.as\"", "@/bad_char.as:1:7: unexpected character '@'"},
      {"while (x) {\n#include \"ok.as\"\n}\n#include \"bad_code.as\"", "@/bad_code.as:2:1: 'break' outside of a loop or switch"},
      // text after an include is counted in its own file again
      {"#include \"ok.as\"\nvar y = ;", "@/main.as:2:9: unexpected ';'"},
      {"#include \"cycle_a.as\"", "@/cycle_b.as:2:1: #include cycle: @/cycle_a.as is already being included"},
      {"#include \"self.as\"", "@/self.as:1:1: #include cycle: @/self.as is already being included"},
      {"#include \"main.as\"", "@/main.as:1:1: #include cycle: @/main.as is already being included"},
      {"#include \"lib\"", "@/main.as:1:1: #include \"lib\": @/lib is a directory"},
  };
  // Only main.as changes from case to case; the other files stay as the constructor wrote them.
  for (const TCase& c : cases) {
    dir.Write("main.as", c.Main);
    EXPECT_EQ(dir.Compile({"main.as"}), c.Expected) << c.Main;
  }
}

TEST(AsInclude, ARunawayChainStopsAtItsDepthLimit) {
  // Distinct files, so only the depth can stop it.
  TSourceDir dir({});
  // Writes d0.as through d39.as, each containing only an #include of the next number. d40.as holds
  // the code at the end of the chain.
  for (int i = 0; i < 40; ++i) {
    // Built with +=: "text" + std::to_string(...) makes GCC 12 -O3 warn wrongly (-Wrestrict).
    std::string include = "#include \"d";
    include += std::to_string(i + 1);
    include += ".as\"";
    std::string name = "d";
    name += std::to_string(i);
    name += ".as";
    dir.Write(name, include);
  }
  dir.Write("d40.as", "x = 1;");
  // From d8 the chain makes 32 includes (d8 into d9, up to d39 into d40), which is still allowed.
  // The result equals the plain script of d40.as.
  EXPECT_EQ(dir.Compile({"d8.as"}), Script("x = 1;"));
  // From d7 the chain needs 33 includes. The 33rd is the one in d39.as, so that file and its first
  // line are reported.
  EXPECT_EQ(dir.Compile({"d7.as"}), "@/d39.as:1:1: #include nested more than 32 deep");
}

TEST(AsLexer, StringsAreUtf8AndNumbersKeepTheirForm) {
  std::vector<TAsToken> t = TokenizeAs("f", "'caf\\u00e9\\x41\\n' \"\xC3\xA9\" 0x1F 1.5e3 7");
  // Five tokens plus the End token that closes every token list.
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0].Text, "caf\xC3\xA9" "A\n");
  EXPECT_EQ(t[1].Text, "\xC3\xA9");
  // 0x1F is read as the value 31 and keeps the mark of an integer. 1.5e3 gives 1500 but is marked
  // not an integer, because of the form it was written in.
  EXPECT_EQ(t[2].Number, 31);
  EXPECT_TRUE(t[2].IsInteger);
  EXPECT_EQ(t[3].Number, 1500);
  EXPECT_FALSE(t[3].IsInteger);
  EXPECT_EQ(t[5].Kind, TAsTokenKind::End);
}

// ---- code ------------------------------------------------------------------------------

TEST(AsCodeGen, ExpressionStatementsPopTheirValue) {
  // A call pushes its arguments, then their count, then the name. The result is popped because the
  // statement does not use it.
  EXPECT_EQ(Script("f();"), "push 0 \"f\"\ncallFunction\npop\n");
  // A method call pushes the argument, the count 1, the object and the method name, in that order,
  // before callMethod.
  EXPECT_EQ(Script("o.m(1);"), "push 1 1 \"o\"\ngetVariable\npush \"m\"\ncallMethod\npop\n");
  // setVariable consumes both name and value, so a plain assignment leaves nothing to pop.
  EXPECT_EQ(Script("x = 1;"), "push \"x\" 1\nsetVariable\n");
  // an assignment used as a value keeps a copy
  EXPECT_EQ(Script("trace(x = 1);"), "push 1\ndup\npush \"x\"\nswap\nsetVariable\ntrace\n");
}

// Labels of the code and of its try and with blocks, not of nested functions.
void CollectLabels(const TAsCode& code, std::set<int>& labels, std::vector<int>* branches) {
  // Descends only into the blocks of the two instruction codes that the callers treat as try and
  // with. Blocks of other instructions, such as function bodies, are skipped, so their labels are
  // not counted. `branches` may be null when only the labels are wanted.
  for (const TAsInstr& in : code) {
    if (in.Code == kAsLabel) labels.insert(in.Label);
    // Records the label targets of the two instruction codes counted as branches.
    if (branches && (in.Code == 0x99 || in.Code == 0x9D)) branches->push_back(in.Label);
    if (in.Code == 0x8F || in.Code == 0x94)
      for (const TAsCode& b : in.Blocks) CollectLabels(b, labels, branches);
  }
}

// Every branch inside a try or with part lands in that same part.
void ExpectNoBranchLeavesABlock(const TAsCode& code, const std::string& where) {
  // For every try or with part, gathers the labels and branch targets inside it, nested try and
  // with parts included, and checks that each target lies within. The recursion at the end then
  // repeats the check on every nested block. A branch in an inner part must therefore land in that
  // inner part, not merely in the outer one.
  for (const TAsInstr& in : code) {
    for (const TAsCode& b : in.Blocks) {
      if (in.Code == 0x8F || in.Code == 0x94) {
        std::set<int> labels;
        std::vector<int> branches;
        CollectLabels(b, labels, &branches);
        for (int l : branches) EXPECT_TRUE(labels.count(l)) << where << ": branch to L" << l << " leaves a block";
      }
      // Recurses into the blocks of every instruction, including function bodies, so try and with
      // parts inside functions are checked too.
      ExpectNoBranchLeavesABlock(b, where);
    }
  }
}

TEST(AsCodeGen, BreakContinueAndReturnLeaveTryAndWithThroughTheirEnd) {
  // Each case leaves a try, catch, finally or with part through break, continue or return. This
  // includes a return from two nested try parts and a break from a finally.
  const char* cases[] = {
      "for (;;) { try { if (a) break; continue; } finally { f(); } }",
      "while (x) { try { g(); } catch (e) { break; } }",
      "for (;;) { with (o) { if (a) continue; break; } }",
      "function f(o) { for (var k in o) { try { try { return k; } finally { g(); } } finally { break; } } }",
      "function f(o) { with (o) { for (var k in o) { return k; } } }",
      "for (;;) { try { h(); } catch (e:Error) { break; } catch (x) { continue; } }",
  };
  for (const char* text : cases) {
    TAsOptions options;
    options.ConstantPool = false;
    TAsCompiler compiler(options);
    compiler.AddSource("main.as", text);
    TAsGenerated gen = compiler.Generate();
    ExpectNoBranchLeavesABlock(gen.Script, text);
    // Each function defined at the top of the script is also checked from its body, its first
    // block.
    for (const TAsInstr& in : gen.Script)
      if (in.Func) ExpectNoBranchLeavesABlock(in.Blocks[0], text);
  }
}

TEST(AsCodeGen, GetUrlAndFscommandAreActions) {
  // With constant arguments, getURL and fscommand become the short getUrl action with two strings.
  // fscommand gets "FSCommand:" before its command.
  EXPECT_EQ(Script("getURL(\"http://a/\", \"_blank\");"), "getUrl \"http://a/\" \"_blank\"\n");
  EXPECT_EQ(Script("fscommand(\"quit\");"), "getUrl \"FSCommand:quit\" \"\"\n");
  // A non-constant URL or a method string needs getUrl2, whose operand carries the method.
  EXPECT_EQ(Script("getURL(u, \"_self\", \"POST\");"), "push \"u\"\ngetVariable\npush \"_self\"\ngetUrl2 2\n");
  // With a command only known at play time, the "FSCommand:" prefix is joined to it with add2.
  EXPECT_EQ(Script("fscommand(c, a);"),
            "push \"FSCommand:\" \"c\"\ngetVariable\nadd2\npush \"a\"\ngetVariable\ngetUrl2 0\n");
}

// The script as written to its DoAction tag and read back, one action a
// line; GetURL2 shows its flags byte as written.
std::string WrittenActions(const char* text) {
  // Serializes the script through MakeTags and the DoAction writer, then reads the bytes back with
  // the library's reader, so the test sees what is really written. tags.at(0) must be the DoAction
  // tag, which holds only while the text defines no classes.
  TAsOptions options;
  options.ConstantPool = false;
  TAsCompiler compiler(options);
  compiler.AddSource("main.as", text);
  std::vector<std::unique_ptr<TSWFObject>> tags;
  compiler.MakeTags(tags);
  TMemoryStream body;
  TBitsEngine writer(body);
  static_cast<TSWFDoAction&>(*tags.at(0)).WriteTagBody(writer);
  TMemoryStream in(body.Data());
  TBitsEngine reader(in);
  TSWFActionList list;
  // The byte count of the written body bounds the read, so the reader stops exactly at the end of
  // the actions.
  ReadActionList(reader, list, static_cast<uint32_t>(body.Data().size()));
  std::string out;
  for (const auto& a : list) {
    // The description of a GetURL2 action does not show its flags. The body is therefore written
    // again into a separate stream and its first byte is printed in hex.
    if (a->ActionCode == 0x9A) {
      TMemoryStream flags;
      TBitsEngine w(flags);
      a->WriteActionBody(w);
      // Pushes out any bits still buffered, so the flags byte is in the stream before it is read.
      w.FlushLastByte();
      char line[32];
      std::snprintf(line, sizeof line, "GetURL2 0x%02X\n", flags.Data().at(0));
      out += line;
    } else {
      out += DescribeAction(*a) + "\n";
    }
  }
  return out;
}

TEST(AsCodeGen, ClassicGlobalFunctionsAreActions) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"x = getProperty(_root, _xscale);", "Push \"x\" \"_root\"\nGetVariable\nPush 2\nGetProperty\nSetVariable\n"},
      {"getProperty(\"/a\", _ymouse);", "Push \"/a\" 21\nGetProperty\nPop\n"},
      {"setProperty(m, _alpha, a + 1);",
       "Push \"m\"\nGetVariable\nPush 6 \"a\"\nGetVariable\nPush 1\nAdd2\nSetProperty\n"},
      {"setProperty(\"\", _name, \"n\");", "Push \"\" 13 \"n\"\nSetProperty\n"},
      {"duplicateMovieClip(m, \"c\", d);",
       "Push \"m\"\nGetVariable\nPush \"c\" \"d\"\nGetVariable\nPush 16384\nAdd2\nCloneSprite\n"},
      {"removeMovieClip(\"c\");", "Push \"c\"\nRemoveSprite\n"},
      // popped: target, lock centre, constrain flag, bottom, right, top, left
      {"startDrag(m);", "Push 0 false \"m\"\nGetVariable\nStartDrag\n"},
      {"startDrag(\"/m\", true);", "Push 0 true \"/m\"\nStartDrag\n"},
      {"startDrag(\"/m\", c);", "Push 0 \"c\"\nGetVariable\nNot\nNot\nPush \"/m\"\nStartDrag\n"},
      {"startDrag(\"/m\", false, 1, 2, 3, 4);", "Push 1 2 3 4 1 false \"/m\"\nStartDrag\n"},
      {"stopDrag();", "EndDrag\n"},
      {"loadMovie(\"a.swf\", m);", "Push \"a.swf\" \"m\"\nGetVariable\nGetURL2 0x40\n"},
      {"loadMovie(u, \"/m\", \"POST\");", "Push \"u\"\nGetVariable\nPush \"/m\"\nGetURL2 0x42\n"},
      {"loadMovieNum(\"a.swf\", 2);", "Push \"a.swf\" \"_level2\"\nGetURL2 0x00\n"},
      {"loadMovieNum(\"a.swf\", n, \"GET\");",
       "Push \"a.swf\" \"_level\" \"n\"\nGetVariable\nAdd2\nGetURL2 0x01\n"},
      {"unloadMovie(m);", "Push \"\" \"m\"\nGetVariable\nGetURL2 0x40\n"},
      {"unloadMovieNum(1);", "Push \"\" \"_level1\"\nGetURL2 0x00\n"},
      {"loadVariables(\"v.txt\", \"/m\", \"GET\");", "Push \"v.txt\" \"/m\"\nGetURL2 0xC1\n"},
      {"loadVariablesNum(\"v.txt\", 0);", "Push \"v.txt\" \"_level0\"\nGetURL2 0x80\n"},
      {"getURL(\"http://a/\", \"_blank\", \"POST\");", "Push \"http://a/\" \"_blank\"\nGetURL2 0x02\n"},
      // the target is set for the block, then back to the clip of the code
      {"tellTarget(\"/a\") { stop(); }", "SetTarget \"/a\"\nStop\nSetTarget \"\"\n"},
      {"tellTarget(m) { gotoAndStop(2); }", "Push \"m\"\nGetVariable\nSetTarget2\nGotoFrame 1\nSetTarget \"\"\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WrittenActions(c.Text), c.Expected) << c.Text;
}

TEST(AsCodeGen, ClassicGlobalNamesAreOrdinaryCallsElsewhere) {
  // a method of an object, a local function, a method of the class
  EXPECT_EQ(Script("mc.startDrag(true);"),
            "push true 1 \"mc\"\ngetVariable\npush \"startDrag\"\ncallMethod\npop\n");
  // The local sits in register 1 and is called as a function value: callMethod with undefined as
  // the method name.
  EXPECT_EQ(Script("function f() { var removeMovieClip = g; removeMovieClip(1); }"),
            "function2 \"f\" () regs=2 suppress=this,arguments,super\n"
            "  push \"g\"\n  getVariable\n  storeRegister 1\n  pop\n  push 1 1 r:1 undefined\n  callMethod\n  pop\nend\n");
  std::string code = Listing({{"C.as", "class C { function getProperty(a, b) {} function f() { getProperty(1, 2); } }"}}, true);
  // Inside the class, the bare name is a method call on this (register 1), with both arguments and
  // their count 2 pushed first.
  EXPECT_NE(code.find("push 2 1 2 r:1 \"getProperty\"\n  callMethod\n"), std::string::npos) << code;
  code = Listing({{"M.as", "class M extends MovieClip { function f() { startDrag(); } }"}}, true);
  EXPECT_NE(code.find("push 0 r:1 \"startDrag\"\n  callMethod\n"), std::string::npos) << code;
}

TEST(AsCodeGen, NamedFunctionsPushNothingAnonymousOnesPushTheFunction) {
  // A named declaration defines its function by name and leaves nothing on the stack, so there is
  // nothing to pop.
  EXPECT_EQ(Script("function f() {}"), "function2 \"f\" () regs=1 suppress=this,arguments,super\nend\n");
  // An anonymous function pushes the function value, which defineLocal stores under g.
  EXPECT_EQ(Script("var g = function () {};"),
            "push \"g\"\nfunction2 \"\" () regs=1 suppress=this,arguments,super\nend\ndefineLocal\n");
  // declarations are defined before the statements around them run
  EXPECT_EQ(Script("f(); function f() {}"),
            "function2 \"f\" () regs=1 suppress=this,arguments,super\nend\npush 0 \"f\"\ncallFunction\npop\n");
}

TEST(AsCodeGen, LocalsLiveInRegistersUnlessCaptured) {
  // Parameter a gets register 1 and local b register 2. regs=3 counts register 0 as well.
  EXPECT_EQ(Script("function f(a) { var b = a; return b; }"),
            "function2 \"f\" (a:r1) regs=3 suppress=this,arguments,super\n"
            "  push r:1\n  storeRegister 2\n  pop\n  push r:2\n  return\nend\n");
  // a and b are used by the inner function: named, never SetVariable
  EXPECT_EQ(Script("function f(a) { var b = 1; return function () { return a + b; }; }"),
            "function2 \"f\" (a) regs=1 suppress=this,arguments,super\n"
            "  push \"b\"\n  defineLocal2\n  push \"b\" 1\n  defineLocal\n"
            "  function2 \"\" () regs=1 suppress=this,arguments,super\n"
            "    push \"a\"\n    getVariable\n    push \"b\"\n    getVariable\n    add2\n    return\n  end\n"
            "  return\nend\n");
  // var without value in a function declares the local without overwriting it
  EXPECT_NE(Script("function f() { var v; return function () { return v; }; }").find("push \"v\"\n  defineLocal2\n"),
            std::string::npos);
  // eval looks names up at play time: no registers for that function
  EXPECT_EQ(Script("function f(a) { return eval(\"a\"); }"),
            "function2 \"f\" (a) regs=1 suppress=this,arguments,super\n  push \"a\"\n  getVariable\n  return\nend\n");
}

TEST(AsCodeGen, PreloadsOnlyWhatTheFunctionUses) {
  // Each name used is preloaded into its own register, from r1 up, in the order this, arguments,
  // _root, _parent, _global. The array elements are pushed last first, followed by the count 5.
  // Only super, unused, stays suppressed.
  EXPECT_EQ(Script("function f() { return [this, arguments, _root, _parent, _global]; }"),
            "function2 \"f\" () regs=6 preload=this,arguments,_root,_parent,_global suppress=super\n"
            "  push r:5 r:4 r:3 r:2 r:1 5\n  initArray\n  return\nend\n");
}

TEST(AsCodeGen, ForInLeavesNoNamesOnTheStack) {
  // return from inside two loops drops both enumerations first
  std::string code = Script("function f(o) { for (var a in o) for (var b in o) return a; }");
  // A for..in leaves its names on the stack above a null. Before the return, each enclosing loop
  // drains its own names by popping until a value equals null, so the two loops give two draining
  // loops, L9 and L10. The result is parked in register 4 so that the drains do not disturb it.
  EXPECT_NE(code.find("  push r:2\n  storeRegister 4\n  pop\n"
                      "L9:\n  push null\n  equals2\n  not\n  if L9\n"
                      "L10:\n  push null\n  equals2\n  not\n  if L10\n  push r:4\n  return\n"),
            std::string::npos)
      << code;
}

TEST(AsCodeGen, ComparisonsAsThePlayersCompilerEmitsThem) {
  // a <= b is written as not(a > b), and a !== b as not(strictEquals).
  EXPECT_EQ(Script("trace(a <= b);"), "push \"a\"\ngetVariable\npush \"b\"\ngetVariable\ngreater\nnot\ntrace\n");
  EXPECT_EQ(Script("trace(a !== b);"),
            "push \"a\"\ngetVariable\npush \"b\"\ngetVariable\nstrictEquals\nnot\ntrace\n");
}

// A packaged base class with an instance field, a static field, a constructor that increments the
// static field, and one method.
const char* const kBase =
    "class a.b.Base {\n"
    "  var x:Number = 1;\n"
    "  static var count = 0;\n"
    "  function Base() { count++; }\n"
    "  function get() { return x; }\n"
    "}\n";
// A subclass in no package that overrides get() through super and reads _x.
const char* const kSub =
    "import a.b.Base;\n"
    "class Sub extends Base {\n"
    "  function get() { return super.get() + _x; }\n"
    "}\n";

TEST(AsCodeGen, ClassBlocksFollowTheUsualPattern) {
  // The subclass file comes first, yet the listing must still start with the base class.
  std::string code = Listing({{"Sub.as", kSub}, {"Base.as", kBase}}, true);
  // Each package level and each class is guarded: if the member already exists on _global, the
  // branch skips its creation, so running the code twice defines everything once. Register 1 holds
  // the constructor and register 2 the prototype while members are set. Each class ends with a
  // call to ASSetPropFlags on the prototype, with the arguments shown. Labels are numbered across
  // classes, L1 to L4.
  const char* expected =
      // the base class comes first although it was given second
      "class a.b.Base\n"
      // packages on _global
      "push \"_global\"\ngetVariable\npush \"a\"\ngetMember\nif L1\n"
      "push \"_global\"\ngetVariable\npush \"a\" 0 \"Object\"\nnew\nsetMember\nL1:\n"
      "push \"_global\"\ngetVariable\npush \"a\"\ngetMember\npush \"b\"\ngetMember\nif L2\n"
      "push \"_global\"\ngetVariable\npush \"a\"\ngetMember\npush \"b\" 0 \"Object\"\nnew\nsetMember\nL2:\n"
      // guard, constructor on _global, prototype
      "push \"_global\"\ngetVariable\npush \"a\"\ngetMember\npush \"b\"\ngetMember\npush \"Base\"\ngetMember\nif L3\n"
      "push \"_global\"\ngetVariable\npush \"a\"\ngetMember\npush \"b\"\ngetMember\npush \"Base\"\n"
      "function2 \"\" () regs=1 suppress=this,arguments,super\n"
      // an unqualified static is a member of the class
      "  push \"a\"\n  getVariable\n  push \"b\"\n  getMember\n  push \"Base\"\n  getMember\n  push \"count\" \"a\"\n"
      "  getVariable\n  push \"b\"\n  getMember\n  push \"Base\"\n  getMember\n  push \"count\"\n  getMember\n"
      "  increment\n  setMember\n"
      "end\nstoreRegister 1\nsetMember\n"
      "push r:1 \"prototype\"\ngetMember\nstoreRegister 2\npop\n"
      // methods on the prototype; an unqualified field is this.x
      "push r:2 \"get\"\nfunction2 \"\" () regs=2 preload=this suppress=arguments,super\n"
      "  push r:1 \"x\"\n  getMember\n  return\nend\nsetMember\n"
      // field values on the prototype, statics on the constructor
      "push r:2 \"x\" 1\nsetMember\npush r:1 \"count\" 0\nsetMember\n"
      "push 1 null r:2 3 \"ASSetPropFlags\"\ncallFunction\npop\nL3:\n"
      "class Sub\n"
      "push \"_global\"\ngetVariable\npush \"Sub\"\ngetMember\nif L4\n"
      "push \"_global\"\ngetVariable\npush \"Sub\"\n"
      // without super(...) the constructor calls the base constructor
      "function2 \"\" () regs=3 preload=this,super suppress=arguments\n"
      "  push 0 r:2 undefined\n  callMethod\n  pop\n"
      "end\nstoreRegister 1\nsetMember\n"
      "push r:1 \"a\"\ngetVariable\npush \"b\"\ngetMember\npush \"Base\"\ngetMember\nextends\n"
      "push r:1 \"prototype\"\ngetMember\nstoreRegister 2\npop\n"
      // super.get() through the preloaded super; _x is not a member here but
      // the property of the current target
      "push r:2 \"get\"\nfunction2 \"\" () regs=3 preload=this,super suppress=arguments\n"
      "  push 0 r:2 \"get\"\n  callMethod\n  push \"\" 0\n  getProperty\n  add2\n  return\nend\nsetMember\n"
      "push 1 null r:2 3 \"ASSetPropFlags\"\ncallFunction\npop\nL4:\n";
  EXPECT_EQ(code, expected);
}

TEST(AsCodeGen, MovieClipMembersAreQualifiedInSubclasses) {
  // In a MovieClip subclass, a bare _x is a member of this (register 1) rather than a GetProperty,
  // and so is a bare method name such as stop.
  std::string code = Listing({{"M.as", "class M extends MovieClip { function f() { _x = stop; gotoAndStop(2); } }"}}, true);
  EXPECT_NE(code.find("  push r:1 \"_x\" r:1 \"stop\"\n  getMember\n  setMember\n"
                      "  push 2 1 r:1 \"gotoAndStop\"\n  callMethod\n  pop\n"),
            std::string::npos)
      << code;
}

// The listing of one method of a class, from its name to the end of its body.
std::string MethodListing(const std::string& code, const std::string& name) {
  // Class code holds the prototype in register 2, so "push r:2" with a method name opens that
  // method's definition. The first "\nend\n" after it closes the body, because the ends of nested
  // functions are indented. The cut keeps that "\nend\n". If the method is not there, a note is
  // returned so that a failing comparison shows what was missing.
  size_t at = code.find("push r:2 \"" + name + "\"\n");
  if (at == std::string::npos) return "(no method " + name + ")";
  size_t end = code.find("\nend\n", at);
  return code.substr(at, end == std::string::npos ? std::string::npos : end + 5 - at);
}

// A property v with a getter and a setter over the field _v, plus a plain field.
const char* const kAccessors =
    "class Acc { var _v; var plain; function get v() { return _v; } function set v(x) { _v = x; } }\n";

TEST(AsCodeGen, SuperMembersGoThroughTheBaseClassAccessors) {
  struct TCase {
    const char* Method;
    // Each method is compiled in Sub extends Acc, and only the body of f is compared.
    const char* Body;  // the method's code between its header and its end
  };
  const TCase cases[] = {
      // an accessor of the base class: its __get__ / __set__ function, never
      // the accessor of this class the property would reach
      {"function f() { trace(super.v); }", "  push 0 r:2 \"__get__v\"\n  callMethod\n  trace\n"},
      {"function f() { super.v = 1; }", "  push 1 1 r:2 \"__set__v\"\n  callMethod\n  pop\n"},
      {"function f() { return super.v = 2; }",
       "  push 2\n  storeRegister 3\n  push 1 r:2 \"__set__v\"\n  callMethod\n  pop\n  push r:3\n  return\n"},
      {"function f() { super.v += 3; }",
       "  push 0 r:2 \"__get__v\"\n  callMethod\n  push 3\n  add2\n  push 1 r:2 \"__set__v\"\n  callMethod\n  pop\n"},
      {"function f() { super.v++; }",
       "  push 0 r:2 \"__get__v\"\n  callMethod\n  increment\n  push 1 r:2 \"__set__v\"\n  callMethod\n  pop\n"},
      // plain members: get and set member on super
      {"function f() { super.plain = 4; }", "  push r:2 \"plain\" 4\n  setMember\n"},
      {"function f() { trace(super.plain); }", "  push r:2 \"plain\"\n  getMember\n  trace\n"},
  };
  for (const TCase& c : cases) {
    std::string sub = std::string("class Sub extends Acc { ") + c.Method + " }";
    std::string code = Listing({{"Acc.as", kAccessors}, {"Sub.as", sub.c_str()}}, true);
    // Cutting at "class Sub" makes MethodListing search only Sub's code.
    code = code.substr(code.find("class Sub"));
    std::string method = MethodListing(code, "f");
    // Skips two lines, the "push r:2" line with the name and the function2 header, leaving the
    // body and its "end".
    size_t body = method.find('\n', method.find('\n') + 1) + 1;  // after the name and the header
    EXPECT_EQ(method.substr(body), std::string(c.Body) + "end\n") << c.Method;
  }
  // an accessor two classes up counts too
  std::string code = Listing({{"Acc.as", kAccessors},
                              {"Mid.as", "class Mid extends Acc {}"},
                              {"Low.as", "class Low extends Mid { function f() { return super.v; } }"}},
                             true);
  EXPECT_NE(code.find("  push 0 r:2 \"__get__v\"\n  callMethod\n  return\n"), std::string::npos) << code;
}

TEST(AsCodeGen, EverySetterEndsByReadingItsGetter) {
  std::string code = Listing({{"Acc.as", kAccessors}}, true);
  // The setter stores the parameter into _v on this, then calls __get__v and returns its result.
  EXPECT_EQ(MethodListing(code, "__set__v"),
            "push r:2 \"__set__v\"\nfunction2 \"\" (x:r2) regs=3 preload=this suppress=arguments,super\n"
            "  push r:1 \"_v\" r:2\n  setMember\n  push 0 r:1 \"__get__v\"\n  callMethod\n  return\nend\n");
  // also without a getter, and for static setters (this is the class)
  code = Listing({{"W.as", "class W { static function set s(x) {} function set w(x) {} }"}}, true);
  EXPECT_NE(code.find("  push 0 r:1 \"__get__s\"\n  callMethod\n  return\nend\n"), std::string::npos) << code;
  EXPECT_NE(code.find("  push 0 r:1 \"__get__w\"\n  callMethod\n  return\nend\n"), std::string::npos) << code;
}

// An interface, a packaged class that implements it, and a plain class. The cast tests below give
// these files ahead of main.as.
const TSource kCastTypes[] = {{"I.as", "interface I { function m(); }"},
                              {"Q.as", "class p.Q implements I {}"},
                              {"K.as", "class K {}"}};

TEST(AsCodeGen, OneArgumentCallsOfTheProgramsClassesAreCasts) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"trace(K(x));", "push \"K\"\ngetVariable\npush \"x\"\ngetVariable\ncastOp\ntrace\n"},
      {"trace(p.Q(x));", "push \"p\"\ngetVariable\npush \"Q\"\ngetMember\npush \"x\"\ngetVariable\ncastOp\ntrace\n"},
      {"I(x);", "push \"I\"\ngetVariable\npush \"x\"\ngetVariable\ncastOp\npop\n"},
      // not casts: two arguments, a conversion function, a local of that name
      {"trace(K(x, y));", "push \"y\"\ngetVariable\npush \"x\"\ngetVariable\npush 2 \"K\"\ncallFunction\ntrace\n"},
      {"trace(Number(x));", "push \"x\"\ngetVariable\npush 1 \"Number\"\ncallFunction\ntrace\n"},
      {"function f(K) { return K(x); }",
       "function2 \"f\" (K:r1) regs=2 suppress=this,arguments,super\n"
       "  push \"x\"\n  getVariable\n  push 1 r:1 undefined\n  callMethod\n  return\nend\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ScriptOf({kCastTypes[0], kCastTypes[1], kCastTypes[2], {"main.as", c.Text}}), c.Expected) << c.Text;
  }
  // before SWF 7 the player has no cast: the value as it is
  EXPECT_EQ(ScriptOf({kCastTypes[0], kCastTypes[1], kCastTypes[2], {"main.as", "trace(p.Q(x));"}}, 6),
            "push \"x\"\ngetVariable\ntrace\n");
}

TEST(AsCodeGen, BareClipPropertiesAddressTheCurrentTarget) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"trace(_x);", "push \"\" 0\ngetProperty\ntrace\n"},
      {"_alpha = 5;", "push \"\" 6 5\nsetProperty\n"},
      {"trace(_y = 2);", "push 2\nstoreRegister 0\npop\npush \"\" 1 r:0\nsetProperty\npush r:0\ntrace\n"},
      {"_rotation += 90;",
       "push \"\" 10\ngetProperty\npush 90\nadd2\nstoreRegister 0\npop\npush \"\" 10 r:0\nsetProperty\n"},
      {"_xscale++;", "push \"\" 2\ngetProperty\nincrement\nstoreRegister 0\npop\npush \"\" 2 r:0\nsetProperty\n"},
      {"tellTarget(\"/a\") { trace(_name); }", "setTarget \"/a\"\npush \"\" 13\ngetProperty\ntrace\nsetTarget \"\"\n"},
      // a declared local of that name stays the local
      {"function f() { var _x = 1; return _x; }",
       "function2 \"f\" () regs=2 suppress=this,arguments,super\n  push 1\n  storeRegister 1\n  pop\n  push r:1\n  return\nend\n"},
      // _root, _parent and _lockroot are not properties of GetProperty
      {"trace(_lockroot);", "push \"_lockroot\"\ngetVariable\ntrace\n"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Script(c.Text), c.Expected) << c.Text;
}

TEST(AsCodeGen, TopLevelVarsAreLocalsAndInterfacesEmptyFunctions) {
  // At the top level a var with a value becomes defineLocal. A var without one produces no code at
  // all.
  EXPECT_EQ(Script("var a = 1; var b;"), "push \"a\" 1\ndefineLocal\n");
  // An interface is compiled as an empty function stored on _global, under the same guard as a
  // class, with no prototype members.
  EXPECT_EQ(Listing({{"I.as", "interface I { function m(); function n(a); }"}}, true),
            "class I\npush \"_global\"\ngetVariable\npush \"I\"\ngetMember\nif L1\n"
            "push \"_global\"\ngetVariable\npush \"I\"\nfunction2 \"\" () regs=1 suppress=this,arguments,super\nend\n"
            "storeRegister 1\nsetMember\nL1:\n");
}

// Actions a listing names that the version has not.
std::vector<std::string> NewerActions(const std::string& code, uint8_t version) {
  // These names are checked at every version tested here. Versions below 6 check five more
  // actions.
  std::vector<std::string> banned = {"function2", "try", "throw", "extends", "castOp", "implementsOp"};
  if (version < 6)
    for (const char* n : {"instanceOf", "enumerate2", "strictEquals", "greater", "stringGreater"}) banned.push_back(n);
  std::vector<std::string> found;
  size_t start = 0;
  // Splits the listing into lines, drops the indentation of nested code and takes the first word
  // as the action name. Label lines such as "L1:" and operands never match. Each occurrence is
  // reported, so a name may appear more than once.
  while (start < code.size()) {
    size_t end = code.find('\n', start);
    std::string line = code.substr(start, end - start);
    start = end == std::string::npos ? code.size() : end + 1;
    // A line of only spaces is kept whole, which avoids taking a substring from npos.
    line = line.substr(line.find_first_not_of(' ') == std::string::npos ? 0 : line.find_first_not_of(' '));
    std::string name = line.substr(0, line.find(' '));
    for (const std::string& b : banned)
      if (name == b) found.push_back(name);
  }
  return found;
}

// Uses for..in in a function and at the top level, four comparisons, a switch, and a with block
// left by return and by break inside a loop.
const char* const kVersionProgram =
    "function f(o, a, b) { for (var k in o) trace(k); return [a > b, a <= b, a === b, a !== b]; }\n"
    "switch (x) { case 1: trace(1); }\n"
    "for (var k in this) trace(k);\n"
    "function g(o) { while (o) { with (o) { if (a) return 1; if (b) break; h(); } } }\n";

TEST(AsCodeGen, Swf6HasFunctionsWithoutRegistersAndNoExtends) {
  // Compiled under SWF 6 with an interface, a base class with an argument, and a subclass that
  // calls super, implements the interface and calls a super method.
  std::string code = Listing({kCastTypes[0], {"B.as", "class B { function B(n) {} }"},
                              {"S.as", "class S extends B implements I { function S() { super(2); } "
                                       "function m(a) { var t = a; return super.m(t) + this.k; } }"},
                              {"main.as", kVersionProgram}},
                             false, 6);
  EXPECT_EQ(NewerActions(code, 6), std::vector<std::string>());
  // the constructor calls super from its variable; the prototype is an
  // instance of the base class
  EXPECT_NE(code.find("function \"\" ()\n  push 2 1 \"super\"\n  getVariable\n  push undefined\n  callMethod\n  pop\nend\n"
                      "storeRegister 1\nsetMember\npush r:1 \"prototype\" 0 \"B\"\nnew\nsetMember\n"),
            std::string::npos)
      << code;
  // parameters and locals are named variables
  EXPECT_NE(code.find("function \"\" (a)\n  push \"t\"\n  defineLocal2\n  push \"t\" \"a\"\n  getVariable\n  defineLocal\n"),
            std::string::npos)
      << code;
  EXPECT_NE(code.find("push \"this\"\n  getVariable\n  push \"k\"\n  getMember\n"), std::string::npos) << code;
}

TEST(AsCodeGen, Swf5HasOnlyItsOwnActions) {
  std::string code = Listing({{"main.as", kVersionProgram}}, false, 5);
  EXPECT_EQ(NewerActions(code, 5), std::vector<std::string>());
  // a > b is b < a; a === b is typeof a == typeof b && a == b; for..in
  // enumerates a variable path
  EXPECT_EQ(Listing({{"main.as", "trace(a > b);"}}, false, 5),
            "push \"a\"\ngetVariable\npush \"b\"\ngetVariable\nswap\nless2\ntrace\n");
  // a === b keeps its operands in registers 0 and 1. It compares their typeof results and, only if
  // they match, compares the values with equals2. The dup and if skip the second comparison when
  // the types differ.
  EXPECT_EQ(Listing({{"main.as", "trace(a === b);"}}, false, 5),
            "push \"a\"\ngetVariable\npush \"b\"\ngetVariable\nstoreRegister 0\npop\nstoreRegister 1\ntypeof\n"
            "push r:0\ntypeof\nequals2\ndup\nnot\nif L1\npop\npush r:1 r:0\nequals2\nL1:\ntrace\n");
  // 21 is the length of "push \"o.p\"\nenumerate\n". The dotted path is pushed as one string for
  // enumerate.
  EXPECT_EQ(Listing({{"main.as", "for (var k in o.p) {}"}}, false, 5).substr(0, 21), "push \"o.p\"\nenumerate\n");
  // a function shares the player's registers: 0 and 3 before the 1 and 2
  // that class definitions hold
  EXPECT_EQ(Listing({{"main.as", "function f(a, b) { return a === b; }"}}, false, 5),
            "function \"f\" (a, b)\n  push \"a\"\n  getVariable\n  push \"b\"\n  getVariable\n  storeRegister 0\n  pop\n"
            "  storeRegister 3\n  typeof\n  push r:0\n  typeof\n  equals2\n  dup\n  not\n  if L1\n  pop\n"
            "  push r:3 r:0\n  equals2\nL1:\n  return\nend\n");
}

TEST(AsCompilerErrors, WhatTheVersionHasNot) {
  struct TCase {
    uint8_t Version;
    const char* Text;
    const char* Expected;
  };
  // Each construct is reported at its own position, such as the 'throw' at column 16 and the
  // 'for..in' operand at column 15.
  const TCase cases[] = {
      {6, "try { f(); } catch (e) {}", "f.as:1:1: 'try' needs SWF 7 or later"},
      {6, "function f() { throw 1; }", "f.as:1:16: 'throw' needs SWF 7 or later"},
      {5, "trace(a instanceof B);", "f.as:1:9: 'instanceof' needs SWF 6 or later"},
      {5, "for (var k in f()) {}", "f.as:1:15: for..in in SWF 5 needs a variable or a dotted path such as a.b"},
      {5, "\n  class A {}", "f.as:2:3: classes need SWF 6 or later"},
      {5, "interface I {}", "f.as:1:1: interfaces need SWF 6 or later"},
  };
  for (const TCase& c : cases) EXPECT_EQ(CompileError({{"f.as", c.Text}}, c.Version), c.Expected) << c.Text;
  // Under SWF 4, Generate throws even though no source was added, so the version is rejected on
  // its own.
  TAsOptions options;
  options.SwfVersion = 4;
  TAsCompiler compiler(options);
  EXPECT_THROW(compiler.Generate(), EAsError);
}

// ---- tags and movie --------------------------------------------------------------------

TEST(AsCompilerTags, OneExportedSpritePerClassThenTheScript) {
  // Default options, so the constant pool is on, as the check of the first action below expects.
  TAsCompiler compiler;
  compiler.AddSource("Sub.as", kSub);
  compiler.AddSource("Base.as", kBase);
  compiler.AddSource("main.as", "trace(new Sub().get());");
  std::vector<std::unique_ptr<TSWFObject>> tags;
  // Two classes get the ids 10 and 11 in dependency order, base first. The returned value is
  // checked to be 12.
  EXPECT_EQ(compiler.MakeTags(tags, 10), 12);
  ASSERT_EQ(tags.size(), 7u);
  const char* names[] = {"__Packages.a.b.Base", "__Packages.Sub"};
  for (int i = 0; i < 2; ++i) {
    // Each class contributes three tags in a row: the sprite, its export under "__Packages." and
    // the full class name, and the init actions bound to that sprite.
    auto* sprite = dynamic_cast<TSWFDefineSprite*>(tags[i * 3].get());
    auto* exports = dynamic_cast<TSWFExportAssets*>(tags[i * 3 + 1].get());
    auto* init = dynamic_cast<TSWFDoInitAction*>(tags[i * 3 + 2].get());
    ASSERT_TRUE(sprite && exports && init);
    EXPECT_EQ(sprite->SpriteId, 10 + i);
    ASSERT_EQ(exports->Assets.size(), 1u);
    EXPECT_EQ(exports->Assets[0].Name, names[i]);
    EXPECT_EQ(exports->Assets[0].ID, 10 + i);
    EXPECT_EQ(init->SpriteId, 10 + i);
    // a constant pool opens the class code
    EXPECT_EQ(init->Actions()[0]->ActionCode, 0x88);
  }
  // The seventh tag is the frame script, and its TagID is checked to be 12.
  EXPECT_EQ(tags[6]->TagID, 12);
}

TEST(AsCompilerTags, StringsAreWrittenAsTheyAreSpelled) {
  // The library reads these two texts as null and undefined; a string
  // literal must stay a string. Non-ASCII text is UTF-8.
  TAsOptions options;
  options.ConstantPool = false;
  TAsCompiler compiler(options);
  compiler.AddSource("main.as", "trace(\"FlashVar_null\"); trace(\"\xC3\xA9\");");
  std::vector<std::unique_ptr<TSWFObject>> tags;
  compiler.MakeTags(tags);
  ASSERT_EQ(tags.size(), 1u);
  TMemoryStream body;
  TBitsEngine be(body);
  static_cast<TSWFDoAction&>(*tags[0]).WriteTagBody(be);
  // The whole body is compared byte for byte, so both the string that the library reads as null
  // and the two-byte UTF-8 text must be written as the literal strings they are.
  const std::vector<uint8_t> expected = {0x96, 0x0F, 0x00, 0x00, 'F', 'l', 'a', 's', 'h', 'V', 'a', 'r', '_', 'n',
                                         'u',  'l',  'l',  0x00, 0x26, 0x96, 0x04, 0x00, 0x00, 0xC3, 0xA9, 0x00,
                                         0x26, 0x00};
  EXPECT_EQ(body.Data(), expected);
}

TEST(AsCompilerTags, MovieReadsBackWithResolvedBranches) {
  TAsCompiler compiler;
  compiler.AddSource("Base.as", kBase);
  compiler.AddSource("main.as",
                     "var s = 0;\nfor (var i = 0; i < 3; i++) { s += i; }\n"
                     "switch (s) { case 3: trace(\"three\"); break; default: trace(s); }\n");
  // Compression is on, so the header reads "CWS" followed by the version byte 8.
  std::vector<uint8_t> bytes = compiler.MakeMovie(550, 400, 24, true);
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), "CWS");
  EXPECT_EQ(bytes[3], 8);
  TMemoryStream in(bytes);
  TSWFStreamReader reader(in);
  ASSERT_TRUE(reader.IsValid);
  // The stage width is read back in twips, 20 per pixel, so 550 gives 11000.
  EXPECT_EQ(reader.GetWidth(), 550 * 20);
  EXPECT_EQ(reader.FramesCount, 1);
  // While parsing, branch targets are shown as offset markers. A marker whose name starts with
  // "Error" counts as an unresolved target and every other marker as a resolved label.
  reader.ParseTags(true, true);
  int labelled = 0, errors = 0;
  for (size_t i = 0; i < reader.TagCount(); ++i) {
    auto* action = dynamic_cast<TSWFDoAction*>(reader.TagInfo(i).SWFObject.get());
    if (!action) continue;
    for (const auto& a : action->Actions()) {
      auto* marker = dynamic_cast<const TSWFOffsetMarker*>(a.get());
      if (!marker) continue;
      if (marker->MarkerName.rfind("Error", 0) == 0) ++errors;
      else ++labelled;
    }
  }
  EXPECT_EQ(errors, 0);
  // The for loop and the switch branch several times, so more than five resolved labels are
  // expected and none in error.
  EXPECT_GT(labelled, 5);
}

TEST(AsCompilerTags, MainClassEndsTheScript) {
  TAsOptions options;
  options.ConstantPool = false;
  options.MainClass = "app.Main";
  TAsCompiler compiler(options);
  compiler.AddSource("Main.as", "class app.Main { static function main(r) {} }");
  compiler.AddSource("main.as", "trace(1);");
  TAsGenerated gen = compiler.Generate();
  // The script runs its own code first. It then calls app.Main.main with the value of "this" as
  // its one argument and pops the result.
  EXPECT_EQ(DisassembleAs(gen.Script),
            "push 1\ntrace\npush \"this\"\ngetVariable\npush 1 \"app\"\ngetVariable\npush \"Main\"\ngetMember\n"
            "push \"main\"\ncallMethod\npop\n");
  // MainClass must match a class's full name: "Main" does not name app.Main, so Generate throws
  // the message shown.
  options.MainClass = "Main";
  TAsCompiler wrong(options);
  wrong.AddSource("Main.as", "class app.Main { static function main(r) {} }");
  try {
    wrong.Generate();
    ADD_FAILURE() << "no error";
  } catch (const EAsError& e) {
    EXPECT_STREQ(e.what(), "asc: --main names no class of the program: Main");
  }
}

TEST(AsCompilerTags, VersionsBefore6AreWrittenUncompressed) {
  // Version 5 is written uncompressed ("FWS"), while 6 and 8 are compressed ("CWS"). The fourth
  // byte is always the version.
  for (uint8_t version : {5, 6, 8}) {
    TAsOptions options;
    options.SwfVersion = version;
    TAsCompiler compiler(options);
    compiler.AddSource("main.as", "trace(1);");
    std::vector<uint8_t> bytes = compiler.MakeMovie(550, 400, 24, true);
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 3), version < 6 ? "FWS" : "CWS");
    EXPECT_EQ(bytes[3], version);
  }
}

}  // namespace
