#include "RecordRequest.h"

#include "FileReplace.h"
#include "Manifest.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

DataSet resolveDataSet(const std::string& label, const std::string& dataDirectory, const std::string& runFile,
                       const std::string& output)
{
  DataSet set{label, output, checkRun(loadRun(dataDirectory, runFile)), {}, {}};
  const RunDescription& run = set.run.run;
  for (const auto& [movie, title] : run.slideTitles)
    if (!findMovie(movie).movie)
      throw RunError(run.where("presentation.slides." + movie) + ": no movie of that name (the movies are " +
                     allSequences().front().movies.front().name.substr(0, 7) + " to " +
                     allSequences().back().movies.back().name.substr(0, 7) + ", as in --help)");
  set.counts = MovieCounts(set.run.run);
  set.inputs = inputsOf(set.run.run);
  return set;
}

// The first match wins. The pointer goes into dataSets, so a later addDataSet can leave it
// dangling.
const DataSet* RecordRequest::dataSetLabelled(const std::string& label) const
{
  for (const DataSet& set : dataSets)
    if (set.label == label)
      return &set;
  return nullptr;
}

// The index is taken before the set goes in: with two sets present, the new jobs get 2, the place
// the set then fills. It is moved last because the jobs copy its label and output.
void addDataSet(RecordRequest& request, DataSet set, const std::vector<std::string>& movies)
{
  const size_t index = request.dataSets.size();
  for (const std::string& movie : movies)
    request.jobs.push_back({set.label, set.output, movie, index});
  request.dataSets.push_back(std::move(set));
}

PresentationWords wordsOf(const RecordRequest& request, const DataSet& set)
{
  return wordsOf(set, request.title);
}

// Slide titles are keyed by the movie's name up to the dot, "part7-2.mpg" as "part7-2"; a title
// that names no movie is dropped.
PresentationWords wordsOf(const DataSet& set, const std::string& title)
{
  const RunDescription& run = set.run.run;
  PresentationWords words;
  words.title = title.empty() ? run.talkTitle() : title;
  // By the movie's short name, however the run file wrote it.
  for (const auto& [movie, title] : run.slideTitles)
    if (const MovieFile* m = findMovie(movie).movie)
      words.slideTitles[m->name.substr(0, m->name.find('.'))] = title;
  return words;
}

void makeOutputDirectory(const std::string& dir)
{
  if (dir.empty())
    return;
  struct stat info {};
  // lstat does not follow links, so a dangling link counts as present and is left alone.
  if (::lstat(dir.c_str(), &info) == 0 || errno != ENOENT)
    return;
  if (::mkdir(dir.c_str(), 0777) == 0)
    std::fprintf(stderr, "made the output directory %s\n", dir.c_str());
}

void checkOutputDirectory(const std::string& dir)
{
  const std::string shown = dir.empty() ? std::filesystem::current_path().string() : dir;
  struct stat info {};
  // stat follows links, so a link to a directory is accepted.
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0)
    throw OutputError(shown + (errno == ENOENT ? ": output directory " : ": output directory: ") +
                      (errno == ENOENT ? std::string("does not exist") : std::string(std::strerror(errno))));
  if (!S_ISDIR(info.st_mode))
    throw OutputError(shown + ": not a directory (--output names the directory for the movies)");
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
    throw OutputError(shown + ": cannot write movies here: " + std::strerror(errno));
  const std::string manifest = (dir.empty() ? "." : dir) + "/" + Manifest::fileName;
  // With lstat, a symbolic link in the manifest's place is refused even when it leads to a file; a
  // missing manifest passes.
  if (::lstat(manifest.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw OutputError(manifest + ": not a file: the record of the movies written here cannot be kept (remove it)");
}

std::vector<std::string> inputPathsOf(const DataSet& set)
{
  const RunDescription& run = set.run.run;
  std::vector<std::string> paths;
  // A run can lack a run file; no empty path is listed for it.
  if (!run.file.empty())
    paths.push_back(run.file);
  paths.push_back(run.path(run.meshFile));
  paths.push_back(run.path(run.borderFile));
  for (const std::string& name : run.speedFileNames())
    paths.push_back(run.path(name));
  return paths;
}

std::vector<std::string> pathsOf(const RecordRequest& request)
{
  std::vector<std::string> paths;
  std::set<std::string> directories;
  for (const DataSet& set : request.dataSets) {
    const std::vector<std::string> inputs = inputPathsOf(set);
    paths.insert(paths.end(), inputs.begin(), inputs.end());
    const std::string dir = set.output.empty() ? "." : set.output;
    // Inputs are added before this test and outputs after it, so two sets sharing a directory list
    // both their inputs but its outputs once. Directories compare as text: "out" and "out/" count
    // as two.
    if (!directories.insert(dir).second)
      continue;
    for (const SequenceInfo& sequence : allSequences())
      for (const MovieFile& movie : sequence.movies) {
        const std::filesystem::path file = std::filesystem::path(dir) / movieFileName(movie.name, request.settings.format);
        paths.push_back(file.string());
        paths.push_back(std::filesystem::path(file).replace_extension(".png").string());
      }
    paths.push_back(dir + "/" + presentationPageName);
    paths.push_back(dir + "/" + Manifest::fileName);
  }
  return paths;
}

void removeLeftovers(const RecordRequest& request)
{
  // Keeps a directory shared by several data sets from being swept twice.
  std::set<std::string> directories;
  for (const DataSet& set : request.dataSets)
    if (directories.insert(set.output.empty() ? "." : set.output).second)
      for (const std::string& path : removeStaleTemporaries(set.output))
        std::fprintf(stderr, "removed %s, left unfinished by a run that was stopped\n", path.c_str());
}
