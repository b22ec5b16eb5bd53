/*
 * Turns ActionScript source bytes into a flat token list and splices in the tokens of `#include`d
 * files. TokenizeAs seeds a stack of open file identities and runs a TLexer, which scans text_
 * with a single cursor (pos_, line_, col_). For each token, SkipSpace drops blanks and comments,
 * and the first byte then picks the identifier, number, string or punctuator scanner. A '#' at
 * line start goes to Directive, which resolves the path, reads the file with ReadAsSource and runs
 * a nested TLexer on the same includes_ stack, so cycles and depth are checked across the whole
 * chain. Every error throws EAsError naming the file being lexed.
 */
#include "compiler/lib/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "common/limits.h"

// The whole stream, or one byte more than kMaxSourceBytes when it is longer.
std::string ReadAsSource(std::istream& in) {
  // Reads in fixed 64 KiB chunks and tests the size before each read. Reading stops after the
  // first chunk that takes the content past kMaxSourceBytes, so the result can exceed the limit by
  // up to one chunk; callers compare its size against the limit.
  std::string content;
  char buffer[65536];
  while (content.size() <= kMaxSourceBytes && in.read(buffer, sizeof buffer)) content.append(buffer, sizeof buffer);
  // The last read is short, which sets both eofbit and failbit; its gcount bytes still have to be
  // appended. When reading stopped at the limit instead, the stream is not at eof and nothing is
  // appended here.
  if (in.eof()) {
    content.append(buffer, static_cast<size_t>(in.gcount()));
    // Leaves only eofbit set, so the stream no longer tests as failed. Include relies on `!in`
    // being false after a complete read.
    in.clear(std::ios::eofbit);
  }
  return content;
}

namespace {

// Longest punctuators first so that ">>>=" wins over ">>".
const char* const kPuncts[] = {
    ">>>=", "===", "!==", "<<=", ">>=", ">>>", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
    "+=",   "-=",  "*=",  "/=",  "%=",  "&=",  "|=", "^=", "<<", ">>", "{",  "}",  "(",  ")",
    "[",    "]",   ";",   ",",   ".",   "?",   ":",  "~",  "!",  "=",  "<",  ">",  "+",  "-",
    "*",    "/",   "%",   "&",   "|",   "^",   "#"};

// Every byte at or above 0x80 counts as identifier text, so UTF-8 letters (and any other non-ASCII
// sequence) form identifiers without being decoded.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsIdentPart(unsigned char c) { return IsIdentStart(c) || std::isdigit(c); }

// Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range. Example: 0xE9 is below 0x800,
// giving 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9.
void AppendUTF8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Returns the value 0 to 15 of one hex digit in either case, or -1 for any other character;
// callers test for < 0 to stop or fail.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// What tells two spellings of one file apart from two files, for cycles.
std::string FileIdentity(const std::string& path) {
  // weakly_canonical resolves symbolic links and "." or ".." in the existing part of the path, so
  // "a/../b.as" and "b.as" compare equal. On error the path is only normalized lexically.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? std::filesystem::path(path).lexically_normal().generic_string() : p.generic_string();
}

// The path of an included file: relative to the including file's directory;
// either slash separates directories.
std::string ResolveInclude(const std::string& includer, std::string path) {
  // Backslashes become slashes before the path is parsed, so "lib\x.as" is read the same way on
  // every platform.
  for (char& c : path)
    if (c == '\\') c = '/';
  std::filesystem::path p(path);
  if (p.is_absolute()) return p.lexically_normal().generic_string();
  std::string dir = includer;
  for (char& c : dir)
    if (c == '\\') c = '/';
  // Keeps the includer's directory with its trailing slash. An includer without any slash yields
  // an empty directory, so the path stays relative to the working directory. Example: includer
  // "src/a/main.as" with path "../lib/x.as" gives "src/a/../lib/x.as", normalized to
  // "src/lib/x.as".
  size_t slash = dir.rfind('/');
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return (std::filesystem::path(dir) / p).lexically_normal().generic_string();
}

// Holds references to the file name, the text and the includes stack, so all three must outlive
// it; each instance lexes one file through Run.
class TLexer {
 public:
  // includes: the identities of the files being lexed, outermost first
  // (this file's last). fileRef names this file in positions when it is
  // included text.
  TLexer(const std::string& file, const std::string& text, std::vector<std::string>& includes,
         std::shared_ptr<const std::string> fileRef = nullptr)
      : file_(file), text_(text), includes_(includes), fileRef_(std::move(fileRef)) {}

