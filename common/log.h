// The run log: every part of the converter appends message lines while a
// conversion runs. Only the message text is kept; the level and the name of
// the reporting operation are passed by callers but not stored.
#pragma once

#include <string>
#include <vector>

struct TLogInfo {
  std::string message;
};

class TWarnErrorLog {
 public:
  static TWarnErrorLog& getInstance();

  // level is 0 (warning) or 1 (error).
  void addWarnError(int level, const std::string& source, const std::string& message);
  void addInfo(const std::string& source, const std::string& message);

  // Every message followed by CR LF, in insertion order; empty when there are none.
  std::string getLogText() const;
  const std::vector<TLogInfo>& entries() const { return entries_; }

  // A run never clears its log; this is for starting a fresh run in the same
  // process (tests).
  void clear() { entries_.clear(); }

 private:
  TWarnErrorLog() = default;
  std::vector<TLogInfo> entries_;
};
