// Which movies a run can make: each draws from what its row states
// (MovieDraws, Sequences.h), and a run saves the volume at some steps and
// planes of its own (SavedData.h).
#pragma once

#include "Sequences.h"

#include <string>
#include <vector>

struct RunDescription;

// The saved steps of a run whose planes or volume the movie draws.
std::vector<int> stepsDrawn(const RunDescription& run, const MovieDraws& draws);

// What the run lacks for the movie, "" when nothing: "the volume of step
// 90", "the surface of steps 10 to 50 and the wall at x = -60 km of steps
// 130 to 220", "the velocity mesh" (a movie of the basin, a run without
// one).
std::string missingFor(const RunDescription& run, const MovieFile& movie);

// The movies of a list that the run cannot make, with what each lacks,
// in the list's order.
struct MovieLeftOut {
  MovieOfSequence movie;
  std::string missing;
};
std::vector<MovieLeftOut> moviesLeftOut(const RunDescription& run, const std::vector<MovieOfSequence>& movies);

// Those the run can make, in order.
std::vector<MovieOfSequence> moviesMade(const RunDescription& run, const std::vector<MovieOfSequence>& movies);

// The lines that tell of the left out, a sequence's movies with the same
// reason together: "part4-1 ... part4-4 (depth sweep): the volume of step
// 90; the run saves the surface and a section at x = 240 km".
std::vector<std::string> leftOutLines(const RunDescription& run, const std::vector<MovieLeftOut>& leftOut);
