// Text to number and boolean conversions shared by the command line, the
// settings store and the presentation records.
#pragma once

#include <stdexcept>
#include <string>

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Decimal, optionally signed, 32-bit; anything else is a conversion error
// ("'x' is not a valid integer value").
int strToInt(const std::string& text);
bool tryStrToInt(const std::string& text, int& value);

// "true"/"false" in any case, or an integer (0 false, anything else true);
// anything else is a conversion error ("'x' is not a valid boolean value").
bool strToBool(const std::string& text);
bool tryStrToBool(const std::string& text, bool& value);

// How stored booleans are written: "-1" for true, "0" for false.
std::string boolToStr(bool value);
