#include "app/mainform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/log.h"
#include "common/settings.h"
#include "document/executors.h"
#include "document/translator.h"
#include "tests/support/testdir.h"

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

namespace {

bool present(const fs::path& p) { return fs::exists(p); }

class TRecordingPlatform : public TPlatform {
 public:
  explicit TRecordingPlatform(const fs::path& dir) : dir_(dir) {}
  void showMessage(const std::string& text) override { events.push_back("message:" + text); }
  void showError(const std::string& text) override { events.push_back("error:" + text); }
  bool askYesNo(const std::string& text) override {
    events.push_back("ask:" + text);
    return answer;
  }
  void drawProgress(int, int) override {}
  void endProgress() override {}
  void openFile(const std::string& path) override { events.push_back("open:" + path); }
  void openHtml(const std::string& path) override { events.push_back("html:" + path); }
  std::string programDirectory() override { return dir_.string() + "/"; }
  // The caller releases the run after a few checks.
  void pause() override {
    events.push_back("pause");
    if (++pauses == releaseAfter) std::ofstream(dir_ / "finalFile.tmp") << "";
    // A caller that never releases: give up instead of hanging the test.
    if (pauses == 50) throw std::runtime_error("never released");
  }

  Strings events;
  bool answer = true;
  int pauses = 0;
  int releaseAfter = 3;

 private:
  const fs::path& dir_;
};

// Sees the run's state when the document is read, and writes the movie (or
// fails to) when it is completed.
class TProbeTranslator : public TVazToSWFHelper {
 public:
  // WriteSwfOnly: the movie is saved but its HTML page is not made.
  enum TMode { WriteMovie, WriteNothing, FailWriting, WriteSwfOnly };
  TProbeTranslator(TMode mode, Strings& events) : mode_(mode), events_(events) {}

  void processTimeLine(const TDomNode&) override {
    const std::string swf = TNonParsedInfo::getInstance().getValue("SwfFile");
    const std::string release =
        TNonParsedInfo::getInstance().getValue("VazDirPath") + "finalFile.tmp";
    events_.push_back(std::string("parse: old movie ") + (present(swf) ? "present" : "gone") +
                      ", release " + (present(release) ? "present" : "absent"));
  }
  void completeMovie() override {
    TWarnErrorLog::getInstance().addInfo("test", "written after the memo copy");
    events_.push_back("complete");
    if (mode_ == FailWriting) throw std::runtime_error("disk full");
    if (mode_ == WriteMovie) {
      std::string file = TNonParsedInfo::getInstance().getValue("SwfFile");
      const std::string format = TNonParsedInfo::getInstance().getValue("Format");
      if (format == "HTML") file = file.substr(0, file.size() - 4) + ".html";
      std::ofstream(file) << "movie";
    }
    if (mode_ == WriteSwfOnly) {
      std::ofstream(TNonParsedInfo::getInstance().getValue("SwfFile")) << "movie";
    }
  }

 private:
  TMode mode_;
  Strings& events_;
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTestDir("vaz_run");
    vaz_ = (dir_ / "show.vaz").string();
    std::ofstream(vaz_) << "<dedaCourse><TimeLine/></dedaCourse>";
    TNonParsedInfo::getInstance().clear();
    TWarnErrorLog::getInstance().clear();
    TExecuteCommands::resetRunState();
  }
  void TearDown() override {
    fs::remove_all(dir_);
    TNonParsedInfo::getInstance().clear();
    TWarnErrorLog::getInstance().clear();
  }

  Strings baseArgs() const { return {"-f=" + vaz_, "-o=show", "-t=s", "-l=en", "-m=none"}; }

  int run(const Strings& args, TProbeTranslator::TMode mode = TProbeTranslator::WriteNothing) {
    TMainForm form(platform_);
    form.translatorFactory = [&] {
      return std::make_unique<TProbeTranslator>(mode, platform_.events);
    };
    ::testing::internal::CaptureStderr();
    const int status = form.FormCreate(args);
    stderr_ = ::testing::internal::GetCapturedStderr();
    memo_ = form.memoDetails();
    return status;
  }

  std::string setting(const std::string& key) {
    return TNonParsedInfo::getInstance().getValue(key);
  }

  fs::path dir_;
  std::string vaz_;
  TRecordingPlatform platform_{dir_};
  std::string stderr_;
  std::string memo_;
};

