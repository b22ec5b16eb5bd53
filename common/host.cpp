#include "common/host.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace {

THost*& installed() {
  static THost* host = nullptr;
  return host;
}

}  // namespace

void THost::showMessage(const std::string& text) { std::cerr << text << std::endl; }

std::string THost::programDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

THost& THost::getInstance() {
  static THost fallback;
  THost* host = installed();
  return host ? *host : fallback;
}

THost* THost::install(THost* host) {
  THost* previous = installed();
  installed() = host;
  return previous;
}
