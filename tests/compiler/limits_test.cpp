// Included files the compiler refuses: a device it would read forever, a file
// beyond the size limit. Each ends in an EAsError naming file and position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "common/limits.h"
#include "compiler/lib/aserror.h"
#include "compiler/lib/compiler.h"

namespace fs = std::filesystem;

namespace {

std::string CompileError(const std::string& name, const std::string& text) {
  try {
    TAsCompiler compiler;
    compiler.AddSource(name, text);
    compiler.Generate();
  } catch (const EAsError& e) {
    return e.what();
  }
  return "";
}

TEST(AsCompilerLimits, HostileSourcesAreRefused) {
  const fs::path dir = fs::temp_directory_path() / ("vaz_as_limits_" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    // One byte more than a source may have.
    std::ofstream big(dir / "big.as", std::ios::binary);
    big << std::string(kMaxSourceBytes + 1, ' ');
  }
  const std::string main = (dir / "main.as").string();
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // expected within the message
  };
  const Case cases[] = {
      {"a device", "#include \"/dev/zero\"\n", "main.as:1:1: #include \"/dev/zero\": /dev/zero is not a regular file"},
      {"a file too large", "#include \"big.as\"\n",
       "is larger than " + std::to_string(kMaxSourceBytes) + " bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = CompileError(main, c.text);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A source of the limit's size is read.
  {
    std::ofstream fits(dir / "fits.as", std::ios::binary);
    fits << "x = 1;" << std::string(kMaxSourceBytes - 6, ' ');
  }
  EXPECT_EQ(CompileError(main, "#include \"fits.as\"\n"), "");
  // Files named to the compiler itself are held to the same rules.
  const std::pair<std::string, std::string> named[] = {
      {"/dev/zero", "/dev/zero: not a regular file"},
      {(dir / "big.as").string(), "larger than " + std::to_string(kMaxSourceBytes) + " bytes"},
  };
  for (const auto& [path, expected] : named) {
    SCOPED_TRACE(path);
    std::string error;
    try {
      TAsCompiler compiler;
      compiler.AddFile(path);
    } catch (const EAsError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  fs::remove_all(dir);
}

}  // namespace
