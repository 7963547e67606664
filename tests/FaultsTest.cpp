// Faults and bad input, driving the real program headless: each row builds
// a small data directory (links to the demo files plus the odd broken one)
// or a damaged output place, runs "ondalume record" with DISPLAY empty and a
// time limit, and checks the exit status, the message and the files left.
#include "ChildProcess.h"
#include "BuiltInRun.h"
#include "FrameEncoder.h"
#include "FrameSize.h"
#include "PausedProcess.h"
#include "PeakMemory.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using testing_support::bytesOf;
using testing_support::filesIn;

using testing_support::contains;
using testing_support::partialFilesIn;

namespace {

const std::string program = testing_support::ondalumeProgram();
const std::string demo = testing_support::demoDataDir();
const std::string earlierMovie = "the good movie of an earlier run";



// The program, started without a shell, with DISPLAY empty so that it starts
// its own X server, standard output and error going to one file; in a
// process group of its own, so that it may be paused (PausedProcess).
constexpr long long noFileSizeLimit = -1;

ChildProcess startProgram(const std::vector<std::string>& args, long long fileSizeLimit = noFileSizeLimit)
{
  ChildOptions options;
  options.argv = {program};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.environment = {"DISPLAY="};
  options.captureOutput = true;
  options.fileSizeLimit = fileSizeLimit;
  options.ownProcessGroup = true;
  return ChildProcess(options);
}

// The children of a process that are X servers (xServers) or that are not,
// from /proc/PID/stat: pid (comm) state ppid ...
std::vector<pid_t> childrenOf(pid_t parent, bool xServers)
{
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string stat = bytesOf(entry.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || contains(stat.substr(0, close), "(Xvfb") != xServers)
      continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent)
      found.push_back(pid_t(std::stoi(name)));
  }
  return found;
}

// The Xvfb a child started, if any.
pid_t xServerOf(pid_t child)
{
  const std::vector<pid_t> servers = childrenOf(child, true);
  return servers.empty() ? 0 : servers.front();
}

testing_support::RunResult record(const std::vector<std::string>& args, std::chrono::seconds limit = 300s,
                                  long long fileSizeLimit = noFileSizeLimit)
{
  std::vector<std::string> full = {"record"};
  full.insert(full.end(), args.begin(), args.end());
  ChildProcess child = startProgram(full, fileSizeLimit);
  auto result = child.wait(limit);
  EXPECT_FALSE(child.timedOut()) << "still running after " << limit.count() << " s: " << result.output;
  return result;
}

// A data directory of links to the demo files.
std::string linkedDataDirectory(const std::string& name)
{
  const std::string dir = testing_support::freshDirectory(name);
  for (const auto& entry : fs::directory_iterator(demo))
    if (entry.path().extension() == ".bin" || entry.path().extension() == ".vtk")
      fs::create_symlink(entry.path(), fs::path(dir) / entry.path().filename());
  return dir;
}

// Replaces a link with a file of the given size (sparse, so cheap).
void replaceWithFileOfSize(const std::string& path, long long bytes)
{
  fs::remove(path);
  std::ofstream(path, std::ios::binary).close();
  fs::resize_file(path, bytes);
}

void replaceWithText(const std::string& path, const std::string& text)
{
  fs::remove(path);
  std::ofstream(path, std::ios::binary) << text;
}

std::string demoBorder()
{
  return bytesOf(demo + "/" + borderFileName);
}

