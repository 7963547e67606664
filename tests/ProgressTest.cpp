// The live progress line as a terminal shows it, read off a pseudo-terminal:
// its bar, the time spent and the time left, from the start to the end; and
// record drawing it there.
#include "DemoData.h"
#include "Progress.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Printed {
  std::string text;
  int status = -1; // the exit status; -1 when it did not exit
};

// What body prints in a child whose standard streams are a pseudo-terminal,
// read until the child is gone, and its exit status (body's result).
Printed onTerminal(const std::function<int()>& body)
{
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const int status = body();
    std::fflush(nullptr);
    _exit(status);
  }
  Printed printed;
  if (pid < 0) {
    ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
    return printed;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0)
      printed.text.append(buffer, size_t(n));
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break; // EIO: the child's side of the terminal is closed
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    printed.status = WEXITSTATUS(status);
  return printed;
}

struct DrawnLine {
  int filled = 0; // the bar's '#'
  std::string what, elapsed, remaining;
};

// The progress lines drawn, in order: each begins with a return and an
// erase of the line.
std::vector<DrawnLine> drawnLines(const std::string& text)
{
  static const std::regex line(R"(^\[([#.]{24})\] (.*)  elapsed (\d+:\d\d)  remaining (\?|\d+:\d\d))");
  std::vector<DrawnLine> lines;
  const std::string start = "\r\033[K";
  for (size_t at = text.find(start); at != std::string::npos;) {
    const size_t next = text.find(start, at + start.size());
    const std::string part = text.substr(at + start.size(), next - at - start.size());
    std::smatch m;
    if (std::regex_search(part, m, line))
      lines.push_back({int(std::count(m[1].first, m[1].second, '#')), m[2], m[3], m[4]});
    at = next;
  }
  return lines;
}

// The line of a recording of so many frames, with so many done after so
// many seconds on a clock the test sets: the time left is the time spent
// over the frames done times the frames still to do; halfway it is the time
// spent, at the end none.
TEST(ProgressLine, ShowsTheTimeLeftOnATerminal)
{
  const struct {
    int total, done;
    double seconds;
    int filled; // of the bar's 24
    const char* elapsed;
    const char* remaining;
  } cases[] = {
    {10, 0, 5, 0, "0:05", "?"},       // nothing done: no estimate
    {10, 5, 30, 12, "0:30", "0:30"},  // halfway
    {12, 3, 20, 6, "0:20", "1:00"},   // a quarter
    {10, 10, 61, 24, "1:01", "0:00"}, // the end
  };
  const Printed printed = onTerminal([&] {
    if (!isatty(STDERR_FILENO))
      return 2;
    for (size_t k = 0; k < std::size(cases); ++k) {
      double now = 1000;
      ProgressLine line(cases[k].total, true, [&now] { return now; });
      for (int i = 0; i < cases[k].done; ++i)
        line.frameWritten();
      now += cases[k].seconds;
      line.draw("case " + std::to_string(k));
      line.clear();
      line.summary();
    }
    return 0;
  });
  ASSERT_EQ(printed.status, 0) << printed.text;
  const std::vector<DrawnLine> lines = drawnLines(printed.text);
  ASSERT_EQ(lines.size(), std::size(cases)) << printed.text;
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    EXPECT_EQ(lines[k].what, "case " + std::to_string(k));
    EXPECT_EQ(lines[k].filled, cases[k].filled);
    EXPECT_EQ(lines[k].elapsed, cases[k].elapsed);
    EXPECT_EQ(lines[k].remaining, cases[k].remaining);
    // The summary after it, on a line of its own.
    const std::string summary = std::to_string(cases[k].done) + " frames in " + cases[k].elapsed + "\r\n";
    EXPECT_NE(printed.text.find(summary), std::string::npos) << summary << " in:\n" << printed.text;
  }
}

// record on a terminal draws the line over the movie it writes, from its
// first frame (no estimate yet), and replaces it with the movie's line.
TEST(ProgressLine, RecordDrawsItOnATerminal)
{
  const std::string data = testing_support::freshDirectory("progress-data");
  std::ofstream(data + "/run.toml") << smallRun;
  demo::writeDataset(loadRun(data));
  const std::string out = testing_support::freshDirectory("progress-out");
  const std::string program = testing_support::ondalumeProgram();
  const Printed printed = onTerminal([&] {
    execl(program.c_str(), program.c_str(), "record", "--data", data.c_str(), "--output", out.c_str(), "peak",
          static_cast<char*>(nullptr));
    return 127;
  });
  ASSERT_EQ(printed.status, 0) << printed.text;
  const std::vector<DrawnLine> lines = drawnLines(printed.text);
  ASSERT_FALSE(lines.empty()) << "no progress line in:\n" << printed.text;
  EXPECT_NE(lines.front().what.find("part9-1.mpg frame 0/"), std::string::npos) << lines.front().what;
  EXPECT_EQ(lines.front().remaining, "?");
  EXPECT_TRUE(std::regex_search(printed.text, std::regex("\r\033\\[Kpeak +part9-1\\.mpg +[0-9]+ frames ")))
    << printed.text;
}

} // namespace
