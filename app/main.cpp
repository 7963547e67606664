// ondalume: the desktop control panel, or a headless command.
#include "CommandLine.h"

#include <cstdio>

int main(int argc, char** argv)
{
  if (isHeadlessCommand(argc, argv))
    return runHeadless(argc, argv);
  std::fprintf(stderr, "ondalume: the desktop control panel is not available in this build yet;\n"
                       "use 'ondalume record' (see 'ondalume --help')\n");
  return 1;
}
