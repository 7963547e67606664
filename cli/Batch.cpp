#include "Batch.h"

#include "JobSharing.h"
#include "Options.h"
#include "RecordPlan.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// A directory as one spelling: absolute, links and dots resolved as far as
// it exists.
std::string resolved(const std::string& dir)
{
  std::error_code error;
  const fs::path absolute = fs::absolute(dir.empty() ? "." : dir);
  const fs::path path = fs::weakly_canonical(absolute, error);
  // If the links cannot be resolved, only the dots are taken out, by spelling alone.
  return (error ? absolute.lexically_normal() : path).string();
}

} // namespace

std::vector<std::string> batchWords(const std::string& line)
{
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    // The cast matters: isspace is undefined for the negative values a plain char can have in
    // non-ASCII text.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // Tested only where a word starts, so out#2 stays one word.
    if (line[i] == '#')
      break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      // A quoted part runs to the next quote, blanks and '#' included.
      const size_t close = line.find('"', i + 1);
      if (close == std::string::npos)
        throw BatchError("a quote is not closed");
      // Quoted and plain parts join into one word: a"b c"d gives ab cd.
      word += line.substr(i + 1, close - i - 1);
      quoted = true;
      i = close + 1;
    }
    // A lone "" is refused here, as an empty directory would otherwise be resolved as the working
    // directory.
    if (word.empty() && quoted)
      throw BatchError("an empty quoted word");
    words.push_back(word);
  }
  return words;
}

BatchEntry batchEntry(const std::vector<std::string>& words)
{
  if (words.size() < 2)
    throw BatchError("a line needs a data directory and an output directory");
  BatchEntry entry;
  entry.data = words[0];
  entry.output = words[1];
  std::vector<std::string> names(words.begin() + 2, words.end());
  if (names.empty())
    names.push_back("all");
  entry.names = names;
  try {
    entry.movies = moviesForJobs(names);
  } catch (const PlanError& e) {
    throw BatchError(e.what());
  }
  return entry;
}

std::vector<BatchEntry> readBatchFile(const std::string& path)
{
  // A directory opens as a stream that reads nothing, which would pass for
  // a file without data sets.
  std::error_code error;
  if (fs::is_directory(path, error))
    throw BatchError(options::shownWord(path) + ": is a directory, not a batch file");
  std::ifstream in(path);
  if (!in)
    throw BatchError(options::shownWord(path) + ": cannot read the batch file: " + std::strerror(errno));
  std::vector<BatchEntry> entries;
  std::string line;
  // Blank and comment lines are counted too, so the number matches what an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    try {
      const std::vector<std::string> words = batchWords(line);
      if (!words.empty()) {
        entries.push_back(batchEntry(words));
        entries.back().line = number;
      }
    } catch (const BatchError& e) {
      throw BatchError(path + ":" + std::to_string(number) + ": " + e.what());
    }
  }
  if (entries.empty())
    throw BatchError(path + ": no data sets in the batch file");
  return withoutClashes(entries, path);
}

std::vector<BatchEntry> withoutClashes(const std::vector<BatchEntry>& entries, const std::string& path)
{
  struct Writer {
    std::string data; // resolved
    int line;
  };
  std::map<std::string, Writer> writers; // resolved output directory/movie -> first line writing it
  std::vector<BatchEntry> kept;
  for (const BatchEntry& entry : entries) {
    const std::string data = resolved(entry.data), output = resolved(entry.output);
    // The copy keeps the directories as the user wrote them; the resolved forms serve only for
    // comparing and in the clash message.
    BatchEntry rest = entry;
    rest.movies.clear();
    for (const std::string& movie : entry.movies) {
      const std::string file = (fs::path(output) / movie).string();
      // insert leaves an existing writer alone, so first is the earliest line that writes this
      // file, whether or not this one is new.
      const auto [first, isNew] = writers.insert({file, {data, entry.line}});
      if (isNew) {
        rest.movies.push_back(movie);
      } else if (first->second.data != data) {
        const std::string here = path + ":" + std::to_string(entry.line);
        throw BatchError(path + ":" + std::to_string(first->second.line) + " and " + here + " would both write " +
                         file + ", of different data (" + entry.data + " on line " + std::to_string(entry.line) +
                         "); give each data set an output directory of its own");
      }
    }
    if (!rest.movies.empty())
      kept.push_back(rest);
  }
  return kept;
}
