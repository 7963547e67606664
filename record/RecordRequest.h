// One recording, resolved from the command once: the data sets, each with
// its run loaded and its files checked once, its movie counts and its input
// files for the manifest; the jobs; the format, frame size, output and
// deck. Everything that records, shows progress, keeps the manifest or
// writes the page and the deck reads it. A forked worker inherits it; an
// MPI rank resolves the same one from the same command line.
#pragma once

#include "InputCheck.h"
#include "JobSharing.h"
#include "PresentationPage.h"
#include "RecordSettings.h"
#include "Sequences.h"

#include <stdexcept>
#include <string>
#include <vector>

// An output (a movie directory, the deck, a picture) that cannot be
// written there.
class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One data set of a request: its files, as checked, and where its movies go.
struct DataSet {
  std::string label;  // the data directory as the batch line names it; "" for --data's
  std::string output; // the movie directory; "": the working directory
  CheckedRun run;
  MovieCounts counts;              // of its run
  std::vector<std::string> inputs; // NAME, SIZE, MTIME of each input file (Manifest.h)
};

// The data set of a data directory (absolute) and run file: the run loaded
// and its files checked (RunError), counted and listed.
DataSet resolveDataSet(const std::string& label, const std::string& dataDirectory, const std::string& runFile,
                       const std::string& output);

struct RecordRequest {
  RecordSettings settings;
  std::vector<DataSet> dataSets;
  std::vector<RecordJob> jobs; // each naming its data set
  Unusable unusable;           // data sets found unusable before the start, and why
  int workers = 1;             // --jobs
  bool resume = false;
  std::string deck; // the PowerPoint deck to write; empty: none
  std::string title; // --title: the talk's title on the page and deck; empty: the run's

  const DataSet& dataSetOf(const RecordJob& job) const { return dataSets.at(job.dataSet); }
  // The data set whose movies a worker's report names by its label.
  const DataSet* dataSetLabelled(const std::string& label) const;
};

// The jobs of one data set's movies, added to the request with the set.
void addDataSet(RecordRequest& request, DataSet set, const std::vector<std::string>& movies);

// The presenter's words for a data set's page and deck: the title given
// (--title), else the run's, and the run's slide titles.
PresentationWords wordsOf(const DataSet& set, const std::string& title = "");
PresentationWords wordsOf(const RecordRequest& request, const DataSet& set);

// --output names a directory that is not there but whose parent is: it is
// made, and a line says so. Anything else is left to checkOutputDirectory.
void makeOutputDirectory(const std::string& dir);

// The output directory exists and takes files, and its manifest, if there
// is one, is a file: OutputError otherwise.
void checkOutputDirectory(const std::string& dir);

// The files a data set's run reads: its run file, mesh, border and speed
// volumes.
std::vector<std::string> inputPathsOf(const DataSet& set);

// Every file the request reads or may write: the runs' inputs, and in each
// output directory every movie of the format, its poster, the page and the
// manifest.
std::vector<std::string> pathsOf(const RecordRequest& request);

// Removes what killed runs left unfinished in the request's output
// directories (FileReplace.h), saying so on standard error.
void removeLeftovers(const RecordRequest& request);
