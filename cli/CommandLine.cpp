#include "CommandLine.h"

#include "Arguments.h"
#include "CheckCommand.h"
#include "ColourMaps.h"
#include "Grid.h"
#include "OndalumeConfig.h"
#include "Options.h"
#include "PresentationPage.h"
#include "RecordCommand.h"
#include "RunFile.h"
#include "Sequences.h"
#include "SignalHandlers.h"
#include "SnapshotCommand.h"
#include "ShownText.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <vtkVersion.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace fs = std::filesystem;

namespace {

// "prev: part0-1.mpg part0-2.mpg ..." per sequence, then the "Do all"
// order: both from the sequence table, so --help cannot drift from it.
std::string sequenceList()
{
  std::string text = "Sequences, in the order of the movie files:\n";
  char line[256];
  for (const SequenceInfo& s : allSequences()) {
    std::string files;
    for (const MovieFile& m : s.movies)
      files += (files.empty() ? "" : " ") + m.name;
    std::snprintf(line, sizeof line, "  %-12s \"%s\": %s\n", s.name.c_str(), s.button.c_str(), files.c_str());
    text += line;
  }
  std::string all;
  for (const SequenceInfo* s : doAllSequences())
    all += " " + s->name;
  std::snprintf(line, sizeof line, "  %-12s \"Do all\":%s\n", "all", all.c_str());
  return text + line;
}

// "Frames of the movies ..." with the frames of each movie for the run in
// use.
std::string frameList(const MovieCounts& counts, const std::string& runName)
{
  std::string text = "Frames of each movie for " + runName + ":\n ";
  size_t width = 1;
  for (const SequenceInfo& s : allSequences())
    for (const MovieFile& m : s.movies) {
      const std::string entry = " " + m.name.substr(0, m.name.size() - 4) + " " + std::to_string(counts.frames(m));
      if (width + entry.size() > 78) {
        text += "\n ";
        width = 1;
      }
      text += entry;
      width += entry.size();
    }
  return text + "\n";
}

// What each movie shows, from the sequence table.
std::string movieList()
{
  std::string text = "What each movie shows:\n";
  for (const SequenceInfo& s : allSequences())
    for (const MovieFile& m : s.movies)
      text += "  " + m.name.substr(0, m.name.size() - 4) + "  " + m.description + "\n";
  return text;
}

// "a (codec, container, .ext; the default), b (...) or c (...)" from the
// format table.
std::string formatList()
{
  const std::vector<MovieFormat>& formats = movieFormats();
  std::string text;
  for (size_t i = 0; i < formats.size(); ++i) {
    const MovieFormat& f = formats[i];
    if (i > 0)
      text += i + 1 == formats.size() ? " or " : ", ";
    text += f.name + " (" + f.codecTitle + ", " + f.container + ", " + f.extension +
            (f == defaultMovieFormat() ? "; the default" : "") + ")";
  }
  return text;
}

// Which formats get the presentation page, from the format table.
std::string pageNote()
{
  std::string names;
  for (const MovieFormat& f : movieFormats())
    if (f.playsInBrowser)
      names += (names.empty() ? "" : " or ") + f.name;
  return "With --format " + names + " (formats browsers play), each output directory also gets\n" +
         presentationPageName + ", a page to present from: the movies in \"Do all\" order with a poster\n"
         "of each, full screen (F), pause (Space), replay (R), auto-advance (A); ? lists the keys.\n"
         "--deck FILE.pptx (with --format mp4) writes the same presentation as a 16:9 PowerPoint\n"
         "deck: a title slide, then one slide per movie, which plays when the slide is shown.\n"
         "The page and the deck are titled by --title, else the run's presentation title,\n"
         "else its region's, and each movie is told by what it shows (see below).\n"
         "record ends with what it wrote and where, e.g.\n"
         "\"19 movies in talk; open talk/" + presentationPageName + " to present\".\n";
}

// The parser and what it fills.
struct CommandLine {
  CLI::App app{"", "ondalume"};
  CLI::App* record = nullptr;
  CLI::App* snapshot = nullptr;
  CLI::App* check = nullptr;
  CLI::App* map = nullptr;
  CLI::App* help = nullptr;
  Arguments args;
};

// The ondalume program's options, in the order --help shows them.
void declareOptions(CommandLine& cl)
{
  CLI::App& app = cl.app;
  Arguments& args = cl.args;
  options::setUp(app, "Seismic simulation output as MPEG-2 movies: the control panel, or the same movies recorded headless.",
                 {"ondalume [--data DIR]                      open the control panel (desktop)",
                  "ondalume record [OPTIONS] SEQUENCE...      record movies headless",
                  "ondalume record [OPTIONS] MOVIE...         record single movies as \"Do all\" makes them",
                  "ondalume snapshot [OPTIONS] FILE.png       write the first picture of the scene",
                  "ondalume map peak [OPTIONS] FILE.png       write the map of the peak speed at the surface",
                  "ondalume record --story FILE [SHOT...]     record the shots of a story of your own",
                  "ondalume check [--data DIR] [--run FILE]   show the run in use and check its files"});
  const auto version = [] {
    std::string text = versionText();
    text.pop_back(); // the parser adds the last line end
    return text;
  };
  app.set_version_flag("--version", version, "show the version and exit")->group("Information");

  // --data is accepted before the command as well as after it.
  const auto addData = [&args](CLI::App& on) {
    on.add_option("--data", args.data,
                  "read the simulation files from DIR (default: " ONDALUME_DEFAULT_DATA_DIR ")")
      ->type_name("DIR")
      ->check(options::existingDirectory("data directory", "--data names the directory of the simulation files"))
      ->group("Input");
  };
  addData(app);

  // --run wherever --data is taken.
  const auto addRun = [&args](CLI::App& on) {
    on.add_option("--run", args.run,
                  "the run FILE describes the simulation: grid, files, steps, border, title "
                  "(default: run.toml in the data directory, else the built-in run)")
      ->type_name("FILE")
      ->group("Input");
  };
  addRun(app);
  app.add_option("--story", args.story,
                 "the desktop's \"Do all\" records the shots of the story FILE (also File > Open Story...)")
    ->type_name("FILE")
    ->group("Input");

  // --format for the desktop's recordings as well as for record.
  const auto addFormat = [&args](CLI::App& on) {
    args.format.declared.push_back(on.add_option("--format", args.format.value, "write the movies as " + formatList())
                                     ->type_name("FORMAT")
                                     ->group("Output"));
  };
  addFormat(app);

  // --size for the desktop's window and recordings, record and snapshot.
  const auto addSize = [&args](CLI::App& on) {
    args.size.declared.push_back(
      on.add_option("--size", args.size.value,
                    "draw the pictures WIDTHxHEIGHT pixels (default " + frameSizeText(defaultFrameSize) +
                      "): text, lines and legends grow with the height, a wider frame shows more of the 3-D view")
        ->type_name("WxH")
        ->group("Output"));
  };
  addSize(app);

  // --colors for what draws the speed: record, snapshot and map.
  const auto addColours = [&args](CLI::App& on) {
    args.colours.declared.push_back(
      on.add_option("--colors", args.colours.value,
                    "colour the speed and the peak map with NAME: " + colourMapNameList() +
                      " (default: the run's [speed] colors, else default, the blue-to-red hue ramp)")
        ->type_name("NAME")
        ->group("Output"));
  };

  cl.record = app.add_subcommand("record", "record movies headless, one file per movie of each SEQUENCE");
  addData(*cl.record);
  addRun(*cl.record);
  cl.record->add_option("--output", args.output, "write the movies into DIR (default: the working directory)")
    ->type_name("DIR")
    ->group("Output");
  addFormat(*cl.record);
  args.deck.declared.push_back(
    cl.record
      ->add_option("--deck", args.deck.value,
                   "also write the presentation as a PowerPoint deck, the movies inside (with --format mp4)")
      ->type_name("FILE.pptx")
      ->group("Output"));
  cl.record->add_option("--title", args.title,
                        "title the page and the deck TEXT (default: the run's presentation title, else its region)")
    ->type_name("TEXT")
    ->group("Output");
  addSize(*cl.record);
  addColours(*cl.record);
  cl.record->add_option("--jobs", args.jobs,
                        "record the movies with N worker processes, longest first (default: one a core the process "
                        "may use, as many as the memory available holds and as can read a mesh of real size side by side, one "
                        "a movie at most; 1: in this process)")
    ->type_name("N")
    ->group("Output");
  cl.record->add_option("--batch", args.batch,
                        "record many data sets: each line of FILE is DATA_DIR OUTPUT_DIR [MOVIE...]")
    ->type_name("FILE")
    ->group("Input");
  cl.record->add_option("--story", args.story,
                        "record the shots of the story FILE (TOML: shots of steps, layers, camera keys, fades and "
                        "captions) in place of the presentation's movies; names then name its shots")
    ->type_name("FILE")
    ->group("Input");
  cl.record->add_flag("--resume", args.resume,
                      "skip the movies already recorded from the same input (a run stopped before its end)")
    ->group("Output");
  cl.record->add_option("names", args.words, "sequence names or all, or movie names such as part7-2 (see below)")
    ->type_name("SEQUENCE|MOVIE")
    ->group("Arguments");

  cl.snapshot = app.add_subcommand("snapshot", "write the first picture of the scene as a PNG file");
  addData(*cl.snapshot);
  addSize(*cl.snapshot);
  addColours(*cl.snapshot);
  addRun(*cl.snapshot);
  cl.snapshot->add_option("picture", args.picture, "the PNG file to write")->type_name("FILE.png")->group("Arguments");

  cl.map = app.add_subcommand("map", "write the map of the peak speed at the surface over the saved steps as a PNG file");
  addData(*cl.map);
  addSize(*cl.map);
  addColours(*cl.map);
  addRun(*cl.map);
  cl.map->add_option("what", args.mapName, "what to map: peak")->type_name("peak")->group("Arguments");
  cl.map->add_option("picture", args.picture, "the PNG file to write")->type_name("FILE.png")->group("Arguments");

  cl.check = app.add_subcommand("check", "show the run in use and check every file it needs (exit 1 naming each problem)");
  addData(*cl.check);
  addRun(*cl.check);
  cl.check->add_option("--story", args.story, "also describe each shot of the story FILE and what the run lacks for it")
    ->type_name("FILE")
    ->group("Input");

  // "ondalume help" as well as --help; not listed.
  cl.help = app.add_subcommand("help", "")->group("");

  app.require_subcommand(0, 1);
  // The frames are those of the run in use: the options are read by the
  // time the help is shown. They follow from the run file's steps alone, so
  // the help reads no simulation file (an image's header, a slow or
  // unreadable disk).
  app.footer([&args] {
    std::string runName = "the built-in run";
    MovieCounts counts;
    try {
      const RunDescription run = loadRunFile(args.data.empty() ? defaultDataDirectory() : args.data, args.run);
      counts = MovieCounts(run);
      if (!run.file.empty())
        runName = run.file;
    } catch (const std::exception& e) {
      runName = "the built-in run (" + std::string(e.what()) + ")";
    }
    return "\n" + sequenceList() + "\n" + frameList(counts, runName) +
             "\nEach sequence starts from the scene the previous one left, as on the control panel.\n"
             "A movie (e.g. part7-2 or part7-2.mpg) is recorded as \"Do all\" makes it: the movies\n"
             "before it are played through without drawing, then it is written. The movies (or\n"
             "those of \"all\") are shared among worker processes, longest first: --jobs N of\n"
             "them, else one a core the process may use as memory allows, told in a line; under\n"
             "mpirun or srun they are shared among the ranks. With --batch, each line of the file\n"
             "names a data directory, an output directory and the movies (default all); a quoted\n"
             "word may hold blanks, # starts a comment.\n"
             "The simulation is described by a run file (TOML): --run FILE, else run.toml in the\n"
             "data directory (each batch line's), else the built-in run; 'ondalume check' shows\n"
             "the run in use and checks its files.\n"
             "Without a display, a private Xvfb server is started for the run.\n" +
             pageNote() + "\n" + movieList() +
             "\n"
             "Examples:\n"
             "  ondalume record all\n"
             "  ondalume record --data /scratch/run42 --output movies prev prev2\n"
             "  ondalume record part7-2 part8-4.mpg\n"
             "  ondalume record --jobs 2 all\n"
             "  ondalume record --format mp4 --deck talk.pptx all\n"
             "  ondalume record --format mp4 --size 1920x1080 --output talk all\n"
             "  ondalume record --jobs 2 --batch study.txt\n"
             "  mpirun -np 8 ondalume record --batch study.txt\n"
             "  ondalume snapshot start.png\n"
             "  ondalume map peak --size 1920x1080 --colors shakemap pgv.png\n"
             "  ondalume check --data /scratch/run42\n"
             "  ondalume record --run half.toml --data /scratch/half all\n"
             "  ondalume record --story examples/demo-story.toml --run examples/demo-run.toml\n"
             "  ondalume check --story examples/demo-story.toml --run examples/demo-run.toml\n"
             "  ondalume --data=/scratch/run42\n";
  });
}

// The desktop takes a path to open, and Qt's options; any other first word
// is a command mistyped ("ondalume recrod all"), better told than taken for
// a request to open the desktop.
void rejectUnknownCommand(const CLI::App& app, const std::string& word)
{
  std::error_code error;
  if (word.empty() || word[0] == '-' || fs::exists(word, error))
    return;
  std::vector<std::string> commands;
  for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
    commands.push_back(command->get_name());
  const std::string near = options::nearestWord(word, commands);
  std::string known;
  for (size_t i = 0; i < commands.size(); ++i)
    known += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i];
  throw options::UsageError("unknown command '" + options::shownWord(word) + "'" +
                            (near.empty() ? "; the commands are " + known : "; did you mean " + near + "?"));
}

} // namespace

