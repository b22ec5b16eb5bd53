#include "common/helpers.h"

namespace {

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string trimText(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && isBlank(text[first])) ++first;
  while (last > first && isBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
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
