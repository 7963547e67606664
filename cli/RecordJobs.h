// Single movies recorded by several worker processes at once.
//
// The movies are shared out longest first (by the pictures each draws) to
// the worker with the least work so far; each worker replays to its first
// movie and goes forward from there, with a private X server of its own
// when there is no display. One progress display covers the whole run. A
// movie that fails does not stop the others: the worker goes on from a
// fresh scene.
//
// A job is one movie of one data set; the data sets of a batch differ in
// their data and output directories.
#pragma once

#include "Recorder.h"

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct RecordJob {
  std::string data;   // the data directory; empty: the run's default
  std::string output; // the movie directory
  std::string movie;  // e.g. part0-1.mpg
  bool operator==(const RecordJob& o) const { return data == o.data && output == o.output && movie == o.movie; }
};

// The movie names of "Do all" when words are "all" or movie names; throws
// PlanError otherwise (sequences other than "all" chain on one scene and
// cannot be shared out).
std::vector<std::string> moviesForJobs(const std::vector<std::string>& words);

// Each worker's movies, in presentation order.
std::vector<std::vector<std::string>> shareMovies(const std::vector<std::string>& movies, int jobs);

// Each worker's jobs: longest first to the least loaded, then each share
// in its data sets' order and the presentation order.
std::vector<std::vector<RecordJob>> shareJobs(const std::vector<RecordJob>& jobs, int workers);

// The jobs in the order a dispatcher hands them out: longest first.
std::vector<RecordJob> longestFirst(std::vector<RecordJob> jobs);

// Data sets found unusable before the start: the data directory and why.
using Unusable = std::vector<std::pair<std::string, std::string>>;

// Records the jobs with that many workers, jobs without a data directory
// from defaultData. Returns the exit status: 0, or 1 when a movie failed
// (each failure named on standard error).
int recordInJobs(const std::vector<RecordJob>& jobs, const std::string& defaultData, int workers,
                 const Unusable& unusable = {});

// A worker's report, one line per event, fields separated by tabs:
//   begin LABEL NAME / frame / end LABEL NAME / fail LABEL NAME MESSAGE
// (LABEL: the job's data directory, empty without a batch).
class JobReport : public RecordingObserver {
public:
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override;
  void movieEnded() override;
  virtual void send(const std::string& line) = 0;

  std::string label;
  std::string current;
};

// Records the jobs in order, each movie's chain on a fresh scene (jobs
// without a data directory from defaultData); goes on after a failure.
// Returns false when a movie failed.
bool runJobs(const std::vector<RecordJob>& jobs, JobReport& report, const std::string& defaultData);

// The display of the process that shares out the work: one bar for all
// workers, one line per movie, then the summary.
class JobsProgress {
public:
  // The unusable data sets count as failed.
  JobsProgress(const std::vector<RecordJob>& jobs, bool terminal, const Unusable& unusable = {});
  void line(const std::string& text);
  // Prints the summary; returns the exit status.
  int finish(bool workerFailed);

private:
  double elapsed() const;
  void clearLine() const;
  void draw() const;

  int total = 0, done = 0;
  bool terminal = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::map<std::string, std::chrono::steady_clock::time_point> running;
  std::vector<std::pair<std::string, std::string>> failures;
};
