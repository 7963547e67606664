#include "RecordRequest.h"

#include "Manifest.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

DataSet resolveDataSet(const std::string& label, const std::string& dataDirectory, const std::string& runFile,
                       const std::string& output)
{
  DataSet set;
  set.label = label;
  set.output = output;
  set.run = checkRun(loadRun(dataDirectory, runFile));
  set.counts = MovieCounts(set.run.run);
  set.inputs = inputsOf(set.run.run);
  return set;
}

const DataSet* RecordRequest::dataSetLabelled(const std::string& label) const
{
  for (const DataSet& set : dataSets)
    if (set.label == label)
      return &set;
  return nullptr;
}

void addDataSet(RecordRequest& request, DataSet set, const std::vector<std::string>& movies)
{
  const size_t index = request.dataSets.size();
  for (const std::string& movie : movies)
    request.jobs.push_back({set.label, set.output, movie, index});
  request.dataSets.push_back(std::move(set));
}

void checkOutputDirectory(const std::string& dir)
{
  const std::string shown = dir.empty() ? std::filesystem::current_path().string() : dir;
  struct stat info {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0)
    throw OutputError(shown + (errno == ENOENT ? ": output directory " : ": output directory: ") +
                      (errno == ENOENT ? std::string("does not exist") : std::string(std::strerror(errno))));
  if (!S_ISDIR(info.st_mode))
    throw OutputError(shown + ": not a directory (--output names the directory for the movies)");
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
    throw OutputError(shown + ": cannot write movies here: " + std::strerror(errno));
}
