// The one way children are started: a program (arguments passed as they
// are, environment changes, working directory, captured output, exit
// status, time limit and file-size limit) or a function of this program in
// a forked copy, with the same options.
#include "ChildProcess.h"
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Starts real children and checks what wait() gives back: the exit status, the captured text and,
// through timedOut(), whether the limit ended them. The two table tests pair options with an
// expected status and output and run each row in a loop, one starting programs and the other
// functions in a forked copy. The other tests cover the file-size limit, stopping, destruction and
// a parent that ends first. A child inherits this process's environment, so variables are set here
// before it starts and removed when the test is done.
TEST(ChildProcess, RunsWithTheGivenOptions)
{
  const std::string dir = testing_support::freshDirectory("child-process");
  ::setenv("ONDALUME_CHILD_KEPT", "kept", 1);
  ::setenv("ONDALUME_CHILD_REMOVED", "there", 1);
  const struct {
    const char* name;
    // Filled by position: argv, environment, workingDirectory, captureOutput. An environment entry
    // NAME=value sets a variable, split at the first '=' so that a value may hold another; a bare
    // NAME removes it, and NAME= leaves it empty.
    ChildOptions options;
    // As a shell reports it: the exit code itself, 127 for a program not found, 128 plus the
    // number for a signal, so SIGTERM (15) gives 143.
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
    // Holds for the missing program too: that failure shows as status 127 from wait(), not as a
    // failed start.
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
  // The shell outlives the stopped head and prints head's status, so the child's own status is
  // that of echo, 0, and the failure is seen in the output.
  options.argv = {"sh", "-c", "head -c 100000 /dev/zero > big; echo $?"};
  options.workingDirectory = dir;
  options.captureOutput = true;
  options.fileSizeLimit = 4096;
  const RunResult r = ChildProcess(options).wait(20s);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output, "0\n") << "the write went through";
  // The write is cut, not refused whole: the first 4096 of the 100000 bytes fit and stay in the
  // file.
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
  // 128 + 9 = 137, a status sleep would not give by ending on its own.
  EXPECT_EQ(r.status, 128 + SIGKILL);
  // Far below the 30 seconds of the sleep, so wait() cannot have sat it out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(late.running());

  ChildProcess stopped(options);
  EXPECT_TRUE(stopped.running());
  stopped.stop(SIGTERM);
  // No wait() comes between, so stop() must return only once the child has ended.
  EXPECT_FALSE(stopped.running());
  // The status is kept after stop(), so a later wait() still gives it: 128 + 15 = 143.
  EXPECT_EQ(stopped.wait().status, 128 + SIGTERM);

  // One still running when it goes is ended, not left behind.
  pid_t left;
  {
    ChildProcess goes(options);
    left = goes.pid();
  }
  // Signal 0 sends nothing and only asks whether the process exists. A zombie still counts as
  // existing, so the destructor must reap the child as well as end it.
  EXPECT_NE(::kill(left, 0), 0) << "process " << left << " still there";
}

