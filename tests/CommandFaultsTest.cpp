// Hostile use of the real program: snapshots onto places that cannot take
// them, volumes without finite samples, mistyped command lines, and runs
// that share one output directory. Each row checks the exit status, the
// message and what is left on disk.
#include "ChildProcess.h"
#include "BuiltInRun.h"
#include "OpenGate.h"
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::bytesOf;
using testing_support::filesIn;

using testing_support::contains;
using testing_support::partialFilesIn;

namespace {

const std::string program = testing_support::ondalumeProgram();
const std::string demo = testing_support::demoDataDir();
const std::string earlier = "the picture of an earlier run";


size_t occurrences(const std::string& text, const std::string& part)
{
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

struct Launch {
  std::vector<std::string> args;
  long long fileSizeLimit = -1;
  // Without one the program starts its own X server; a file size limit
  // would stop that server, so those runs use the display of the tests.
  bool ownDisplay = true;
};

ChildProcess start(const Launch& run)
{
  ChildOptions options;
  options.argv = {program};
  options.argv.insert(options.argv.end(), run.args.begin(), run.args.end());
  if (run.ownDisplay)
    options.environment = {"DISPLAY="};
  options.captureOutput = true;
  options.fileSizeLimit = run.fileSizeLimit;
  return ChildProcess(options);
}

RunResult runProgram(const Launch& run, std::chrono::seconds limit = 300s)
{
  ChildProcess child = start(run);
  RunResult r = child.wait(limit);
  EXPECT_FALSE(child.timedOut()) << "still running after " << limit.count() << " s: " << r.output;
  return r;
}


// Small file systems, unmounted at the end; none when this process may not
// mount.
class Mounts {
public:
  ~Mounts()
  {
    for (const std::string& m : mounted)
      ::umount2(m.c_str(), MNT_DETACH);
  }
  std::string tmpfs(const std::string& name, long long bytes)
  {
    const std::string dir = testing_support::freshDirectory(name);
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
      return {};
    mounted.push_back(dir);
    return dir;
  }

private:
  std::vector<std::string> mounted;
};

// Fills a file system to its last byte.
void fill(const std::string& dir)
{
  std::ofstream out(dir + "/filler", std::ios::binary);
  const std::string block(4096, 'f');
  while (out.write(block.data(), std::streamsize(block.size())))
    ;
}

// What a path is: its kind and, for a regular file, its bytes.
std::string describe(const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return "missing";
  if (S_ISREG(info.st_mode))
    return "file: " + bytesOf(path);
  if (S_ISDIR(info.st_mode)) {
    std::string names;
    for (const std::string& name : filesIn(path))
      names += " " + name;
    return "directory:" + names;
  }
  if (S_ISCHR(info.st_mode))
    return "character device " + std::to_string(info.st_rdev);
  if (S_ISFIFO(info.st_mode))
    return "fifo";
  return "other";
}

// The snapshot goes whole onto a new or regular file, or nowhere: a failed
// write, a device, a directory or a missing directory leaves the target as
// it was and names the real reason.
TEST(CommandFaults, SnapshotLeavesItsTargetAsItWas)
{
  Mounts mounts;
  const std::string work = testing_support::freshDirectory("snapshot-faults");
  const std::string full = mounts.tmpfs("snapshot-full", 64 << 10);
  const std::string notRegular = "not a regular file (a device, fifo or socket is never replaced)";
  const struct {
    const char* name;
    std::string skip; // why the row cannot be run here; "" to run it
    std::function<std::string()> target; // makes the place, returns the path
    Launch run;
    int status;
    std::string reason; // after "PATH: cannot write the picture: "
  } rows[] = {
    {"onto an earlier picture past a file size limit", "",
     [&] {
       std::ofstream(work + "/limited.png") << earlier;
       return work + "/limited.png";
     },
     {{}, 4096, false}, 1, "File too large"},
    {"onto an earlier picture on a full file system", full.empty() ? "no permission to mount a tmpfs" : "",
     [&] {
       std::ofstream(full + "/old.png") << earlier;
       fill(full);
       return full + "/old.png";
     },
     {}, 1, "No space left on device"},
    // A picture is named .png: the device of /dev/full under such a name.
    {"onto a device", ::geteuid() == 0 ? "" : "only root may make a device node; not root here",
     [&] {
       ::mknod((work + "/full.png").c_str(), S_IFCHR | 0666, makedev(1, 7));
       return work + "/full.png";
     },
     {}, 1, notRegular},
    {"onto a fifo", "",
     [&] {
       ::mkfifo((work + "/pipe.png").c_str(), 0644);
       return work + "/pipe.png";
     },
     {}, 1, notRegular},
    {"into a missing directory", "", [&] { return work + "/nodir/x.png"; }, {}, 1, work + "/nodir does not exist"},
    {"onto a directory", "",
     [&] {
       fs::create_directories(work + "/pictures.png/inside");
       return work + "/pictures.png";
     },
     {}, 1, "Is a directory"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.skip.empty()) {
      std::printf("skipped (%s): %s\n", row.skip.c_str(), row.name);
      continue;
    }
    const std::string target = row.target();
    const fs::path place = fs::path(target).parent_path();
    const std::string before = describe(target), placeBefore = describe(place.string());
    Launch run = row.run;
    run.args = {"snapshot", "--data", demo, target};
    const auto r = runProgram(run, 120s);
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_TRUE(contains(r.output, "ondalume: " + target + ": cannot write the picture: " + row.reason + "\n"))
      << "expected the reason: " << row.reason << "\ngot: " << r.output;
    EXPECT_EQ(describe(target), before) << "the target was changed";
    EXPECT_EQ(describe(place.string()), placeBefore) << "something left beside it";
  }

  // A regular file of the name is replaced by the whole picture.
  const std::string picture = work + "/replaced.png";
  std::ofstream(picture) << earlier;
  const auto r = runProgram({{"snapshot", "--data", demo, picture}}, 120s);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(testing_support::readPng(picture).width, 768);
  EXPECT_EQ(partialFilesIn(work), std::vector<std::string>{});
}

// Mistyped command lines are usage errors that say what was meant, and a
// huge word is not echoed whole.
TEST(CommandFaults, UsageErrors)
{
  const std::string work = testing_support::freshDirectory("usage-faults");
  fs::create_directories(work + "/batches");
  const std::string huge(100000, 'x'); // a single argument may hold 128 kB at most
  const std::string cut = std::string(64, 'x') + "\u2026'";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } rows[] = {
    {{"--format", ""}, "--format: unknown movie format '' (expected mpeg2, mp4 or webm)"},
    {{"record", "--format", "", "part0-1"}, "--format: unknown movie format '' (expected mpeg2, mp4 or webm)"},
    {{"record", "part0-1", "--format="}, "--format: 1 required FORMAT missing"},
    {{"recrod", "all"}, "unknown command 'recrod'; did you mean record?"},
    {{"snapshto", "a.png"}, "unknown command 'snapshto'; did you mean snapshot?"},
    {{"--data", demo, "hlp"}, "unknown command 'hlp'; did you mean help?"},
    {{"frobnicate"}, "unknown command 'frobnicate'; the commands are record, snapshot, map, check and help"},
    {{"record", "--batch", work + "/batches"}, work + "/batches: is a directory, not a batch file"},
    {{"record", huge}, "unknown sequence '" + cut},
    {{"record", "--format", huge, "all"}, "--format: unknown movie format '" + cut},
    {{"record", "--jobs", "2", huge}, "unknown sequence '" + cut},
    {{"record", "all", "--" + huge}, "unknown option '--" + std::string(62, 'x') + "\u2026'"},
    {{"snapshot", "a.png", huge}, "unexpected argument '" + cut},
    {{huge}, "unknown command '" + cut},
    {{"record", "\u00e9\u00e9" + huge}, "unknown sequence '\u00e9\u00e9" + std::string(60, 'x') + "\u2026'"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.front().substr(0, 20) + (row.args.size() > 1 ? " " + row.args[1].substr(0, 20) : ""));
    const auto r = runProgram({row.args}, 60s);
    EXPECT_EQ(r.status, 2) << r.output.substr(0, 2000);
    EXPECT_TRUE(contains(r.output, "ondalume: " + row.message)) << "expected: " << row.message.substr(0, 200)
                                                                 << "\ngot: " << r.output.substr(0, 2000);
    EXPECT_LT(r.output.size(), 2000u) << "a word echoed whole";
  }
  EXPECT_EQ(filesIn(work), std::vector<std::string>{"batches"}) << "nothing written";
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

uint32_t bigEndianBits(float value)
{
  uint32_t word;
  std::memcpy(&word, &value, 4);
  return __builtin_bswap32(word);
}

// The link replaced with a copy of the demo file, one sample changed.
void oneSampleChanged(const std::string& path, float value)
{
  const fs::path source = fs::read_symlink(path);
  fs::remove(path);
  fs::copy_file(source, path);
  const uint32_t word = bigEndianBits(value);
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(std::streamoff(volumeFileBytes) - 4 * 1000); // in the surface layer, which every picture reads
  file.write(reinterpret_cast<const char*>(&word), 4);
}

// The link replaced with a volume of one value everywhere.
void allSamples(const std::string& path, float value)
{
  fs::remove(path);
  const std::vector<uint32_t> layer(size_t(gridSizeX) * gridSizeY, bigEndianBits(value));
  std::ofstream out(path, std::ios::binary);
  for (int z = 0; z < gridSizeZ; ++z)
    out.write(reinterpret_cast<const char*>(layer.data()), std::streamsize(layer.size() * 4));
}

// A volume without a finite sample fails its movie, naming the file; some
// samples NaN or infinite draw the movie and say so once.
TEST(CommandFaults, NonFiniteSamples)
{
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::string total = std::to_string(volumeFileBytes / 4);
  // The surface sheet reads its layer alone.
  const std::string layer = std::to_string(gridSizeX * gridSizeY) + " values of the surface layer";
  const struct {
    const char* name;
    std::string file; // in the data directory
    std::function<void(const std::string& path)> damage;
    std::string movie;
    int status;
    std::string message; // after "ondalume: " and the file's path
    std::vector<std::string> options;
  } rows[] = {
    {"a speed volume all NaN", timeStepName(10), [&](auto& p) { allSamples(p, nan); }, "part3-1", 1,
     ": no finite sample: all " + layer + " are NaN or infinite\n", {}},
    {"a speed volume all infinite", timeStepName(30), [&](auto& p) { allSamples(p, inf); }, "part3-1", 1,
     ": no finite sample: all " + layer + " are NaN or infinite\n", {}},
    {"the mesh all infinite", meshFileName, [&](auto& p) { allSamples(p, -inf); }, "part0-1", 1,
     ": no finite sample: all " + total + " values are NaN or infinite\n", {}},
    {"one NaN in a speed volume", timeStepName(10), [&](auto& p) { oneSampleChanged(p, nan); }, "part3-1", 0,
     ": 1 of " + layer + " are NaN or infinite\n", {}},
    {"one infinity in the mesh", meshFileName, [&](auto& p) { oneSampleChanged(p, inf); }, "part0-1", 0,
     ": 1 of " + total + " values are NaN or infinite\n", {}},
    // A worker's warning travels to the process that shows the progress.
    {"one NaN in a speed volume, recorded by workers", timeStepName(10), [&](auto& p) { oneSampleChanged(p, nan); },
     "part3-1", 0, ": 1 of " + layer + " are NaN or infinite\n", {"--jobs", "2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string data = linkedDataDirectory("nonfinite-data");
    const std::string path = data + "/" + row.file;
    row.damage(path);
    const std::string out = testing_support::freshDirectory("nonfinite-out");
    std::vector<std::string> args{"record", "--data", data, "--output", out, row.movie};
    args.insert(args.end(), row.options.begin(), row.options.end());
    const auto r = runProgram({args}, 180s);
    EXPECT_EQ(r.status, row.status) << r.output;
    const std::string said = (row.status == 0 ? "ondalume: warning: " : "ondalume: ") + path + row.message;
    EXPECT_EQ(occurrences(r.output, said), 1u) << "expected once: " << said << "\ngot: " << r.output;
    const std::vector<std::string> movies =
      row.status == 0 ? std::vector<std::string>{row.movie + ".mpg"} : std::vector<std::string>{};
    EXPECT_EQ(filesIn(out), movies);
  }
}

// Runs that share an output directory at once: every one succeeds, every
// file is whole, no temporary stays, and the manifest holds every run's
// movie (a resumed run skips them all).
TEST(CommandFaults, ConcurrentRunsIntoOneDirectory)
{
  const struct {
    const char* name;
    std::vector<std::string> movies; // one run each
    bool resume; // each run reads the manifest at its start, long before it writes it
  } rows[] = {
    {"the same movie three times", {"part0-1", "part0-1", "part0-1"}, false},
    {"three movies", {"part0-1", "part0-2", "part0-3"}, false},
    {"three movies, each run resuming", {"part0-1", "part0-2", "part0-3"}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string out = testing_support::freshDirectory("concurrent-out");
    std::vector<ChildProcess> runs;
    for (const std::string& movie : row.movies) {
      std::vector<std::string> args{"record", "--format", "mp4", "--data", demo, "--output", out, movie};
      if (row.resume)
        args.push_back("--resume");
      runs.push_back(start({args}));
    }
    for (ChildProcess& child : runs) {
      const auto r = child.wait(300s);
      EXPECT_EQ(r.status, 0) << r.output;
    }
    std::vector<std::string> expected{"index.html"};
    for (const std::string& movie : row.movies)
      for (const char* extension : {".mp4", ".png"})
        expected.push_back(movie + extension);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(filesIn(out), expected) << "every file, no temporary";
    for (const std::string& movie : row.movies) {
      EXPECT_GT(testing_support::probeMovie(out + "/" + movie + ".mp4").frames, 0) << movie;
      EXPECT_EQ(testing_support::readPng(out + "/" + movie + ".png").width, 768) << movie;
    }
    EXPECT_TRUE(contains(bytesOf(out + "/index.html"), "</html>")) << "the page is whole";

    std::vector<std::string> resume{"record", "--resume", "--format", "mp4", "--data", demo, "--output", out};
    resume.insert(resume.end(), row.movies.begin(), row.movies.end());
    const auto again = runProgram({resume}, 120s);
    EXPECT_EQ(again.status, 0) << again.output;
    for (const std::string& movie : row.movies)
      EXPECT_TRUE(contains(again.output, movie + ".mp4")) << movie << " not skipped:\n" << again.output;
    EXPECT_TRUE(contains(again.output, "\n0 frames in")) << "recorded again:\n" << again.output;
  }
}

// SIGTERM while the posters are written: the run stops with the signal's
// status and leaves no temporary file.
TEST(CommandFaults, StoppedWhileWritingPostersLeavesNoTemporary)
{
  // A poster's temporary file is there only while it is made and its bytes
  // are written: the signal is sent while the program is held at one of
  // its openings, the one that makes it (the signals held off on that
  // thread until it is remembered, so another thread takes the signal) or
  // the one that writes it.
  for (const int opening : {1, 2}) {
    SCOPED_TRACE("opening " + std::to_string(opening));
    const std::string out = testing_support::freshDirectory("poster-signal");
    auto gate = std::make_unique<OpenGate>(out);
    if (!gate->watching())
      GTEST_SKIP() << "no permission to hold the opening of files (fanotify)";
    ChildProcess child = start({{"record", "--format", "mp4", "--data", demo, "--output", out, "part0-1"}});
    std::map<std::string, int> openings;
    const bool signalled = gate->letThroughUntil(
      [&](const std::string& path) {
        const std::string name = fs::path(path).filename().string();
        const bool posterTemporary =
          (name.rfind("part0-1.png.", 0) == 0 || name.rfind("index.html.", 0) == 0) && contains(name, ".partial");
        if (!posterTemporary || ++openings[name] < opening)
          return false;
        ::kill(child.pid(), SIGTERM);
        return true;
      },
      [&] { return !testing_support::processEnded(child.pid()); }, 120s);
    gate.reset(); // what it held goes through
    const auto r = child.wait(30s);
    ASSERT_TRUE(signalled) << "no poster was written:\n" << r.output;
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.output;
    EXPECT_EQ(partialFilesIn(out), std::vector<std::string>{});
  }
}

} // namespace
