/*
 * Drives a run: FormCreate sends a command line with no key=value argument to runShorthand, which
 * converts each file in a forked child through runConversion, and sends any other command line to
 * readCommandLine, which fills the public run parameters before runConversion performs one
 * conversion. runConversion copies those parameters into the TNonParsedInfo store, deletes an old
 * movie, can wait for the release file, parses the presentation, then completes the parser's
 * translator and judges success by comparing the result file's state before and after. Each of its
 * paths ends with writeLogFile and finishReport, and either may turn a success into ExitNoMovie
 * when its file cannot be written. The progress methods keep position, maximum and step in the
 * form and redraw through the platform on every change.
 */
#include "app/mainform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <sys/wait.h>
#include <unistd.h>

#include "common/convert.h"
#include "common/log.h"
#include "common/pendingfile.h"
#include "common/report.h"
#include "common/settings.h"
#include "document/parser.h"
#include "document/translator.h"

namespace fs = std::filesystem;

namespace {

// Live forms in creation order; the newest one is the program's window.
std::vector<TMainForm*>& liveForms() {
  // A function-local static exists from the first call on, so it is ready whichever form is
  // constructed first.
  static std::vector<TMainForm*> forms;
  return forms;
}

bool fileExists(const std::string& path) {
  std::error_code error;
  // An empty path is rejected at once; through the error_code overload a missing or unreadable
  // path gives false instead of throwing.
  return !path.empty() && fs::is_regular_file(path, error);
}

// Directory part with its trailing separator, "" when there is none.
std::string extractFilePath(const std::string& path) {
  // Only '/' counts as a separator: "dir/show.vaz" gives "dir/", "show.vaz" gives "".
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string changeFileExt(const std::string& path, const std::string& ext) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last '/' belongs to a directory, so the extension is appended: "a.b/movie"
  // gives "a.b/movie.exe", while "a.b/movie.swf" gives "a.b/movie.exe" by replacement.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

// Spin values are signed 16-bit: the command-line value wraps first, then
// lands in the spin range.
int16_t spinValue(int value, int16_t maximum) {
  // Examples: 70000 wraps to 4464 and stays; 40000 wraps to -25536 and clamps to 0; -5 clamps to
  // 0; 9000 with maximum 8000 becomes 8000.
  const auto wrapped = static_cast<int16_t>(static_cast<uint16_t>(value));
  return std::clamp<int16_t>(wrapped, 0, maximum);
}

bool isBlankOrControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes 1 to 32 count; NUL does not, and bytes above 127 do not either because the char is read
  // unsigned.
  return u >= 1 && u <= ' ';
}

// Splits at "=" the way a delimited string list reads its text: leading
// control characters are skipped, a field starting with a double quote is a
// quoted string ("" stands for "), other fields end at "=" or a control
// character, and a "=" at the very end yields a final empty field.
std::vector<std::string> splitDelimited(const std::string& text) {
  std::vector<std::string> fields;
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && isBlankOrControl(text[p])) ++p;
  // Each pass reads one field, then skips blanks and at most one "=". Traces: "-f=a=b" gives "-f",
  // "a", "b"; "a==b" gives "a", "", "b"; "a b" gives "a", "b" without any "=".
  while (p < n) {
    std::string field;
    if (text[p] == '"') {
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          // Inside quotes a doubled quote is one literal quote: "x""y" in quotes yields x"y; an
          // unclosed quote takes the rest of the text.
          if (p + 1 < n && text[p + 1] == '"') {
            field += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field += text[p++];
      }
    } else {
      while (p < n && !isBlankOrControl(text[p]) && text[p] != '=') field += text[p++];
    }
    fields.push_back(field);
    while (p < n && isBlankOrControl(text[p])) ++p;
    if (p < n && text[p] == '=') {
      // Without this, "-f=" would yield only "-f"; with it, the fields are "-f" and "", so
      // parseParameter sees an empty value.
      if (p + 1 == n) fields.emplace_back();
      do {
        ++p;
      } while (p < n && isBlankOrControl(text[p]));
    }
  }
  return fields;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Skipping past the inserted text keeps the replacement from being searched again, so a
    // replacement that contains the searched text does not repeat.
    pos += to.size();
  }
  return text;
}

// Whether a regular file was there and when it was last written, taken before and after the
// conversion.
struct TFileState {
  bool exists = false;
  fs::file_time_type written;
};

