#include "common/convert.h"

#include <cctype>
#include <cstdint>

bool tryStrToInt(const std::string& text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isdigit(c)) return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return false;
  value = static_cast<int>(signedValue);
  return true;
}

int strToInt(const std::string& text) {
  int value = 0;
  if (!tryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

bool tryStrToBool(const std::string& text, bool& value) {
  std::string lower;
  for (char c : text) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "true") {
    value = true;
    return true;
  }
  if (lower == "false") {
    value = false;
    return true;
  }
  int number = 0;
  if (!tryStrToInt(text, number)) return false;
  value = number != 0;
  return true;
}

bool strToBool(const std::string& text) {
  bool value = false;
  if (!tryStrToBool(text, value))
    throw EConvertError("'" + text + "' is not a valid boolean value");
  return value;
}

std::string boolToStr(bool value) { return value ? "-1" : "0"; }
