#include "CommandLine.h"

#include "Grid.h"
#include "InputCheck.h"
#include "PrivateDisplay.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "RecordPlan.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "TemporaryFiles.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <vtkPNGWriter.h>
#include <vtkVersion.h>
#include <vtkWindowToImageFilter.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace fs = std::filesystem;

namespace {

struct Option {
  const char* name;
  const char* value; // nullptr for a flag
  const char* help;
};

const Option options[] = {
  {"--data", "DIR", "read the simulation files from DIR (default: " ONDALUME_DATA_DIR_TEXT ")"},
  {"--output", "DIR", "write the movies into DIR (default: the working directory)"},
  {"--jobs", "N", "record movies with N worker processes (default 1)"},
  {"--help", nullptr, "show this help and exit"},
  {"--version", nullptr, "show the version and exit"},
};

void printHelp()
{
  std::printf("Usage:\n"
              "  ondalume                              open the control panel (desktop)\n"
              "  ondalume record [OPTIONS] SEQUENCE...  record movies headless\n"
              "  ondalume record [OPTIONS] MOVIE...     record single movies as \"Do all\" makes them\n"
              "  ondalume snapshot [OPTIONS] FILE.png   write the first picture of the scene\n\n"
              "Options:\n");
  for (const Option& o : options) {
    std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
    std::printf("  %-16s %s\n", left.c_str(), o.help);
  }
  std::printf("\nSequences, in the order of the movie files:\n");
  for (const SequenceInfo& s : allSequences()) {
    std::string files;
    for (const MovieFile& m : s.movies)
      files += (files.empty() ? "" : " ") + m.name;
    std::printf("  %-12s \"%s\": %s\n", s.name.c_str(), s.button.c_str(), files.c_str());
  }
  std::string doAllNames;
  for (const SequenceInfo* s : doAllSequences())
    doAllNames += (doAllNames.empty() ? "" : " ") + s->name;
  std::printf("  %-12s \"Do all\": %s\n", "all", doAllNames.c_str());
  std::printf("\nEach sequence starts from the scene the previous one left, as on the control panel.\n"
              "A movie (e.g. part7-2 or part7-2.mpg) is recorded as \"Do all\" makes it: the movies\n"
              "before it are played through without drawing, then it is written. With --jobs N the\n"
              "movies (or those of \"all\") are shared among N processes, longest first.\n"
              "Without a display, a private Xvfb server is started for the run.\n\n"
              "Examples:\n"
              "  ondalume record all\n"
              "  ondalume record --data /scratch/run42 --output movies prev prev2\n"
              "  ondalume record part7-2 part8-4.mpg\n"
              "  ondalume record --jobs 2 all\n"
              "  ondalume snapshot start.png\n");
}

struct Arguments {
  std::string command;
  std::string data, output;
  int jobs = 1;
  std::vector<std::string> words;
};

class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

Arguments parse(int argc, char** argv)
{
  Arguments args;
  for (int a = 1; a < argc; ++a) {
    const std::string word = argv[a];
    auto value = [&](const char* name) {
      if (a + 1 >= argc)
        throw UsageError(std::string(name) + " needs a directory");
      return std::string(argv[++a]);
    };
    if (word == "--data")
      args.data = value("--data");
    else if (word.rfind("--data=", 0) == 0)
      args.data = word.substr(7);
    else if (word == "--output")
      args.output = value("--output");
    else if (word.rfind("--output=", 0) == 0)
      args.output = word.substr(9);
    else if (word == "--jobs" || word.rfind("--jobs=", 0) == 0) {
      const std::string n = word == "--jobs" ? (a + 1 < argc ? argv[++a] : "") : word.substr(7);
      if (n.empty() || n.size() > 2 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1 ||
          std::stoi(n) > 64)
        throw UsageError("--jobs needs a number of workers from 1 to 64");
      args.jobs = std::stoi(n);
    } else if (word == "--help" || word == "-h" || word == "--version")
      args.command = word;
    else if (word.size() > 1 && word[0] == '-')
      throw UsageError("unknown option '" + word + "'");
    else if (args.command.empty())
      args.command = word;
    else
      args.words.push_back(word);
  }
  return args;
}

void useDataDirectory(const std::string& dir)
{
  if (dir.empty())
    return;
  std::error_code ec;
  if (!fs::exists(dir, ec))
    throw InputError(dir + ": data directory does not exist");
  if (!fs::is_directory(dir, ec))
    throw InputError(dir + ": not a directory (--data names the directory of the simulation files)");
  setDataDirectory(fs::absolute(dir).string());
}

void useOutputDirectory(const std::string& dir)
{
  const std::string shown = dir.empty() ? fs::current_path().string() : dir;
  struct stat info {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0)
    throw MovieError(shown + (errno == ENOENT ? ": output directory " : ": output directory: ") +
                     (errno == ENOENT ? std::string("does not exist") : std::string(std::strerror(errno))));
  if (!S_ISDIR(info.st_mode))
    throw MovieError(shown + ": not a directory (--output names the directory for the movies)");
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
    throw MovieError(shown + ": cannot write movies here: " + std::strerror(errno));
}

void stopOnSignal(int sig)
{
  removeTemporaryFiles();
  stopPrivateDisplay();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void installSignalHandlers()
{
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    std::signal(sig, stopOnSignal);
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like a full disk, instead of killing the program with its
  // temporary movie left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}

int record(const Arguments& args)
{
  RecordPlan plan;
  std::vector<std::string> movies;
  try {
    if (args.jobs > 1)
      movies = moviesForJobs(args.words);
    else
      plan = planRecording(args.words);
  } catch (const PlanError& e) {
    throw UsageError(e.what());
  }
  useDataDirectory(args.data);
  useOutputDirectory(args.output);
  if (args.jobs > 1)
    return recordInJobs(movies, args.jobs, args.output);
  ensureDisplay();
  Progress progress(plan.frames, isatty(STDERR_FILENO));
  runRecordPlan(plan, args.output, progress);
  progress.finish();
  return 0;
}

int snapshot(const Arguments& args)
{
  if (args.words.size() != 1)
    throw UsageError("snapshot takes one file name, e.g. 'ondalume snapshot start.png'");
  useDataDirectory(args.data);
  ensureDisplay();
  buildScene();
  Scene& s = theScene();
  auto grabber = Ptr<vtkWindowToImageFilter>::New();
  grabber->SetInput(s.renderWindow);
  grabber->ShouldRerenderOff();
  auto png = Ptr<vtkPNGWriter>::New();
  png->SetInputConnection(grabber->GetOutputPort());
  png->SetFileName(args.words[0].c_str());
  png->Write();
  if (png->GetErrorCode())
    throw MovieError(args.words[0] + ": cannot write the picture");
  std::printf("%s\n", args.words[0].c_str());
  return 0;
}

} // namespace

const char* versionText()
{
  static const std::string text = std::string("ondalume 1.0.0.1\nVTK ") + vtkVersion::GetVTKVersion() +
                                  ", libavcodec " + AV_STRINGIFY(LIBAVCODEC_VERSION) + "\n";
  return text.c_str();
}

bool isHeadlessCommand(int argc, char** argv)
{
  if (argc < 2)
    return false;
  const std::string first = argv[1];
  for (const char* word : {"record", "snapshot", "help", "--help", "-h", "--version", "--data", "--output", "--jobs"})
    if (first == word || first.rfind(std::string(word) + "=", 0) == 0)
      return true;
  return false;
}

int runHeadless(int argc, char** argv)
{
  setvbuf(stdout, nullptr, _IOLBF, 0);
  installSignalHandlers();
  try {
    const Arguments args = parse(argc, argv);
    if (args.command == "--help" || args.command == "-h" || args.command == "help") {
      printHelp();
      return 0;
    }
    if (args.command == "--version") {
      std::fputs(versionText(), stdout);
      return 0;
    }
    if (args.command == "record")
      return record(args);
    if (args.command == "snapshot")
      return snapshot(args);
    throw UsageError("unknown command '" + args.command + "'; commands are record and snapshot");
  } catch (const UsageError& e) {
    std::fprintf(stderr, "ondalume: %s\n(see 'ondalume --help')\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "\nondalume: %s\n", e.what());
    return 1;
  }
}
