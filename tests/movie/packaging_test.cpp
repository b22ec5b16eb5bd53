#include "movie/packaging.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/pendingfile.h"
#include "common/report.h"
#include "common/settings.h"
#include "swf/errors.h"
#include "swf/stream.h"

namespace fs = std::filesystem;

namespace {

class PackagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vaz_packaging_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    TNonParsedInfo::getInstance().clear();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  static void write(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(PackagingTest, ProjectorIsPlayerMovieMarkAndSize) {
  write(path("SAFlashPlayer.exe"), std::string(2000000, 'P'));
  write(path("show.swf"), std::string(1000, 'S'));
  ASSERT_TRUE(buildProjector(path("show.swf"), path("show.exe"), path("SAFlashPlayer.exe")));
  const std::string exe = read(path("show.exe"));
  ASSERT_EQ(exe.size(), 2001008u);
  EXPECT_EQ(exe.substr(0, 2000000), std::string(2000000, 'P'));
  EXPECT_EQ(exe.substr(2000000, 1000), std::string(1000, 'S'));
  EXPECT_EQ(exe.substr(2001000), std::string("\x56\x34\x12\xFA\xE8\x03\x00\x00", 8));
}

TEST_F(PackagingTest, ProjectorWithoutPlayerFailsAndKeepsTheMovie) {
  write(path("show.swf"), "CWS");
  EXPECT_THROW(packageMovie(path("show.swf"), "EXE", dir_.string() + "/"), EStreamError);
  EXPECT_TRUE(fs::exists(path("show.swf")));
  // No projector begun and abandoned, under any name.
  EXPECT_EQ(names(), std::vector<std::string>{"show.swf"});
}

// A file size limit (or a full disk) while writing: a clear error naming the
// file, and neither a part of it nor its temporary file is left.
TEST_F(PackagingTest, WriteFailureLeavesNothingAndNamesTheFile) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As the program does: the limit makes writing fail instead of killing.
    installInterruptHandlers("vaz2swf");
    const rlimit limit{4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    const std::string movie = path("show.swf");
    try {
      writeWholeFile(movie, [](const std::string& partial) {
        TFileStream out(partial, TFileStream::Mode::Create);
        const std::string bytes(100000, 'S');
        out.Write(bytes.data(), bytes.size());
        out.Close();
      });
    } catch (const EStreamError& e) {
      const std::string message = e.what();
      const bool clear = message == "Cannot write file \"" + movie + "\": File too large";
      _exit(clear && fs::is_empty(dir_) ? 0 : 4);
    }
    _exit(5);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(names().empty());
}

TEST_F(PackagingTest, HtmlPageThatCannotBeWrittenLeavesNoPage) {
  write(path("HTML-Template.html"), "__FILENAME__");
  fs::create_directories(dir_ / "a.html" / "taken");
  EXPECT_FALSE(buildHtmlPage(path("a.swf"), path("a.html"), path("HTML-Template.html")));
  EXPECT_EQ(names(), (std::vector<std::string>{"HTML-Template.html", "a.html"}));
}

TEST_F(PackagingTest, ExeFormatReplacesTheMovieByTheProjector) {
  write(path("SAFlashPlayer.exe"), "MZ-stand-in");
  write(path("show.swf"), "CWS-movie");
  packageMovie(path("show.swf"), "EXE", dir_.string() + "/");
  EXPECT_FALSE(fs::exists(path("show.swf")));
  EXPECT_EQ(read(path("show.exe")), std::string("MZ-stand-inCWS-movie\x56\x34\x12\xFA\x09\0\0\0", 28));
}

TEST_F(PackagingTest, TemplatePlaceholdersAreReplacedEverywhereInOrder) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"no placeholders <b>\xE4</b>\r\n", "no placeholders <b>\xE4</b>\r\n"},
      {"__WIDTH__x__HEIGHT__ and __WIDTH__", "800x600 and 800"},
      {"<title>__TITLE__</title>__FILENAME__", "<title>titel</title>My Show.swf"},
      // The title is filled first, so a title-like text in a name stays.
      {"__title__ __FILENAME____HEIGHT__", "__title__ My Show.swf600"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fillHtmlTemplate(c.in, "My Show.swf", "800", "600"), c.out) << c.in;
  }
  // A name that would end the attribute or open a tag is escaped.
  EXPECT_EQ(fillHtmlTemplate("<div data-movie=\"__FILENAME__\"></div>", "a\"<b>&'.swf", "1", "2"),
            "<div data-movie=\"a&quot;&lt;b&gt;&amp;&#39;.swf\"></div>");
}

