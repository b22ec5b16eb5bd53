// Tokens of ActionScript 2 source text. The lexer works on UTF-8 bytes;
// string literals are kept as UTF-8 (escapes such as \u00e9 are encoded).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "compiler/lib/aserror.h"

enum class TAsTokenKind {
  End,
  Identifier,  // also keywords; the parser tells them apart
  Number,
  String,
  Punct,
};

struct TAsToken {
  TAsTokenKind Kind = TAsTokenKind::End;
  std::string Text;    // identifier, punctuator, or decoded string value
  double Number = 0;   // value of a number literal
  bool IsInteger = false;  // written without fraction or exponent
  bool NewlineBefore = false;  // a line break precedes the token
  TAsSourcePos Pos;
};

// Splits a whole file into tokens; the last token is End. A line
// `#include "path"` is replaced by the tokens of that file (read from disk,
// relative to the directory of the file naming it); their positions name the
// included file. Throws EAsError.
std::vector<TAsToken> TokenizeAs(const std::string& file, const std::string& text);

// The whole stream, or one byte more than kMaxSourceBytes when it is longer
// (so a caller can tell a source beyond the limit without reading it all).
std::string ReadAsSource(std::istream& in);