std::string withLine(std::string text, const std::string& from, const std::string& to)
{
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// An output directory holding one movie of an earlier run.
std::string outputWithEarlierMovie(const std::string& dir, const std::string& movie = "part0-1.mpg")
{
  std::ofstream(dir + "/" + movie) << earlierMovie;
  return dir;
}

std::string speedFile(const std::string& dir, int step)
{
  return timeStepFileName(dir, step);
}

// Input faults: reported by file name and problem before anything is written.
TEST(Faults, BadInputIsReportedByNameAndNothingIsWritten)
{
  const std::string tooBig = std::to_string(volumeFileBytes + 1);
  const std::string tooSmall = std::to_string(volumeFileBytes - 1);
  const std::string expected = "bytes, expected " + std::to_string(volumeFileBytes);
  const std::string border = borderFileName, mesh = meshFileName;
  const std::string step10 = timeStepName(10);
  const struct {
    const char* name;
    std::function<void(const std::string& dataDir)> damage;
    std::string sequence;
    std::vector<std::string> message; // after the data directory
  } rows[] = {
    {"mesh missing", [&](auto& d) { fs::remove(d + "/" + mesh); }, "prev",
     {"/" + mesh + ": cannot open: No such file or directory"}},
    {"border missing", [&](auto& d) { fs::remove(d + "/" + border); }, "prev",
     {"/" + border + ": cannot open: No such file or directory"}},
    {"speed file missing", [&](auto& d) { fs::remove(d + "/" + step10); }, "speed",
     {"/" + step10 + ": cannot open: No such file or directory"}},
    {"speed file a dangling link", [&](auto& d) { fs::remove(d + "/" + step10); fs::create_symlink(d + "/gone", d + "/" + step10); },
     "speed", {"/" + step10 + ": cannot open: No such file or directory"}},
    {"mesh one byte short", [&](auto& d) { replaceWithFileOfSize(d + "/" + mesh, volumeFileBytes - 1); }, "prev",
     {"/" + mesh + ": " + tooSmall + " " + expected}},
    {"mesh one byte long", [&](auto& d) { replaceWithFileOfSize(d + "/" + mesh, volumeFileBytes + 1); }, "prev",
     {"/" + mesh + ": " + tooBig + " " + expected}},
    {"mesh empty", [&](auto& d) { replaceWithFileOfSize(d + "/" + mesh, 0); }, "prev",
     {"/" + mesh + ": 0 " + expected}},
    {"mesh a directory", [&](auto& d) { fs::remove(d + "/" + mesh); fs::create_directory(d + "/" + mesh); }, "prev",
     {"/" + mesh + ": a directory, not a regular file"}},
    {"speed file one byte short", [&](auto& d) { replaceWithFileOfSize(d + "/" + step10, volumeFileBytes - 1); },
     "speed", {"/" + step10 + ": " + tooSmall + " " + expected}},
    {"speed file one byte long", [&](auto& d) { replaceWithFileOfSize(d + "/" + step10, volumeFileBytes + 1); },
     "speed", {"/" + step10 + ": " + tooBig + " " + expected}},
    {"speed file empty", [&](auto& d) { replaceWithFileOfSize(d + "/" + step10, 0); }, "speed",
     {"/" + step10 + ": 0 " + expected}},
    {"border not legacy VTK", [&](auto& d) { replaceWithText(d + "/" + border, "solid border\nfacet normal 0 0 1\n"); },
     "prev", {"/" + border + ": not a legacy VTK file"}},
    {"border empty", [&](auto& d) { replaceWithText(d + "/" + border, ""); }, "prev",
     {"/" + border + ": not a legacy VTK file"}},
    {"border truncated in its points", [&](auto& d) { replaceWithText(d + "/" + border, demoBorder().substr(0, 4000)); },
     "prev", {"/" + border + ": line 199: the file ends inside the POINTS list: "}},
    {"border truncated before its lines",
     [&](auto& d) { const std::string b = demoBorder(); replaceWithText(d + "/" + border, b.substr(0, b.find("LINES"))); },
     "prev", {"/" + border + ": line 366: no border lines in it"}},
    {"border with a huge point count",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "POINTS 360", "POINTS 2000000000")); },
     "prev", {"/" + border + ": line 5: count '2000000000' of POINTS does not fit a file of"}},
    {"border with a point count beyond int",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "POINTS 360", "POINTS 99999999999")); },
     "prev", {"/" + border + ": line 5: count '99999999999' of POINTS"}},
    {"border with a negative point count",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "POINTS 360", "POINTS -7")); }, "prev",
     {"/" + border + ": line 5: count '-7' of POINTS"}},
    {"border with a huge line list",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "LINES 1 362", "LINES 1 900000000")); },
     "prev", {"/" + border + ": line 366: count '900000000' of LINES"}},
    {"border with a word for a count",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "LINES 1 362", "LINES one 362")); },
     "prev", {"/" + border + ": line 366: count 'one' of LINES"}},
    {"border binary with junk data",
     [&](auto& d) {
       replaceWithText(d + "/" + border, "# vtk DataFile Version 3.0\njunk\nBINARY\nDATASET POLYDATA\nPOINTS 8 float\n" +
                                             std::string(200, '\xff'));
     },
     "prev", {"/" + border + ": byte 71: coordinate 0 of point 0 is not finite"}},
    // Damage that crashed VTK's legacy reader, or was drawn from memory
    // beyond the points; the demo's list of lines is line 367.
    {"border with a negative point index",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "361 0 1 2 ", "361 0 -5 2 ")); }, "prev",
     {"/" + border + ": line 367: point index -5 of cell 0 is outside the 360 points"}},
    {"border with a cell larger than its list",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), "361 0 1 2 ", "5000 0 1 2 ")); }, "prev",
     {"/" + border + ": line 367: cell 0 of LINES has 5000 points, more than the 361 values left of its list of 362"}},
    {"border cut early in its lines",
     [&](auto& d) { const std::string b = demoBorder(); replaceWithText(d + "/" + border, b.substr(0, b.find("LINES") + 24)); },
     "prev", {"/" + border + ": line 367: the file ends inside the LINES list: 5 of 362 values there"}},
    {"border cut late in its lines",
     [&](auto& d) { const std::string b = demoBorder(); replaceWithText(d + "/" + border, b.substr(0, b.size() - 6)); },
     "prev", {"/" + border + ": line 367: the file ends inside the LINES list: 360 of 362 values there"}},
    {"border with 5 million digits after a short lines header",
     [&](auto& d) {
       const std::string b = demoBorder();
       replaceWithText(d + "/" + border, b.substr(0, b.find("LINES")) + "LINES 1 362\n" + std::string(5000000, '7') + "\n");
     },
     "prev", {"/" + border + ": line 367: a word of more than 64 characters, longer than any number"}},
    {"border with a point index beyond its points",
     [&](auto& d) { replaceWithText(d + "/" + border, withLine(demoBorder(), " 359 0\n", " 99999 0\n")); }, "prev",
     {"/" + border + ": line 367: point index 99999 of cell 0 is outside the 360 points"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string data = linkedDataDirectory("faults-input");
    row.damage(data);
    const std::string out = outputWithEarlierMovie(testing_support::freshDirectory("faults-input-out"));
    outputWithEarlierMovie(out, "part3-1.mpg");
    const auto r = record({"--data", data, "--output", out, row.sequence}, 60s);
    EXPECT_EQ(r.status, 1) << r.output;
    for (const std::string& part : row.message)
      EXPECT_TRUE(contains(r.output, "ondalume: " + data + part)) << "expected: " << data + part << "\ngot: " << r.output;
    EXPECT_FALSE(contains(r.output, "vtkDataReader")) << "the reader's own output reaches the user: " << r.output;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"part0-1.mpg", "part3-1.mpg"}));
    EXPECT_TRUE(bytesOf(out + "/part0-1.mpg") == earlierMovie) << "the earlier movie was changed";
    EXPECT_TRUE(bytesOf(out + "/part3-1.mpg") == earlierMovie) << "the earlier movie was changed";
  }
}

