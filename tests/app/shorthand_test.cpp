// The shorthand command line (files only, --help, --version) and the
// conversion report of a real run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/mainform.h"
#include "common/log.h"
#include "common/report.h"
#include "common/settings.h"
#include "document/executors.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

// Records into files: a conversion in a child process cannot tell its parent
// otherwise.
class TFilePlatform : public TPlatform {
 public:
  explicit TFilePlatform(const fs::path& dir) : dir_(dir) {}
  void showMessage(const std::string& text) override { note("message:" + text); }
  void showError(const std::string& text) override { note("error:" + text); }
  bool askYesNo(const std::string& text) override {
    note("ask:" + text);
    return false;
  }
  void drawProgress(int, int) override {}
  void endProgress() override {}
  void openFile(const std::string& path) override { note("open:" + path); }
  void openHtml(const std::string& path) override { note("html:" + path); }
  std::string programDirectory() override { return dir_.string() + "/"; }
  void pause() override {}
  void showSummary(const std::string& text) override { note("summary:" + text); }

  std::string events() const { return read(dir_ / "events"); }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  void note(const std::string& text) const {
    std::ofstream(dir_ / "events", std::ios::app) << text << "\n";
  }
  // The fixture sets the folder after the platform is made.
  const fs::path& dir_;
};

const char* const kGood = R"(<dedaCourse>
  <Settings key="boardWidth" value="640"/>
  <Settings key="boardHeight" value="480"/>
  <Settings key="frameRate" value="12"/>
  <TimeLine/>
  <Layer name="L" level="0" visible="YES">
    <Slide duration="2">
      <SlideName>Intro</SlideName>
      <dedaElement elementType="AdvancedGraphic">
        <Property name="name">Box</Property>
        <Property name="Geometry">Rectangle</Property>
        <Property name="width">20</Property>
        <Property name="height">20</Property>
      </dedaElement>
    </Slide>
  </Layer>
</dedaCourse>
)";

class ShorthandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("vaz_short");
    TNonParsedInfo::getInstance().clear();
    TWarnErrorLog::getInstance().clear();
    TExecuteCommands::resetRunState();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name) << text;
    return (dir_ / name).string();
  }

  int run(const Strings& args) {
    TMainForm form(platform_);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = form.FormCreate(args);
    stdout_ = ::testing::internal::GetCapturedStdout();
    stderr_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  fs::path dir_;
  TFilePlatform platform_{dir_};
  std::string stdout_;
  std::string stderr_;
};

TEST_F(ShorthandTest, HelpAndVersionGoToStandardOutput) {
  EXPECT_EQ(run({"--help"}), 0);
  EXPECT_EQ(stdout_, TMainForm::usageText());
  EXPECT_NE(stdout_.find("vaz2swf FILE.vaz [FILE2.vaz ...]"), std::string::npos);
  EXPECT_NE(stdout_.find("-r=FILE"), std::string::npos);
  EXPECT_EQ(stderr_, "");

  EXPECT_EQ(run({"--version"}), 0);
  EXPECT_EQ(stdout_, std::string("vaz2swf ") + TMainForm::Version + "\n");

  EXPECT_EQ(run({"--colour"}), TMainForm::ExitBadCommandLine);
  EXPECT_NE(stderr_.find("unknown option --colour"), std::string::npos) << stderr_;
  EXPECT_EQ(platform_.events(), "");
}

TEST_F(ShorthandTest, FilesAreConvertedOneAfterTheOtherWithoutQuestions) {
  const std::string a = write("a.vaz", kGood);
  // Lacks its frame rate: no movie.
  std::string lacking = kGood;
  const size_t line = lacking.find("  <Settings key=\"frameRate\"");
  lacking.erase(line, lacking.find('\n', line) + 1 - line);
  const std::string broken = write("b broken.vaz", lacking);
  const std::string spaced = write("My Show.v1.vaz", kGood);
  std::ofstream(dir_ / "a.swf") << "old movie";

  EXPECT_EQ(run({a, broken, spaced}), TMainForm::ExitNoMovie) << stderr_;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "a.swf"));
  EXPECT_NE(TFilePlatform::read(dir_ / "a.swf").substr(0, 3), "old");
  EXPECT_FALSE(fs::exists(dir_ / "b broken.swf"));
  EXPECT_TRUE(fs::is_regular_file(dir_ / "My Show.v1.swf"));
  EXPECT_NE(stderr_.find("2 of 3 presentations converted; not converted: " + broken),
            std::string::npos)
      << stderr_;
  // Embedded: nothing asked, nothing opened; a summary for each run read.
  const std::string events = platform_.events();
  EXPECT_EQ(events.find("ask:"), std::string::npos) << events;
  size_t summaries = 0;
  for (size_t p = 0; (p = events.find("summary:", p)) != std::string::npos; ++p) ++summaries;
  EXPECT_EQ(summaries, 3u) << events;
  // The parent's own state is untouched by its children.
  EXPECT_EQ(TNonParsedInfo::getInstance().getValue("SwfFile"), "");

  EXPECT_EQ(run({a, "--", spaced}), 0) << stderr_;
  EXPECT_EQ(run({a}), 0) << stderr_;
  EXPECT_EQ(stderr_, "");  // one file, converted: nothing to say
}