TFileState fileState(const std::string& path) {
  TFileState state;
  std::error_code error;
  if (fs::is_regular_file(path, error)) {
    state.written = fs::last_write_time(path, error);
    // A file whose write time cannot be read counts as absent.
    state.exists = !error;
  }
  return state;
}

}  // namespace

TMainForm::TMainForm(TPlatform& platform) : platform_(platform) {
  // The newest form is the one getInstance returns; installing it as host sends the lower layers'
  // progress and message calls here.
  liveForms().push_back(this);
  THost::install(this);
}

TMainForm::~TMainForm() {
  // The parser is destroyed while this form is still listed and installed as host.
  parser.reset();
  auto& forms = liveForms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  // The form made before this one, or none, becomes the host again.
  THost::install(forms.empty() ? nullptr : forms.back());
}

TMainForm& TMainForm::getInstance() {
  if (liveForms().empty()) {
    // Made only when no form lives; the form's constructor lists it, so the back of the list is
    // valid below. Both statics last until the program ends.
    static TTerminalPlatform platform;
    static TMainForm form(platform);
  }
  return *liveForms().back();
}

int TMainForm::FormCreate(const std::vector<std::string>& args) {
  if (isShorthand(args)) return runShorthand(args);
  if (!readCommandLine(args)) return exitStatus;
  return runConversion();
}

std::optional<std::pair<char, std::string>> TMainForm::parseParameter(
    const std::string& parameter) {
  // Spaces would split fields, so they travel through the split disguised.
  const std::vector<std::string> fields = splitDelimited(replaceAll(parameter, " ", "#*#"));
  // Without an "=" there is only one field, and the argument is not a key=value parameter.
  if (fields.size() < 2) return std::nullopt;
  std::string value;
  // Fields after the key are joined without the "=": "-o=a=b" gives the value "ab", while a quoted
  // value such as -o="a=b" keeps its "=".
  for (size_t i = 1; i < fields.size(); ++i) value += fields[i];
  // The key field must have two characters and the second is the key; the first is not checked, so
  // "/f=x" also gives 'f'.
  if (fields[0].size() != 2) return std::nullopt;
  // "-f=my show.vaz" travels as "my#*#show.vaz" and comes back as "my show.vaz"; a literal "#*#"
  // in the argument also turns into a space.
  return std::make_pair(fields[0][1], replaceAll(value, "#*#", " "));
}

bool TMainForm::readCommandLine(const std::vector<std::string>& args) {
  // These two are reset on every call; all other parameters keep their current values unless
  // given.
  sync = false;
  compact = true;
  // Fewer than five arguments end the run with status 2 before any parameter is read.
  if (args.size() < 5) {
    platform_.showMessage("Zu wenige Parameter zum Konvertieren. Konverter wird beendet.");
    std::cerr << usageText();
    exitStatus = ExitBadCommandLine;
    return false;
  }
  const std::string programDir = platform_.programDirectory();
  try {
    // Every argument is tried in order; ones not in key=value form are skipped, and a later key
    // overrides an earlier one.
    for (const std::string& parameter : args) {
      const auto parsed = parseParameter(parameter);
      if (!parsed) continue;
      const auto& [key, value] = *parsed;
      switch (key) {
        case 'c':
          // -c=true means an opaque background, so the flag is stored negated.
          bgTransparent = !strToBool(value);
          break;
        case 'f':
          EdVazFile = value;
          break;
        case 'g':
          logFile = value;
          break;
        case 'h':
          UDMovieHeight = spinValue(strToInt(value), 6000);
          break;
        case 'l':
          language = value;
          break;
        case 'm':
          // Any other -m value turns embedded off again.
          embedded = value == "embedded_xpc";
          break;
        case 'p':
          compact = strToBool(value);
          break;
        case 'r':
          reportFile = value;
          break;
        case 'o':
          // Uses the presentation file known so far: f must come before o.
          EdSwfFile = extractFilePath(EdVazFile) + value + ".swf";
          break;
        case 's':
          sync = strToBool(value);
          break;
        case 't':
          // An unknown -t value leaves the format unchanged.
          if (value == "s") {
            ComboBox1 = fmtSWF;
          } else if (value == "e") {
            // The check stops the loop at once: later parameters are not read and the status is 2.
            if (!fileExists(programDir + "SAFlashPlayer.exe")) {
              platform_.showError(messageText(1) + programDir);
              exitStatus = ExitBadCommandLine;
              return false;
            }
            ComboBox1 = fmtEXE;
          } else if (value == "h") {
            if (!fileExists(programDir + "HTML-Template.html")) {
              platform_.showError(messageText(2) + programDir);
              exitStatus = ExitBadCommandLine;
              return false;
            }
            ComboBox1 = fmtHTML;
          }
          break;
        case 'w':
          UDMovieWidth = spinValue(strToInt(value), 8000);
          break;
        default:
          break;
      }
      // Uppercase W and H reach only this line, as the switch handles lowercase keys, so -W=...
      // marks the size as defined with the width and height held so far (800 x 600 by default).
      if (key == 'w' || key == 'W' || key == 'h' || key == 'H') RBDefinedSize = true;
    }
  } catch (const EConvertError& e) {
    std::cerr << "vaz2swf: " << e.what() << "; nothing converted." << std::endl;
    exitStatus = ExitBadCommandLine;
    return false;
  }
  return true;
}

