// vaz2swf: converts a presentation file into a Flash movie in one run.
#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/platform.h"
#include "common/pendingfile.h"
#include "common/release.h"

int main(int argc, char** argv) {
  // The allocator keeps its defaults: with the document in a few large blocks
  // instead of a million small nodes, turning fast bins off no longer lowers
  // the peak and costs time in every free.

  // The program ends after its run: the timeline is not freed piece by piece.
  setReleaseAtExit(true);
  std::vector<std::string> args(argv + 1, argv + argc);
  // An interrupted run leaves no half-written movie behind.
  installInterruptHandlers("vaz2swf");
  TTerminalPlatform platform;
  TMainForm form(platform);
  return form.FormCreate(args);
}
