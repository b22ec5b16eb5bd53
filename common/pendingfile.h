// Output files that appear under their final name only when complete.
//
// A TPendingFile is written under a temporary name beside its final one
// (".NAME.part-PID" in the same directory, so the rename cannot cross file
// systems) and renamed into place by commit(). One that is never committed,
// because writing failed or an exception left the caller, is removed. With
// installInterruptHandlers() an interrupt removes them as well.
#pragma once

#include <signal.h>

#include <string>

class TPendingFile {
 public:
  explicit TPendingFile(std::string finalPath);
  // Removes the temporary file unless it was committed.
  ~TPendingFile();
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  // Where to write.
  const std::string& path() const { return temporary_; }
  const std::string& finalPath() const { return final_; }
  // Renames the written file into place (replacing an older one);
  // std::runtime_error naming the final file when that fails.
  void commit();

 private:
  std::string final_;
  std::string temporary_;
  int slot_ = -1;
  bool committed_ = false;
};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove every pending temporary file,
// print "<program>: interrupted ..." on stderr and end the process with
// status 1. SIGXFSZ is ignored, so that a file size limit makes writing fail
// (reported like a full disk) instead of killing the process.
void installInterruptHandlers(const char* program);

// While a conversion runs in a child process, an interrupt is passed on to
// the child, which removes its own files and reports it; here it is only
// noted (once, not twice, when a terminal signals both). 0 ends forwarding.
void forwardInterruptsTo(int childPid);
// An interrupt was passed on since the program started.
bool interruptForwarded();

// Holds interrupts off while a step that cannot be undone by the handler
// runs (a folder copied under a temporary name); one that comes meanwhile
// is handled when the hold ends.
class TInterruptHold {
 public:
  TInterruptHold();
  ~TInterruptHold() { end(); }
  TInterruptHold(const TInterruptHold&) = delete;
  TInterruptHold& operator=(const TInterruptHold&) = delete;
  // Ends the hold early (a forked child, for instance).
  void end();

 private:
  sigset_t previous_{};
  bool held_ = false;
};
