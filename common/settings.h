// The settings store: the run's settings that do not come from the
// presentation file (command line, output paths), filled by the run before the
// document is read and read by the translator, the elements and the movie.
//
// Keys: VazDirPath, SwfFile, embedded, bgTransparent, Format, boardWidth,
// boardHeight, sync. Booleans are stored as "-1"/"0" (sync as "TRUE"/"FALSE").
#pragma once

#include <memory>
#include <string>

#include "common/hash.h"

class TNonParsedInfo {
 public:
  static TNonParsedInfo& getInstance();

  // Drops every value; the next setValue starts a new, empty table.
  void clear();
  // An empty key raises EHashInvalidKeyError.
  void setValue(const std::string& key, const std::string& value);
  // The empty text when the key is absent; never fails.
  std::string getValue(const std::string& key) const;
  // One run-log line per key, in the table's iteration order.
  void debug();

 private:
  TNonParsedInfo() = default;
  std::unique_ptr<TStringHash> table_;
};
