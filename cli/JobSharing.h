// Which worker records which movies.
//
// A job is one movie of one data set; the data sets of a batch differ in
// their data and output directories. The movies are shared out longest
// first (by the pictures each draws) to the worker with the least work so
// far; each worker then records its share in presentation order, replaying
// to its first movie and going forward from there.
#pragma once

#include "FrameSize.h"
#include "MovieFormat.h"
#include "Sequences.h"

#include <string>
#include <utility>
#include <vector>

// What the jobs of one run share: the data directory of the jobs that name
// none (and its run file), and the format and size the movies are written in.
struct JobDefaults {
  std::string data;
  MovieFormat format = defaultMovieFormat();
  FrameSize frame = defaultFrameSize;
  std::string run; // the run file (--run) of the jobs that name no data directory
};

struct RecordJob {
  std::string data;   // the data directory; empty: the one in use
  std::string output; // the movie directory
  std::string movie;  // e.g. part0-1.mpg
  bool operator==(const RecordJob& o) const { return data == o.data && output == o.output && movie == o.movie; }
};

// The run file of a job: the defaults' (--run) for a job that names no data
// directory; "" for one that does, which then takes that directory's own
// run.toml or the built-in run.
std::string runFileOf(const RecordJob& job, const JobDefaults& defaults);

// The frames and pictures of the movies in the run of a job's data set. A
// run that cannot be read counts as the built-in one; its jobs then fail on
// their own.
MovieCounts countsOf(const RecordJob& job, const JobDefaults& defaults);

// Data sets found unusable before the start: the data directory and why.
using Unusable = std::vector<std::pair<std::string, std::string>>;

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