TEST_F(ShorthandTest, NamesThatAreNoPresentation) {
  // A movie given as input would be deleted by its own run.
  write("show.swf", "CWS movie");
  EXPECT_EQ(run({(dir_ / "show.swf").string()}), TMainForm::ExitNoMovie);
  EXPECT_EQ(TFilePlatform::read(dir_ / "show.swf"), "CWS movie");
  EXPECT_NE(stderr_.find("is a movie, not a presentation"), std::string::npos) << stderr_;

  EXPECT_EQ(run({(dir_ / "*.vaz").string()}), TMainForm::ExitNoMovie);  // a glob that matched nothing
  EXPECT_NE(stderr_.find("presentation file not found"), std::string::npos) << stderr_;

  // A name with "=" that is no key=value parameter ("x=" has no two-character key).
  const std::string odd = write("x=y.vaz", kGood);
  EXPECT_EQ(run({odd}), 0) << stderr_;
  EXPECT_TRUE(fs::is_regular_file(dir_ / "x=y.swf"));
}

TEST_F(ShorthandTest, AnyKeyValueArgumentSelectsTheDocumentedRules) {
  const std::string a = write("a.vaz", kGood);
  struct {
    Strings args;
    int status;
    const char* event;
  } cases[] = {
      // Too few parameters, as always.
      {{a, "-l=en"}, TMainForm::ExitBadCommandLine,
       "message:Zu wenige Parameter zum Konvertieren. Konverter wird beendet.\n"},
      {{"--help", "-m=x"}, TMainForm::ExitBadCommandLine,
       "message:Zu wenige Parameter zum Konvertieren. Konverter wird beendet.\n"},
      // Five parameters: the file name is ignored, -f names the presentation.
      {{a, "-f=" + a, "-o=keyed", "-t=s", "-l=en", "-m=embedded_xpc"}, 0, ""},
  };
  for (const auto& c : cases) {
    fs::remove(dir_ / "events");
    EXPECT_EQ(run(c.args), c.status) << ::testing::PrintToString(c.args) << stderr_;
    EXPECT_EQ(platform_.events().substr(0, std::string(c.event).size()), c.event);
    EXPECT_EQ(stdout_, "");
  }
  EXPECT_TRUE(fs::is_regular_file(dir_ / "keyed.swf"));
  EXPECT_FALSE(fs::exists(dir_ / "a.swf"));
  EXPECT_FALSE(TMainForm::isShorthand({}));
}

