#include "RecordRequest.h"

#include "FileReplace.h"
#include "ShownText.h"

#include <cstdio>
#include <set>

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

void removeLeftovers(const RecordRequest& request)
{
  std::set<std::string> directories;
  for (const DataSet& set : request.dataSets)
    if (directories.insert(set.output.empty() ? "." : set.output).second)
      for (const std::string& path : removeStaleTemporaries(set.output))
        std::fprintf(stderr, "removed %s, left unfinished by a run that was stopped\n", shownText(path).c_str());
}

std::vector<const RunDescription*> runsOf(const RecordRequest& request)
{
  std::vector<const RunDescription*> runs;
  for (const DataSet& set : request.dataSets)
    runs.push_back(&set.run.run);
  return runs;
}
