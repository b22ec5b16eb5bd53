/*
 * Keeps the run's settings in one process-wide table, created on the first setValue. Before that,
 * and after clear, every getValue yields the empty text and debug logs nothing. getValue also
 * turns the table's EHashError into the empty text.
 */
#include "common/settings.h"

#include "common/log.h"

TNonParsedInfo& TNonParsedInfo::getInstance() {
  static TNonParsedInfo instance;
  return instance;
}

void TNonParsedInfo::clear() { table_.reset(); }

void TNonParsedInfo::setValue(const std::string& key, const std::string& value) {
  if (!table_) table_ = std::make_unique<TStringHash>();
  table_->SetValue(key, value);
}

std::string TNonParsedInfo::getValue(const std::string& key) const {
  if (!table_) return {};
  try {
    return table_->GetValue(key);
  } catch (const EHashError&) {
    return {};
  }
}

void TNonParsedInfo::debug() {
  if (!table_) return;
  TWarnErrorLog& log = TWarnErrorLog::getInstance();
  table_->Restart();
  while (table_->Next()) {
    const std::string key = table_->CurrentKey();
    log.addInfo("TNonParsedInfo.debug",
                "Key \"" + key + "\" has value \"" + table_->GetValue(key) + "\".");
  }
}
