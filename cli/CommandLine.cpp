#include "CommandLine.h"

#include "Batch.h"
#include "FileReplace.h"

#include "BuildScene.h"
#include "ColourMaps.h"
#include "Grid.h"
#include "Manifest.h"
#include "OndalumeConfig.h"
#include "Options.h"
#include "PresentationPage.h"
#include "PrivateDisplay.h"
#include "SlideDeck.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "RecordMpi.h"
#include "RecordPlan.h"
#include "OutputTarget.h"
#include "RecordRequest.h"
#include "Recording.h"
#include "RunSummary.h"
#include "RunDescription.h"
#include "Sequences.h"
#include "TemporaryFiles.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkUnsignedCharArray.h>
#include <vtkVersion.h>
#include <vtkWindowToImageFilter.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace fs = std::filesystem;

namespace {

// The words after the program name, as the options table fills them; the
// command resolves them into settings and a request.
struct Arguments {
  std::string data, output;
  std::string run; // --run: the run file
  std::vector<std::string> words; // sequences or movies
  std::string jobs = "1";
  std::string batch;
  std::string picture;
  std::string mapName; // map: what to draw ("peak")
  std::string format;
  std::string deck; // the PowerPoint deck to write, if any
  std::string title; // --title: the talk's title on the page and the deck
  bool deckGiven = false; // an empty --deck '' is an error, not "no deck"
  bool formatGiven = false; // an empty --format '' is an error, not the default
  std::string size;
  bool sizeGiven = false;
  bool resume = false;
  std::string colours; // --colors: the colour map in place of the run's
  bool coloursGiven = false;
};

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

// --jobs: a whole number of worker processes.
int jobCount(const std::string& value)
{
  const bool number = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
  if (!number || std::stoi(value) < 1 || std::stoi(value) > 64)
    throw options::UsageError("--jobs needs a number of workers from 1 to 64");
  return std::stoi(value);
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

  // --format for the desktop's recordings as well as for record.
  const auto addFormat = [&args](CLI::App& on) {
    on.add_option("--format", args.format, "write the movies as " + formatList())
      ->each([&args](const std::string&) { args.formatGiven = true; })
      ->type_name("FORMAT")
      ->group("Output");
  };
  addFormat(app);

  // --size for the desktop's window and recordings, record and snapshot.
  const auto addSize = [&args](CLI::App& on) {
    on.add_option("--size", args.size,
                  "draw the pictures WIDTHxHEIGHT pixels (default " + frameSizeText(defaultFrameSize) +
                    "): text, lines and legends grow with the height, a wider frame shows more of the 3-D view")
      ->each([&args](const std::string&) { args.sizeGiven = true; })
      ->type_name("WxH")
      ->group("Output");
  };
  addSize(app);

  // --colors for what draws the speed: record, snapshot and map.
  const auto addColours = [&args](CLI::App& on) {
    on.add_option("--colors", args.colours,
                  "colour the speed and the peak map with NAME: " + colourMapNameList() +
                    " (default: the run's [speed] colors, else default, the blue-to-red hue ramp)")
      ->each([&args](const std::string&) { args.coloursGiven = true; })
      ->type_name("NAME")
      ->group("Output");
  };

  cl.record = app.add_subcommand("record", "record movies headless, one file per movie of each SEQUENCE");
  addData(*cl.record);
  addRun(*cl.record);
  cl.record->add_option("--output", args.output, "write the movies into DIR (default: the working directory)")
    ->type_name("DIR")
    ->group("Output");
  addFormat(*cl.record);
  cl.record->add_option("--deck", args.deck,
                        "also write the presentation as a PowerPoint deck, the movies inside (with --format mp4)")
    ->each([&args](const std::string&) { args.deckGiven = true; })
    ->type_name("FILE.pptx")
    ->group("Output");
  cl.record->add_option("--title", args.title,
                        "title the page and the deck TEXT (default: the run's presentation title, else its region)")
    ->type_name("TEXT")
    ->group("Output");
  addSize(*cl.record);
  addColours(*cl.record);
  cl.record->add_option("--jobs", args.jobs, "record the movies with N worker processes, longest first (default 1)")
    ->type_name("N")
    ->group("Output");
  cl.record->add_option("--batch", args.batch,
                        "record many data sets: each line of FILE is DATA_DIR OUTPUT_DIR [MOVIE...]")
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

  // "ondalume help" as well as --help; not listed.
  cl.help = app.add_subcommand("help", "")->group("");

  app.require_subcommand(0, 1);
  // The frames are those of the run in use: the options are read by the
  // time the help is shown.
  app.footer([&args] {
    std::string runName = "the built-in run";
    MovieCounts counts;
    try {
      const RunDescription run = loadRun(args.data.empty() ? defaultDataDirectory() : args.data, args.run);
      counts = MovieCounts(run);
      if (!run.file.empty())
        runName = run.file;
    } catch (const std::exception& e) {
      runName = "the built-in run (" + std::string(e.what()) + ")";
    }
    return "\n" + sequenceList() + "\n" + frameList(counts, runName) +
             "\nEach sequence starts from the scene the previous one left, as on the control panel.\n"
             "A movie (e.g. part7-2 or part7-2.mpg) is recorded as \"Do all\" makes it: the movies\n"
             "before it are played through without drawing, then it is written. With --jobs N the\n"
             "movies (or those of \"all\") are shared among N processes, longest first; under\n"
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
             "  ondalume --data=/scratch/run42\n";
  });
}

// The data directory of --data, which the parser has checked is one, or
// the build's default.
std::string dataDirectoryOf(const std::string& dir)
{
  return dir.empty() ? defaultDataDirectory() : fs::absolute(dir).string();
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

// With a format that browsers play, each output directory also gets the
// presentation page over the movies there, which the summary points to;
// with a deck, the deck of the first data set's directory.
void writePresentations(const RecordRequest& request, RunSummary& summary)
{
  if (request.settings.format.playsInBrowser) {
    // Each directory's movies come from the run of the first data set written there.
    std::map<std::string, const DataSet*> directories;
    for (const DataSet& set : request.dataSets)
      directories.emplace(set.output.empty() ? "." : set.output, &set);
    for (const auto& [dir, set] : directories) {
      writePresentationPage(dir, request.settings.format, set->counts, wordsOf(request, *set));
      const fs::path page = fs::path(RunSummary::shownDirectory(dir)) / presentationPageName;
      summary.written(dir, "open " + page.string() + " to present");
    }
  }
  if (!request.deck.empty() && !request.dataSets.empty()) {
    const DataSet& set = request.dataSets.front();
    writePresentationDeck(set.output, request.settings.format, request.deck, set.counts, wordsOf(request, set));
    summary.written(set.output, "the deck " + request.deck);
  }
}

// The request's jobs recorded by workers or MPI ranks, each movie entered
// in its directory's manifest once written; with resume, the movies already
// there from the same input are skipped.
int recordShared(const RecordRequest& request)
{
  ManifestBook book(request);
  RunSummary summary;
  std::vector<RecordJob> skipped;
  const std::vector<RecordJob> list = request.resume ? jobsLeft(request.jobs, book, skipped) : request.jobs;
  const std::string note = skipped.empty() ? "" : skippedLine(skipped, request.settings.format);
  const auto written = [&book, &summary](const RecordJob& job) {
    summary.movieWritten(job.output);
    book.written(job);
  };
  const auto pages = [&request, &summary] {
    writePresentations(request, summary);
    summary.print();
  };
  if (launchedByMpi())
    return recordOverMpi(request, list, pages, written, note);
  if (!note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());
  const int status = recordInJobs(request, list, written);
  pages();
  return status;
}

// --colors in place of the run's colour map: an unknown name is a usage
// error, a map the run's speed unit cannot use an input error.
void checkColoursOption(const Arguments& args)
{
  if (args.coloursGiven && !isColourMapName(args.colours))
    throw options::UsageError("--colors: unknown colour map '" + options::shownWord(args.colours) + "' (expected " +
                              colourMapNameList() + ")");
}

void applyColoursOption(const Arguments& args, DataSet& set)
{
  if (!args.coloursGiven)
    return;
  checkColoursOption(args);
  RunDescription& run = set.run.run;
  if (const std::string problem = colourMapProblem(args.colours, run.speedUnit); !problem.empty())
    throw InputError("--colors " + args.colours + ": " + problem);
  run.colours = args.colours;
  // What the movies are made from, for --resume: a movie of other colours
  // is recorded again.
  set.inputs.insert(set.inputs.end(), {"--colors", args.colours, "0"});
}

// The data sets of a batch file. A line whose data or output directory is
// missing, or whose run's files are not all there, is set aside with the
// reason and the others are recorded; a line whose run file is broken stops
// the run before anything is recorded.
void resolveBatch(const Arguments& args, RecordRequest& request)
{
  if (!args.words.empty() || !args.data.empty() || !args.output.empty())
    throw options::UsageError("--batch names the data, output directories and movies in its file; "
                              "give no names, --data or --output with it");
  std::vector<BatchEntry> entries;
  try {
    entries = readBatchFile(args.batch);
  } catch (const BatchError& e) {
    throw options::UsageError(e.what());
  }
  if (!args.run.empty())
    throw options::UsageError("--batch takes each data set's run from its data directory (run.toml); "
                              "give no --run with it");
  for (const BatchEntry& entry : entries) {
    try {
      if (!fs::is_directory(entry.data))
        throw InputError("data directory does not exist");
      checkOutputDirectory(entry.output);
      DataSet set = resolveDataSet(entry.data, fs::absolute(entry.data).string(), "", entry.output);
      applyColoursOption(args, set);
      addDataSet(request, std::move(set), entry.movies);
    } catch (const RunError& e) {
      throw RunError(args.batch + ":" + std::to_string(entry.line) + ": " + e.what());
    } catch (const std::exception& e) {
      request.unusable.emplace_back(entry.data, e.what());
    }
  }
}

// PowerPoint plays H.264 in MP4, and a deck is of one output directory.
void checkDeck(const Arguments& args, const MovieFormat& format)
{
  if (!args.deckGiven)
    return;
  if (args.deck.empty())
    throw options::UsageError("--deck needs a file name, e.g. --deck talk.pptx");
  if (format != parseMovieFormat("mp4"))
    throw options::UsageError("--deck needs --format mp4: the deck's movies are the MP4 files (PowerPoint plays "
                              "H.264 in MP4), and the movies are " + format.codecTitle + " in this run");
  if (!args.batch.empty())
    throw options::UsageError("--deck makes the deck of one output directory; it cannot be given with --batch");
}

// The format named by --format; none when the option is not given.
std::optional<MovieFormat> chosenFormat(const Arguments& args)
{
  if (!args.formatGiven)
    return std::nullopt;
  try {
    return parseMovieFormat(args.format);
  } catch (const std::invalid_argument&) {
    throw options::UsageError("--format: unknown movie format '" + options::shownWord(args.format) + "' (expected " +
                              movieFormatNames() + ")");
  }
}

// The size named by --size, checked against the format; none when the
// option is not given.
std::optional<FrameSize> chosenFrameSize(const Arguments& args, const MovieFormat* format)
{
  if (!args.sizeGiven)
    return std::nullopt;
  try {
    const FrameSize size = parseFrameSize(args.size);
    if (format)
      checkFrameSize(size, *format);
    else
      checkFrameSize(size);
    return size;
  } catch (const FrameSizeError& e) {
    throw options::UsageError("--size " + options::shownWord(args.size) + ": " + e.what());
  }
}

// The settings the command line gives: the data directory and run file,
// the format and the frame size (checked against the format when one is
// known).
RecordSettings settingsOf(const Arguments& args, bool checkSizeForFormat)
{
  RecordSettings settings;
  settings.dataDirectory = dataDirectoryOf(args.data);
  settings.runFile = args.run;
  const std::optional<MovieFormat> format = chosenFormat(args);
  settings.formatGiven = format.has_value();
  settings.format = format.value_or(defaultMovieFormat());
  const std::optional<FrameSize> frame =
    chosenFrameSize(args, checkSizeForFormat || format ? &settings.format : nullptr);
  settings.frameGiven = frame.has_value();
  settings.frame = frame.value_or(defaultFrameSize);
  return settings;
}

// Records the plan of the one data set in this process, each movie entered
// in the manifest of the book; skipped (when resumed) names the movies already there.
int recordHere(const RecordRequest& request, const RecordPlan& plan, ManifestBook& book,
               const std::vector<RecordJob>& skipped)
{
  const DataSet& set = request.dataSets.front();
  if (!skipped.empty())
    std::fprintf(stderr, "%s\n", skippedLine(skipped, request.settings.format).c_str());
  RunSummary summary;
  Progress progress(framesOf(plan, set.counts), isatty(STDERR_FILENO), set.counts);
  if (!plan.runs.empty()) {
    ensureDisplay();
    MoviesDone done(progress);
    ManifestObserver observer(book, set.output, done);
    try {
      runRecordPlan(plan, set, request.settings, &observer);
    } catch (const std::exception&) {
      // As the jobs do, the movies not written are named, then the reason.
      progress.finish();
      std::string missing;
      for (const MovieFile* movie : moviesWritten(plan)) {
        const std::string file = movieFileName(movie->name, request.settings.format);
        if (!done.movies.count(movie->name) && missing.find(file) == std::string::npos)
          missing += (missing.empty() ? "" : ", ") + file;
      }
      std::fprintf(stderr, "ondalume: not recorded: %s\n", missing.c_str());
      throw;
    }
    // The summary counts files: one written twice is one.
    std::set<std::string> files;
    for (const MovieFile* movie : moviesWritten(plan))
      if (files.insert(movie->name).second)
        summary.movieWritten(set.output);
  }
  progress.finish();
  writePresentations(request, summary);
  summary.print();
  return 0;
}

int record(const Arguments& args)
{
  RecordRequest request;
  request.workers = jobCount(args.jobs);
  request.settings = settingsOf(args, true);
  checkDeck(args, request.settings.format);
  request.resume = args.resume;
  request.title = args.title;
  if (const size_t characters = utf8Characters(args.title); characters > maximumTitleCharacters)
    throw options::UsageError("--title: " + std::to_string(characters) + " characters: a title holds at most " +
                              std::to_string(maximumTitleCharacters));
  if (!args.batch.empty()) {
    resolveBatch(args, request);
    if (!launchedByMpi())
      removeLeftovers(request);
    return recordShared(request);
  }
  // The run first: the movies' frames are counted for it, and a mistake in
  // it stops the recording before anything is written.
  checkColoursOption(args);
  DataSet set = resolveDataSet("", request.settings.dataDirectory, request.settings.runFile, args.output);
  applyColoursOption(args, set);
  // Single movies (all of "Do all", or those named) are jobs, shared out
  // or resumed; sequences play in this process as named.
  const bool shared = request.workers > 1 || launchedByMpi();
  RecordPlan plan;
  std::vector<std::string> movies;
  try {
    if (shared || request.resume)
      movies = moviesForJobs(args.words);
    else
      plan = planRecording(args.words);
  } catch (const PlanError& e) {
    throw options::UsageError(e.what());
  }
  makeOutputDirectory(args.output);
  checkOutputDirectory(args.output);
  addDataSet(request, std::move(set), movies);
  // The deck's place, told before the movies are recorded rather than
  // after; a link is written where it points.
  if (args.deckGiven)
    request.deck = checkOutputTarget(args.deck, {"the deck", ".pptx", "--deck"}, pathsOf(request));
  if (!launchedByMpi())
    removeLeftovers(request);
  if (shared)
    return recordShared(request);
  ManifestBook book(request);
  std::vector<RecordJob> skipped;
  if (request.resume) {
    std::vector<std::string> left;
    for (const RecordJob& job : jobsLeft(request.jobs, book, skipped))
      left.push_back(job.movie);
    if (!left.empty())
      plan = planRecording(left);
  }
  return recordHere(request, plan, book, skipped);
}

// The picture of a scene built for the command line's run: the scene is
// made at the frame size, draw (if any) puts the picture in its window,
// and the window is written as a PNG file. Written beside its name and
// renamed when whole: a failed write leaves the file of an earlier run as
// it was. A directory, device, fifo or socket of that name, or one of the
// run's files, is refused and left alone, since a rename onto it would
// remove it (or fail after the scene was built).
int writePicture(const Arguments& args, const char* command, const std::function<void(Scene&)>& draw)
{
  const RecordSettings settings = settingsOf(args, false);
  checkColoursOption(args);
  DataSet set = resolveDataSet("", settings.dataDirectory, settings.runFile, "");
  applyColoursOption(args, set);
  FileReplacement file(checkOutputTarget(args.picture, {"the picture", "", command}, inputPathsOf(set)));
  const auto fail = [&file] {
    throw OutputError(file.target() + ": cannot write the picture: " + file.error().message());
  };
  if (file.temporary().empty())
    fail();
  ensureDisplay();
  const ScenePtr scene = buildScene(set.run, offScreenSurface(), settings.frame);
  checkVolumeReads(*scene);
  if (draw)
    draw(*scene);
  const auto grabber = newPictureGrabber(renderWindowOf(*scene));
  // Encoded in memory, so that the file is written here, where a failed
  // write keeps the system's reason.
  vtkNew<vtkPNGWriter> png;
  png->SetInputConnection(grabber->GetOutputPort());
  png->WriteToMemoryOn();
  png->Write();
  vtkUnsignedCharArray* bytes = png->GetResult();
  if (png->GetErrorCode() || !bytes)
    throw OutputError(args.picture + ": cannot encode the picture");
  if (!file.write(bytes->GetPointer(0), size_t(bytes->GetNumberOfValues())) || !file.commit())
    fail();
  std::printf("%s\n", args.picture.c_str());
  return 0;
}

int snapshot(const Arguments& args)
{
  if (args.picture.empty())
    throw options::UsageError("snapshot takes one file name, e.g. 'ondalume snapshot start.png'");
  return writePicture(args, "snapshot", nullptr);
}

// "map peak FILE.png": the peak speed at the surface over every saved step,
// with its legend, as the peak movie ends.
int map(const Arguments& args)
{
  if (args.mapName != "peak")
    throw options::UsageError("map draws 'peak', the peak speed at the surface: 'ondalume map peak FILE.png'" +
                              std::string(args.mapName.empty() ? "" : ", not '" + options::shownWord(args.mapName) + "'"));
  if (args.picture.empty())
    throw options::UsageError("map peak takes one file name, e.g. 'ondalume map peak pgv.png'");
  return writePicture(args, "map", [](Scene& scene) { drawPeakMap(scene); });
}

// The run in use, as a run file would state it, then every file it needs
// checked: 0 when all is well, 1 naming each problem.
int check(const Arguments& args)
{
  const RunDescription run = loadRun(dataDirectoryOf(args.data), args.run);
  std::fputs(run.text().c_str(), stdout);
  for (const std::string& line : fileSetDescriptions(run))
    std::printf("# %s\n", line.c_str());
  const MovieCounts counts(run);
  int frames = 0;
  for (const MovieOfSequence& m : doAllMovies())
    frames += counts.frames(*m.movie);
  std::printf("# %zu saved steps; \"Do all\" writes %zu movies, %d frames\n", run.steps.size(), doAllMovies().size(),
              frames);
  const std::vector<std::string> problems = runFileProblems(run);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "ondalume: %s\n", problem.c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "ondalume: %zu problem%s with the run's files\n", problems.size(),
                 problems.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("# every file of the run is there, of the size its layout gives\n");
  return 0;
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
      return check(cl.args);
    if (command == cl.map)
      return map(cl.args);
    return command == cl.record ? record(cl.args) : snapshot(cl.args);
  } catch (const options::UsageError& e) {
    return options::reportUsageError("ondalume", e.what());
  } catch (const std::exception& e) {
    // A progress bar being drawn is cleared first, rather than left with
    // the message on its line.
    if (isatty(STDERR_FILENO))
      std::fputs("\r\033[K", stderr);
    std::fprintf(stderr, "ondalume: %s\n", e.what());
    return 1;
  }
}