// --data and --output take any path as one word: nothing in it is
// interpreted by a shell.
// Movies shared among workers: a movie whose speed file is missing fails
// alone, the others are made, and the run's status and message name it.
TEST(Faults, WorkersGoOnPastAFailedMovie)
{
  const std::string data = linkedDataDirectory("faults-jobs");
  const std::string step60 = speedFile(data, 60);
  fs::remove(step60);
  const std::string out = testing_support::freshDirectory("faults-jobs-out");
  const auto r = record({"--jobs", "2", "--data", data, "--output", out, "part3-2", "part0-1", "part3-1.mpg"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: part3-2.mpg failed: " + step60 + ": cannot open")) << r.output;
  EXPECT_EQ(filesIn(out), (std::vector<std::string>{"part0-1.mpg", "part3-1.mpg"}));
  EXPECT_EQ(testing_support::probeMovie(out + "/part3-1.mpg").frames, 75);
}

// The worker processes of a run (its children that are not X servers).
std::vector<pid_t> workersOf(pid_t parent)
{
  return childrenOf(parent, false);
}

// Whether a process has a temporary file open.
bool writesTemporary(pid_t pid)
{
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (contains(fs::read_symlink(fd.path(), error).string(), ".partial"))
      return true;
  return false;
}

// A worker killed in the middle of a movie, or its X server killed: its
// temporary file goes, a new worker records what it had not finished, and
// the run ends with every movie whole.
TEST(Faults, ADeadWorkersMoviesAreRecordedByAnother)
{
  const std::vector<std::string> movies{"part0-1.mpg", "part2-1.mpg", "part3-1.mpg", "part3-2.mpg"};
  const std::map<std::string, int> frames{{"part0-1.mpg", 30}, {"part2-1.mpg", 91}, {"part3-1.mpg", 75},
                                          {"part3-2.mpg", 60}};
  const struct {
    const char* name;
    bool server; // kill the worker's X server rather than the worker
    const char* says;
  } rows[] = {
    {"worker killed", false, "a worker killed by signal 9 (Killed) while recording "},
    // Xlib ends the worker at its next call to the server, if it makes one:
    // drawing off-screen needs none, so the worker may finish its movies.
    {"its X server killed", true, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = testing_support::freshDirectory("faults-dead-worker");
    ChildProcess child =
      startProgram({"record", "--jobs", "2", "--data", demo, "--output", out, "part0-1", "part2-1", "part3-1", "part3-2"});
    // Kill a worker that has a movie's temporary file open, paused as it
    // is looked at so that it is still writing that movie when it dies.
    pid_t victim = 0;
    testing_support::waitUntil(
      [&] {
        for (pid_t worker : workersOf(child.pid())) {
          const PausedProcess paused(worker);
          if (paused.ended() || !writesTemporary(worker))
            continue;
          const pid_t target = row.server ? xServerOf(worker) : worker;
          if (target <= 0)
            continue;
          victim = target;
          ::kill(victim, SIGKILL);
          return true;
        }
        return false;
      },
      120s);
    ASSERT_GT(victim, 0) << "no worker was seen writing";
    const auto r = child.wait(300s);
    ASSERT_FALSE(child.timedOut()) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    if (row.says) {
      EXPECT_TRUE(contains(r.output, row.says)) << r.output;
    }
    if (row.says || contains(r.output, "a worker exited with status 1")) {
      EXPECT_TRUE(contains(r.output, "; a new worker records its movies\n")) << r.output;
    }
    EXPECT_EQ(filesIn(out), movies) << "every movie, no temporary file left";
    int total = 0;
    for (const auto& [movie, count] : frames) {
      EXPECT_EQ(testing_support::probeMovie(out + "/" + movie).frames, count) << movie;
      total += count;
    }
    EXPECT_TRUE(contains(r.output, "\n" + std::to_string(total) + " frames in")) << "frames made, counted once:\n"
                                                                                   << r.output;
  }
}

TEST(Faults, PathsWithSpacesAndQuotesAreTakenAsTheyAre)
{
  const std::string base = testing_support::freshDirectory("faults-odd-paths");
  const std::string odd = "it's a \"data\" dir $(touch pwned) `touch pwned2` ; * ?";
  const std::string data = base + "/" + odd;
  fs::rename(linkedDataDirectory("faults-odd-source"), data);
  const std::string out = base + "/movies -- \"out\" 'here'";
  fs::create_directories(out);
  const auto r = startProgram({"record", "--data=" + data, "--output", out, "prev2"}).wait(120s);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(testing_support::probeMovie(out + "/part1-1.mpg").frames, 45);
  EXPECT_EQ(filesIn(out), std::vector<std::string>{"part1-1.mpg"});
  EXPECT_EQ(filesIn(base), (std::vector<std::string>{odd, "movies -- \"out\" 'here'"})) << "nothing else made";
  EXPECT_FALSE(fs::exists("pwned") || fs::exists("pwned2"));

  // The same odd path missing a file is named exactly in the message.
  fs::remove(data + "/" + meshFileName);
  const auto missing = record({"--data", data, "--output", out, "prev2"}, 60s);
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(contains(missing.output, data + "/" + meshFileName + ": cannot open")) << missing.output;
}

// A speed volume of one value everywhere: the sheet takes the colour of the
// scale's end the value is beyond, and nothing crashes. A volume with no
// finite sample is refused, so the NaN and infinite ones hold one finite
// sample of the same colour, in the bottom layer, away from the sheet; they
// are drawn with a warning.
TEST(Faults, OutOfRangeSpeedsClampToTheScaleEnds)
{
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    float value;
    bool red; // top of the scale, else blue at the bottom
  } rows[] = {
    {"zero", 0.0f, false},
    {"negative", -2.5f, false},
    {"minus infinity", -inf, false},
    {"below the scale", 1e-12f, false},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"plus infinity", inf, true},
    {"above the scale", 1e30f, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string data = linkedDataDirectory("faults-values");
    // One big-endian volume of the value, linked under every step's name.
    const std::string volume = data + "/value.raw";
    {
      uint32_t word;
      std::memcpy(&word, &row.value, 4);
      word = __builtin_bswap32(word);
      std::vector<uint32_t> layer(size_t(gridSizeX) * gridSizeY, word);
      std::ofstream outFile(volume, std::ios::binary);
      for (int z = 0; z < gridSizeZ; ++z)
        outFile.write(reinterpret_cast<const char*>(layer.data()), std::streamsize(layer.size() * 4));
    }
    const bool finite = std::isfinite(row.value);
    if (!finite) {
      // One finite sample in the surface layer, which the sheet shows.
      std::fstream patch(volume, std::ios::in | std::ios::out | std::ios::binary);
      patch.seekp(std::streamoff(gridSizeZ - 1) * gridSizeX * gridSizeY * 4);
      uint32_t word;
      const float sameColour = row.red ? 1e30f : 0.0f;
      std::memcpy(&word, &sameColour, 4);
      word = __builtin_bswap32(word);
      patch.write(reinterpret_cast<const char*>(&word), 4);
    }
    for (int step = 10; step <= 90; step += 10) {
      fs::remove(speedFile(data, step));
      fs::create_symlink(volume, speedFile(data, step));
    }
    const std::string out = testing_support::freshDirectory("faults-values-out");
    const auto r = record({"--data", data, "--output", out, "speed"}, 120s);
    ASSERT_EQ(r.status, 0) << r.output;
    const int layer = gridSizeX * gridSizeY;
    EXPECT_EQ(contains(r.output, ": " + std::to_string(layer - 1) + " of " + std::to_string(layer) +
                                   " values of the surface layer are NaN or infinite\n"),
              !finite)
      << r.output;
    EXPECT_EQ(filesIn(out), (std::vector<std::string>{"part3-1.mpg", "part3-2.mpg"}));
    const auto frames = testing_support::decodeMovie(out + "/part3-1.mpg");
    ASSERT_EQ(frames.size(), 75u);
    // Inside the sheet, which fills this box of the picture on the demo data.
    int wrong = 0;
    std::string example;
    for (int y = 255; y < 375; y += 4)
      for (int x = 260; x < 500; x += 4) {
        const uint8_t* c = frames[0].at(x, y);
        const int end = row.red ? c[0] : c[2];
        const int others = row.red ? std::max(c[1], c[2]) : std::max(c[0], c[1]);
        if (end < 200 || others > 60) {
          if (!wrong++)
            example = std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + " at " +
                      std::to_string(x) + "," + std::to_string(y);
        }
      }
    EXPECT_EQ(wrong, 0) << "sheet pixels not " << (row.red ? "red" : "blue") << ", e.g. " << example;
  }
}

// The output place fails: reported by name, the earlier movie of the same
// name stays as it was, no temporary file stays behind.
class OutputFaults : public ::testing::Test {
protected:
  void TearDown() override
  {
    for (const std::string& m : mounts)
      ::umount2(m.c_str(), MNT_DETACH);
  }
  // A tmpfs of `bytes`, or empty when this process may not mount.
  std::string smallFileSystem(const std::string& name, long long bytes)
  {
    const std::string dir = testing_support::freshDirectory(name);
    const std::string size = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, size.c_str()) != 0)
      return {};
    mounts.push_back(dir);
    return dir;
  }
  std::vector<std::string> mounts;
};