int TMainForm::runConversion() {
  const std::string releaseFile = platform_.programDirectory() + "finalFile.tmp";
  TWarnErrorLog& log = TWarnErrorLog::getInstance();

  // The report's seconds are counted from here.
  started_ = std::chrono::steady_clock::now();
  TConversionReport& report = TConversionReport::getInstance();
  // The report starts empty for every run, including each forked child.
  report.clear();
  report.run.presentation = EdVazFile;
  report.run.format = ComboBox1 == fmtEXE ? "EXE" : ComboBox1 == fmtHTML ? "HTML" : "SWF";

  if (!fileExists(EdVazFile)) {
    std::cerr << "vaz2swf: presentation file not found: " << EdVazFile << std::endl;
    exitStatus = ExitNoMovie;
    writeLogFile();
    report.run.problem = "presentation file not found";
    // False: the document was never read, so no summary is shown.
    finishReport(false);
    return exitStatus;
  }

  parser = std::make_unique<TVazXMLParser>(translatorFactory ? translatorFactory()
                                                             : std::make_unique<TVazToSWFHelper>());
  // EXE and HTML replace the extension of EdSwfFile: dir/movie.swf gives dir/movie.exe or
  // dir/movie.html; the SWF itself stays EdSwfFile.
  const std::string resultFile = ComboBox1 == fmtEXE    ? changeFileExt(EdSwfFile, ".exe")
                                 : ComboBox1 == fmtHTML ? changeFileExt(EdSwfFile, ".html")
                                                        : EdSwfFile;
  report.run.result = resultFile;
  TFileState resultBefore;
  try {
    TNonParsedInfo& info = TNonParsedInfo::getInstance();
    info.clear();
    info.setValue("VazDirPath", extractFilePath(EdVazFile));
    info.setValue("SwfFile", EdSwfFile);
    info.setValue("embedded", boolToStr(embedded));
    info.setValue("bgTransparent", boolToStr(bgTransparent));
    info.setValue("Format", ComboBox1 == fmtEXE ? "EXE" : ComboBox1 == fmtHTML ? "HTML" : "SWF");
    // Without -w or -h the board is 1024 x 768, not the 800 x 600 the spin fields start with.
    info.setValue("boardWidth", RBDefinedSize ? std::to_string(UDMovieWidth) : "1024");
    info.setValue("boardHeight", RBDefinedSize ? std::to_string(UDMovieHeight) : "768");
    info.setValue("sync", sync ? "TRUE" : "FALSE");
    // classicOutput is the inverse of compact, so -p=false gives TRUE here.
    info.setValue("classicOutput", boolToStr(!compact));

    if (fileExists(EdSwfFile)) {
      std::error_code error;
      // A failed deletion is only reported; the run goes on.
      if (!fs::remove(EdSwfFile, error)) {
        std::cerr << "vaz2swf: cannot delete the old movie " << EdSwfFile << ": " << error.message()
                  << std::endl;
      }
    }
    // Taken after the old movie is gone: success later means a new file.
    resultBefore = fileState(resultFile);
    info.debug();

    // The caller creates the release file once the presentation is complete.
    if (sync) {
      while (!fileExists(releaseFile)) platform_.pause();
    }
    // The loop above has no limit: it ends only when the release file appears, calling pause
    // between checks.
    parser->parseXMLfromFile(EdVazFile);
  } catch (...) {
    // Any exception while filling the store or parsing is only logged; complete below still runs
    // on what was parsed.
    log.addWarnError(1, "TMainForm.BtnConvertClick", "Unknown Error during Parsing!!");
  }

  // Counted before complete, so memoDetails shows the log as it stood after parsing.
  MemoDetailsLines = log.entries().size();

  // Completing the parser's translator writes and packages the movie.
  try {
    parser->complete();
    // The parser is reset right after completing on both paths, before the release file is
    // removed.
    parser.reset();
  } catch (const std::exception& e) {
    parser.reset();
    platform_.endProgress();
    // The release file stays and no question is asked.
    std::cerr << "vaz2swf: the movie could not be written: " << e.what() << std::endl;
    exitStatus = ExitNoMovie;
    writeLogFile();
    report.run.problem = std::string("the movie could not be written: ") + e.what();
    finishReport(true);
    return exitStatus;
  }

  // The release file is removed only when completing succeeded.
  if (fileExists(releaseFile)) {
    std::error_code error;
    fs::remove(releaseFile, error);
  }
  platform_.endProgress();

  const TFileState resultAfter = fileState(resultFile);
  const bool written =
      resultAfter.exists && (!resultBefore.exists || resultAfter.written != resultBefore.written);
  if (!written) {
    if (ComboBox1 == fmtHTML && fileExists(EdSwfFile)) {
      // The old movie was deleted before reading, so this one is new: only
      // the page is missing, and blaming the presentation would mislead.
      std::cerr << "vaz2swf: the movie " << EdSwfFile << " was written, but not its HTML page "
                << resultFile << " (HTML-Template.html beside vaz2swf could not be read, or the"
                << " page could not be created)" << std::endl;
      report.run.problem = "the HTML page could not be written";
    } else {
      // The movie exists only once the document's TimeLine record found the
      // board size and frame rate; say where to look.
      std::cerr << "vaz2swf: no movie written: " << resultFile
                << " (the presentation could not be read, or its Settings lack a whole-number"
                   " boardWidth, boardHeight or frameRate; the run log, -g=FILE, has the details)"
                << std::endl;
      report.run.problem = "the presentation could not be read, or its Settings lack the board"
                           " size or frame rate";
    }
    exitStatus = ExitNoMovie;
    writeLogFile();
    finishReport(true);
  } else {
    exitStatus = ExitMovieWritten;
    report.run.written = true;
    writeLogFile();
    finishReport(true);
    // Asked only when not embedded; the terminal platform answers No unless stdin and stderr are
    // terminals.
    if (!embedded && platform_.askYesNo(messageText(0) + resultFile)) {
      if (ComboBox1 == fmtHTML) {
        openInBrowser(resultFile);
      } else {
        platform_.openFile(resultFile);
      }
    }
  }
  return exitStatus;
}

