// Single movies recorded by several worker processes at once.
//
// The movies are shared out longest first (by the pictures each draws) to
// the worker with the least work so far; each worker replays to its first
// movie and goes forward from there, with a private X server of its own
// when there is no display. One progress display covers the whole run. A
// movie that fails does not stop the others: the worker goes on from a
// fresh scene.
#pragma once

#include <string>
#include <vector>

// The movie names of "Do all" when words are "all" or movie names; throws
// PlanError otherwise (sequences other than "all" chain on one scene and
// cannot be shared out).
std::vector<std::string> moviesForJobs(const std::vector<std::string>& words);

// Each worker's movies, in presentation order.
std::vector<std::vector<std::string>> shareMovies(const std::vector<std::string>& movies, int jobs);

// Records the movies with that many workers into movieDirectory. Returns
// the exit status: 0, or 1 when a movie failed (each failure named on
// standard error).
int recordInJobs(const std::vector<std::string>& movies, int jobs, const std::string& movieDirectory);
