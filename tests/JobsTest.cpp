// Recording shared out to workers, piece by piece: the report line format
// and its round trip, the progress display fed with reports, the account of
// a dead worker's jobs, the worker processes and their pipes, a worker's
// failure reaching the user, and the manifest that a resumed run reads.
#include "ChildProcess.h"
#include "BuiltInRun.h"
#include "JobLedger.h"
#include "JobProtocol.h"
#include "Manifest.h"
#include "OndalumeConfig.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "RecordRequest.h"
#include "RunFile.h"
#include "TestSupport.h"
#include "WorkerProcesses.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Kind = JobEvent::Kind;

using testing_support::contains;

// A request of one data set: the run in use for the data directory.
static RecordRequest requestFor(const std::string& data, const Unusable& unusable = {})
{
  RecordRequest request;
  request.settings.dataDirectory = data;
  request.unusable = unusable;
  addDataSet(request, resolveDataSet("", data, "", ""), {});
  return request;
}

namespace {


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
      {Kind::Warning, text, "", text + ": 1 of 8 values are NaN or infinite"},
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
             const RecordRequest request = requestFor(testing_support::demoDataDir(), unusable);
             JobsProgress progress(request, {{"", "", "part0-1.mpg"}, {"", "", "part3-2.mpg"}}, false);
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

// Frames of a movie that was not written after all are not counted as made.
TEST(JobsProgress, CountsOnlyTheFramesOfMoviesWritten)
{
  const std::string begin = encodeEvent({Kind::Begin, "", "part0-1.mpg", ""});
  const std::string frame = encodeEvent({Kind::Frame, "", "", ""});
  const std::string end = encodeEvent({Kind::End, "", "part0-1.mpg", ""});
  const std::string failB = encodeEvent({Kind::Fail, "", "part3-2.mpg", "no step"});
  const std::string beginB = encodeEvent({Kind::Begin, "", "part3-2.mpg", ""});
  ChildOptions options;
  options.captureOutput = true;
  const struct {
    const char* name;
    std::function<void(JobsProgress&)> feed;
    const char* says;
    bool lost; // part3-2 not written: named, and the run fails
  } rows[] = {
    {"a failed movie's frames",
     [&](JobsProgress& p) {
       for (const auto& l : {begin, frame, frame, end})
         p.line(l, 0);
       for (const auto& l : {beginB, frame, frame, frame, failB})
         p.line(l, 1);
     },
     "\n2 frames in", true},
    {"frames of two workers, one of which died in its movie",
     [&](JobsProgress& p) {
       p.line(begin, 0);
       p.line(beginB, 1);
       for (int i = 0; i < 3; ++i) {
         p.line(frame, 0);
         p.line(frame, 1);
       }
       p.workerStopped(1, "killed by signal 9 (Killed)", true);
       p.line(end, 0);
     },
     "a worker killed by signal 9 (Killed) while recording part3-2.mpg; a new worker records its movies\n"
     "part0-1.mpg    0.0 s\n3 frames in", false},
    {"the same, its movie given up",
     [&](JobsProgress& p) {
       p.line(begin, 0);
       p.line(beginB, 1);
       for (int i = 0; i < 3; ++i) {
         p.line(frame, 0);
         p.line(frame, 1);
       }
       p.workerStopped(1, "killed", false);
       p.notWritten({"", "", "part3-2.mpg"}, "its worker died");
       p.line(end, 0);
     },
     "\n3 frames in", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = ChildProcess(
                          [&] {
                            const RecordRequest request = requestFor(testing_support::demoDataDir());
                            JobsProgress progress(request, {{"", "", "part0-1.mpg"}, {"", "", "part3-2.mpg"}}, false);
                            row.feed(progress);
                            return progress.finish(false);
                          },
                          options)
                          .wait(20s);
    EXPECT_EQ(r.status, row.lost ? 1 : 0) << r.output;
    EXPECT_TRUE(contains(r.output, row.says)) << r.output;
    EXPECT_EQ(contains(r.output, "ondalume: part3-2.mpg failed: "), row.lost) << r.output;
  }
}

// What becomes of a dead worker's jobs: those finished stay done, its
// temporary file is named for removal, the rest go to a new worker, and a
// movie that two workers died on is given up.
TEST(JobLedger, DeadWorkersJobsAreGivenOnOrUp)
{
  const RecordJob a{"d", "o", "part0-1.mpg"}, b{"d", "o", "part3-2.mpg"}, c{"d", "o", "part5-3.mpg"};
  const auto ev = [](Kind kind, const RecordJob& job, const std::string& message = "") {
    return JobEvent{kind, job.data, job.movie, message};
  };
  using Jobs = std::vector<RecordJob>;
  const struct {
    const char* name;
    std::vector<JobEvent> events;
    int deathsBefore; // workers that died on b before this one
    std::string partial;
    Jobs again, givenUp;
  } rows[] = {
    {"all done", {ev(Kind::Begin, a), ev(Kind::End, a), ev(Kind::Begin, b), ev(Kind::Fail, b, "x"),
                  ev(Kind::Begin, c), ev(Kind::End, c)}, 0, "", {}, {}},
    {"dies in its second movie",
     {ev(Kind::Begin, a), ev(Kind::End, a), ev(Kind::Begin, b), ev(Kind::Partial, b, "o/part3-2.mpg.X.partial")},
     0, "o/part3-2.mpg.X.partial", {b, c}, {}},
    {"dies before its first frame", {ev(Kind::Begin, a), ev(Kind::End, a), ev(Kind::Begin, b)}, 0, "", {b, c}, {}},
    {"dies replaying towards its first movie", {}, 0, "", {a, b, c}, {}},
    {"dies on a movie a worker died on before",
     {ev(Kind::Begin, a), ev(Kind::End, a), ev(Kind::Begin, b), ev(Kind::Partial, b, "p")}, 1, "p", {c}, {b}},
    {"a failed movie is not done again", {ev(Kind::Fail, a, "no step"), ev(Kind::Begin, b)}, 0, "", {b, c}, {}},
    {"one that said why it stopped", {ev(Kind::Begin, a), ev(Kind::End, a), ev(Kind::Error, {}, "no X")}, 0, "",
     {}, {b, c}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    JobLedger ledger;
    for (int i = 0; i < row.deathsBefore; ++i) {
      ledger.assign(10 + i, {b});
      ledger.event(10 + i, ev(Kind::Begin, b));
      EXPECT_EQ(ledger.ended(10 + i, 137).again, Jobs{b});
    }
    ledger.assign(0, {a, b, c});
    for (const JobEvent& e : row.events)
      ledger.event(0, e);
    const JobLedger::Leftovers left = ledger.ended(0, 137);
    EXPECT_EQ(left.partial, row.partial);
    EXPECT_EQ(left.again, row.again);
    Jobs givenUp;
    for (const auto& lost : left.givenUp) {
      givenUp.push_back(lost.job);
      EXPECT_FALSE(lost.reason.empty());
    }
    EXPECT_EQ(givenUp, row.givenUp);
  }
  // Two jobs of one data set and movie into two directories: the events
  // name the first unfinished one.
  JobLedger ledger;
  const RecordJob one{"d", "one", "part0-1.mpg"}, two{"d", "two", "part0-1.mpg"};
  ledger.assign(0, {one, two});
  const RecordJob* first = ledger.event(0, ev(Kind::Begin, one));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->output, "one");
  ledger.event(0, ev(Kind::End, one));
  const RecordJob* second = ledger.event(0, ev(Kind::Begin, two));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->output, "two");
  EXPECT_EQ(ledger.ended(0, 137).again, Jobs{two});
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

// Whether all that was written into a pipe has been read from it.
bool drained(int fd)
{
  int unread = 0;
  return ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0;
}

// Each worker's lines arrive whole and in its order, however they were cut
// into writes; the result says whether every worker exited with 0.
TEST(WorkerProcesses, LinesArriveWholeAndStatusesCount)
{
  // Each piece is read before the next is written, so that the lines
  // arrive cut as they were written.
  const WorkerBody inPieces = [](int out) {
    for (const char* piece : {"a1", "\na", "2\na3\n"}) {
      put(out, piece);
      if (!testing_support::waitUntil([out] { return drained(out); }))
        return 1;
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

// A worker that fails outside any movie (here: its job names a data set
// the request does not hold) says why, and the run fails with that cause
// rather than a bare "stopped".
TEST(RecordInJobs, AWorkersFailureReachesTheUser)
{
  const std::string dir = testing_support::freshDirectory("jobs-worker-failure");
  ChildOptions options;
  options.captureOutput = true;
  const RunResult r = ChildProcess(
                        [&] {
                          // The job names a data set the request does not hold.
                          RecordRequest request;
                          return recordInJobs(request, {{"data", dir, "part0-1.mpg", 3}});
                        },
                        options)
                        .wait(60s);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: a worker failed: ")) << r.output;
  EXPECT_FALSE(contains(r.output, "stopped before")) << r.output;
}

// A data directory of small stand-ins for the input files (the manifest
// looks at names, sizes and times only) and an output directory with one
// movie file.
struct ManifestPlace {
  std::string data, out;
  ManifestPlace()
  {
    const std::string dir = testing_support::freshDirectory("jobs-manifest");
    data = dir + "/data";
    out = dir + "/out";
    fs::create_directories(data);
    fs::create_directories(out);
    for (const std::string& name : {std::string(meshFileName), std::string(borderFileName), timeStepName(10),
                                   timeStepName(20)})
      std::ofstream(data + "/" + name) << name;
    std::ofstream(out + "/part0-1.mpg") << "a movie";
  }
};

// A movie is skipped only when its file is whole and everything it was made
// from is as it was: each change here makes it be recorded again.
TEST(Manifest, MatchesOnlyWhatWouldBeMadeTheSame)
{
  const auto later = [](const std::string& path) {
    fs::last_write_time(path, fs::last_write_time(path) + 1s);
  };
  const struct {
    const char* name;
    std::function<void(const ManifestPlace&, MovieOrigin& now)> change;
    bool holds;
  } rows[] = {
    {"nothing changed", [](auto&, auto&) {}, true},
    {"a speed file grew", [](auto& p, auto&) { std::ofstream(p.data + "/" + timeStepName(20), std::ios::app) << "x"; },
     false},
    {"the mesh was touched", [&](auto& p, auto&) { later(p.data + "/" + meshFileName); }, false},
    {"the border was replaced", [](auto& p, auto&) {
       fs::remove(p.data + "/" + borderFileName);
       std::ofstream(p.data + "/" + borderFileName) << "other";
     }, false},
    {"a speed file appeared", [](auto& p, auto&) { std::ofstream(p.data + "/" + timeStepName(30)) << "new"; }, false},
    {"a speed file went", [](auto& p, auto&) { fs::remove(p.data + "/" + timeStepName(10)); }, false},
    {"another version", [](auto&, auto& now) { now.version += "-next"; }, false},
    {"another format", [](auto&, auto& now) { now.format = "webm"; }, false},
    {"another frame size", [](auto&, auto& now) { now.frameSize = "1024x768"; }, false},
    {"the movie cut short", [](auto& p, auto&) { fs::resize_file(p.out + "/part0-1.mpg", 3); }, false},
    {"the movie gone", [](auto& p, auto&) { fs::remove(p.out + "/part0-1.mpg"); }, false},
    {"the manifest gone", [](auto& p, auto&) { fs::remove(p.out + "/" + Manifest::fileName); }, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ManifestPlace place;
    const RecordRequest request = requestFor(place.data);
    Manifest(place.out).add("part0-1.mpg", originNow(request.dataSets[0], request.settings));
    MovieOrigin now = originNow(request.dataSets[0], request.settings);
    EXPECT_EQ(now.version, ONDALUME_VERSION);
    EXPECT_EQ(now.inputs.size(), 12u) << "three fields for each of the four files";
    row.change(place, now);
    now.inputs = inputsOf(loadRun(place.data));
    EXPECT_EQ(Manifest(place.out).holds("part0-1.mpg", now), row.holds);
    EXPECT_FALSE(Manifest(place.out).holds("part3-2.mpg", now)) << "a movie never entered";
  }
}

// Entries of several movies live side by side; the file is replaced whole,
// leaving no temporary file behind; a damaged manifest holds nothing.
TEST(Manifest, KeepsEveryMovieAndIsReplacedWhole)
{
  const ManifestPlace place;
  std::ofstream(place.out + "/part3-2.mpg") << "another movie";
  const RecordRequest request = requestFor(place.data);
  const MovieOrigin now = originNow(request.dataSets[0], request.settings);
  ManifestBook book(request);
  book.written({"", place.out, "part0-1.mpg"});
  book.written({"", place.out, "part3-2.mpg"});
  std::vector<RecordJob> skipped;
  const std::vector<RecordJob> jobs = {
    {"", place.out, "part0-1.mpg"}, {"", place.out, "part3-2.mpg"}, {"", place.out, "part5-3.mpg"}};
  ManifestBook again(request);
  EXPECT_EQ(jobsLeft(jobs, again, skipped), std::vector<RecordJob>{jobs[2]});
  EXPECT_EQ(skipped, (std::vector<RecordJob>{jobs[0], jobs[1]}));
  EXPECT_EQ(skippedLine(skipped, defaultMovieFormat()), "skipped, already recorded: part0-1.mpg, part3-2.mpg");
  EXPECT_EQ(skippedLine(skipped, parseMovieFormat("mp4")), "skipped, already recorded: part0-1.mp4, part3-2.mp4");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(place.out))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".ondalume-manifest", "part0-1.mpg", "part3-2.mpg"}));

  for (const std::string damaged : {"", "not a manifest\n", "ondalume manifest 1\npart0-1.mpg\tmany\n"}) {
    std::ofstream(place.out + "/" + Manifest::fileName) << damaged;
    EXPECT_FALSE(Manifest(place.out).holds("part0-1.mpg", now)) << damaged;
  }
}

} // namespace