TEST_F(PackagingTest, HtmlPageTakesNameAndBoardSize) {
  TNonParsedInfo::getInstance().setValue("boardWidth", "1024");
  TNonParsedInfo::getInstance().setValue("boardHeight", "768");
  write(path("HTML-Template.html"), "<embed src=\"__FILENAME__\" width=__WIDTH__ height=__HEIGHT__>");
  write(path("My Show.swf"), "CWS");
  packageMovie(path("My Show.swf"), "HTML", dir_.string() + "/");
  EXPECT_EQ(read(path("My Show.html")), "<embed src=\"My Show.swf\" width=1024 height=768>");
  EXPECT_TRUE(fs::exists(path("My Show.swf")));
}

// The run names the movie with "/" as the only separator; a backslash is part
// of the file name, so page, projector and clean-up must find the same file.
TEST_F(PackagingTest, BackslashIsPartOfTheMovieName) {
  TNonParsedInfo::getInstance().setValue("boardWidth", "1");
  TNonParsedInfo::getInstance().setValue("boardHeight", "2");
  write(path("HTML-Template.html"), "__FILENAME__");
  write(path("SAFlashPlayer.exe"), "MZ");
  write(path("a.b\\show.swf"), "CWS");
  packageMovie(path("a.b\\show.swf"), "HTML", dir_.string() + "/");
  EXPECT_EQ(read(path("a.b\\show.html")), "a.b\\show.swf");
  packageMovie(path("a.b\\show.swf"), "EXE", dir_.string() + "/");
  EXPECT_EQ(read(path("a.b\\show.exe")), std::string("MZCWS\x56\x34\x12\xFA\x03\0\0\0", 13));

  write(path("ausgabe.bmp"), "BM");
  fs::create_directories(dir_ / "vaz_img_vaz");
  removeTemporaryFiles(path("sub\\a.swf"));
  EXPECT_FALSE(fs::exists(path("ausgabe.bmp")));
  EXPECT_FALSE(fs::exists(path("vaz_img_vaz")));
}

TEST_F(PackagingTest, HtmlPageWithoutTemplateGivesFalse) {
  EXPECT_FALSE(buildHtmlPage(path("a.swf"), path("a.html"), path("missing.html")));
  EXPECT_NO_THROW(packageMovie(path("a.swf"), "HTML", dir_.string() + "/"));
}

TEST_F(PackagingTest, OtherFormatsLeaveTheMovieAlone) {
  write(path("SAFlashPlayer.exe"), "MZ");
  write(path("HTML-Template.html"), "x");
  write(path("a.swf"), "CWS");
  for (const char* format : {"SWF", "exe", "html", ""}) packageMovie(path("a.swf"), format, dir_.string() + "/");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 3);
}

