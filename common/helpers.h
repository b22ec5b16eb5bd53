// The small text utilities the converter shares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Removes characters of code 32 and below at both ends.
std::string trimText(const std::string& text);

// Keys, names and words of the presentation file compare without case in
// ASCII letters only; other bytes must match exactly.
bool sameTextIgnoringCase(std::string_view a, std::string_view b);
// ASCII letters to lower case; other bytes stay.
std::string lowerCase(std::string text);

class THelperFunctions {
 public:
  static THelperFunctions& getInstance();

  // Cuts text at each separator into trimmed fields. Two separators in a row
  // give an empty field; a trailing separator adds no empty last field; a last
  // field of only blanks is kept as an empty text.
  std::vector<std::string> split(const std::string& text, char separator) const;
};
