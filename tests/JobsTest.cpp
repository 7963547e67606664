// Recording shared out to workers, piece by piece: the report line format
// and its round trip, the progress display fed with reports, the worker
// processes and their pipes, and a worker's failure reaching the user.
#include "ChildProcess.h"
#include "JobProtocol.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "TestSupport.h"
#include "WorkerProcesses.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = JobEvent::Kind;

namespace {

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// Text that would break a line format with a naive split: separators,
// line ends and the escape character, alone and in the sequences the
// escaping writes.
const std::vector<std::string> awkward = {
  "",  "plain", "a\tb", "a\nb", "\t\n", "back\\slash", "\\t not a tab", "\\n not a newline",
  "ends in \\", "\\\t\\\n", "\r\n", "é ü",
};

TEST(JobProtocol, FieldsSurviveTheRoundTrip)
{
  for (const std::string& a : awkward)
    for (const std::string& b : awkward) {
      const std::vector<std::string> fields = {a, b, "last"};
      const std::string line = joinFields(fields);
      SCOPED_TRACE(line);
      EXPECT_EQ(line.find('\n'), std::string::npos) << "a line end inside the line";
      EXPECT_EQ(splitFields(line), fields);
    }
}

TEST(JobProtocol, EventsSurviveTheRoundTrip)
{
  for (const std::string& text : awkward) {
    SCOPED_TRACE(joinFields({text}));
    const JobEvent events[] = {
      {Kind::Begin, text, text + "part0-1.mpg", ""},
      {Kind::Frame, "", "", ""},
      {Kind::End, text, "part0-1.mpg", ""},
      {Kind::Fail, text, "part3-2.mpg", "cannot open " + text},
      {Kind::Fail, "", "", text},
      {Kind::Error, "", "", text},
    };
    for (const JobEvent& event : events) {
      const std::string line = encodeEvent(event);
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
      const std::optional<JobEvent> back = parseEvent(line);
      ASSERT_TRUE(back.has_value()) << line;
      EXPECT_TRUE(*back == event) << line;
    }
  }
}

// The lines as the header describes them, and lines that are no event.
TEST(JobProtocol, LinesAreTabSeparatedWords)
{
  EXPECT_EQ(encodeEvent({Kind::Begin, "", "part0-1.mpg", ""}), "begin\t\tpart0-1.mpg");
  EXPECT_EQ(encodeEvent({Kind::Frame, "", "", ""}), "frame");
  EXPECT_EQ(encodeEvent({Kind::End, "data", "part0-1.mpg", ""}), "end\tdata\tpart0-1.mpg");
  EXPECT_EQ(encodeEvent({Kind::Fail, "data", "part3-2.mpg", "no\tfile"}), "fail\tdata\tpart3-2.mpg\tno\\tfile");
  EXPECT_EQ(encodeEvent({Kind::Error, "", "", "lost"}), "error\tlost");
  for (const char* line : {"", "begin", "begin\tdata", "frame\textra", "end\ta\tb\tc", "fail\ta\tb",
                            "error", "finished\ta\tb", "Begin\t\tpart0-1.mpg"})
    EXPECT_FALSE(parseEvent(line).has_value()) << joinFields({line});
}

// The display runs in a child so that its standard error can be read.
RunResult display(const std::vector<std::string>& lines, bool workerFailed, const Unusable& unusable)
{
  ChildOptions options;
  options.captureOutput = true;
  return ChildProcess(
           [&] {
             JobsProgress progress({{"", "", "part0-1.mpg"}, {"", "", "part3-2.mpg"}}, false, unusable);
             for (const std::string& line : lines)
               progress.line(line);
             return progress.finish(workerFailed);
           },
           options)
    .wait(20s);
}

TEST(JobsProgress, ShowsTheWorkersReports)
{
  const std::string begin = encodeEvent({Kind::Begin, "", "part0-1.mpg", ""});
  const std::string frame = encodeEvent({Kind::Frame, "", "", ""});
  const std::string end = encodeEvent({Kind::End, "", "part0-1.mpg", ""});
  const std::string fail = encodeEvent({Kind::Fail, "/study/a", "part3-2.mpg", "cannot\topen\nthe file"});
  const std::string error = encodeEvent({Kind::Error, "", "", "no scene\tfor you"});
  const auto r = display({begin, frame, frame, frame, end, fail, "garbage\tline", error}, true,
                         {{"/study/gone", "data directory does not exist"}});
  EXPECT_EQ(r.status, 1) << r.output;
  // Messages are shown on one line each, wherever a worker broke them.
  const std::string expected[] = {
    "/study/gone: data directory does not exist\n",
    "part0-1.mpg ",
    "/study/a: part3-2.mpg failed: cannot open the file\n",
    "a worker     failed: no scene for you\n",
    "3 frames in 0:0",
    "ondalume: /study/gone failed: data directory does not exist\n",
    "ondalume: /study/a: part3-2.mpg failed: cannot open the file\n",
    "ondalume: a worker failed: no scene for you\n",
  };
  size_t from = 0;
  for (const std::string& part : expected) {
    const size_t at = r.output.find(part, from);
    EXPECT_NE(at, std::string::npos) << "no '" << part << "' in order in:\n" << r.output;
    if (at != std::string::npos)
      from = at + part.size();
  }
  EXPECT_FALSE(contains(r.output, "stopped before")) << "the cause is known:\n" << r.output;
}

TEST(JobsProgress, StatusFromFailuresAndWorkers)
{
  const std::string done[] = {
    encodeEvent({Kind::Begin, "", "part0-1.mpg", ""}),
    encodeEvent({Kind::Frame, "", "", ""}),
    encodeEvent({Kind::End, "", "part0-1.mpg", ""}),
  };
  const std::vector<std::string> movieMade(std::begin(done), std::end(done));
  const struct {
    const char* name;
    Unusable unusable;
    bool workerFailed;
    int status;
    const char* says;
  } rows[] = {
    {"all made", {}, false, 0, "1 frames in"},
    {"an unusable data set fails the run", {{"/study/gone", "why"}}, false, 1, "ondalume: /study/gone failed: why\n"},
    {"a worker that stopped without a word", {}, true, 1, "ondalume: a worker stopped before its movies were done\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = display(movieMade, row.workerFailed, row.unusable);
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_TRUE(contains(r.output, row.says)) << r.output;
    EXPECT_EQ(contains(r.output, "ondalume: "), row.status != 0) << r.output;
  }
}

// Writes all of text to fd.
void put(int fd, const std::string& text)
{
  for (size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0)
      return;
    sent += size_t(n);
  }
}

// Each worker's lines arrive whole and in its order, however they were cut
// into writes; the result says whether every worker exited with 0.
TEST(WorkerProcesses, LinesArriveWholeAndStatusesCount)
{
  const WorkerBody inPieces = [](int out) {
    for (const char* piece : {"a1", "\na", "2\na3\n"}) {
      put(out, piece);
      std::this_thread::sleep_for(30ms);
    }
    return 0;
  };
  const WorkerBody atOnce = [](int out) {
    put(out, "b1\nb2\n");
    return 0;
  };
  const WorkerBody silentFailure = [](int) { return 3; };
  const WorkerBody killed = [](int out) {
    put(out, "c1\n");
    ::raise(SIGKILL);
    return 0;
  };
  const struct {
    const char* name;
    std::vector<WorkerBody> bodies;
    bool allSucceeded;
    std::map<char, std::vector<std::string>> lines;
  } rows[] = {
    {"two that succeed", {inPieces, atOnce}, true, {{'a', {"a1", "a2", "a3"}}, {'b', {"b1", "b2"}}}},
    {"one exits with 3", {atOnce, silentFailure}, false, {{'b', {"b1", "b2"}}}},
    {"one is killed", {killed, inPieces}, false, {{'a', {"a1", "a2", "a3"}}, {'c', {"c1"}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::map<char, std::vector<std::string>> lines;
    const bool allSucceeded = runWorkers(row.bodies, [&](const std::string& line) {
      lines[line.empty() ? '?' : line[0]].push_back(line);
    });
    EXPECT_EQ(allSucceeded, row.allSucceeded);
    EXPECT_EQ(lines, row.lines);
  }
}

// A line is handed on while its worker still runs: this worker goes on only
// once this process has answered its first line.
TEST(WorkerProcesses, LinesArriveWhileTheWorkerRuns)
{
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const bool allSucceeded = runWorkers(
    {[&](int out) {
      ::close(answer[1]);
      put(out, "waiting\n");
      pollfd p{answer[0], POLLIN, 0};
      return ::poll(&p, 1, 20000) == 1 ? 0 : 1;
    }},
    [&](const std::string& line) {
      if (line == "waiting")
        put(answer[1], "x");
    });
  ::close(answer[0]);
  ::close(answer[1]);
  EXPECT_TRUE(allSucceeded) << "the worker did not hear back";
}

// A worker that fails outside any movie (here: its working directory is
// gone when it makes the data directory absolute) says why, and the run
// fails with that cause rather than a bare "stopped".
TEST(RecordInJobs, AWorkersFailureReachesTheUser)
{
  const std::string dir = testing_support::freshDirectory("jobs-worker-failure");
  ChildOptions options;
  options.captureOutput = true;
  const RunResult r = ChildProcess(
                        [&] {
                          fs::current_path(dir);
                          fs::remove(dir);
                          return recordInJobs({{"data", "movies", "part0-1.mpg"}}, JobDefaults{}, 1);
                        },
                        options)
                        .wait(60s);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: a worker failed: ")) << r.output;
  EXPECT_FALSE(contains(r.output, "stopped before")) << r.output;
}

} // namespace
