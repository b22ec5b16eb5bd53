/*
 * Implements the terminal platform: messages and the progress bar go to stderr, the yes/no
 * question reads stdin only when stdin and stderr are both terminals, results are opened by
 * spawned viewers that are not waited for, and the program directory comes from /proc/self/exe.
 * barShown_ ties drawProgress to endProgress, which askYesNo and showSummary call first, so a
 * drawn bar is closed with a newline before another line is written.
 */
#include "app/platform.h"

#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>
#include <vector>

// The spawned viewer gets this process's environment, including $BROWSER and the display settings.
extern char** environ;

namespace {

bool onTerminal(int fd) { return isatty(fd) == 1; }

// Asked once per element while drawing progress: the answer is kept.
bool stderrOnTerminal() {
  // Computed on the first call only.
  static const bool answer = onTerminal(STDERR_FILENO);
  return answer;
}

// Starts program with one argument; false if it could not start. The viewer
// is not waited for: the run ends while the result is being looked at.
bool runProgram(const std::string& program, const std::string& argument) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                             const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp searches PATH for the program; true means it started, not that it opened the
  // file.
  return posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

}  // namespace

void TTerminalPlatform::showMessage(const std::string& text) { std::cerr << text << std::endl; }

void TTerminalPlatform::showError(const std::string& text) { std::cerr << text << std::endl; }

bool TTerminalPlatform::askYesNo(const std::string& text) {
  // Never block a run that nobody watches.
  if (!onTerminal(STDIN_FILENO) || !onTerminal(STDERR_FILENO)) return false;
  // The question starts on a line of its own after a drawn bar.
  endProgress();
  std::cerr << text << " [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // A first letter y or j, in either case, is Yes; an empty line or end of input is No.
  return !answer.empty() &&
         (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
}

void TTerminalPlatform::drawProgress(int position, int maximum) {
  // A maximum of 0 or less draws nothing, which also keeps the division below away from zero.
  if (!stderrOnTerminal() || maximum <= 0) return;
  constexpr int width = 30;
  const int shown = std::min(std::max(position, 0), maximum);
  // Example: position 7 of 14 fills 15 of the 30 cells; "\r" redraws the bar in place.
  const int filled = shown * width / maximum;
  std::cerr << "\rKonvertiere... [" << std::string(static_cast<size_t>(filled), '#')
            << std::string(static_cast<size_t>(width - filled), ' ') << "] " << shown << "/"
            << maximum << std::flush;
  barShown_ = true;
}

void TTerminalPlatform::endProgress() {
  if (barShown_) std::cerr << std::endl;
  barShown_ = false;
}

void TTerminalPlatform::openFile(const std::string& path) { runProgram("xdg-open", path); }

void TTerminalPlatform::openHtml(const std::string& path) {
  // $BROWSER may list several commands separated by ":"; the first one that
  // starts wins.
  if (const char* browsers = std::getenv("BROWSER"); browsers && *browsers) {
    std::string list = browsers;
    size_t start = 0;
    // Example: "a:b" tries a, then b; "a::" skips the empty entries. After the last entry start
    // passes the size and the loop ends, falling back to xdg-open.
    while (start <= list.size()) {
      const size_t end = std::min(list.find(':', start), list.size());
      const std::string command = list.substr(start, end - start);
      if (!command.empty() && runProgram(command, path)) return;
      start = end + 1;
    }
  }
  runProgram("xdg-open", path);
}

std::string TTerminalPlatform::programDirectory() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Without /proc the current directory is used.
  if (error) return "./";
  std::string dir = exe.parent_path().string();
  // Adds the trailing "/" every caller appends file names to; a root parent "/" already ends with
  // one.
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

void TTerminalPlatform::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

void TTerminalPlatform::showSummary(const std::string& text) {
  // A summary is written only to a terminal.
  if (!onTerminal(STDERR_FILENO)) return;
  endProgress();
  std::cerr << text << std::flush;
}