// The file an open descriptor of this process refers to.
std::string fileOf(int fd)
{
  // With an error code, a link that cannot be read gives an empty path instead of a throw, and so
  // compares unequal to /dev/null.
  std::error_code error;
  // /proc/self is whichever process asks, so a body run in the child sees the child's descriptors.
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST(ChildProcess, RunsAFunctionWithTheGivenOptions)
{
  const std::string dir = testing_support::freshDirectory("child-function");
  ::setenv("ONDALUME_CHILD_REMOVED", "there", 1);
  const std::string here = fs::current_path().string();
  const auto options = [](bool captured) {
    ChildOptions o;
    o.captureOutput = captured;
    return o;
  };
  ChildOptions moved = options(true);
  moved.environment = {"ONDALUME_CHILD_SET=a=b", "ONDALUME_CHILD_REMOVED"};
  moved.workingDirectory = dir;
  ChildOptions discarded;
  discarded.discardOutput = true;
  ChildOptions grouped;
  grouped.ownProcessGroup = true;
  const struct {
    const char* name;
    std::function<int()> body;
    ChildOptions options;
    int status;
    std::string output;
  } rows[] = {
    {"its return value is the status, its buffered output is written",
     [] {
       // Captured stdout is not a terminal, so this stays in the buffer until the child flushes it
       // at its end. stderr is unbuffered and comes first, hence "err" before "out".
       std::printf("out\n");
       std::fprintf(stderr, "err\n");
       return 3;
     },
     options(true), 3, "err\nout\n"},
    {"a throw is status 1 with its message",
     []() -> int { throw std::runtime_error("broken here"); },
     options(true), 1, std::string(program_invocation_short_name) + ": broken here\n"},
    {"environment and working directory",
     [] {
       // Null once removed, and null must not reach printf's %s.
       const char* removed = std::getenv("ONDALUME_CHILD_REMOVED");
       std::printf("%s,%s,%s\n", std::getenv("ONDALUME_CHILD_SET"), removed ? removed : "unset",
                   fs::current_path().c_str());
       return 0;
     },
     moved, 0, "a=b,unset," + fs::canonical(dir).string() + "\n"},
    {"output discarded",
     [] { return fileOf(STDOUT_FILENO) == "/dev/null" && fileOf(STDERR_FILENO) == "/dev/null" ? 0 : 1; },
     discarded, 0, ""},
    {"output not discarded unless asked",
     [] { return fileOf(STDOUT_FILENO) == "/dev/null" ? 0 : 1; },
     options(true), 1, ""},
    {"a process group of its own", [] { return ::getpgrp() == ::getpid() ? 0 : 1; }, grouped, 0, ""},
    {"this process's group unless asked", [] { return ::getpgrp() == ::getpid() ? 0 : 1; }, options(false), 1, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ChildProcess child(row.body, row.options);
    ASSERT_GT(child.pid(), 0);
    const RunResult r = child.wait(20s);
    EXPECT_FALSE(child.timedOut());
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_EQ(r.output, row.output);
  }
  // What the children changed was theirs alone.
  EXPECT_STREQ(std::getenv("ONDALUME_CHILD_REMOVED"), "there");
  EXPECT_EQ(std::getenv("ONDALUME_CHILD_SET"), nullptr);
  EXPECT_EQ(fs::current_path().string(), here);
  ::unsetenv("ONDALUME_CHILD_REMOVED");
}

// Whether signals sent to a process wait to be taken (the masks SigPnd and
// ShdPnd in /proc/PID/status).
bool hasSignalsPending(pid_t pid)
{
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if ((line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0) &&
        line.find_first_not_of("0\t ", 7) != std::string::npos)
      return true;
  return false;
}

// A child that is to end with its parent ends when the parent does, even
// left to run on its own (released); one that is not outlives it.
TEST(ChildProcess, EndsWithItsParentWhenAsked)
{
  for (const bool endWithParent : {true, false}) {
    SCOPED_TRACE(endWithParent ? "ends with its parent" : "outlives its parent");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ChildProcess parent(
      [&] {
        ChildOptions options;
        options.argv = {"sleep", "30"};
        options.endWithParent = endWithParent;
        ChildProcess child(options);
        const pid_t pid = child.release();
        return ::write(fds[1], &pid, sizeof pid) == ssize_t(sizeof pid) ? 0 : 1;
      },
      {});
    ::close(fds[1]);
    pid_t left = -1;
    const ssize_t got = ::read(fds[0], &left, sizeof left);
    ::close(fds[0]);
    ASSERT_EQ(got, ssize_t(sizeof left));
    ASSERT_GT(left, 0);
    EXPECT_EQ(parent.wait(20s).status, 0);
    // A parent signals such children as it ends, before it can be waited
    // for: by now the one to end with it has its signal, and the other,
    // having none, goes on.
    if (endWithParent) {
      EXPECT_TRUE(testing_support::waitUntil([&] { return testing_support::processEnded(left); })) << "still running";
    } else {
      EXPECT_FALSE(testing_support::processEnded(left));
      EXPECT_FALSE(hasSignalsPending(left));
    }
    ::kill(left, SIGKILL);
  }
}

} // namespace
