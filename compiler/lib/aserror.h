// Errors of the ActionScript compiler: a message tied to a place in a source
// file, printed as "file:line:column: message".
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

struct TAsSourcePos {
  int Line = 0;
  int Column = 0;
  // The file of text brought in by #include; null for the file being parsed,
  // whose name the error's thrower knows.
  std::shared_ptr<const std::string> File = nullptr;
};

class EAsError : public std::runtime_error {
 public:
  // The file named is pos.File when set, else file.
  EAsError(const std::string& file, TAsSourcePos pos, const std::string& message);

  std::string File;
  TAsSourcePos Pos;
  std::string Message;
};