  // Returns the tokens of the whole text, with the tokens of included files spliced in where their
  // directives stood, ending in exactly one End token.
  std::vector<TAsToken> Run() {
    std::vector<TAsToken> out;
    // A byte-order mark is not part of the program.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) Advance(3);
    bool afterDirective = false;  // its line ended, though perhaps inside a comment
    for (;;) {
      // afterDirective marks the token after a directive as starting a line. This matters when
      // EndOfDirective stopped after a multi-line block comment and SkipSpace crosses no further
      // line break.
      bool newline = SkipSpace() || afterDirective;
      afterDirective = false;
      TAsToken t;
      // The position is taken after skipping space, so it points at the token's first character.
      t.Pos = Here();
      // The first token of a file always counts as starting a line, which the parser's
      // automatic-semicolon rule relies on.
      t.NewlineBefore = newline || out.empty();
      // A '#' after other text on its line is not a directive. It falls through to LexPunct as a
      // "#" token, which the parser rejects with its own message.
      if (pos_ < text_.size() && text_[pos_] == '#' && AtLineStart()) {
        Directive(out);
        afterDirective = true;
        continue;
      }
      if (pos_ >= text_.size()) {
        t.Kind = TAsTokenKind::End;
        out.push_back(t);
        return out;
      }
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (IsIdentStart(c)) {
        size_t start = pos_;
        while (pos_ < text_.size() && IsIdentPart(static_cast<unsigned char>(text_[pos_]))) Advance(1);
        t.Kind = TAsTokenKind::Identifier;
        t.Text = text_.substr(start, pos_ - start);
      } else if (std::isdigit(c) || (c == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
        LexNumber(t);
      } else if (c == '"' || c == '\'') {
        LexString(t);
      } else {
        LexPunct(t);
      }
      out.push_back(std::move(t));
    }
  }

 private:
  // Errors carry file_, so a failure inside an included file names that file.
  [[noreturn]] void Fail(TAsSourcePos pos, const std::string& message) { throw EAsError(file_, pos, message); }

  // fileRef_ is null for the top-level file and holds the included path for included text.
  TAsSourcePos Here() const { return {line_, col_, fileRef_}; }

  // Only blanks precede pos_ on its line.
  bool AtLineStart() const {
    // Scans backward from pos_; reaching the start of the text also counts as line start.
    for (size_t i = pos_; i > 0; --i) {
      char c = text_[i - 1];
      if (c == '\n' || c == '\r') return true;
      if (c != ' ' && c != '\t' && c != '\f' && c != '\v') return false;
    }
    return true;
  }

  // A '#' line: #include "path" is replaced by the tokens of that file.
  void Directive(std::vector<TAsToken>& out) {
    // Errors about the directive as a whole use the position of the '#'.
    TAsSourcePos at = Here();
    Advance(1);
    size_t start = pos_;
    while (pos_ < text_.size() && IsIdentPart(static_cast<unsigned char>(text_[pos_]))) Advance(1);
    std::string name = text_.substr(start, pos_ - start);
    if (name != "include") {
      if (name == "initclip" || name == "endinitclip")
        Fail(at, "#" + name + " belongs to a clip symbol's actions and is not supported in a script");
      Fail(at, name.empty() ? "a '#' directive without a name; only #include is supported"
                            : "unknown directive #" + name + "; only #include is supported");
    }
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) Advance(1);
    // Only spaces and tabs may separate the name from the opening quote.
    if (pos_ >= text_.size() || text_[pos_] != '"') Fail(Here(), "expected the path of #include in double quotes");
    Advance(1);
    start = pos_;
    // Backslashes separate directories here; they are no escapes.
    while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n' && text_[pos_] != '\r') Advance(1);
    // The path may not run past its line; a line break or end of text before the closing quote
    // fails.
    if (pos_ >= text_.size() || text_[pos_] != '"') Fail(at, "unterminated path of #include");
    std::string path = text_.substr(start, pos_ - start);
    Advance(1);
    // The rest of the line is checked before the file is opened, so trailing text fails even when
    // the file exists.
    EndOfDirective();
    if (path.empty()) Fail(at, "empty path of #include");
    Include(at, path, out);
  }

  // After the path only a ';' and comments may follow on the line.
  void EndOfDirective() {
    // Allows at most one ';'; a second one reaches the failure at the end of the loop.
    bool semicolon = false;
    for (;;) {
      while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) Advance(1);
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') return;
      if (text_.compare(pos_, 2, "//") == 0) return;  // SkipSpace drops it
      if (text_.compare(pos_, 2, "/*") == 0) {
        TAsSourcePos c = Here();
        size_t end = text_.find("*/", pos_ + 2);
        if (end == std::string::npos) Fail(c, "unterminated comment");
        // A block comment that spans a line break ends the directive's line, so whatever follows
        // it is lexed normally. A comment within the line is skipped and checking goes on.
        bool multiline = text_.find_first_of("\r\n", pos_) < end;
        Advance(end + 2 - pos_);
        if (multiline) return;
        continue;
      }
      if (text_[pos_] == ';' && !semicolon) {
        semicolon = true;
        Advance(1);
        continue;
      }
      Fail(Here(), "unexpected text after #include");
    }
  }

