// A batch killed part way and run again with --resume: the movies end as an
// uninterrupted run makes them, byte for byte, and none is recorded twice.
#include "PausedProcess.h"
#include "TestSupport.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::bytesOf;
using testing_support::filesIn;
using Words = std::vector<std::string>;

using testing_support::contains;

namespace {


// Movies entered in a directory's manifest (its lines after the first).
int entriesIn(const std::string& dir)
{
  // A manifest not yet created fails to open, the loop body is not entered and the answer is 0, so
  // the test can poll before the program has written one.
  std::ifstream in(dir + "/.ondalume-manifest");
  int lines = 0;
  for (std::string line; std::getline(in, line);)
    ++lines;
  // Four lines are the first line and three movies, so 3; the guard keeps an absent or empty
  // manifest at 0 instead of -1.
  return lines > 0 ? lines - 1 : 0;
}

// The temporary files in the sets' output directories but those of the
// process owner (NAME.PID@HOST.XXXXXX.partial): killed outright, it cannot
// take its own away, which the next run does.
std::vector<std::string> temporariesOfOthers(const std::string& dir, const Words& sets, pid_t owner)
{
  std::vector<std::string> found;
  for (const std::string& set : sets)
    for (const std::string& name : testing_support::partialFilesIn(dir + "/" + set + "/out"))
      if (!contains(name, "." + std::to_string(owner) + "@"))
        found.push_back(set + "/out/" + name);
  return found;
}

ChildProcess startProgram(const Words& args)
{
  ChildOptions options;
  options.argv = {testing_support::ondalumeProgram()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.environment = {"DISPLAY="};
  options.captureOutput = true;
  options.ownProcessGroup = true; // so that it may be paused
  return ChildProcess(options);
}

TEST(Resume, KilledBatchEndsAsAnUninterruptedOne)
{
  const Words movies{"part0-1.mpg", "part3-2.mpg", "part5-3.mpg"};
  const std::string dir = testing_support::freshDirectory("resume-batch");
  const std::string plain = dir + "/plain";
  fs::create_directory(plain);
  Words argv{testing_support::ondalumeProgram(), "record", "--data", testing_support::demoDataDir(), "--output", plain};
  argv.insert(argv.end(), movies.begin(), movies.end());
  const auto reference = testing_support::run(argv);
  ASSERT_EQ(reference.status, 0) << reference.output;

  const Words sets{"one", "two"};
  std::string batch;
  for (const std::string& set : sets) {
    fs::create_directories(dir + "/" + set + "/out");
    fs::create_directory_symlink(testing_support::demoDataDir(), dir + "/" + set + "/data");
    batch += dir + "/" + set + "/data " + dir + "/" + set + "/out part0-1 part3-2 part5-3\n";
  }
  std::ofstream(dir + "/study.txt") << batch;
  const Words run{"record", "--jobs", "2", "--batch", dir + "/study.txt"};

  // Killed outright once two movies are entered in the manifests.
  pid_t killed = -1;
  {
    // Paused as the manifests are looked at, it cannot end before the kill.
    ChildProcess first = startProgram(run);
    killed = first.pid();
    auto paused = PausedProcess::when(
      first.pid(), [&] { return entriesIn(dir + "/one/out") + entriesIn(dir + "/two/out") >= 2; }, 300s);
    ::kill(first.pid(), SIGKILL);
    const bool entered = paused != nullptr;
    paused.reset();
    const auto r = first.wait(60s);
    ASSERT_TRUE(entered) << "no two movies were entered:\n" << r.output;
    ASSERT_EQ(r.status, 128 + SIGKILL) << "the run ended before it was killed:\n" << r.output;
  }
  // Its workers stop with it and take their temporary files away.
  EXPECT_TRUE(testing_support::waitUntil([&] { return temporariesOfOthers(dir, sets, killed).empty(); }))
    << "temporary files left behind: " << [&] {
         std::string names;
         for (const std::string& name : temporariesOfOthers(dir, sets, killed))
           names += name + " ";
         return names;
       }();

  const auto resumed = startProgram([&] {
                         Words words = run;
                         words.push_back("--resume");
                         return words;
                       }())
                         .wait(300s);
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  const size_t skipLine = resumed.output.find("skipped, already recorded: ");
  ASSERT_NE(skipLine, std::string::npos) << resumed.output;
  const std::string skipped = resumed.output.substr(skipLine, resumed.output.find('\n', skipLine) - skipLine);
  int skippedCount = 0, recordedCount = 0;
  for (const std::string& set : sets)
    for (const std::string& movie : movies) {
      const std::string data = dir + "/" + set + "/data";
      const bool wasSkipped = contains(skipped, data + ": " + movie);
      const bool recorded = contains(resumed.output, "\n" + data + " " + movie + " ");
      EXPECT_NE(wasSkipped, recorded) << set << " " << movie << ": skipped or recorded, once:\n" << resumed.output;
      skippedCount += wasSkipped;
      recordedCount += recorded;
    }
  EXPECT_GE(skippedCount, 2) << resumed.output;
  EXPECT_EQ(skippedCount + recordedCount, 6) << resumed.output;

  for (const std::string& set : sets) {
    const std::string out = dir + "/" + set + "/out";
    EXPECT_EQ(filesIn(out), movies) << set;
    EXPECT_EQ(entriesIn(out), 3) << set;
    for (const std::string& m : movies)
      EXPECT_TRUE(bytesOf(out + "/" + m) == bytesOf(plain + "/" + m)) << set << " " << m << " differs";
  }

  // Once more: nothing is left to record.
  Words again = run;
  again.push_back("--resume");
  const auto third = startProgram(again).wait(120s);
  EXPECT_EQ(third.status, 0) << third.output;
  EXPECT_TRUE(contains(third.output, "\n0 frames in")) << third.output;
  for (const std::string& set : sets)
    for (const std::string& movie : movies)
      EXPECT_TRUE(contains(third.output, dir + "/" + set + "/data: " + movie)) << third.output;
}

} // namespace
