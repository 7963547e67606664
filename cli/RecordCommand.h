// "ondalume record": the movies of the sequences or movies named, of one
// data set or of each line of a batch file, recorded in this process, by
// worker processes or over MPI ranks, then the presentation and the
// summary.
#pragma once

struct Arguments;

// Returns the exit status: 0, or 1 when a movie was not written; throws
// options::UsageError for a mistake in the words or options, and the
// input's and output's errors.
int recordCommand(const Arguments& args);