TEST_F(OutputFaults, ReportedByNameAndTheEarlierMovieStays)
{
  const std::string work = testing_support::freshDirectory("faults-output");
  std::ofstream(work + "/a file") << "not a directory";

  // Root writes through permission bits, so "not writable" is a read-only
  // mount; "full" is a tmpfs too small for one movie.
  const std::string readOnly = smallFileSystem("faults-output-ro", 1 << 20);
  if (!readOnly.empty()) {
    outputWithEarlierMovie(readOnly);
    ASSERT_EQ(::mount(nullptr, readOnly.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  }
  const std::string full = smallFileSystem("faults-output-full", 64 << 10);
  if (!full.empty())
    outputWithEarlierMovie(full);
  const std::string limited = outputWithEarlierMovie(testing_support::freshDirectory("faults-output-fsize"));

  const struct {
    const char* name;
    std::string dir;
    long long fileSizeLimit;
    std::string message, reason; // the reason is the system's, at whichever step it struck
    bool keepsEarlier;
    bool begun; // the recording had begun: the movies it never wrote are named
  } rows[] = {
    {"under a regular file", work + "/a file/movies", noFileSizeLimit,
     work + "/a file/movies: output directory: Not a directory", "", false, false},
    {"read-only file system", readOnly, noFileSizeLimit, readOnly + ": cannot write movies here: ",
     "Read-only file system", true, false},
    {"full file system", full, noFileSizeLimit, full + "/part0-1.mpg: cannot ", "No space left on device", true, true},
    {"file size limit (ulimit -f)", limited, 64 << 10, limited + "/part0-1.mpg: cannot ", "File too large", true,
     true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.dir.empty()) {
      std::printf("not produced here (no permission to mount): %s\n", row.name);
      continue;
    }
    const auto r = record({"--data", demo, "--output", row.dir, "prev"}, 120s, row.fileSizeLimit);
    EXPECT_EQ(r.status, 1) << r.output;
    const auto at = r.output.find("ondalume: " + row.message);
    EXPECT_NE(at, std::string::npos) << "expected: " << row.message << "\ngot: " << r.output;
    if (at != std::string::npos) {
      EXPECT_TRUE(contains(r.output.substr(at), row.reason + "\n")) << "expected the reason: " << row.reason;
    }
    EXPECT_EQ(contains(r.output, "ondalume: not recorded: part0-1.mpg, part0-2.mpg, part0-3.mpg\n"), row.begun)
      << r.output;
    if (row.keepsEarlier) {
      EXPECT_EQ(filesIn(row.dir), std::vector<std::string>{"part0-1.mpg"});
      EXPECT_TRUE(bytesOf(row.dir + "/part0-1.mpg") == earlierMovie) << "the earlier movie was changed";
    }
  }
  EXPECT_EQ(filesIn(work), std::vector<std::string>{"a file"});
}

// A signal during recording: the program ends promptly with the shell's
// status for it, removes its temporary movie, leaves the final names alone
// and stops the X server it started.
TEST(Faults, SignalsStopTheRecordingCleanly)
{
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(sig));
    // The turning basin, 91 frames, at a size whose movie reaches its file
    // in several writes, the first long before the last frame.
    const std::string out =
      outputWithEarlierMovie(testing_support::freshDirectory("faults-signal"), "part2-1.mpg");
    ChildProcess child =
      startProgram({"record", "--size", "1920x1080", "--data", demo, "--output", out, "basin"});
    // Into the frames: some are in the temporary movie. The program is
    // paused as it is looked at, so the signal comes while that holds.
    auto paused = PausedProcess::when(child.pid(), [&] {
      const std::vector<std::string> partial = partialFilesIn(out);
      std::error_code error;
      return partial.size() == 1 && fs::file_size(out + "/" + partial[0], error) > 0 && !error;
    });
    ASSERT_TRUE(paused) << "no frame reached the temporary movie:\n" << child.wait(10s).output;
    const pid_t server = xServerOf(child.pid());
    EXPECT_GT(server, 0) << "no Xvfb child found";
    ::kill(child.pid(), sig);
    paused.reset(); // the program takes the signal as it goes on
    const auto sent = Clock::now();
    const auto r = child.wait(10s);
    EXPECT_LT(Clock::now() - sent, 3s) << "slow to stop";
    EXPECT_EQ(r.status, 128 + sig) << r.output;
    EXPECT_EQ(filesIn(out), std::vector<std::string>{"part2-1.mpg"}) << "temporary files removed, nothing new";
    EXPECT_TRUE(bytesOf(out + "/part2-1.mpg") == earlierMovie) << "the earlier movie was changed";
    if (server > 0) {
      EXPECT_FALSE(fs::exists("/proc/" + std::to_string(server))) << "Xvfb " << server << " still there";
    }
  }
}

