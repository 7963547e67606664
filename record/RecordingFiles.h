// The files a recording reads and those it may write, told apart before
// anything is drawn: the command line and the desktop both refuse a
// recording that would write one of its outputs over one of its inputs,
// however either is spelt (checkNoOutputIsAnInput).
#pragma once

#include "MovieFormat.h"

#include <string>
#include <vector>

struct RecordRequest;

// Every file a recording may write into dir ("": the working directory):
// each movie in the format and its poster, the page (pageName, which the
// presentation names) and the manifest.
std::vector<std::string> filesWrittenInto(const std::string& dir, const MovieFormat& format,
                                          const std::string& pageName);

// Every file the request's runs read: each data set's inputs, and those of
// the data sets set aside, which are not to be written over either.
std::vector<std::string> filesReadBy(const RecordRequest& request);

// Every file the request may write: filesWrittenInto each of its output
// directories.
std::vector<std::string> filesWrittenBy(const RecordRequest& request, const std::string& pageName);

// OutputError naming the first file the request may write that is one it
// reads: an output directory may be a data directory only when none of
// its files is named as one of ours.
void checkOutputsMeetNoInput(const RecordRequest& request, const std::string& pageName);
