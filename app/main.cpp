// vaz2swf: converts a presentation file into a Flash movie in one run.
#include <malloc.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/platform.h"
#include "common/pendingfile.h"
#include "common/release.h"

int main(int argc, char** argv) {
  // A run makes and frees a great many small objects: without fast bins,
  // freeing a large block does not walk them all again each time.
  mallopt(M_MXFAST, 0);
  // The program ends after its run: the timeline is not freed piece by piece.
  setReleaseAtExit(true);
  std::vector<std::string> args(argv + 1, argv + argc);
  // An interrupted run leaves no half-written movie behind.
  installInterruptHandlers("vaz2swf");
  TTerminalPlatform platform;
  TMainForm form(platform);
  return form.FormCreate(args);
}
