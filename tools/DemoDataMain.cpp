// ondalume-demo-data DIR: writes the demo dataset into DIR.
#include "DemoData.h"
#include "FileReplace.h"
#include "OndalumeConfig.h"
#include "Options.h"
#include "RunFile.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// Filled by the parser. An empty string means the argument was not given, which main tests with
// empty(); for --layout, main later sets run itself.
struct Arguments {
  std::string dir;
  std::string run;
  std::string layout;
  bool force = false;
};

// The generator's options, in the order --help shows them.
void declareOptions(CLI::App& app, Arguments& args)
{
  options::setUp(app,
                 "Writes the demo simulation output into DIR: the velocity mesh, the speed\n"
                 "volumes of time steps 10 to 220 and the state border (about 2.6 GB).\n"
                 "With --run, the same world sampled as the run file describes (grid, steps,\n"
                 "byte order, file names), and the run file copied into DIR as run.toml.\n"
                 "A complete set already in DIR is kept unless --force is given.",
                 {"ondalume-demo-data [--force] DIR", "ondalume-demo-data [--force] --run FILE DIR"});
  // Adjacent string literals are joined at compile time, so ONDALUME_VERSION has to be a string
  // literal macro.
  app.set_version_flag("--version", "ondalume-demo-data " ONDALUME_VERSION, "show the version and exit")
    ->group("Information");
  // CLI11 keeps a reference to each bound field and fills it during parsing, so args must outlive
  // the parse. DIR is not marked required here; main checks for it.
  app.add_option("dir", args.dir, "the directory to write (made if missing)")->type_name("DIR")->group("Arguments");
  app.add_option("--run", args.run, "sample the run that FILE describes (a run.toml)")
    ->type_name("FILE")
    ->group("Input");
  std::string layouts;
  // Joins the names for the help text: the separator is empty before the first one, giving "plain,
  // float64-surface-first, fortran" and so on.
  for (const std::string& name : demo::layoutNames())
    layouts += (layouts.empty() ? "" : ", ") + name;
  app.add_option("--layout", args.layout,
                 "write the demo world in a layout of the field's codes, with the run.toml that reads it: " + layouts)
    ->type_name("NAME")
    ->group("Input")
    ->excludes("--run");
  app.add_flag("--force", args.force, "write every file again, even over a complete set")->group("Output");
  app.footer("\nExamples:\n"
             "  ondalume-demo-data data/demo\n"
             "  ondalume-demo-data --force /scratch/demo\n"
             "  ondalume-demo-data --run half.toml /scratch/half\n"
             "  ondalume-demo-data --layout components /scratch/components\n");
}

} // namespace

int main(int argc, char** argv)
{
  CLI::App app{"", "ondalume-demo-data"};
  Arguments args;
  declareOptions(app, args);
  if (const std::optional<int> status = options::parse(app, argc, argv))
    return *status;
  if (args.dir.empty())
    return options::reportUsageError("ondalume-demo-data", "no directory given");
  const std::string& dir = args.dir;
  const bool force = args.force;
  try {
    if (!args.layout.empty()) {
      // The run file that reads the layout, written first: the set then
      // describes itself.
      const std::string text = demo::layoutRunText(args.layout);
      std::filesystem::create_directories(dir);
      args.run = dir + "/" + runFileName;
      std::ifstream old(args.run);
      const std::string was((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
      FileReplacement file(args.run);
      if (was != text && !(file.write(text.data(), text.size()) && file.commit()))
        throw std::runtime_error(args.run + ": cannot write: " + file.error().message());
    }
    RunDescription run = loadRunFile(dir, args.run);

    if (!force && demo::isComplete(run)) {
      std::printf("Demo dataset already complete in %s\n", dir.c_str());
      return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    const bool terminal = isatty(STDERR_FILENO);
    if (!args.run.empty()) {
      // The set describes itself: the program finds its run in DIR.
      namespace fs = std::filesystem;
      fs::create_directories(dir);
      const fs::path copy = fs::path(dir) / runFileName;
      std::error_code same;
      if (!fs::equivalent(args.run, copy, same))
        fs::copy_file(args.run, copy, fs::copy_options::overwrite_existing);
    }
    demo::writeDataset(
      run,
      [terminal](int done, int total) {
        if (terminal)
          std::fprintf(stderr, "\rwriting demo dataset: %d/%d files", done, total);
      },
      args.layout.empty() ? demo::Sw4Patches() : demo::sw4PatchesOf(args.layout));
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
