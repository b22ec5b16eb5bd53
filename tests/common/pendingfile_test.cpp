// Files that appear only when complete, also when the process is interrupted
// in the middle of writing one.
#include "common/pendingfile.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class PendingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("vaz_pending");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    return out;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(PendingFileTest, AppearsUnderItsNameOnlyWhenCommitted) {
  const std::string final = (dir_ / "show.swf").string();
  std::ofstream(final) << "old movie";
  {
    TPendingFile file(final);
    // Hidden, beside the final file, so that the rename stays on one disk.
    EXPECT_EQ(fs::path(file.path()).parent_path(), dir_);
    EXPECT_EQ(fs::path(file.path()).filename().string().rfind(".show.swf.part-", 0), 0u);
    std::ofstream(file.path()) << "new movie";
    EXPECT_EQ(read(final), "old movie");
    file.commit();
    EXPECT_EQ(read(final), "new movie");
  }
  EXPECT_EQ(names(), std::vector<std::string>{"show.swf"});
}

TEST_F(PendingFileTest, UncommittedFileIsRemoved) {
  {
    TPendingFile file((dir_ / "show.swf").string());
    std::ofstream(file.path()) << "half a movie";
  }
  EXPECT_TRUE(names().empty());
  // Never written at all: nothing to remove, nothing thrown.
  { TPendingFile file((dir_ / "show.swf").string()); }
  EXPECT_TRUE(names().empty());
}

TEST_F(PendingFileTest, FailedRenameNamesTheFinalFileAndLeavesNothing) {
  fs::create_directories(dir_ / "show.swf" / "taken");  // a non-empty folder stands in the way
  {
    TPendingFile file((dir_ / "show.swf").string());
    std::ofstream(file.path()) << "movie";
    try {
      file.commit();
      ADD_FAILURE() << "commit succeeded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("\"" + (dir_ / "show.swf").string() + "\""),
                std::string::npos)
          << e.what();
    }
  }
  EXPECT_EQ(names(), std::vector<std::string>{"show.swf"});
}

// A signal arrives while the file is half written: the process ends with
// status 1 and a message, and no trace of the file is left.
TEST_F(PendingFileTest, SignalInTheMiddleOfWritingLeavesNothing) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(pipeFds[0]);
      dup2(pipeFds[1], STDERR_FILENO);
      installInterruptHandlers("vaz2swf");
      TPendingFile file((dir_ / "show.swf").string());
      std::FILE* out = std::fopen(file.path().c_str(), "wb");
      if (!out) _exit(3);
      const std::string half(100000, 'S');
      std::fwrite(half.data(), 1, half.size(), out);
      std::fflush(out);
      raise(signal);
      _exit(4);  // not reached: the handler ends the process
    }
    close(pipeFds[1]);
    std::string message;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(message, std::string("vaz2swf: interrupted (") +
                           (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                           "); unfinished output removed\n");
    EXPECT_TRUE(names().empty());
  }
}

}  // namespace
