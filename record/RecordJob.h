// One movie of one data set to record: what the request lists, the workers
// share out and the manifest enters once written.
#pragma once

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
