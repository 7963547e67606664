#include "UserRecording.h"

#include "ChildProcess.h"
#include "ProcessTreeMemory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string bytesOf(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Timed {
  double wall = -1;
  std::string output;
};

// `record all` into out, once; with peak given, the memory of all its
// processes together is sampled into it.
Timed timedRecord(const std::string& program, const std::string& data, const std::string& out,
                  const FrameSize& frame, const MovieFormat& format, const std::vector<std::string>& options,
                  long long* peak = nullptr)
{
  fs::remove_all(out);
  ChildOptions child;
  child.argv = {program, "record", "--data", data, "--output", out, "--size",
                std::to_string(frame.width) + "x" + std::to_string(frame.height)};
  if (format != defaultMovieFormat())
    child.argv.insert(child.argv.end(), {"--format", format.name});
  child.argv.insert(child.argv.end(), options.begin(), options.end());
  child.argv.push_back("all");
  child.captureOutput = true;
  const auto start = Clock::now();
  ChildProcess process(child);
  std::optional<ProcessTreeMemory> memory;
  if (peak)
    memory.emplace(process.pid());
  const RunResult result = process.wait();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  if (memory)
    *peak = memory->stop();
  if (result.status != 0) {
    std::fprintf(stderr, "ondalume-bench: %s record %s all failed:\n%s", program.c_str(),
                 options.empty() ? "" : (options[0] + " " + options[1]).c_str(), result.output.c_str());
    return {};
  }
  return {wall, result.output};
}

std::string choiceLine(const std::string& output)
{
  const size_t at = output.find("recording with ");
  return at == std::string::npos ? "" : output.substr(at, output.find('\n', at) - at);
}

} // namespace

const UserRecording::Jobs* UserRecording::best() const
{
  const Jobs* fastest = nullptr;
  for (const Jobs& j : others)
    if (j.wall > 0 && (!fastest || j.wall < fastest->wall))
      fastest = &j;
  return fastest;
}

UserRecording timeUserRecording(const std::string& program, const std::string& data, const std::string& work,
                                const FrameSize& frame, const MovieFormat& format, const std::vector<int>& jobs,
                                int rounds)
{
  UserRecording recording;
  const std::string byDefault = work + "/default-movies", one = work + "/one-process-movies";
  // Each recording once a round, the rounds one after another, so that a
  // busy spell of the machine falls on all of them alike; the best of
  // each is kept.
  std::vector<int> counts = {1};
  for (int n : jobs)
    if (std::find(counts.begin(), counts.end(), n) == counts.end())
      counts.push_back(n);
  recording.others.clear();
  for (int n : counts)
    recording.others.push_back({n, -1});
  const auto keep = [](double& best, double wall) {
    if (wall > 0 && (best < 0 || wall < best))
      best = wall;
  };
  std::printf("recording \"Do all\" with %s, the best of %d rounds ...\n", program.c_str(), rounds);
  // Each round starts one further along (the default is -1), so that no
  // recording always follows the same one.
  std::vector<int> order = {-1};
  order.insert(order.end(), counts.begin(), counts.end());
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round)
    for (size_t k = 0; k < order.size(); ++k) {
      const int n = order[(k + size_t(round)) % order.size()];
      if (n < 0) {
        const Timed chosen = timedRecord(program, data, byDefault, frame, format, {});
        failed = failed || chosen.wall < 0;
        keep(recording.defaultWall, chosen.wall);
        recording.choice = choiceLine(chosen.output);
        continue;
      }
      UserRecording::Jobs& j = *std::find_if(recording.others.begin(), recording.others.end(),
                                             [n](const UserRecording::Jobs& o) { return o.jobs == n; });
      const std::string out = n == 1 ? one : work + "/jobs-" + std::to_string(n) + "-movies";
      const double wall = timedRecord(program, data, out, frame, format, {"--jobs", std::to_string(n)}).wall;
      failed = failed || wall < 0;
      keep(j.wall, wall);
      if (n != 1)
        fs::remove_all(out);
    }
  recording.oneWall = recording.others.front().wall;
  // The memory of all the default's processes at once, in a run of its
  // own: the sampling takes processor time from the timed ones.
  if (!failed)
    failed = timedRecord(program, data, byDefault, frame, format, {}, &recording.defaultPeakBytes).wall < 0;
  if (!failed) {
    recording.identical = true;
    size_t movies = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(one)) {
      const fs::path other = fs::path(byDefault) / entry.path().filename();
      ++movies;
      if (bytesOf(entry.path()) != bytesOf(other)) {
        recording.identical = false;
        recording.difference = entry.path().filename().string();
        break;
      }
    }
    if (movies == 0) {
      recording.identical = false;
      recording.difference = "no movies";
    }
  } else {
    recording.difference = "a recording failed";
  }
  fs::remove_all(byDefault);
  fs::remove_all(one);
  return recording;
}

void printUserRecording(const UserRecording& r)
{
  const char* ok = "ok";
  const char* over = "OVER";
  std::printf("do-all (default)  %6.2f s  %s\n", r.defaultWall, r.choice.c_str());
  std::printf("do-all --jobs 1   %6.2f s\n", r.oneWall);
  for (const UserRecording::Jobs& j : r.others)
    if (j.jobs != 1)
      std::printf("do-all --jobs %-3d %6.2f s\n", j.jobs, j.wall);
  std::printf("the default's processes together at their peak: %.2f GiB (their Pss, sampled every 50 ms)\n",
              double(r.defaultPeakBytes) / double(1LL << 30));
  std::printf("movies of the default and of one process: %s\n",
              r.identical ? "the same bytes" : ("DIFFER (" + r.difference + ")").c_str());
  if (r.defaultWall <= 0 || r.oneWall <= 0)
    return;
  const double againstOne = r.defaultWall / r.oneWall;
  std::printf("ratio  default / --jobs 1              %5.2f  (bound 0.75 on two cores)  %s\n", againstOne,
              againstOne <= 0.75 ? ok : over);
  if (const UserRecording::Jobs* best = r.best(); best && r.others.size() > 1) {
    const double againstBest = r.defaultWall / best->wall;
    std::printf("ratio  default / best --jobs N (%2d)    %5.2f  (bound 1.15)  %s\n", best->jobs, againstBest,
                againstBest <= 1.15 ? ok : over);
  }
}