  void Include(TAsSourcePos at, const std::string& path, std::vector<TAsToken>& out) {
    // Checks run in this order: cycle, nesting depth, directory, non-regular file, open and read,
    // size. The first one that fails throws at the directive's position.
    std::string resolved = ResolveInclude(file_, path);
    std::string id = FileIdentity(resolved);
    // Compares identities, so two spellings of the same file are caught as a cycle. includes_
    // holds the top-level file plus each file currently being included.
    for (const std::string& open : includes_)
      if (open == id) Fail(at, "#include cycle: " + resolved + " is already being included");
    if (includes_.size() > kMaxIncludeDepth)
      Fail(at, "#include nested more than " + std::to_string(kMaxIncludeDepth) + " deep");
    std::error_code ec;
    if (std::filesystem::is_directory(resolved, ec)) Fail(at, "#include \"" + path + "\": " + resolved + " is a directory");
    // Devices and pipes (an endless /dev/zero) are no source files.
    if (std::filesystem::exists(resolved, ec) && !std::filesystem::is_regular_file(resolved, ec))
      Fail(at, "#include \"" + path + "\": " + resolved + " is not a regular file");
    // Opened in binary mode so the bytes, including any CR characters, reach the lexer unchanged.
    std::ifstream in(resolved, std::ios::binary);
    std::string content;
    if (in) content = ReadAsSource(in);
    // in.bad() catches a read error after opening. A short final read alone does not fail here,
    // because ReadAsSource clears failbit.
    if (!in || in.bad()) Fail(at, "#include \"" + path + "\": cannot read " + resolved);
    if (content.size() > kMaxSourceBytes)
      Fail(at, "#include \"" + path + "\": " + resolved + " is larger than " + std::to_string(kMaxSourceBytes) + " bytes");
    // Pushed before lexing so the nested file's own includes see it on the stack. Popped
    // afterwards, so a later sibling include of the same file is allowed.
    includes_.push_back(id);
    std::vector<TAsToken> inner =
        TLexer(resolved, content, includes_, std::make_shared<const std::string>(resolved)).Run();
    includes_.pop_back();
    // Drops the inner End, so only the outermost file's End ends the list.
    inner.pop_back();  // its End
    for (TAsToken& t : inner) out.push_back(std::move(t));
  }

