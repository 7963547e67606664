// Which worker records which movies.
//
// A job is one movie of one data set; the data sets of a batch differ in
// their data and output directories. The movies are shared out longest
// first (by the pictures each draws) to the worker with the least work so
// far; each worker then records its share in presentation order, replaying
// to its first movie and going forward from there.
#pragma once

#include "RecordJob.h"

#include <string>
#include <vector>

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
