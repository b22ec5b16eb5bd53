#include "app/platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Opening the result starts the viewer and returns: the run must end while the
// page is being looked at. The first $BROWSER entry that starts wins.
TEST(TerminalPlatform, OpeningTheResultDoesNotWaitForTheViewer) {
  const fs::path dir = fs::temp_directory_path() / ("vaz_platform_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path viewer = dir / "viewer";
  const fs::path seen = dir / "seen";
  std::ofstream(viewer) << "#!/bin/sh\nsleep 3\necho \"$1\" > '" << seen.string() << ".tmp'\n"
                        << "mv '" << seen.string() << ".tmp' '" << seen.string() << "'\n";
  fs::permissions(viewer, fs::perms::owner_all);

  const char* old = std::getenv("BROWSER");
  const std::string kept = old ? old : "";
  setenv("BROWSER", ((dir / "no-such-viewer").string() + ":" + viewer.string()).c_str(), 1);
  TTerminalPlatform platform;
  const auto start = std::chrono::steady_clock::now();
  platform.openHtml("/out/My Show.html");
  const auto took = std::chrono::steady_clock::now() - start;
  if (old) {
    setenv("BROWSER", kept.c_str(), 1);
  } else {
    unsetenv("BROWSER");
  }
  EXPECT_LT(took, std::chrono::seconds(2));

  for (int i = 0; i < 200 && !fs::exists(seen); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::ifstream in(seen);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "/out/My Show.html\n");
  fs::remove_all(dir);
}

}  // namespace
