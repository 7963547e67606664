#include "WorkerChoice.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::string counted(long long count, const char* one, const char* many)
{
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string gibibytes(long long bytes)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GiB", double(bytes) / double(1LL << 30));
  return text;
}

} // namespace

std::string WorkerChoice::line() const
{
  return "recording with " + counted(workers, "worker", "workers") + ": " + reason;
}

WorkerChoice chooseWorkers(int cores, long long availableBytes, long long workerBytes, size_t movies,
                           long long meshBytes)
{
  cores = std::max(1, cores);
  const long long byMovies = std::max<long long>(1, (long long)movies);
  const bool memoryKnown = availableBytes >= 0 && workerBytes > 0;
  const long long byMemory = memoryKnown ? availableBytes / 2 / workerBytes : maximumWorkers;
  WorkerChoice choice;
  long long workers = std::min<long long>(cores, maximumWorkers);
  choice.reason = counted(cores, "core", "cores");
  if (cores > maximumWorkers)
    choice.reason += ", at most " + std::to_string(maximumWorkers) + " workers";
  if (byMovies < workers) {
    workers = byMovies;
    choice.reason = counted((long long)movies, "movie", "movies");
  }
  if (byMemory < workers) {
    // Fewer than one worker's peak available: one process all the same,
    // which is what --jobs 1 would try.
    workers = std::max(1LL, byMemory);
    choice.reason = gibibytes(availableBytes) + " available, half of it for about " + gibibytes(workerBytes) + " each";
  }
  if (const long long byMesh = meshBytes > 0 ? std::max(1LL, meshReadTogether / meshBytes) : maximumWorkers;
      byMesh < workers) {
    workers = byMesh;
    choice.reason = "each reads the " + gibibytes(meshBytes) + " mesh, " + gibibytes(meshReadTogether) +
                    " of it together at most";
  }
  choice.workers = int(workers);
  return choice;
}

int sharedCores(const std::vector<std::vector<int>>& cpus, size_t which)
{
  std::map<int, int> sharing;
  for (const std::vector<int>& list : cpus)
    for (int cpu : list)
      ++sharing[cpu];
  double cores = 0;
  for (int cpu : cpus.at(which))
    cores += 1.0 / sharing[cpu];
  // 1/3 + 1/3 + 1/3 is one core, whatever the rounding.
  return std::max(1, int(cores + 1e-9));
}
