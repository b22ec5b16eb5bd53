/*
 * Builds compiler errors whose text names the file, plus line and column when known, such as
 * "main.as:3:7: message".
 */
#include "compiler/lib/aserror.h"

namespace {

std::string FormatError(const std::string& file, TAsSourcePos pos, const std::string& message) {
  if (pos.Line == 0) return file + ": " + message;  // about the file or the run as a whole
  return file + ":" + std::to_string(pos.Line) + ":" + std::to_string(pos.Column) + ": " + message;
}

}  // namespace

EAsError::EAsError(const std::string& file, TAsSourcePos pos, const std::string& message)
    : std::runtime_error(FormatError(pos.File ? *pos.File : file, pos, message)),
      File(pos.File ? *pos.File : file),
      Pos(pos),
      Message(message) {}
