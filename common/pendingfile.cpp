#include "common/pendingfile.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

// Temporary files a signal handler must remove. Only async-signal-safe work
// happens in the handler, so the names live in fixed buffers: a slot's name
// is complete before it is marked used, and unmarked before it changes.
constexpr int kSlots = 16;
constexpr size_t kNameSize = 4096;
char slotNames[kSlots][kNameSize];
volatile sig_atomic_t slotUsed[kSlots];

// "<program>: interrupted (" + the signal's name + kSuffix.
char interruptPrefix[256] = "interrupted (";
constexpr char kSuffix[] = "); unfinished output removed\n";

int claimSlot(const std::string& name) {
  if (name.size() >= kNameSize) return -1;
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i]) continue;
    std::memcpy(slotNames[i], name.c_str(), name.size() + 1);
    slotUsed[i] = 1;
    return i;
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0) slotUsed[slot] = 0;
}

volatile sig_atomic_t forwardPid = 0;
volatile sig_atomic_t forwarded = 0;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void onInterrupt(int signal) {
  if (forwardPid > 0) {
    kill(static_cast<pid_t>(forwardPid), signal);
    forwarded = 1;
    return;
  }
  for (int i = 0; i < kSlots; ++i) {
    if (slotUsed[i]) unlink(slotNames[i]);
  }
  const char* name = signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                     : signal == SIGHUP  ? "SIGHUP"
                                         : "SIGQUIT";
  ssize_t ignored = write(STDERR_FILENO, interruptPrefix, std::strlen(interruptPrefix));
  ignored = write(STDERR_FILENO, name, std::strlen(name));
  ignored = write(STDERR_FILENO, kSuffix, sizeof kSuffix - 1);
  (void)ignored;
  _exit(1);
}

}  // namespace

TPendingFile::TPendingFile(std::string finalPath) : final_(std::move(finalPath)) {
  const size_t slash = final_.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  temporary_ = final_.substr(0, nameStart) + "." + final_.substr(nameStart) + ".part-" +
               std::to_string(getpid());
  slot_ = claimSlot(temporary_);
}

TPendingFile::~TPendingFile() {
  if (!committed_) std::remove(temporary_.c_str());
  releaseSlot(slot_);
}

void TPendingFile::commit() {
  if (committed_) return;
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
    const int error = errno;
    throw std::runtime_error("Cannot write file \"" + final_ + "\": " + std::strerror(error));
  }
  committed_ = true;
  releaseSlot(slot_);
  slot_ = -1;
}

void installInterruptHandlers(const char* program) {
  std::snprintf(interruptPrefix, sizeof interruptPrefix, "%s: interrupted (", program);
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  // Every interrupt is held off while the handler removes the files.
  for (int signal : kInterrupts) sigaddset(&action.sa_mask, signal);
  for (int signal : kInterrupts) sigaction(signal, &action, nullptr);
  signal(SIGXFSZ, SIG_IGN);
}

void forwardInterruptsTo(int childPid) { forwardPid = childPid; }

bool interruptForwarded() { return forwarded != 0; }

TInterruptHold::TInterruptHold() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal : kInterrupts) sigaddset(&blocked, signal);
  held_ = sigprocmask(SIG_BLOCK, &blocked, &previous_) == 0;
}

void TInterruptHold::end() {
  if (!held_) return;
  held_ = false;
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}
