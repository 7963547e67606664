// ondalume: the desktop control panel, or a headless command.
#include "CommandLine.h"
#include "Grid.h"
#include "Memory.h"
#include "Ondalume.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

COndalumeApp theApp;

namespace {
// The desktop understands "--data DIR" (or "--data=DIR") like the headless
// commands; every other argument goes to the application.
struct DesktopArguments {
  std::string data;
  std::vector<char*> rest;
};

DesktopArguments desktopArguments(int argc, char** argv)
{
  DesktopArguments args;
  args.rest.push_back(argv[0]);
  for (int a = 1; a < argc; ++a) {
    const std::string word = argv[a];
    if (word == "--data" && a + 1 < argc)
      args.data = argv[++a];
    else if (word.rfind("--data=", 0) == 0)
      args.data = word.substr(7);
    else
      args.rest.push_back(argv[a]);
  }
  return args;
}
}

int main(int argc, char** argv)
{
  keepFreedMemoryForReuse();
  DesktopArguments desktop = desktopArguments(argc, argv);
  // "--data DIR record ..." is still a headless command; "--data DIR"
  // alone opens the panel on that data.
  if (isHeadlessCommand(int(desktop.rest.size()), desktop.rest.data()))
    return runHeadless(argc, argv);

  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "ondalume: the control panel needs an X display and DISPLAY is not set;\n"
                         "to record movies without one use 'ondalume record' (see 'ondalume --help')\n");
    return 1;
  }
  if (!desktop.data.empty()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(desktop.data, ec)) {
      std::fprintf(stderr, "ondalume: %s: data directory does not exist\n", desktop.data.c_str());
      return 2;
    }
    setDataDirectory(std::filesystem::absolute(desktop.data).string());
  }
  desktop.rest.push_back(nullptr);
  return theApp.run(int(desktop.rest.size()) - 1, desktop.rest.data());
}