const char* versionText()
{
  static const std::string text = std::string("ondalume " ONDALUME_VERSION "\nVTK ") + vtkVersion::GetVTKVersion() +
                                  ", libavcodec " + AV_STRINGIFY(LIBAVCODEC_VERSION) + "\n";
  return text.c_str();
}

int runOndalume(int argc, char** argv, const DesktopStart& desktop)
{
  setvbuf(stdout, nullptr, _IOLBF, 0);
  CommandLine cl;
  declareOptions(cl);
  if (const std::optional<int> status = options::parse(cl.app, argc, argv, options::Leftovers::Keep))
    return *status;

  CLI::App* command = cl.app.get_subcommands().empty() ? nullptr : cl.app.get_subcommands().front();
  if (command == cl.help) {
    std::fputs(cl.app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  }
  if (!command) {
    // What is not ours (Qt's own options, a file to open) goes to the
    // desktop shell.
    RecordSettings settings;
    try {
      settings = settingsOf(cl.args, false);
    } catch (const options::UsageError& e) {
      return options::reportUsageError("ondalume", e.what());
    }
    std::vector<std::string> rest = cl.app.remaining();
    if (!rest.empty()) {
      try {
        rejectUnknownCommand(cl.app, rest.front());
      } catch (const options::UsageError& e) {
        return options::reportUsageError("ondalume", e.what());
      }
    }
    std::vector<char*> qtArguments{argv[0]};
    for (std::string& word : rest)
      qtArguments.push_back(word.data());
    qtArguments.push_back(nullptr);
    return desktop(int(qtArguments.size()) - 1, qtArguments.data(), settings);
  }

  installSignalHandlers();
  try {
    options::rejectLeftovers(*command);
    options::rejectLeftovers(cl.app);
    if (command == cl.check)
      return checkCommand(cl.args);
    if (command == cl.map)
      return mapCommand(cl.args);
    return command == cl.record ? recordCommand(cl.args) : snapshotCommand(cl.args);
  } catch (const options::UsageError& e) {
    return options::reportUsageError("ondalume", e.what());
  } catch (const std::exception& e) {
    // A progress bar being drawn is cleared first, rather than left with
    // the message on its line.
    if (isatty(STDERR_FILENO))
      std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "ondalume: %s\n", shownLines(e.what()).c_str());
    return 1;
  }
}
