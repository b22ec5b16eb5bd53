// vaz2swf: converts a presentation file into a Flash movie in one run.
#include <malloc.h>

#include <string>
#include <vector>

#include "app/mainform.h"
#include "app/platform.h"

int main(int argc, char** argv) {
  // A run makes and frees a great many small objects: without fast bins,
  // freeing a large block does not walk them all again each time.
  mallopt(M_MXFAST, 0);
  std::vector<std::string> args(argv + 1, argv + argc);
  TTerminalPlatform platform;
  TMainForm form(platform);
  return form.FormCreate(args);
}
