#include "common/release.h"

#include <vector>

namespace {

bool atExit = false;

// Never destroyed: what it holds stays reachable.
std::vector<const void*>& kept() {
  static auto* list = new std::vector<const void*>();
  return *list;
}

}  // namespace

void setReleaseAtExit(bool on) { atExit = on; }

bool releaseAtExit() { return atExit; }

void keepUntilExit(const void* object) { kept().push_back(object); }
