// What the conversion needs from the program that runs it: the progress bar,
// messages to the user and the program's own directory. The program installs
// itself as the host at start; until then (and in tests that do not care) a
// default host serves: no progress, messages on stderr, the directory of the
// running executable.
#pragma once

#include <string>

class THost {
 public:
  THost() = default;
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;
  virtual ~THost() = default;

  // The progress bar: back to empty, one step longer, one step further.
  virtual void resetProgress() {}
  virtual void lengthenProgress() {}
  virtual void raiseProgress() {}
  // A plain message to the user, shown exactly as given.
  virtual void showMessage(const std::string& text);
  // Where "SAFlashPlayer.exe", "HTML-Template.html" and "ruffle" are looked
  // for; ends with a separator.
  virtual std::string programDirectory();

  // The installed host, or the default one.
  static THost& getInstance();
  // Installs host (nullptr: the default again) and returns the one replaced.
  static THost* install(THost* host);
};