  // Moves up to n bytes and stops at the end of the text. Only '\n' starts a new line, so a CR LF
  // pair counts once and a lone CR leaves line_ unchanged.
  void Advance(size_t n) {
    for (size_t i = 0; i < n && pos_ < text_.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '\n') {
        ++line_;
        col_ = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++col_;  // count characters, not UTF-8 continuation bytes
      }
    }
  }

  // Skips blanks and comments; tells whether a line break was crossed.
  bool SkipSpace() {
    bool newline = false;
    while (pos_ < text_.size()) {
      // A line comment is skipped up to its line break but not through it, so the next pass still
      // records the break.
      char c = text_[pos_];
      // A CR counts as a line break here for automatic semicolons, although Advance does not count
      // it as a new line.
      if (c == '\n' || c == '\r') {
        newline = true;
        Advance(1);
      } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
        Advance(1);
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') Advance(1);
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        // An unterminated block comment reports the position where it opened.
        TAsSourcePos start = Here();
        Advance(2);
        for (;;) {
          if (pos_ >= text_.size()) Fail(start, "unterminated comment");
          if (text_[pos_] == '*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
            Advance(2);
            break;
          }
          if (text_[pos_] == '\n') newline = true;
          Advance(1);
        }
      } else if (static_cast<unsigned char>(c) == 0xC2 && pos_ + 1 < text_.size() &&
                 static_cast<unsigned char>(text_[pos_ + 1]) == 0xA0) {
        Advance(2);  // no-break space
      } else {
        break;
      }
    }
    return newline;
  }

  void LexNumber(TAsToken& t) {
    t.Kind = TAsTokenKind::Number;
    size_t start = pos_;
    // Hex literals: "0x1F" accumulates 1*16+15 = 31 as a double and is always marked integer. "0x"
    // with no digits fails.
    if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      Advance(2);
      double v = 0;
      size_t digits = 0;
      while (pos_ < text_.size() && HexDigit(text_[pos_]) >= 0) {
        v = v * 16 + HexDigit(text_[pos_]);
        Advance(1);
        ++digits;
      }
      if (digits == 0) Fail(t.Pos, "malformed hexadecimal number");
      t.Number = v;
      t.IsInteger = true;
    } else {
      // Decimal form: digits, an optional '.' with fraction digits, and an optional exponent,
      // converted with strtod. "1." and "1e5" are not integers, "12" is.
      bool integer = true;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) Advance(1);
      if (pos_ < text_.size() && text_[pos_] == '.') {
        integer = false;
        Advance(1);
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) Advance(1);
      }
      // An 'e' must be followed by digits, with an optional sign before them, or the number fails:
      // "1e+" fails.
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        size_t save = pos_;
        Advance(1);
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) Advance(1);
        if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
          integer = false;
          while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) Advance(1);
        } else {
          Fail(t.Pos, "malformed number exponent");
          (void)save;
        }
      }
      std::string s = text_.substr(start, pos_ - start);
      t.Number = std::strtod(s.c_str(), nullptr);
      t.IsInteger = integer;
    }
    // A letter directly after a number fails, so "3px" or "0x1G" are errors rather than two
    // tokens.
    if (pos_ < text_.size() && IsIdentStart(static_cast<unsigned char>(text_[pos_])))
      Fail(t.Pos, "identifier directly after a number");
    // Text keeps the spelling as written; the parser uses it for object keys that are not plain
    // integers.
    t.Text = text_.substr(start, pos_ - start);
  }

  // Text holds the decoded value, not the source spelling. Either quote may open the string, and
  // the other kind needs no escape inside it.
  void LexString(TAsToken& t) {
    t.Kind = TAsTokenKind::String;
    char quote = text_[pos_];
    Advance(1);
    std::string out;
    for (;;) {
      // A raw line break inside a string fails; only a backslash before the break continues the
      // string.
      if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '\r') Fail(t.Pos, "unterminated string");
      char c = text_[pos_];
      if (c == quote) {
        Advance(1);
        break;
      }
      if (c != '\\') {
        out += c;
        Advance(1);
        continue;
      }
      TAsSourcePos escPos = Here();
      Advance(1);
      if (pos_ >= text_.size()) Fail(t.Pos, "unterminated string");
      char e = text_[pos_];
      Advance(1);
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        // "\0" followed by a digit reads up to two more octal digits: "\012" gives 1*8+2 = 10, a
        // line feed. If that digit is 8 or 9, no digits are read, a NUL is appended and the digit
        // stays as ordinary text.
        case '0':
          if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            int v = 0;  // octal escape \0NN
            int n = 0;
            while (n < 2 && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '7') {
              v = v * 8 + (text_[pos_] - '0');
              Advance(1);
              ++n;
            }
            AppendUTF8(out, static_cast<uint32_t>(v));
          } else {
            out += '\0';
          }
          break;
        case 'x':
        case 'u': {
          int want = e == 'x' ? 2 : 4;
          uint32_t v = 0;
          for (int i = 0; i < want; ++i) {
            if (pos_ >= text_.size() || HexDigit(text_[pos_]) < 0) Fail(escPos, std::string("malformed \\") + e + " escape");
            v = v * 16 + static_cast<uint32_t>(HexDigit(text_[pos_]));
            Advance(1);
          }
          AppendUTF8(out, v);
          break;
        }
        // A backslash before CR LF, CR or LF drops both, joining the lines without adding a
        // character.
        case '\r':
          if (pos_ < text_.size() && text_[pos_] == '\n') Advance(1);
          break;  // line continuation
        case '\n':
          break;
        default:
          out += e;  // \\ \' \" and any other character stand for themselves
          break;
      }
    }
    t.Text = std::move(out);
  }

  // Tries kPuncts in order and takes the first match; a compare running past the end of the text
  // simply does not match. Non-ASCII bytes never get here, since they start identifiers.
  void LexPunct(TAsToken& t) {
    for (const char* p : kPuncts) {
      size_t n = std::char_traits<char>::length(p);
      if (text_.compare(pos_, n, p) == 0) {
        t.Kind = TAsTokenKind::Punct;
        t.Text = p;
        Advance(n);
        return;
      }
    }
    Fail(t.Pos, std::string("unexpected character '") + text_[pos_] + "'");
  }

  // file_ is the name used in errors and as the base directory for includes.
  const std::string& file_;
  const std::string& text_;
  std::vector<std::string>& includes_;
  std::shared_ptr<const std::string> fileRef_;
  // pos_ is a byte offset into text_. line_ and col_ are 1-based and updated only by Advance.
  size_t pos_ = 0;
  int line_ = 1;
  int col_ = 1;
};

}  // namespace

std::vector<TAsToken> TokenizeAs(const std::string& file, const std::string& text) {
  // The top-level file's identity is on the stack from the start, so a file that includes itself
  // is reported as a cycle.
  std::vector<std::string> includes{FileIdentity(file)};
  return TLexer(file, text, includes).Run();
}
