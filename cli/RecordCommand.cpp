#include "RecordCommand.h"

#include "Arguments.h"
#include "Batch.h"
#include "JobSharing.h"
#include "Manifest.h"
#include "Options.h"
#include "OutputTarget.h"
#include "PresentationPage.h"
#include "PrivateDisplay.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "RecordMpi.h"
#include "RecordPlan.h"
#include "RecordRequest.h"
#include "RecordingFiles.h"
#include "RunFile.h"
#include "RunSummary.h"
#include "Sequences.h"
#include "StoryPresentation.h"
#include "UsableMachine.h"
#include "WorkerPeak.h"
#include "WritePresentations.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// --jobs: a whole number of worker processes.
int jobCount(const std::string& value)
{
  const bool number = !value.empty() && value.size() <= 2 && value.find_first_not_of("0123456789") == std::string::npos;
  if (!number || std::stoi(value) < 1 || std::stoi(value) > 64)
    throw options::UsageError("--jobs needs a number of workers from 1 to 64");
  return std::stoi(value);
}

// Without --jobs (and outside MPI, where each rank chooses its own): the
// workers for the cores and memory this process may use and the movies.
WorkerChoice chooseFor(const std::vector<const RunDescription*>& runs, const FrameSize& frame, size_t movies)
{
  return workersFor(runs, frame, movies, usableMachine());
}

bool workersChosen(const Arguments& args)
{
  return args.jobs.empty() && !launchedByMpi();
}

// The movies a run records: with --resume, those not there already.
size_t moviesToRecord(const RecordRequest& request)
{
  if (!request.resume)
    return request.jobs.size();
  ManifestBook book(request);
  std::vector<RecordJob> skipped;
  return jobsLeft(request.jobs, book, skipped).size();
}

void tellChoice(const WorkerChoice& choice)
{
  std::fprintf(stderr, "%s\n", choice.line().c_str());
}

// The movies of "Do all" that a data set's run cannot make, and why, once
// the others are recorded.
void tellLeftOut(const RecordRequest& request)
{
  for (const DataSet& set : request.dataSets)
    for (const std::string& line : set.leftOut)
      std::fprintf(stderr, "ondalume: left out%s: %s\n", set.label.empty() ? "" : (" of " + set.label).c_str(),
                   line.c_str());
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
    tellLeftOut(request);
  };
  if (launchedByMpi())
    return recordOverMpi(request, list, pages, written, note);
  if (!note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());
  const int status = recordInJobs(request, list, written);
  pages();
  return status;
}

// The files of a batch's data set that is not recorded, as far as its run
// names them, kept from the others' outputs.
void setAside(const BatchEntry& entry, RecordRequest& request)
{
  std::error_code error;
  if (!fs::is_directory(entry.data, error))
    return;
  std::vector<std::string> inputs;
  try {
    inputs = inputPathsOf(loadRun(fs::absolute(entry.data).string()));
  } catch (const std::exception&) {
    inputs = {(fs::path(entry.data) / runFileName).string()}; // a run not read: its file at least
  }
  request.setAsideInputs.insert(request.setAsideInputs.end(), inputs.begin(), inputs.end());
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
      // Of the movies the line names, those the run can make ("all"
      // narrowed to them); one named that it cannot make sets it aside.
      std::vector<std::string> movies;
      const std::vector<std::string> made = moviesForJobs(wordsForRun(entry.names, set.run.run, set.leftOut));
      for (const std::string& movie : entry.movies)
        if (std::find(made.begin(), made.end(), movie) != made.end())
          movies.push_back(movie);
      addDataSet(request, std::move(set), movies);
    } catch (const RunError& e) {
      throw RunError(args.batch + ":" + std::to_string(entry.line) + ": " + e.what());
    } catch (const std::exception& e) {
      request.unusable.emplace_back(entry.data, e.what());
      setAside(entry, request);
    }
  }
}

// Every file the request reads or may write.
std::vector<std::string> pathsOf(const RecordRequest& request)
{
  std::vector<std::string> paths = filesReadBy(request);
  const std::vector<std::string> written = filesWrittenBy(request, presentationPageName);
  paths.insert(paths.end(), written.begin(), written.end());
  return paths;
}

