// Exceptions of the SWF library. Record-level code of the converter catches
// them and turns them into run-log lines; the reader turns them into error tags.
#pragma once

#include <stdexcept>
#include <string>

class ESWFError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read past the end of a stream, a short write, a file that cannot be opened.
class EStreamError : public ESWFError {
 public:
  using ESWFError::ESWFError;
};

// Data that does not follow the SWF format (bad zlib data, impossible counts).
class ESWFFormatError : public ESWFError {
 public:
  using ESWFError::ESWFError;
};

// The 16-bit numbers of a movie (character ids, depths) are used up. Unlike
// other errors of one element, this one ends the conversion: every later
// element would fail the same way.
class ESWFCapacityError : public ESWFFormatError {
 public:
  using ESWFFormatError::ESWFFormatError;
};

[[noreturn]] void ThrowStreamError(const std::string& message);
[[noreturn]] void ThrowFormatError(const std::string& message);
