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

// Number texts of the presentation file: "." is always the decimal separator,
// whatever the process locale says.
//
// Optional sign, digits with an optional fraction, optional exponent ("1E3");
// anything else, and values beyond the double range, raise EConvertError.
double strToFloat(const std::string& text);
// Shortest general form with up to 15 significant digits: 12.5, 100, 0.1, 1E20.
std::string floatToStr(double value);

// How stored booleans are written: "-1" for true, "0" for false.
std::string boolToStr(bool value);
