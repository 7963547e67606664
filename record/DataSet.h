// One data set of a recording: its run loaded and its files checked once,
// its movie counts, its input files as the manifest records them, and
// where its movies go.
#pragma once

#include "InputCheck.h"
#include "Sequences.h"

#include <string>
#include <vector>

struct DataSet {
  std::string label;  // the data directory as the batch line names it; "" for --data's
  std::string output; // the movie directory; "": the working directory
  CheckedRun run;
  MovieCounts counts;              // of its run
  std::vector<std::string> inputs; // NAME, SIZE, MTIME of each input file (inputsOf)
  std::vector<std::string> otherInputs; // files read beside the run's (a story; addInput)
  // The movies of "Do all" its run cannot make, and why, a line a group.
  std::vector<std::string> leftOut;
};

// The data set of a data directory (absolute) and run file: the run loaded
// and its files checked (RunError), counted and listed.
DataSet resolveDataSet(const std::string& label, const std::string& dataDirectory, const std::string& runFile,
                       const std::string& output);

// The input files of a run as they are now: its run file (if any), the
// mesh, the border and every speed volume present, each by the name the
// run gives it, as NAME, SIZE, MTIME.
std::vector<std::string> inputsOf(const RunDescription& run);

// A further file the movies are made from (a story): among the set's
// inputs, as NAME, SIZE, MTIME, and the files no output may replace.
void addInput(DataSet& set, const std::string& path);

// The files a run reads: its run file, mesh, border and speed volumes.
std::vector<std::string> inputPathsOf(const RunDescription& run);
// Those of a data set: its run's and the others it reads.
std::vector<std::string> inputPathsOf(const DataSet& set);
