#include "common/convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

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

double strToFloat(const std::string& text) {
  const auto fail = [&text]() -> double { throw EConvertError("'" + text + "' is not a valid floating point value"); };
  // Check the shape first: from_chars alone would take "inf", "nan" and hex floats.
  size_t i = 0;
  const size_t n = text.size();
  const auto digits = [&]() {
    size_t start = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    return i - start;
  };
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t numberStart = (n > 0 && text[0] == '+') ? 1 : 0;
  size_t mantissa = digits();
  if (i < n && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return fail();
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return fail();
  }
  if (i != n) return fail();

  double value = 0;
  const char* first = text.data() + numberStart;
  const char* last = text.data() + n;
  // from_chars does not take a leading '+', and an exponent sign '+' is fine.
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || !std::isfinite(value)) return fail();
  return value;
}

std::string floatToStr(double value) {
  if (value == 0) return "0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", value);
  // "1e+20" and "1e-05" are written "1E20" and "1E-5".
  std::string text(buf);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  std::string exponent = text.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign.assign(1, '-');  // not = "-": GCC 12 warns wrongly (-Wrestrict)
    exponent.erase(0, 1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  return text.substr(0, e) + "E" + sign + exponent;
}