void TMainForm::finishReport(bool documentRead) {
  TConversionReport& report = TConversionReport::getInstance();
  report.run.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  if (report.run.written) {
    std::error_code error;
    // An unreadable size is reported as 0 bytes.
    const auto bytes = fs::file_size(report.run.result, error);
    report.run.resultBytes = error ? 0 : static_cast<uint64_t>(bytes);
  }
  if (!reportFile.empty()) {
    // The status as it will be if the report can be written.
    report.run.exitStatus = exitStatus;
    std::ofstream out(reportFile, std::ios::binary | std::ios::trunc);
    out << report.toJson();
    out.close();
    if (!out) {
      std::cerr << "vaz2swf: cannot write the conversion report to " << reportFile << std::endl;
      if (exitStatus == ExitMovieWritten) exitStatus = ExitNoMovie;
    }
  }
  // Afterwards the report holds the final status, including any downgrade.
  report.run.exitStatus = exitStatus;
  if (documentRead) platform_.showSummary(report.summaryText());
}

bool TMainForm::isShorthand(const std::vector<std::string>& args) {
  // Empty arguments go to readCommandLine, which rejects them for having fewer than five.
  if (args.empty()) return false;
  // Example: "show.vaz" has no "=" and is shorthand; a single "-f=show.vaz" among the arguments
  // makes the whole line key=value.
  return std::none_of(args.begin(), args.end(),
                      [](const std::string& arg) { return parseParameter(arg).has_value(); });
}

