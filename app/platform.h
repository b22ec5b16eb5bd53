// What the run needs from the machine it runs on: message boxes, the yes/no
// question, the progress bar, opening the result, the program directory and
// the pause between checks for the release file. The terminal platform is the
// one the program uses; tests put in their own.
#pragma once

#include <string>

class TPlatform {
 public:
  virtual ~TPlatform() = default;

  // A box with an OK button; the text is shown exactly as given.
  virtual void showMessage(const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
  // A Yes/No confirmation; true for Yes.
  virtual bool askYesNo(const std::string& text) = 0;

  virtual void drawProgress(int position, int maximum) = 0;
  virtual void endProgress() = 0;

  // Opens a file with its default application; failures are ignored.
  virtual void openFile(const std::string& path) = 0;
  // Opens an HTML page with the user's browser; failures are ignored.
  virtual void openHtml(const std::string& path) = 0;

  // Directory of the running program, with its trailing "/".
  virtual std::string programDirectory() = 0;
  // Called between two checks for the release file.
  virtual void pause() = 0;
  // The conversion report's summary at the end of a run; nothing by default.
  virtual void showSummary(const std::string& /*text*/) {}
};

// stderr for messages and the progress bar (only on a terminal), the terminal
// for the question (otherwise the answer is No), xdg-open / $BROWSER to open
// the result, /proc/self/exe for the program directory.
class TTerminalPlatform : public TPlatform {
 public:
  void showMessage(const std::string& text) override;
  void showError(const std::string& text) override;
  bool askYesNo(const std::string& text) override;
  void drawProgress(int position, int maximum) override;
  void endProgress() override;
  void openFile(const std::string& path) override;
  void openHtml(const std::string& path) override;
  std::string programDirectory() override;
  void pause() override;
  // Only when stderr is a terminal.
  void showSummary(const std::string& text) override;

 private:
  bool barShown_ = false;
};
