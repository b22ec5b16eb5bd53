#include "compiler/lib/lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

// Longest punctuators first so that ">>>=" wins over ">>".
const char* const kPuncts[] = {
    ">>>=", "===", "!==", "<<=", ">>=", ">>>", "==", "!=", "<=", ">=", "&&", "||", "++", "--",
    "+=",   "-=",  "*=",  "/=",  "%=",  "&=",  "|=", "^=", "<<", ">>", "{",  "}",  "(",  ")",
    "[",    "]",   ";",   ",",   ".",   "?",   ":",  "~",  "!",  "=",  "<",  ">",  "+",  "-",
    "*",    "/",   "%",   "&",   "|",   "^",   "#"};

bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsIdentPart(unsigned char c) { return IsIdentStart(c) || std::isdigit(c); }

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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class TLexer {
 public:
  TLexer(const std::string& file, const std::string& text) : file_(file), text_(text) {}

  std::vector<TAsToken> Run() {
    std::vector<TAsToken> out;
    // A byte-order mark is not part of the program.
    if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) Advance(3);
    for (;;) {
      bool newline = SkipSpace();
      TAsToken t;
      t.Pos = {line_, col_};
      t.NewlineBefore = newline || out.empty();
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
  [[noreturn]] void Fail(TAsSourcePos pos, const std::string& message) { throw EAsError(file_, pos, message); }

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
      char c = text_[pos_];
      if (c == '\n' || c == '\r') {
        newline = true;
        Advance(1);
      } else if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
        Advance(1);
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') Advance(1);
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        TAsSourcePos start{line_, col_};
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
      bool integer = true;
      while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) Advance(1);
      if (pos_ < text_.size() && text_[pos_] == '.') {
        integer = false;
        Advance(1);
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) Advance(1);
      }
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
    if (pos_ < text_.size() && IsIdentStart(static_cast<unsigned char>(text_[pos_])))
      Fail(t.Pos, "identifier directly after a number");
    t.Text = text_.substr(start, pos_ - start);
  }

  void LexString(TAsToken& t) {
    t.Kind = TAsTokenKind::String;
    char quote = text_[pos_];
    Advance(1);
    std::string out;
    for (;;) {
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
      TAsSourcePos escPos{line_, col_};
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

  const std::string& file_;
  const std::string& text_;
  size_t pos_ = 0;
  int line_ = 1;
  int col_ = 1;
};

}  // namespace

std::vector<TAsToken> TokenizeAs(const std::string& file, const std::string& text) {
  return TLexer(file, text).Run();
}
