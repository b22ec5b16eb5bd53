#include "common/log.h"

TWarnErrorLog& TWarnErrorLog::getInstance() {
  static TWarnErrorLog instance;
  return instance;
}

void TWarnErrorLog::addWarnError(int /*level*/, const std::string& /*source*/,
                                 const std::string& message) {
  entries_.push_back({message});
}

void TWarnErrorLog::addInfo(const std::string& /*source*/, const std::string& message) {
  entries_.push_back({message});
}

std::string TWarnErrorLog::getLogText() const {
  std::string text;
  for (const TLogInfo& entry : entries_) {
    text += entry.message;
    text += "\r\n";
  }
  return text;
}