int TMainForm::runShorthand(const std::vector<std::string>& args) {
  std::vector<std::string> files;
  bool options = true;
  for (const std::string& arg : args) {
    // After "--" every argument is a file, even one starting with "-".
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "--help" || arg == "-?")) {
      std::cout << usageText() << std::flush;
      // Help and version end the run with 0 at once, whatever files came before them.
      return ExitMovieWritten;
    } else if (options && arg == "--version") {
      std::cout << "vaz2swf " << Version << std::endl;
      return ExitMovieWritten;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::cerr << "vaz2swf: unknown option " << arg << " (vaz2swf --help lists the options)"
                << std::endl;
      return ExitBadCommandLine;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    std::cerr << "vaz2swf: no presentation file given (vaz2swf --help lists the options)"
              << std::endl;
    return ExitBadCommandLine;
  }
  std::vector<std::string> failed;
  for (const std::string& file : files) {
    // A failed file does not stop the next one.
    if (convertInChild(file) != ExitMovieWritten) failed.push_back(file);
    // The child said it was interrupted; the rest is not started.
    if (interruptForwarded()) return exitStatus = ExitNoMovie;
  }
  if (files.size() > 1) {
    std::cerr << "vaz2swf: " << files.size() - failed.size() << " of " << files.size()
              << " presentations converted";
    for (size_t i = 0; i < failed.size(); ++i) std::cerr << (i ? ", " : "; not converted: ") << failed[i];
    std::cerr << std::endl;
  }
  // exitStatus also keeps the result for callers that read the form.
  return exitStatus = failed.empty() ? ExitMovieWritten : ExitNoMovie;
}

int TMainForm::convertInChild(const std::string& file) {
  // The movie goes beside the presentation under its base name.
  const std::string dir = extractFilePath(file);
  const std::string name = file.substr(dir.size());
  const size_t dot = name.rfind('.');
  // Examples: "dir/show.vaz" gives base "show" and movie "dir/show.swf"; a name whose only dot is
  // its first character, such as ".show", keeps it whole: ".show.swf".
  const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string movie = dir + base + ".swf";
  // Example: "dir/show.swf" maps to itself and is skipped.
  if (movie == file) {
    // The run deletes an old movie first: it would delete its own input.
    std::cerr << "vaz2swf: " << file << " is a movie, not a presentation; skipped" << std::endl;
    return ExitNoMovie;
  }
  std::cout.flush();
  std::cerr.flush();
  // Output still buffered at the fork would be written twice, by parent and child.
  std::fflush(nullptr);
  // Every conversion gets a fresh process: the run's process-wide state
  // (counters, stores, caches) starts as it does for a single file.
  // An interrupt between the fork and the forwarding would end this process
  // alone and leave the child converting.
  TInterruptHold hold;
  const pid_t child = fork();
  if (child < 0) {
    std::cerr << "vaz2swf: cannot start the conversion of " << file << std::endl;
    return ExitNoMovie;
  }
  if (child == 0) {
    hold.end();
    // The child converts the one file as an SWF with English messages, embedded so that no
    // question is asked.
    EdVazFile = file;
    EdSwfFile = movie;
    ComboBox1 = fmtSWF;
    language = "en";
    embedded = true;
    int status = ExitNoMovie;
    try {
      status = runConversion();
    } catch (const std::exception& e) {
      std::cerr << "vaz2swf: " << file << ": " << e.what() << std::endl;
    } catch (...) {
      std::cerr << "vaz2swf: " << file << ": conversion failed" << std::endl;
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // _exit skips static destructors and exit handlers in the child; the streams were flushed just
    // before so nothing buffered is lost.
    _exit(status);
  }
  forwardInterruptsTo(child);
  hold.end();
  int status = 0;
  pid_t ended;
  // The wait is repeated when a signal interrupts it.
  while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
  }
  // Forwarding stops once the child has ended.
  forwardInterruptsTo(0);
  if (ended < 0) return ExitNoMovie;
  // The child's own status is passed on; a child killed by a signal counts as status 1.
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::cerr << "vaz2swf: the conversion of " << file << " ended abnormally";
  if (WIFSIGNALED(status)) std::cerr << " (signal " << WTERMSIG(status) << ")";
  std::cerr << std::endl;
  return ExitNoMovie;
}

std::string TMainForm::memoDetails() const {
  const auto& entries = TWarnErrorLog::getInstance().entries();
  std::string text;
  // At most MemoDetailsLines entries, each ended by CRLF; entries logged after the count was taken
  // are left out.
  for (size_t i = 0; i < std::min(MemoDetailsLines, entries.size()); ++i) {
    text += entries[i].message;
    text += "\r\n";
  }
  return text;
}

