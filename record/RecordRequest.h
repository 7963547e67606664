// One recording, resolved from the command once: the data sets, each with
// its run loaded and its files checked once, its movie counts and its input
// files for the manifest; the jobs; the format, frame size, output and
// deck. Everything that records, shows progress, keeps the manifest or
// writes the page and the deck reads it. A forked worker inherits it; an
// MPI rank resolves the same one from the same command line.
#pragma once

#include "DataSet.h"
#include "RecordJob.h"
#include "RecordSettings.h"

#include <string>
#include <vector>

struct RecordRequest {
  RecordSettings settings;
  std::vector<DataSet> dataSets;
  std::vector<RecordJob> jobs; // each naming its data set
  Unusable unusable;           // data sets found unusable before the start, and why
  // The files of those set aside, as far as their runs name them: not
  // recorded, yet not to be written over by the others.
  std::vector<std::string> setAsideInputs;
  int workers = 1;             // --jobs, or as chosen without it
  // No --jobs under MPI: each rank chooses its workers for its share of
  // its node (RecordMpi.h).
  bool ranksChoose = false;
  bool resume = false;
  std::string deck; // the PowerPoint deck to write; empty: none
  std::string title; // --title: the talk's title on the page and deck; empty: the run's

  const DataSet& dataSetOf(const RecordJob& job) const { return dataSets.at(job.dataSet); }
  // The data set whose movies a worker's report names by its label.
  const DataSet* dataSetLabelled(const std::string& label) const;
};

// The jobs of one data set's movies, added to the request with the set.
void addDataSet(RecordRequest& request, DataSet set, const std::vector<std::string>& movies);

// Removes what killed runs left unfinished in the request's output
// directories (FileReplace.h), saying so on standard error.
void removeLeftovers(const RecordRequest& request);

// The runs of the request's data sets, for the choice of workers.
std::vector<const RunDescription*> runsOf(const RecordRequest& request);
