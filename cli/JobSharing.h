// Which worker records which movies.
//
// A job is one movie of one data set; the data sets of a batch differ in
// their data and output directories. The movies are shared out longest
// first (by the pictures each draws) to the worker with the least work so
// far; each worker then records its share in presentation order, replaying
// to its first movie and going forward from there.
#pragma once

#include "Sequences.h"

#include <string>
#include <utility>
#include <vector>

struct RecordJob {
  std::string data;   // the data directory; empty: the one in use
  std::string output; // the movie directory
  std::string movie;  // e.g. part0-1.mpg
  size_t dataSet = 0; // its data set in the request (RecordRequest.h)
  bool operator==(const RecordJob& o) const { return data == o.data && output == o.output && movie == o.movie; }
};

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
