// The number of workers a recording takes without --jobs: the choice from
// cores, memory, each worker's peak and the movies, with its reason; the
// memory available as the kernel states it; the estimate of a worker's
// peak against a recording's measured one; and the program under a CPU
// affinity taking the workers it allows, saying so, and writing the same
// movies as one process; resumed, counting the movies left.
#include "ChildProcess.h"
#include "FrameSize.h"
#include "RunFile.h"
#include "TestSupport.h"
#include "UsableMachine.h"
#include "WorkerChoice.h"
#include "WorkerPeak.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using testing_support::contains;

namespace {

constexpr long long GiB = 1LL << 30;

TEST(WorkerChoice, FromCoresMemoryAndMovies)
{
  struct Case {
    int cores;
    long long available; // bytes; -1 unknown
    long long each;      // a worker's peak
    size_t movies;
    int workers;
    std::string line;
    long long mesh = 0; // its bytes
  };
  const Case cases[] = {
    {4, 16 * GiB, GiB, 19, 4, "recording with 4 workers: 4 cores"},
    {1, 16 * GiB, GiB, 19, 1, "recording with 1 worker: 1 core"},
    {0, 16 * GiB, GiB, 19, 1, "recording with 1 worker: 1 core"},
    {15, 16 * GiB, GiB / 2, 3, 3, "recording with 3 workers: 3 movies"},
    {8, 16 * GiB, GiB, 1, 1, "recording with 1 worker: 1 movie"},
    {4, 16 * GiB, GiB, 0, 1, "recording with 1 worker: 0 movies"},
    {8, 62 * GiB / 10, 12 * GiB / 10, 19, 2,
     "recording with 2 workers: 6.2 GiB available, half of it for about 1.2 GiB each"},
    {8, GiB / 2, 12 * GiB / 10, 19, 1, "recording with 1 worker: 0.5 GiB available, half of it for about 1.2 GiB each"},
    {8, -1, GiB, 19, 8, "recording with 8 workers: 8 cores"},
    {100, 1024 * GiB, GiB, 200, 64, "recording with 64 workers: 100 cores, at most 64 workers"},
    // Ties: cores before movies before memory.
    {4, 8 * GiB, GiB, 4, 4, "recording with 4 workers: 4 cores"},
    {8, 4 * GiB, GiB, 2, 2, "recording with 2 workers: 2 movies"},
    {8, 4 * GiB - 2, GiB, 2, 1, "recording with 1 worker: 4.0 GiB available, half of it for about 1.0 GiB each"},
    // A mesh of real size: the workers together read 16 GiB of it at most.
    {15, 20 * GiB, GiB / 2, 19, 2, "recording with 2 workers: each reads the 6.7 GiB mesh, 16.0 GiB of it together at most",
     4LL * 3000 * 1500 * 400},
    {15, 20 * GiB, GiB / 2, 19, 1, "recording with 1 worker: each reads the 20.0 GiB mesh, 16.0 GiB of it together at most",
     20 * GiB},
    {15, 20 * GiB, GiB / 2, 19, 15, "recording with 15 workers: 15 cores", 4LL * 1500 * 750 * 200},
  };
  for (const Case& c : cases) {
    const WorkerChoice choice = chooseWorkers(c.cores, c.available, c.each, c.movies, c.mesh);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(choice.workers, c.workers);
    EXPECT_EQ(choice.line(), c.line);
  }
}

// Ranks of one node: each CPU's share divided among those that may run on it.
TEST(WorkerChoice, CoresSharedOnANode)
{
  const std::vector<int> fifteen = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const struct {
    std::vector<std::vector<int>> cpus;
    size_t which;
    int cores;
  } cases[] = {
    {{fifteen}, 0, 15},
    {{{}, fifteen, fifteen}, 1, 7},     // a dispatcher that runs nowhere, two ranks unbound
    {{{0}, {1}, {2}}, 2, 1},            // bound to a core each
    {{{0, 1, 2, 3}, {2, 3, 4, 5}}, 0, 3}, // two of its own, half of two
    {{{0}, {0}, {0}}, 1, 1},            // a third of a core is still one worker
    {{{0, 1, 2}, {0, 1, 2}, {0, 1, 2}}, 0, 1},
    {{{}, {0, 1}}, 0, 1},               // the dispatcher's own share
  };
  for (const auto& c : cases)
    EXPECT_EQ(sharedCores(c.cpus, c.which), c.cores) << c.cpus.size() << " processes, the " << c.which << "th";
}

TEST(UsableMachine, AvailableMemoryFromTheKernelsText)
{
  const struct {
    std::string text;
    long long bytes;
  } cases[] = {
    {"MemTotal:       24678064 kB\nMemFree:         7071700 kB\nMemAvailable:   20846416 kB\n", 20846416LL * 1024},
    {"MemAvailable: 0 kB\n", 0},
    {"MemTotal: 1000 kB\nMemFree: 500 kB\n", -1}, // a kernel before 3.14
    {"MemAvailableSoon: 1000 kB\n", -1},
    {"MemAvailable: lots kB\n", -1},
    {"MemAvailable: 1000 pages\n", -1},
    {"", -1},
  };
  for (const auto& c : cases) {
    std::istringstream text(c.text);
    EXPECT_EQ(availableBytesIn(text), c.bytes) << c.text;
  }
  const UsableMachine here = usableMachine();
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(here.cores, CPU_COUNT(&set));
  EXPECT_GT(here.availableBytes, 0);
}

// The peak resident bytes of a recording with one process, measured in a
// forked copy of this process whose only children are the program and its
// X server: the kernel's high-water mark of the largest.
long long measuredPeak(const std::vector<std::string>& argv, const std::string& report)
{
  ChildProcess child(
    [&] {
      const RunResult r = testing_support::run(argv);
      rusage usage{};
      getrusage(RUSAGE_CHILDREN, &usage);
      std::ofstream(report) << usage.ru_maxrss * 1024LL << '\n' << r.output;
      return r.status;
    },
    {});
  const RunResult r = child.wait();
  std::ifstream in(report);
  long long bytes = -1;
  in >> bytes;
  EXPECT_EQ(r.status, 0) << std::string(std::istreambuf_iterator<char>(in), {});
  return bytes;
}

TEST(WorkerPeak, HoldsWhatARecordingTakes)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' shadow memory is no recording's";
#endif
  const std::string dir = testing_support::freshDirectory("worker-peak");
  const RunDescription run = loadRun(testing_support::demoDataDir());
  for (const FrameSize frame : {FrameSize{768, 624}, FrameSize{1920, 1080}}) {
    const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
    SCOPED_TRACE(size);
    const long long peak =
      measuredPeak({testing_support::ondalumeProgram(), "record", "--jobs", "1", "--size", size, "--data",
                    testing_support::demoDataDir(), "--output", dir + "/" + size, "part2-1"},
                   dir + "/peak-" + size);
    const long long estimate = workerPeakBytes(run, frame);
    std::printf("%s: peak %.0f MiB, estimate %.0f MiB\n", size.c_str(), peak / 1048576.0, estimate / 1048576.0);
    // Never below it (too many workers would swap), nor so far above that
    // half the workers the memory holds would be turned away.
    EXPECT_LE(peak, estimate);
    EXPECT_GE(2 * peak, estimate);
  }
}

