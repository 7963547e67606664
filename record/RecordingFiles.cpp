#include "RecordingFiles.h"

#include "Manifest.h"
#include "OutputTarget.h"
#include "RecordRequest.h"
#include "Sequences.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

std::vector<std::string> filesWrittenInto(const std::string& dir, const MovieFormat& format,
                                          const std::string& pageName)
{
  const std::string at = dir.empty() ? "." : dir;
  std::vector<std::string> paths;
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies) {
      const fs::path file = fs::path(at) / movieFileName(movie.name, format);
      paths.push_back(file.string());
      paths.push_back(fs::path(file).replace_extension(".png").string());
    }
  paths.push_back((fs::path(at) / pageName).string());
  paths.push_back((fs::path(at) / Manifest::fileName).string());
  return paths;
}

std::vector<std::string> filesReadBy(const RecordRequest& request)
{
  std::vector<std::string> paths;
  for (const DataSet& set : request.dataSets) {
    const std::vector<std::string> inputs = inputPathsOf(set);
    paths.insert(paths.end(), inputs.begin(), inputs.end());
  }
  paths.insert(paths.end(), request.setAsideInputs.begin(), request.setAsideInputs.end());
  return paths;
}

std::vector<std::string> filesWrittenBy(const RecordRequest& request, const std::string& pageName)
{
  std::vector<std::string> paths;
  std::set<std::string> directories;
  for (const DataSet& set : request.dataSets)
    if (directories.insert(set.output.empty() ? "." : set.output).second) {
      const std::vector<std::string> files = filesWrittenInto(set.output, request.settings.format, pageName);
      paths.insert(paths.end(), files.begin(), files.end());
    }
  return paths;
}

void checkOutputsMeetNoInput(const RecordRequest& request, const std::string& pageName)
{
  checkNoOutputIsAnInput(filesWrittenBy(request, pageName), filesReadBy(request));
}