// PowerPoint plays H.264 in MP4, and a deck is of one output directory.
void checkDeck(const Arguments& args, const MovieFormat& format)
{
  if (!args.deck.given())
    return;
  if (args.deck.value.empty())
    throw options::UsageError("--deck needs a file name, e.g. --deck talk.pptx");
  if (format != parseMovieFormat("mp4"))
    throw options::UsageError("--deck needs --format mp4: the deck's movies are the MP4 files (PowerPoint plays "
                              "H.264 in MP4), and the movies are " + format.codecTitle + " in this run");
  if (!args.batch.empty())
    throw options::UsageError("--deck makes the deck of one output directory; it cannot be given with --batch");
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
  tellLeftOut(request);
  return 0;
}

} // namespace

int recordCommand(const Arguments& args)
{
  RecordRequest request;
  if (!args.jobs.empty())
    request.workers = jobCount(args.jobs);
  request.ranksChoose = args.jobs.empty() && launchedByMpi();
  request.settings = settingsOf(args, true);
  checkDeck(args, request.settings.format);
  request.resume = args.resume;
  request.title = args.title;
  if (const size_t characters = utf8Characters(args.title); characters > maximumTitleCharacters)
    throw options::UsageError("--title: " + std::to_string(characters) + " characters: a title holds at most " +
                              std::to_string(maximumTitleCharacters));
  if (!args.batch.empty() && !args.story.empty())
    throw options::UsageError("--story tells one run's story: give it with --data or --run, not with --batch");
  if (!args.batch.empty()) {
    resolveBatch(args, request);
    checkOutputsMeetNoInput(request, presentationPageName);
    if (workersChosen(args)) {
      const size_t movies = moviesToRecord(request);
      const WorkerChoice choice = chooseFor(runsOf(request), request.settings.frame, movies);
      request.workers = choice.workers;
      if (movies > 0)
        tellChoice(choice);
    }
    if (!launchedByMpi())
      removeLeftovers(request);
    return recordShared(request);
  }
  // The run first: the movies' frames are counted for it, and a mistake in
  // it stops the recording before anything is written.
  checkColoursOption(args);
  DataSet set = resolveDataSet("", request.settings.dataDirectory, request.settings.runFile, args.output);
  applyColoursOption(args, set);
  std::vector<std::string> named = args.words;
  if (!args.story.empty()) {
    // Its shots are the movies from here on: counted, planned, shared and
    // resumed as the presentation's are, the story among the inputs.
    const Story& story = useStory(args.story, set.run.run);
    set.counts = MovieCounts(set.run.run);
    addInput(set, args.story);
    if (request.title.empty())
      request.title = story.title;
    if (named.empty())
      named = {"all"};
  }
  // Single movies (all of "Do all", or those named) are jobs, shared out
  // or resumed; sequences play in this process as named.
  std::optional<WorkerChoice> choice;
  RecordPlan plan;
  std::vector<std::string> movies;
  try {
    const std::vector<std::string> words = wordsForRun(named, set.run.run, set.leftOut);
    if (workersChosen(args)) {
      try {
        choice = chooseFor({&set.run.run}, request.settings.frame, moviesForJobs(words).size());
      } catch (const PlanError&) {
        // Sequences chain on one scene (an unknown name is told below).
        choice = WorkerChoice{1, "sequences play in turn on one scene"};
      }
      request.workers = choice->workers;
    }
    if (request.workers > 1 || launchedByMpi() || request.resume)
      movies = moviesForJobs(words);
    else
      plan = planRecording(words);
  } catch (const PlanError& e) {
    throw options::UsageError(e.what());
  }
  makeOutputDirectory(args.output);
  checkOutputDirectory(args.output);
  addDataSet(request, std::move(set), movies);
  // Resumed, the movies are those left: in one process or shared, alike.
  if (choice && request.resume) {
    const size_t left = moviesToRecord(request);
    choice = chooseFor(runsOf(request), request.settings.frame, left);
    request.workers = choice->workers;
    if (left == 0)
      choice.reset(); // nothing to record: no workers to tell of
  }
  const bool shared = request.workers > 1 || launchedByMpi();
  checkOutputsMeetNoInput(request, presentationPageName);
  // The deck's place, told before the movies are recorded rather than
  // after; a link is written where it points.
  if (args.deck.given())
    request.deck = checkOutputTarget(args.deck.value, {"the deck", ".pptx", "--deck"}, pathsOf(request));
  if (!launchedByMpi())
    removeLeftovers(request);
  if (choice)
    tellChoice(*choice);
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
