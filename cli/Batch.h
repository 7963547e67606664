// Many data sets in one run: the batch file of "record --batch".
//
// Each line is  DATA_DIR OUTPUT_DIR [NAME...]  (names default to "all");
// words are separated by blanks, a word with blanks is written in double
// quotes, and '#' outside quotes starts a comment. Relative paths are taken
// from the working directory.
//
// Two lines may not write the same movie file (the same output directory,
// however it is spelt, and movie) from different data: one would silently
// replace the other. The same movie asked for twice of the same data is
// recorded once.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// One data set and the movies wanted of it.
struct BatchEntry {
  std::string data, output;
  std::vector<std::string> movies; // movie file names, e.g. part0-1.mpg
  std::vector<std::string> names;  // as the line names them ("all" when none)
  int line = 0;                     // where it is in the batch file
};

// A line that cannot be read; the message names the file and line.
class BatchError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// The words of one line (none for a blank or comment line); throws
// BatchError (without a place) for an unclosed quote.
std::vector<std::string> batchWords(const std::string& line);

// The entries of one line's words, movie names checked; throws BatchError.
BatchEntry batchEntry(const std::vector<std::string>& words);

// The entries without the movies an earlier entry of the same data and
// output directory already asks for (entries left without movies dropped);
// throws BatchError naming both FILE:LINEs when two entries of different
// data would write the same file.
std::vector<BatchEntry> withoutClashes(const std::vector<BatchEntry>& entries, const std::string& path);

// Every entry of the file, repeats left out; throws BatchError naming
// FILE:LINE.
std::vector<BatchEntry> readBatchFile(const std::string& path);