// The first count of the CPUs this process may use, as taskset names them.
std::string firstCpus(int count)
{
  cpu_set_t set;
  sched_getaffinity(0, sizeof set, &set);
  std::string list;
  for (int cpu = 0; cpu < CPU_SETSIZE && count > 0; ++cpu)
    if (CPU_ISSET(cpu, &set)) {
      list += (list.empty() ? "" : ",") + std::to_string(cpu);
      --count;
    }
  return count > 0 ? "" : list;
}

TEST(DefaultWorkers, TakesTheCoresItMayUseAndRecordsAsOneProcess)
{
  const std::string dir = testing_support::freshDirectory("default-workers");
  const std::string demo = testing_support::demoDataDir();
  const std::vector<std::string> movies = {"part0-1", "part3-1", "part5-3"};
  // Half the memory holding two workers' peaks leaves it out of the choice.
  if (usableMachine().availableBytes < 4 * workerPeakBytes(loadRun(demo), FrameSize{}))
    GTEST_SKIP() << "too little memory available for two workers";
  auto record = [&](std::vector<std::string> prefix, const std::vector<std::string>& options,
                    const std::string& out) {
    std::vector<std::string> argv = prefix;
    for (const std::string& word : {testing_support::ondalumeProgram(), std::string("record")})
      argv.push_back(word);
    argv.insert(argv.end(), options.begin(), options.end());
    for (const std::string& word : {std::string("--data"), demo, std::string("--output"), out})
      argv.push_back(word);
    argv.insert(argv.end(), movies.begin(), movies.end());
    return testing_support::run(argv);
  };
  const RunResult one = record({}, {"--jobs", "1"}, dir + "/one");
  ASSERT_EQ(one.status, 0) << one.output;
  EXPECT_FALSE(contains(one.output, "recording with")) << one.output;

  const struct {
    int cpus;
    std::string line;
  } cases[] = {
    {1, "recording with 1 worker: 1 core\n"},
    {2, "recording with 2 workers: 2 cores\n"},
  };
  for (const auto& c : cases) {
    const std::string cpus = firstCpus(c.cpus);
    if (cpus.empty())
      continue; // fewer CPUs here than the case asks for
    SCOPED_TRACE(cpus);
    const std::string out = dir + "/cpus-" + std::to_string(c.cpus);
    const RunResult r = record({"taskset", "-c", cpus}, {}, out);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, c.line)) << r.output;
    for (const std::string& movie : movies)
      EXPECT_EQ(testing_support::bytesOf(out + "/" + movie + ".mpg"),
                testing_support::bytesOf(dir + "/one/" + movie + ".mpg"))
        << movie;
  }
  EXPECT_FALSE(testing_support::bytesOf(dir + "/one/part0-1.mpg").empty());

  // Resumed, the movies are those left to record.
  const RunResult resumed = testing_support::run({testing_support::ondalumeProgram(), "record", "--resume", "--data",
                                                  demo, "--output", dir + "/one", "part0-1", "part3-1", "part5-2"});
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "recording with 1 worker: 1 movie\n")) << resumed.output;
}

} // namespace
