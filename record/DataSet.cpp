#include "DataSet.h"

#include "RunFile.h"
#include "SavedData.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

// "NAME", "SIZE", "SECONDS.NANOSECONDS" of a file, or nothing when it
// cannot be seen (it is then not an input).
bool describePath(const std::string& path, const std::string& name, std::vector<std::string>& out)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return false;
  char mtime[48];
  std::snprintf(mtime, sizeof mtime, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                info.st_mtim.tv_nsec);
  out.insert(out.end(), {name, std::to_string(static_cast<long long>(info.st_size)), mtime});
  return true;
}

} // namespace

DataSet resolveDataSet(const std::string& label, const std::string& dataDirectory, const std::string& runFile,
                       const std::string& output)
{
  DataSet set{label, output, checkRun(loadRun(dataDirectory, runFile)), {}, {}, {}, {}};
  const RunDescription& run = set.run.run;
  // Slide titles are the presentation's movies' (a story's shots have their own).
  for (const auto& [movie, title] : run.slideTitles)
    if (builtInPresentation() && !findMovie(movie).movie)
      throw RunError(run.where("presentation.slides." + movie) + ": no movie of that name (the movies are " +
                     allSequences().front().movies.front().name.substr(0, 7) + " to " +
                     allSequences().back().movies.back().name.substr(0, 7) + ", as in --help)");
  set.counts = MovieCounts(set.run.run);
  set.inputs = inputsOf(set.run.run);
  return set;
}

void addInput(DataSet& set, const std::string& path)
{
  describePath(path, path, set.inputs);
  set.otherInputs.push_back(path);
}

std::vector<std::string> inputPathsOf(const DataSet& set)
{
  std::vector<std::string> paths = inputPathsOf(set.run.run);
  paths.insert(paths.end(), set.otherInputs.begin(), set.otherInputs.end());
  return paths;
}

std::vector<std::string> inputsOf(const RunDescription& run)
{
  // The run file (if any), then the files it names, each by the name the
  // run gives it.
  std::vector<std::string> inputs;
  if (!run.file.empty())
    describePath(run.file, run.file, inputs);
  if (run.hasMesh())
    describePath(run.path(run.meshFile), run.meshFile, inputs);
  describePath(run.path(run.borderFile), run.borderFile, inputs);
  for (const std::string& name : run.speedFileNames())
    describePath(run.path(name), name, inputs);
  for (const PlaneSet& set : run.planeSets)
    for (const std::string& name : planeFileNames(run, set))
      describePath(run.path(name), name, inputs);
  return inputs;
}

std::vector<std::string> inputPathsOf(const RunDescription& run)
{
  std::vector<std::string> paths;
  if (!run.file.empty())
    paths.push_back(run.file);
  if (run.hasMesh())
    paths.push_back(run.path(run.meshFile));
  paths.push_back(run.path(run.borderFile));
  for (const std::string& name : run.speedFileNames())
    paths.push_back(run.path(name));
  for (const PlaneSet& set : run.planeSets)
    for (const std::string& name : planeFileNames(run, set))
      paths.push_back(run.path(name));
  return paths;
}
