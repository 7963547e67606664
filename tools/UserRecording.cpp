#include "UserRecording.h"

#include "ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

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

// `record all` into out, the best of two runs.
Timed timedRecord(const std::string& program, const std::string& data, const std::string& out,
                  const FrameSize& frame, const std::vector<std::string>& options)
{
  Timed best;
  for (int run = 0; run < 2; ++run) {
    fs::remove_all(out);
    ChildOptions child;
    child.argv = {program, "record", "--data", data, "--output", out, "--size",
                  std::to_string(frame.width) + "x" + std::to_string(frame.height)};
    child.argv.insert(child.argv.end(), options.begin(), options.end());
    child.argv.push_back("all");
    child.captureOutput = true;
    const auto start = Clock::now();
    const RunResult result = ChildProcess(child).wait();
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    if (result.status != 0) {
      std::fprintf(stderr, "ondalume-bench: %s record %s all failed:\n%s", program.c_str(),
                   options.empty() ? "" : (options[0] + " " + options[1]).c_str(), result.output.c_str());
      return {};
    }
    if (best.wall < 0 || wall < best.wall)
      best = {wall, result.output};
  }
  return best;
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
                                const FrameSize& frame, const std::vector<int>& jobs)
{
  UserRecording recording;
  const std::string byDefault = work + "/default-movies", one = work + "/one-process-movies";
  std::printf("recording \"Do all\" with %s, the best of two runs each ...\n", program.c_str());
  const Timed chosen = timedRecord(program, data, byDefault, frame, {});
  recording.defaultWall = chosen.wall;
  recording.choice = choiceLine(chosen.output);
  recording.oneWall = timedRecord(program, data, one, frame, {"--jobs", "1"}).wall;
  recording.others.push_back({1, recording.oneWall});
  for (int n : jobs)
    if (n != 1) {
      const std::string out = work + "/jobs-" + std::to_string(n) + "-movies";
      recording.others.push_back({n, timedRecord(program, data, out, frame, {"--jobs", std::to_string(n)}).wall});
      fs::remove_all(out);
    }
  if (recording.defaultWall > 0 && recording.oneWall > 0) {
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
