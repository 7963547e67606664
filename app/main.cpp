// ondalume: the desktop control panel, or a headless command.
#include "CommandLine.h"
#include "Memory.h"
#include "Ondalume.h"

#include <cstdio>
#include <cstdlib>

COndalumeApp theApp;

namespace {
int startDesktop(int argc, char** argv, const RecordSettings& settings)
{
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset. Testing it before run ends the program with status 1 and a
  // hint at the headless command.
  if (!display || !*display) {
    std::fprintf(stderr, "ondalume: the control panel needs an X display and DISPLAY is not set;\n"
                         "to record movies without one use 'ondalume record' (see 'ondalume --help')\n");
    return 1;
  }
  theApp.recording = settings;
  return theApp.run(argc, argv);
}
}

int main(int argc, char** argv)
{
  keepFreedMemoryForReuse();
  // startDesktop is handed over as a callback, called only when the command line names no command.
  return runOndalume(argc, argv, startDesktop);
}