// A presentation with known content: one slide of four elements of which
// one is of an unknown type and two lack their pictures, a second empty slide, a
// behaviour that names an element that does not exist and a switch; the
// time line's navigation element is made as well.
TEST_F(ShorthandTest, ReportOfAKnownPresentation) {
  const std::string vaz = write("known.vaz", R"(<dedaCourse>
  <Settings key="boardWidth" value="640"/>
  <Settings key="boardHeight" value="480"/>
  <Settings key="frameRate" value="12"/>
  <TimeLine/>
  <Layer name="L" level="0" visible="YES">
    <Slide duration="2">
      <SlideName>Intro</SlideName>
      <dedaElement elementType="AdvancedGraphic">
        <Property name="name">Box</Property>
        <Property name="Geometry">Rectangle</Property>
        <Property name="width">20</Property>
        <Property name="height">20</Property>
      </dedaElement>
      <dedaElement elementType="AdvancedGraphic">
        <Property name="name">Star</Property>
        <Property name="Geometry">Polygon</Property>
        <Property name="width">20</Property>
        <Property name="height">20</Property>
      </dedaElement>
      <dedaElement elementType="Image">
        <Property name="name">Photo</Property>
        <Property name="imgSource">photo.png</Property>
      </dedaElement>
      <dedaElement elementType="Hologram">
        <Property name="name">Ghost</Property>
      </dedaElement>
    </Slide>
    <Slide duration="3">
      <SlideName>End</SlideName>
    </Slide>
  </Layer>
  <Behaviour type="dragrestrict">
    <BevElement name="Box" slide="Intro" order="0"/>
    <BevElement name="Ghost" slide="Intro" order="1"/>
    <BevSetting name="Statements">Horizontal</BevSetting>
  </Behaviour>
  <Behaviour type="RADIOswitcher">
    <BevElement name="Box" slide="Intro" order="0"/>
  </Behaviour>
</dedaCourse>
)");
  const std::string json = (dir_ / "out" / "report.json").string();
  fs::create_directories(dir_ / "out");
  EXPECT_EQ(run({"-f=" + vaz, "-o=known", "-t=s", "-l=en", "-m=embedded_xpc", "-r=" + json}), 0)
      << stderr_;
  const std::string dir = dir_.string();
  const std::string movie = dir + "/known.swf";
  const uint64_t bytes = fs::file_size(movie);
  std::string text = TFilePlatform::read(json);
  // The time taken varies: a number with three decimals.
  const size_t at = text.find("\"seconds\": ") + 11;
  const size_t end = text.find(',', at);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.substr(at, end - at).find_first_not_of("0123456789."), std::string::npos);
  EXPECT_EQ(text[end - 4], '.');
  text.replace(at, end - at, "S");
  EXPECT_EQ(text, R"({
  "presentation": ")" + vaz + R"(",
  "format": "SWF",
  "result": ")" + movie + R"(",
  "written": true,
  "exitStatus": 0,
  "problem": "",
  "resultBytes": )" + std::to_string(bytes) + R"(,
  "movie": ")" + movie + R"(",
  "movieBytes": )" + std::to_string(bytes) + R"(,
  "seconds": S,
  "slides": 2,
  "frames": 5,
  "elements": {
    "made": 4,
    "skipped": 1,
    "byKind": {
      "AdvancedGraphic": {"made": 2, "skipped": 0},
      "Hologram": {"made": 0, "skipped": 1},
      "Image": {"made": 1, "skipped": 0},
      "MainNavi": {"made": 1, "skipped": 0}
    },
    "skippedReasons": [
      {"kind": "Hologram", "reason": "unknown element type", "count": 1}
    ]
  },
  "behaviours": {
    "made": 2,
    "skipped": 0,
    "byKind": {
      "RADIOswitcher": {"made": 1, "skipped": 0},
      "dragrestrict": {"made": 1, "skipped": 0}
    },
    "skippedReasons": []
  },
  "pictures": {
    "stored": 0,
    "jpeg": 0,
    "lossless": 0,
    "shared": 0,
    "missing": [")" + dir + R"(/photo.png", ")" + dir + R"(/vaz_img_vaz/Intro_ses_Star.png"]
  },
  "fonts": {
    "faces": [],
    "shared": 0,
    "substitutions": [],
    "missingGlyphs": []
  },
  "notes": ["a behaviour names the element \"Ghost\" on slide \"Intro\", which is not in the movie"]
}
)");
  // The same report for the person at the terminal.
  const std::string events = platform_.events();
  EXPECT_NE(events.find("summary:known.vaz -> " + movie), std::string::npos) << events;
  EXPECT_NE(events.find("  2 slides, 5 frames\n  elements: 4 made, 1 skipped\n"
                        "    skipped 1 Hologram: unknown element type\n"),
            std::string::npos)
      << events;
  EXPECT_NE(events.find("missing: " + dir + "/vaz_img_vaz/Intro_ses_Star.png"), std::string::npos);

  // A report that cannot be written turns the run into a failure.
  EXPECT_EQ(run({"-f=" + vaz, "-o=known", "-t=s", "-l=en", "-m=embedded_xpc",
                 "-r=" + dir + "/no/such/dir/r.json"}),
            TMainForm::ExitNoMovie);
  EXPECT_NE(stderr_.find("cannot write the conversion report"), std::string::npos) << stderr_;

  // Nothing to read: the report says so.
  fs::remove(vaz);
  EXPECT_EQ(run({"-f=" + vaz, "-o=known", "-t=s", "-l=en", "-m=embedded_xpc", "-r=" + json}),
            TMainForm::ExitNoMovie);
  text = TFilePlatform::read(json);
  EXPECT_NE(text.find("\"written\": false,\n  \"exitStatus\": 1,\n  \"problem\": \"presentation file not found\""),
            std::string::npos)
      << text;
}

}  // namespace
