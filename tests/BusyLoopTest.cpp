// The benchmark's busy loops: they run, they spend processor time, and
// stopping them leaves no process behind.
#include "BusyLoop.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Clock ticks of user time the process has spent (/proc/PID/stat, field 14).
long userTicks(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(in, line);
  // The name, field 2, may hold spaces: count from its closing parenthesis.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14 && fields >> field; ++i) {
  }
  long ticks = -1;
  fields >> ticks;
  return ticks;
}

TEST(BusyLoop, SpinsUntilStopped)
{
  for (const int count : {0, 1, 3}) {
    BusyLoop busy(count);
    const std::vector<pid_t> pids = busy.pids();
    ASSERT_EQ(pids.size(), size_t(count));
    for (const pid_t pid : pids) {
      // Each one must be seen spending processor time; a loop that waited
      // would never get there.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (userTicks(pid) <= 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      EXPECT_GT(userTicks(pid), 1) << "busy loop " << pid << " of " << count;
    }
    busy.stop();
    EXPECT_TRUE(busy.pids().empty());
    for (const pid_t pid : pids) {
      errno = 0;
      EXPECT_EQ(::kill(pid, 0), -1) << "busy loop " << pid << " still there";
      EXPECT_EQ(errno, ESRCH);
    }
  }
}

} // namespace
