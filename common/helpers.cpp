#include "common/helpers.h"

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string trimText(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

std::string lowerCase(std::string text) {
  for (char& c : text) c = asciiLower(c);
  return text;
}

THelperFunctions& THelperFunctions::getInstance() {
  static THelperFunctions instance;
  return instance;
}

std::vector<std::string> THelperFunctions::split(const std::string& text, char separator) const {
  std::vector<std::string> fields;
  std::string pending;
  for (char c : text) {
    if (c == separator) {
      fields.push_back(trimText(pending));
      pending.clear();
    } else {
      pending += c;
    }
  }
  if (!pending.empty()) fields.push_back(trimText(pending));
  return fields;
}
