// The child-process runner the tests and the benchmark share: arguments
// passed as they are, environment changes, working directory, captured
// output, exit status, time limit and file-size limit.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(ChildProcess, RunsWithTheGivenOptions)
{
  const std::string dir = testing_support::freshDirectory("child-process");
  ::setenv("ONDALUME_CHILD_KEPT", "kept", 1);
  ::setenv("ONDALUME_CHILD_REMOVED", "there", 1);
  const struct {
    const char* name;
    ChildOptions options;
    int status;
    std::string output;
  } rows[] = {
    {"arguments as they are, no shell between",
     {{"printf", "[%s]", "a b", "$HOME", "*"}, {}, "", true},
     0,
     "[a b][$HOME][*]"},
    {"environment set, changed, removed and kept",
     {{"sh", "-c", "echo \"$ONDALUME_CHILD_SET,${ONDALUME_CHILD_REMOVED-unset},$ONDALUME_CHILD_KEPT,$DISPLAY.\""},
      {"ONDALUME_CHILD_SET=a=b", "ONDALUME_CHILD_REMOVED", "DISPLAY="},
      "",
      true},
     0,
     "a=b,unset,kept,.\n"},
    {"working directory", {{"pwd"}, {}, dir, true}, 0, fs::canonical(dir).string() + "\n"},
    {"output and error in order, exit status",
     {{"sh", "-c", "echo out; echo err >&2; exit 3"}, {}, "", true},
     3,
     "out\nerr\n"},
    {"no such program", {{"ondalume-no-such-program"}, {}, "", true}, 127, ""},
    {"killed by a signal", {{"sh", "-c", "kill -TERM $$"}, {}, "", true}, 128 + SIGTERM, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ChildProcess child(row.options);
    ASSERT_GT(child.pid(), 0);
    const RunResult r = child.wait(20s);
    EXPECT_FALSE(child.timedOut());
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_EQ(r.output, row.output);
  }
  ::unsetenv("ONDALUME_CHILD_KEPT");
  ::unsetenv("ONDALUME_CHILD_REMOVED");
}

TEST(ChildProcess, FileSizeLimitStopsTheWrite)
{
  const std::string dir = testing_support::freshDirectory("child-process-fsize");
  ChildOptions options;
  options.argv = {"sh", "-c", "head -c 100000 /dev/zero > big; echo $?"};
  options.workingDirectory = dir;
  options.captureOutput = true;
  options.fileSizeLimit = 4096;
  const RunResult r = ChildProcess(options).wait(20s);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output, "0\n") << "the write went through";
  EXPECT_EQ(fs::file_size(dir + "/big"), 4096u);
}

TEST(ChildProcess, TimeLimitKillsAndStopEnds)
{
  ChildOptions options;
  options.argv = {"sleep", "30"};
  ChildProcess late(options);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = late.wait(300ms);
  EXPECT_TRUE(late.timedOut());
  EXPECT_EQ(r.status, 128 + SIGKILL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(late.running());

  ChildProcess stopped(options);
  EXPECT_TRUE(stopped.running());
  stopped.stop(SIGTERM);
  EXPECT_FALSE(stopped.running());
  EXPECT_EQ(stopped.wait().status, 128 + SIGTERM);

  // One still running when it goes is ended, not left behind.
  pid_t left;
  {
    ChildProcess goes(options);
    left = goes.pid();
  }
  EXPECT_NE(::kill(left, 0), 0) << "process " << left << " still there";
}

} // namespace
