// The driver of the program: reads the command line into the run parameters,
// performs one conversion and ends. The window of the original design survives
// as this object: it holds the run parameters, the progress bar state and the
// copy of the run log, and reaches the user through a TPlatform. It is the
// host the lower layers report progress and messages to.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/platform.h"
#include "common/host.h"

class TVazToSWFHelper;
class TVazXMLParser;

class TMainForm : public THost {
 public:
  enum TFormat { fmtSWF = 0, fmtEXE = 1, fmtHTML = 2 };

  // Exit statuses of the program.
  static constexpr int ExitMovieWritten = 0;
  static constexpr int ExitNoMovie = 1;
  static constexpr int ExitBadCommandLine = 2;

  // The newest live form becomes the one the progress operations reach, and
  // the installed host.
  explicit TMainForm(TPlatform& platform);
  ~TMainForm() override;
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The program's window; when none was made, a terminal one is made on first use.
  static TMainForm& getInstance();

  // Runs the whole program: command line, conversion, question. Returns the
  // exit status. A command line in which no argument has the key=value form
  // is the shorthand (see runShorthand); every other one is read by
  // readCommandLine.
  int FormCreate(const std::vector<std::string>& args);
  static bool isShorthand(const std::vector<std::string>& args);
  // --help, --version, or presentation files converted one after the other,
  // each like -f=FILE -o=<its base name> -t=s -l=en -m=embedded_xpc in a
  // process of its own. 0 when every movie was written, 1 when some were
  // not, 2 for an unknown option.
  int runShorthand(const std::vector<std::string>& args);
  // False when the program must end without converting (exitStatus says why).
  bool readCommandLine(const std::vector<std::string>& args);
  // Key letter (any case, not yet checked) and value, or none.
  static std::optional<std::pair<char, std::string>> parseParameter(const std::string& parameter);
  int runConversion();
  // 0 the final question, 1 the missing-player message, 2 the missing-template
  // message, in the current language.
  std::string messageText(int number) const;
  void openInBrowser(const std::string& htmlFile);

  void resetProgressBar();
  void incProgressBarLength();
  void RaiseProgressBar();

  // A plain message box.
  void showMessage(const std::string& text) override;

  // Where "SAFlashPlayer.exe" and "HTML-Template.html" are looked for; ends
  // with a separator.
  std::string programDirectory() override { return platform_.programDirectory(); }

  // The host's progress operations.
  void resetProgress() override { resetProgressBar(); }
  void lengthenProgress() override { incProgressBarLength(); }
  void raiseProgress() override { RaiseProgressBar(); }

  static std::string usageText();
  static constexpr const char* Version = "1.0.0";

  // Run parameters.
  std::string EdVazFile = "./example.vaz";
  std::string EdSwfFile = "./example.swf";
  int16_t UDMovieWidth = 800;
  int16_t UDMovieHeight = 600;
  bool RBDefinedSize = false;
  int ComboBox1 = fmtSWF;
  std::string language = "en";
  bool embedded = false;
  bool bgTransparent = false;
  bool sync = false;
  // -p=false: no compaction (pictures each as their own lossless bitmap,
  // shapes in their sub-clips): the classic output, byte for byte.
  bool compact = true;
  // -g: where the run log text is written at the end of the run ("" none).
  std::string logFile;
  // -r: where the conversion report is written as JSON ("" none).
  std::string reportFile;

  // The run log as it stood before the movie was completed: its first
  // MemoDetailsLines lines, put together only when asked for (a large
  // presentation's log is megabytes, and the movie is made meanwhile).
  std::string memoDetails() const;
  size_t MemoDetailsLines = 0;
  int exitStatus = ExitMovieWritten;

  int progressStep = 1;
  int progressPosition = 0;
  int progressMaximum = 0;

  // Makes the translator of each run; the default is TVazToSWFHelper.
  std::function<std::unique_ptr<TVazToSWFHelper>()> translatorFactory;

 private:
  void writeLogFile();
  // Fills in the run's facts, shows the summary (once the document was read)
  // and writes -r's JSON; may turn a success into ExitNoMovie when the file
  // cannot be written.
  void finishReport(bool documentRead);
  // One shorthand file in a child process; its exit status.
  int convertInChild(const std::string& file);

  std::chrono::steady_clock::time_point started_;
  TPlatform& platform_;
  std::unique_ptr<TVazXMLParser> parser;
};