TEST_F(PackagingTest, CleanUpRemovesPicturesAndWorkingBitmapOnly) {
  fs::create_directories(dir_ / "vaz_img_vaz" / "inner");
  write(path("vaz_img_vaz/Intro_ses_Box.png"), "png");
  write(path("ausgabe.bmp"), "BM");
  write(path("exp.bmp"), "BM");
  write(path("a.swf"), "CWS");
  removeTemporaryFiles(path("a.swf"));
  EXPECT_FALSE(fs::exists(path("vaz_img_vaz")));
  EXPECT_FALSE(fs::exists(path("ausgabe.bmp")));
  EXPECT_TRUE(fs::exists(path("exp.bmp")));
  EXPECT_TRUE(fs::exists(path("a.swf")));
  // Nothing there: nothing happens.
  EXPECT_NO_THROW(removeTemporaryFiles(path("a.swf")));
}

TEST_F(PackagingTest, CleanUpRemovesALinkButNotWhatItPointsTo) {
  fs::create_directories(dir_ / "elsewhere");
  write(path("elsewhere/keep.png"), "png");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "vaz_img_vaz");
  removeTemporaryFiles(path("a.swf"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "vaz_img_vaz")));
  EXPECT_TRUE(fs::exists(path("elsewhere/keep.png")));
}

// The page plays offline: Ruffle's files from beside the program go beside
// the page, unless a "ruffle" of the user's own is there already.
TEST_F(PackagingTest, HtmlPageGetsRuffleBesideIt) {
  fs::create_directories(dir_ / "bin" / "ruffle");
  write(path("bin/HTML-Template.html"), "__FILENAME__");
  write(path("bin/ruffle/ruffle.js"), "js");
  write(path("bin/ruffle/core.wasm"), "wasm");
  fs::create_directories(dir_ / "out");
  write(path("out/show.swf"), "CWS");
  packageMovie(path("out/show.swf"), "HTML", path("bin/"));
  EXPECT_EQ(read(path("out/show.html")), "show.swf");
  EXPECT_EQ(read(path("out/ruffle/ruffle.js")), "js");
  EXPECT_EQ(read(path("out/ruffle/core.wasm")), "wasm");

  // Kept as it is, also a file or a dangling link of that name.
  write(path("out/ruffle/ruffle.js"), "the user's own");
  EXPECT_TRUE(copyRuffle(path("bin/ruffle"), path("out/ruffle")));
  EXPECT_EQ(read(path("out/ruffle/ruffle.js")), "the user's own");
  fs::create_symlink(dir_ / "nowhere", dir_ / "out" / "link");
  EXPECT_TRUE(copyRuffle(path("bin/ruffle"), path("out/link")));
  EXPECT_FALSE(fs::exists(path("out/link")));
  // SWF and EXE outputs need no player files.
  fs::create_directories(dir_ / "swf");
  write(path("swf/a.swf"), "CWS");
  packageMovie(path("swf/a.swf"), "SWF", path("bin/"));
  EXPECT_FALSE(fs::exists(path("swf/ruffle")));
}

TEST_F(PackagingTest, RuffleMissingOrNotCopiableLeavesNothingBehind) {
  TConversionReport::getInstance().clear();
  fs::create_directories(dir_ / "out");
  EXPECT_FALSE(copyRuffle(path("bin/ruffle"), path("out/ruffle")));
  EXPECT_FALSE(fs::exists(path("out/ruffle")));

  // A copy that fails half way (a pipe cannot be copied) leaves no folder
  // that a later run would take for complete.
  fs::create_directories(dir_ / "bin" / "ruffle");
  write(path("bin/ruffle/ruffle.js"), "js");
  ASSERT_EQ(mkfifo(path("bin/ruffle/zz-pipe").c_str(), 0600), 0);
  EXPECT_FALSE(copyRuffle(path("bin/ruffle"), path("out/ruffle")));
  EXPECT_TRUE(fs::is_empty(dir_ / "out"));
  const std::string json = TConversionReport::getInstance().toJson();
  EXPECT_NE(json.find("Ruffle's files are not beside vaz2swf"), std::string::npos) << json;
  EXPECT_NE(json.find("could not be copied to " + path("out/ruffle")), std::string::npos) << json;
  TConversionReport::getInstance().clear();
}

}  // namespace