void TMainForm::writeLogFile() {
  // Without -g nothing is written and the status is untouched.
  if (logFile.empty()) return;
  std::ofstream out(logFile, std::ios::binary | std::ios::trunc);
  out << TWarnErrorLog::getInstance().getLogText();
  out.close();
  if (!out) {
    std::cerr << "vaz2swf: cannot write the run log to " << logFile << std::endl;
    if (exitStatus == ExitMovieWritten) exitStatus = ExitNoMovie;
  }
}

std::string TMainForm::messageText(int number) const {
  // Only "de" selects German; every other language gets English.
  const bool de = language == "de";
  switch (number) {
    case 0:
      return de ? "Möchten Sie sich die publizierte Datei nun ansehen? "
                : "Do you want to view the published file now? ";
    case 1:
      return de ? "Datei SAFlashPlayer.exe konnte nicht gefunden werden. Diese Datei wird zum "
                  "Erzeugen der EXE-Datei benötigt.\\nDie Veröffentlichung wird nun abgebrochen. "
                  "Wenn Sie die Datei finden sollten, kopieren Sie sie bitte in das folgende "
                  "Verzeichnis: "
                : "File SAFlashPlayer.exe could not be found. This file is necessary to create "
                  "the exe-file. Publishing will be aborted now\\n.If you should have this file "
                  "in a different location, please copy it into the following folder: ";
    case 2:
      return de ? "Die Datei HTML-Template.html konnte nicht gefunden werden. Diese Datei wird "
                  "zum Erzeugen der HTML-Datei benötigt. \\nDie Veröffentlichung wird nun "
                  "abgebrochen. Wenn Sie die Datei finden sollten, kopieren Sie sie bitte in das "
                  "folgende Verzeichnis: "
                : "File HTML-Template.html could not be found. This file is necessary to create "
                  "the HTML file. Publishing will be aborted now\\n.If you should have this file "
                  "in a different location, please copy it into the following folder: ";
    default:
      // Unknown numbers give an empty text.
      return {};
  }
}

void TMainForm::openInBrowser(const std::string& htmlFile) { platform_.openHtml(htmlFile); }

void TMainForm::resetProgressBar() {
  // With a maximum of 0 the terminal platform draws nothing until the bar is lengthened.
  progressStep = 1;
  progressPosition = 0;
  progressMaximum = 0;
  platform_.drawProgress(progressPosition, progressMaximum);
}

void TMainForm::incProgressBarLength() {
  ++progressMaximum;
  platform_.drawProgress(progressPosition, progressMaximum);
}

void TMainForm::RaiseProgressBar() {
  // Position never passes the maximum: with a maximum of 3, a fourth raise leaves it at 3.
  progressPosition = std::min(progressPosition + progressStep, progressMaximum);
  platform_.drawProgress(progressPosition, progressMaximum);
}

void TMainForm::showMessage(const std::string& text) { platform_.showMessage(text); }

std::string TMainForm::usageText() {
  return "Usage: vaz2swf FILE.vaz [FILE2.vaz ...]\n"
         "  converts each presentation into an SWF movie beside it, named like the\n"
         "  presentation (show.vaz -> show.swf), one after the other, asking nothing.\n"
         "  vaz2swf --help | --version\n"
         "\n"
         "Usage: vaz2swf -f=FILE.vaz -o=NAME -t=s|e|h -l=en|de -m=MODE [more keys]\n"
         "  -f=FILE   the presentation file to convert (give it before -o)\n"
         "  -o=NAME   the movie is written as NAME.swf beside the presentation file\n"
         "  -t=s|e|h  SWF file, projector (needs SAFlashPlayer.exe beside vaz2swf)\n"
         "            or SWF with an HTML page (needs HTML-Template.html beside vaz2swf)\n"
         "  -l=LANG   de for German messages, anything else for English\n"
         "  -m=MODE   embedded_xpc: do not offer to open the result\n"
         "  -w=PIXELS -h=PIXELS  board size (0..8000 x 0..6000; default 1024 x 768)\n"
         "  -c=BOOL   false: transparent background (default true: opaque)\n"
         "  -s=BOOL   true: wait for finalFile.tmp beside vaz2swf before reading\n"
         "  -g=FILE   write the run log to FILE at the end of the run\n"
         "  -r=FILE   write the conversion report to FILE as JSON\n"
         "  -p=BOOL   false: no compaction (every picture its own lossless bitmap,\n"
         "            no shared definitions): the classic output (default true)\n"
         "The key=value form needs at least five parameters. Exit status: 0 when the\n"
         "movie (every movie) was written, 1 when one was not, 2 for a bad command line.\n";
}