TEST(ParseParameter, SplitsKeyAndValue) {
  struct {
    const char* parameter;
    bool hasKey;
    char key;
    const char* value;
  } cases[] = {
      {"-f=C:\\My Slides\\a.vaz", true, 'f', "C:\\My Slides\\a.vaz"},
      {"-o=a=b", true, 'o', "ab"},
      {"-f==b", true, 'f', "b"},
      {"-x=", true, 'x', ""},
      {"/l=de", true, 'l', "de"},
      {"-W=900", true, 'W', "900"},
      {"-t= s ", true, 't', " s "},
      {"-f=\"My \"\"Show\"\"\"", true, 'f', "My \"Show\""},
      {"-f=a\tb", true, 'f', "ab"},  // a control character ends a field
      {"\t-f=x", true, 'f', "x"},
      {"-ff=1", false, 0, ""},
      {"f=1", false, 0, ""},
      {"=x", false, 0, ""},
      {"-f", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    const auto parsed = TMainForm::parseParameter(c.parameter);
    ASSERT_EQ(parsed.has_value(), c.hasKey) << c.parameter;
    if (parsed) {
      EXPECT_EQ(parsed->first, c.key) << c.parameter;
      EXPECT_EQ(parsed->second, c.value) << c.parameter;
    }
  }
}

TEST_F(RunTest, CommandLineDecidesTheRunSettings) {
  using M = std::map<std::string, std::string>;
  const std::string dir = dir_.string() + "/";
  struct {
    Strings extra;
    M expected;
  } cases[] = {
      {{},
       M{{"VazDirPath", dir},
         {"SwfFile", dir + "show.swf"},
         {"embedded", "0"},
         {"bgTransparent", "0"},
         {"Format", "SWF"},
         {"boardWidth", "1024"},
         {"boardHeight", "768"},
         {"sync", "FALSE"}}},
      {{"-w=1200"}, M{{"boardWidth", "1200"}, {"boardHeight", "600"}}},
      {{"-W=900"}, M{{"boardWidth", "800"}, {"boardHeight", "600"}}},
      {{"-H=x"}, M{{"boardWidth", "800"}, {"boardHeight", "600"}}},
      {{"-w=9000", "-h=6001"}, M{{"boardWidth", "8000"}, {"boardHeight", "6000"}}},
      {{"-w=70000", "-h=-5"}, M{{"boardWidth", "4464"}, {"boardHeight", "0"}}},
      {{"-w=65535"}, M{{"boardWidth", "0"}}},  // wraps to -1 first
      {{"-c=true"}, M{{"bgTransparent", "0"}}},
      {{"-c=false"}, M{{"bgTransparent", "-1"}}},
      {{"-c=0"}, M{{"bgTransparent", "-1"}}},
      {{"-m=embedded_xpc"}, M{{"embedded", "-1"}}},
      {{"-m=Embedded_xpc"}, M{{"embedded", "0"}}},
      {{"-t=x"}, M{{"Format", "SWF"}}},
      {{"-ff=" + dir + "other.vaz", "-F=x"}, M{{"VazDirPath", dir}}},
      {{"-o=My Show"}, M{{"SwfFile", dir + "My Show.swf"}}},
  };
  for (const auto& c : cases) {
    Strings args = baseArgs();
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(run(args), TMainForm::ExitNoMovie);
    for (const auto& [key, value] : c.expected) {
      EXPECT_EQ(setting(key), value) << key << " with " << ::testing::PrintToString(c.extra);
    }
  }
}

TEST_F(RunTest, OutputNameUsesThePresentationKnownSoFar) {
  TMainForm form(platform_);
  ASSERT_TRUE(form.readCommandLine({"-o=Result", "-f=" + vaz_, "-t=s", "-l=en", "-m=x"}));
  EXPECT_EQ(form.EdSwfFile, "./Result.swf");
  EXPECT_EQ(form.EdVazFile, vaz_);
}

TEST_F(RunTest, BadCommandLinesEndWithoutConverting) {
  TNonParsedInfo::getInstance().setValue("marker", "untouched");
  EXPECT_EQ(run({"-f=" + vaz_, "-o=a", "-t=s", "-l=en"}), TMainForm::ExitBadCommandLine);
  EXPECT_EQ(platform_.events,
            (Strings{"message:Zu wenige Parameter zum Konvertieren. Konverter wird beendet."}));
  EXPECT_NE(stderr_.find("-g=FILE"), std::string::npos);

  for (const char* bad : {"-w=12a", "-h=", "-c=maybe", "-s=yes"}) {
    platform_.events.clear();
    Strings args = baseArgs();
    args.push_back(bad);
    EXPECT_EQ(run(args), TMainForm::ExitBadCommandLine) << bad;
    EXPECT_NE(stderr_.find("is not a valid"), std::string::npos) << bad << ": " << stderr_;
    EXPECT_TRUE(platform_.events.empty()) << bad;  // the document was never read
  }

  platform_.events.clear();
  Strings args = baseArgs();
  args.push_back("-t=e");
  EXPECT_EQ(run(args), TMainForm::ExitBadCommandLine);
  TMainForm english(platform_);
  EXPECT_EQ(platform_.events, (Strings{"error:" + english.messageText(1) + dir_.string() + "/"}));
  EXPECT_EQ(setting("marker"), "untouched");
}

TEST_F(RunTest, TemplatesBesideTheProgramSelectTheirFormats) {
  std::ofstream(dir_ / "HTML-Template.html") << "";
  std::ofstream(dir_ / "SAFlashPlayer.exe") << "";
  Strings args = baseArgs();
  args.push_back("-t=h");
  run(args);
  EXPECT_EQ(setting("Format"), "HTML");
  args.push_back("-t=e");
  run(args);
  EXPECT_EQ(setting("Format"), "EXE");
}

TEST_F(RunTest, MessagesInBothLanguages) {
  TMainForm form(platform_);
  EXPECT_EQ(form.messageText(0), "Do you want to view the published file now? ");
  EXPECT_EQ(form.messageText(1).substr(0, 41), "File SAFlashPlayer.exe could not be found");
  EXPECT_NE(form.messageText(2).find("aborted now\\n.If you"), std::string::npos);
  form.language = "de";
  EXPECT_EQ(form.messageText(0), "Möchten Sie sich die publizierte Datei nun ansehen? ");
  EXPECT_NE(form.messageText(1).find("benötigt.\\nDie Veröffentlichung"), std::string::npos);
  EXPECT_EQ(form.messageText(2).substr(0, 34), "Die Datei HTML-Template.html konnt");
}

TEST_F(RunTest, WrittenMovieWithSyncHandshake) {
  std::ofstream(dir_ / "show.swf") << "old movie";
  Strings args = baseArgs();
  args.push_back("-s=true");
  args.push_back("-g=" + (dir_ / "run.log").string());
  EXPECT_EQ(run(args, TProbeTranslator::WriteMovie), TMainForm::ExitMovieWritten) << stderr_;
  const std::string movie = dir_.string() + "/show.swf";
  EXPECT_EQ(
      platform_.events,
      (Strings{"pause", "pause", "pause", "parse: old movie gone, release present", "complete",
               "ask:Do you want to view the published file now? " + movie, "open:" + movie}));
  EXPECT_FALSE(present(dir_ / "finalFile.tmp"));
  EXPECT_EQ(setting("sync"), "TRUE");
  // The memo is the log before completion; the log file is the whole log.
  EXPECT_NE(memo_.find("Key \"sync\" has value \"TRUE\".\r\n"), std::string::npos);
  EXPECT_EQ(memo_.find("written after the memo copy"), std::string::npos);
  std::ifstream in(dir_ / "run.log", std::ios::binary);
  const std::string logText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(logText, TWarnErrorLog::getInstance().getLogText());
  EXPECT_NE(logText.find("written after the memo copy\r\n"), std::string::npos);
}

TEST_F(RunTest, AnErrorWhileReadingIsLoggedAndTheRunGoesOn) {
  platform_.releaseAfter = -1;
  Strings args = baseArgs();
  args.push_back("-s=1");
  EXPECT_EQ(run(args, TProbeTranslator::WriteMovie), TMainForm::ExitMovieWritten);
  EXPECT_EQ(platform_.events.size(), 50u + 3u);  // pauses, complete, question, open
  EXPECT_EQ(platform_.events[50], "complete");
  const std::string tail = "Unknown Error during Parsing!!\r\n";
  EXPECT_EQ(memo_.substr(memo_.size() - tail.size()), tail);
}

TEST_F(RunTest, HtmlResultOpensInTheBrowserAndEmbeddedAsksNothing) {
  std::ofstream(dir_ / "HTML-Template.html") << "";
  Strings args = baseArgs();
  args.push_back("-t=h");
  EXPECT_EQ(run(args, TProbeTranslator::WriteMovie), TMainForm::ExitMovieWritten);
  const std::string page = dir_.string() + "/show.html";
  ASSERT_GE(platform_.events.size(), 2u);
  EXPECT_EQ(platform_.events.back(), "html:" + page);

  platform_.events.clear();
  args.push_back("-m=embedded_xpc");
  EXPECT_EQ(run(args, TProbeTranslator::WriteMovie), TMainForm::ExitMovieWritten);
  EXPECT_EQ(platform_.events, (Strings{"parse: old movie gone, release absent", "complete"}));
}

TEST_F(RunTest, OldMovieIsDeletedEvenWhenNoNewOneIsWritten) {
  std::ofstream(dir_ / "show.swf") << "old movie";
  std::ofstream(dir_ / "finalFile.tmp") << "";
  EXPECT_EQ(run(baseArgs(), TProbeTranslator::WriteNothing), TMainForm::ExitNoMovie);
  EXPECT_FALSE(present(dir_ / "show.swf"));
  EXPECT_FALSE(present(dir_ / "finalFile.tmp"));
  EXPECT_NE(stderr_.find("no movie written"), std::string::npos);
  // No offer to view a file that is not there.
  EXPECT_EQ(platform_.events, (Strings{"parse: old movie gone, release present", "complete"}));
}

TEST_F(RunTest, StaleResultOfAnotherFormatIsNotASuccess) {
  std::ofstream(dir_ / "HTML-Template.html") << "";
  std::ofstream(dir_ / "show.html") << "old page";
  fs::last_write_time(dir_ / "show.html", fs::file_time_type::clock::now() - std::chrono::hours(1));
  Strings args = baseArgs();
  args.push_back("-t=h");
  EXPECT_EQ(run(args, TProbeTranslator::WriteNothing), TMainForm::ExitNoMovie);
}

TEST_F(RunTest, MissingPageIsReportedAsSuchAndNotAsAMissingMovie) {
  std::ofstream(dir_ / "HTML-Template.html") << "";
  std::ofstream(dir_ / "finalFile.tmp") << "";
  Strings args = baseArgs();
  args.push_back("-t=h");
  EXPECT_EQ(run(args, TProbeTranslator::WriteSwfOnly), TMainForm::ExitNoMovie);
  const std::string dir = dir_.string();
  const std::string said =
      "the movie " + dir + "/show.swf was written, but not its HTML page " + dir + "/show.html";
  EXPECT_NE(stderr_.find(said), std::string::npos) << stderr_;
  EXPECT_EQ(stderr_.find("no movie written"), std::string::npos) << stderr_;
  // Packaging went through, so the release file goes; there is no page to show.
  EXPECT_FALSE(present(dir_ / "finalFile.tmp"));
  EXPECT_EQ(platform_.events, (Strings{"parse: old movie gone, release present", "complete"}));
}

TEST_F(RunTest, WritingFailureKeepsTheReleaseFileAndAsksNothing) {
  std::ofstream(dir_ / "finalFile.tmp") << "";
  EXPECT_EQ(run(baseArgs(), TProbeTranslator::FailWriting), TMainForm::ExitNoMovie);
  EXPECT_TRUE(present(dir_ / "finalFile.tmp"));
  EXPECT_NE(stderr_.find("the movie could not be written: disk full"), std::string::npos);
  EXPECT_EQ(platform_.events.back(), "complete");
}

TEST_F(RunTest, MissingPresentationWritesNoSettings) {
  TNonParsedInfo::getInstance().setValue("marker", "untouched");
  std::ofstream(dir_ / "show.swf") << "old movie";
  fs::remove(vaz_);
  EXPECT_EQ(run(baseArgs()), TMainForm::ExitNoMovie);
  EXPECT_NE(stderr_.find(vaz_), std::string::npos);
  EXPECT_EQ(setting("marker"), "untouched");
  EXPECT_TRUE(present(dir_ / "show.swf"));
  EXPECT_TRUE(platform_.events.empty());
}

TEST_F(RunTest, ProgressOperations) {
  THost* const outer = &THost::getInstance();
  {
    TMainForm form(platform_);
    EXPECT_EQ(&TMainForm::getInstance(), &form);
    // The lower layers reach the newest form through the host.
    EXPECT_EQ(&THost::getInstance(), &form);
    THost::getInstance().lengthenProgress();
    THost::getInstance().raiseProgress();
    EXPECT_EQ(form.progressPosition, 1);
    EXPECT_EQ(form.progressMaximum, 1);
  }
  EXPECT_EQ(&THost::getInstance(), outer);

  TMainForm form(platform_);
  form.incProgressBarLength();
  form.incProgressBarLength();
  form.RaiseProgressBar();
  EXPECT_EQ(form.progressPosition, 1);
  EXPECT_EQ(form.progressMaximum, 2);
  form.resetProgressBar();
  EXPECT_EQ(form.progressPosition, 0);
  EXPECT_EQ(form.progressMaximum, 0);
  EXPECT_EQ(form.progressStep, 1);
}

}  // namespace