// A speed file missing in the middle of "Do all" in one process: the movies
// before it are complete, the failing movie leaves nothing, the run fails.
TEST(FaultsSlow, MissingLastStepStopsDoAllAtItsMovie)
{
  const std::string data = linkedDataDirectory("faults-doall-missing");
  const std::string step220 = speedFile(data, 220);
  fs::remove(step220);
  const std::string out = testing_support::freshDirectory("faults-doall-missing-out");
  const auto r = record({"--jobs", "1", "--data", data, "--output", out, "all"}, 900s);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: " + step220 + ": cannot open: No such file or directory")) << r.output;

  std::vector<std::string> expected;
  bool failed = false;
  for (const SequenceInfo* s : doAllSequences())
    for (const MovieFile& m : s->movies) {
      failed = failed || m.name == "part5-3.mpg";
      if (failed)
        continue;
      expected.push_back(m.name);
      EXPECT_EQ(testing_support::probeMovie(out + "/" + m.name).frames, MovieCounts().frames(m)) << m.name;
    }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(out), expected);
}

// "Do all" twice in one process: the second run starts from the state the
// first left and needs no more memory than it.
TEST(FaultsSlow, DoAllTwiceKeepsItsPeakMemory)
{
  const std::string first = testing_support::freshDirectory("faults-twice-1");
  const std::string second = testing_support::freshDirectory("faults-twice-2");
  ScenePtr scene = buildScene(demo);

  scene->recorder->setMovieDirectory(first);
  resetPeakMemory();
  const long long before = peakResidentBytes() / 1024;
  doAll(*scene);
  const long long firstPeak = peakResidentBytes() / 1024;

  scene->recorder->setMovieDirectory(second);
  // Volume buffers stay on the heap for reuse, so the resident size after
  // the first run stays near its peak; what counts is that the second run
  // does not grow past it.
  resetPeakMemory();
  doAll(*scene);
  const long long secondPeak = peakResidentBytes() / 1024;
  scene.reset();

  std::printf("peak resident: before %lld kB, first run %lld kB, second run %lld kB\n", before, firstPeak,
              secondPeak);
  EXPECT_GT(firstPeak, before);
  // Beside 5 %, the pictures waiting for the encoder: how many depends on
  // the machine's load, not on the run. Less than one volume of the demo.
  const long long queued =
    (long long)(FrameEncoder::QueuedBytesAtMost(defaultFrameSize.width, defaultFrameSize.height) / 1024);
  EXPECT_LE(std::llabs(secondPeak - firstPeak), firstPeak / 20 + queued);
  for (const SequenceInfo* s : doAllSequences())
    for (const MovieFile& m : s->movies)
      EXPECT_EQ(testing_support::probeMovie(second + "/" + m.name).frames, MovieCounts().frames(m)) << m.name;
  // The second run starts where the first ended, not from Start's scene.
  EXPECT_NE(bytesOf(first + "/part0-1.mpg"), bytesOf(second + "/part0-1.mpg"));
}

} // namespace
