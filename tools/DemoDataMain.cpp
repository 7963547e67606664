// ondalume-demo-data DIR: writes the demo dataset into DIR.
#include "DemoData.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
  bool force = false;
  std::string dir;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--help") || !std::strcmp(argv[a], "-h")) {
      std::printf("Usage: ondalume-demo-data [--force] DIR\n\n"
                  "Writes the demo simulation output into DIR: the velocity mesh, the speed\n"
                  "volumes of time steps 10 to 220 and the state border (about 2.6 GB).\n"
                  "A complete set already in DIR is kept unless --force is given.\n");
      return 0;
    }
    if (!std::strcmp(argv[a], "--force"))
      force = true;
    else if (dir.empty())
      dir = argv[a];
    else {
      std::fprintf(stderr, "ondalume-demo-data: unexpected argument '%s' (see --help)\n", argv[a]);
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "ondalume-demo-data: no directory given (see --help)\n");
    return 2;
  }
  try {
    if (!force && demo::isComplete(dir)) {
      std::printf("Demo dataset already complete in %s\n", dir.c_str());
      return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(STDERR_FILENO);
    demo::writeDataset(dir, [terminal](int done, int total) {
      if (terminal)
        std::fprintf(stderr, "\rwriting demo dataset: %d/%d files", done, total);
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (terminal)
      std::fprintf(stderr, "\n");
    std::printf("Demo dataset written to %s in %.1f s\n", dir.c_str(), seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ondalume-demo-data: %s\n", e.what());
    return 1;
  }
}
