// Errors of the ActionScript compiler: a message tied to a place in a source
// file, printed as "file:line:column: message".
#pragma once

#include <stdexcept>
#include <string>

struct TAsSourcePos {
  int Line = 0;
  int Column = 0;
};

class EAsError : public std::runtime_error {
 public:
  EAsError(const std::string& file, TAsSourcePos pos, const std::string& message);

  std::string File;
  TAsSourcePos Pos;
  std::string Message;
};
