#include "JobWorker.h"

#include "JobProtocol.h"
#include "PrivateDisplay.h"
#include "RecordPlan.h"
#include "Recording.h"
#include "TemporaryFiles.h"

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace {

// The movie ("part0-1.mpg") of the file being written ("part0-1.mp4").
std::string movieOf(const std::string& file)
{
  const MovieOfSequence m = findMovie(file);
  return m.movie ? m.movie->name : file;
}

// Movies of one data set, in order, going on after a failure with the rest.
bool runMovies(std::vector<std::string> movies, const DataSet& set, const RecordSettings& settings, JobReport& report)
{
  std::set<std::string> failed;
  MoviesDone tracker(report);
  const std::set<std::string>& done = tracker.movies;
  while (!movies.empty()) {
    try {
      ensureDisplay();
      runRecordPlan(planRecording(movies), set, settings, &tracker);
      movies.clear();
    } catch (const std::exception& e) {
      // The movie being written failed, or, when none was, the next one,
      // whose replay failed.
      std::string which = movieOf(report.current);
      if (which.empty())
        for (const std::string& m : movies)
          if (!done.count(m) && !failed.count(m)) {
            which = m;
            break;
          }
      report.movieFailed(report.current.empty() ? movieFileName(which, settings.format) : report.current, e.what());
      failed.insert(which);
      report.current.clear();
      std::vector<std::string> rest;
      for (const std::string& m : movies)
        if (!done.count(m) && !failed.count(m))
          rest.push_back(m);
      movies = rest;
    }
  }
  return failed.empty();
}

// The temporary files a movie's writer leaves beside its file
// (FILE.XXXXXX.partial) in a directory.
std::set<std::string> partialFilesOf(const std::string& directory, const std::string& movieFile)
{
  const std::string prefix = movieFile + ".";
  const std::string suffix = ".partial";
  std::set<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      found.insert(entry.path().string());
  }
  return found;
}

} // namespace

void JobReport::movieBegun(const std::string& fileName)
{
  current = fileName;
  partialsBefore = partialFilesOf(output, fileName);
  firstFrame = true;
  send(encodeEvent({JobEvent::Kind::Begin, label, fileName, ""}));
}

void JobReport::frameWritten()
{
  // The writer makes its temporary file at the first frame: named now, the
  // process that shares out the work can remove it should this one die.
  if (firstFrame) {
    firstFrame = false;
    for (const std::string& path : partialFilesOf(output, current))
      if (!partialsBefore.count(path))
        send(encodeEvent({JobEvent::Kind::Partial, label, current, path}));
  }
  send(encodeEvent({JobEvent::Kind::Frame, "", "", ""}));
}

void JobReport::movieEnded()
{
  send(encodeEvent({JobEvent::Kind::End, label, current, ""}));
  current.clear();
}

void JobReport::warning(const std::string& text)
{
  send(encodeEvent({JobEvent::Kind::Warning, label, "", text}));
}

void JobReport::movieFailed(const std::string& movie, const std::string& message)
{
  send(encodeEvent({JobEvent::Kind::Fail, label, movie, message}));
}

void JobReport::workerFailed(const std::string& message)
{
  send(encodeEvent({JobEvent::Kind::Error, "", "", message}));
}

void PipeReport::send(const std::string& line)
{
  const std::string text = line + "\n";
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0)
      return;
    sent += size_t(n);
  }
}

bool runJobs(const std::vector<RecordJob>& jobs, JobReport& report, const RecordRequest& request)
{
  bool allMade = true;
  for (size_t i = 0; i < jobs.size();) {
    // The run of jobs of one data set.
    size_t end = i;
    std::vector<std::string> movies;
    for (; end < jobs.size() && jobs[end].dataSet == jobs[i].dataSet; ++end)
      movies.push_back(jobs[end].movie);
    report.label = jobs[i].data;
    report.output = jobs[i].output;
    report.dataSet = jobs[i].dataSet;
    allMade = runMovies(movies, request.dataSetOf(jobs[i]), request.settings, report) && allMade;
    i = end;
  }
  return allMade;
}

int runWorker(const std::vector<RecordJob>& jobs, JobReport& report, const RecordRequest& request)
{
  const auto attempt = [&report](const std::function<void()>& step) {
    try {
      step();
      return true;
    } catch (const std::exception& e) {
      report.workerFailed(e.what());
    } catch (...) {
      report.workerFailed("an unknown exception");
    }
    return false;
  };
  bool allMade = false;
  const bool ran = attempt([&] { allMade = runJobs(jobs, report, request); });
  const bool ended = attempt(endWork);
  return ran && ended && allMade ? 0 : 1;
}

void endWork()
{
  removeTemporaryFiles();
  stopPrivateDisplay();
}
