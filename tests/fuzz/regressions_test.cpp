// Every input that once made a fuzz target crash is kept under
// fuzz/regressions/<target>/ and replayed here through the target's own entry
// function; the seed corpus goes through as well. Passing means returning: a
// crash, a sanitizer report or an uncaught exception fails the suite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/entries.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> filesUnder(const fs::path& dir) {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(dir, error)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FuzzReplay : public ::testing::TestWithParam<TFuzzEntry> {};

TEST_P(FuzzReplay, SavedInputsRunThrough) {
  const TFuzzEntry entry = GetParam();
  const fs::path root = fs::path(VAZ_SOURCE_DIR) / "fuzz";
  size_t seeds = 0;
  for (const char* folder : {"regressions", "seeds"}) {
    for (const fs::path& file : filesUnder(root / folder / entry.name)) {
      SCOPED_TRACE(file.string());
      const std::vector<uint8_t> bytes = readFile(file);
      EXPECT_EQ(entry.run(bytes.data(), bytes.size()), 0);
      if (std::string(folder) == "seeds") ++seeds;
    }
  }
  // Every target has its seed corpus in the tree.
  EXPECT_GT(seeds, 0u) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kFuzzEntries),
                         [](const ::testing::TestParamInfo<TFuzzEntry>& info) {
                           std::string name = info.param.name;
                           return name.substr(0, name.find('_'));
                         });

}  // namespace
