// A recording request is resolved once: a run's border is read once, by
// its check, for the whole recording; the built-in run keeps what its check
// found; and a batch line whose run file is broken stops the batch before
// anything is recorded.
#include "BorderFile.h"
#include "BuildScene.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "PrivateDisplay.h"
#include "RecordPlan.h"
#include "RecordRequest.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;

namespace {


// The run file in dir, its files written.
std::string writeSmallRun(const std::string& dir)
{
  const std::string runFile = dir + "/run.toml";
  std::ofstream(runFile) << smallRun;
  demo::writeDataset(loadRun(dir, runFile));
  return runFile;
}

TEST(RecordRequest, ARunFilesBorderIsReadOnceForTheWholeRecording)
{
  const std::string dir = testing_support::freshDirectory("request-border");
  const std::string runFile = writeSmallRun(dir);
  const std::string out = testing_support::freshDirectory("request-border-out");
  ensureDisplay();

  const size_t before = borderFilesRead();
  const DataSet set = resolveDataSet("", dir, runFile, out);
  EXPECT_EQ(borderFilesRead() - before, 1u) << "the check reads the border";
  // Two movies on one scene, and one outside "Do all" on a scene of its own.
  runRecordPlan(planRecording({"part0-1", "part3-1", "part1-1"}), set, RecordSettings{});
  EXPECT_EQ(borderFilesRead() - before, 1u) << "the scenes took the border the check read";
  EXPECT_TRUE(fs::exists(out + "/part0-1.mpg"));
  EXPECT_TRUE(fs::exists(out + "/part1-1.mpg"));

  // The built-in run's border too is read by its check, and only then.
  const size_t atStart = borderFilesRead();
  const CheckedRun builtIn = checkRun(loadRun(testing_support::demoDataDir()));
  EXPECT_EQ(borderFilesRead() - atStart, 1u) << "the check reads the border";
  EXPECT_TRUE(builtIn.problems.empty());
  buildScene(builtIn);
  buildScene(builtIn);
  EXPECT_EQ(borderFilesRead() - atStart, 1u) << "the scenes took the border the check read";
}

// The built-in run is checked as a run file's is, but its problems are
// kept, not thrown: a scene needing the border or the mesh is refused with
// the file's own message. The same files named by a run file refuse the run.
TEST(RecordRequest, TheBuiltInRunKeepsWhatItsCheckFound)
{
  const std::string dir = testing_support::freshDirectory("request-built-in");
  const CheckedRun empty = checkRun(loadRun(dir));
  EXPECT_EQ(empty.problemOf("files.mesh"), dir + "/" + empty.run.meshFile + ": cannot open: No such file or directory");
  EXPECT_EQ(empty.problemOf("files.border"),
            dir + "/" + empty.run.borderFile + ": cannot open: No such file or directory");
  EXPECT_EQ(empty.problemOf("steps"), "step 10: " + empty.run.speedPath(0) + ": cannot open: No such file or directory");
  EXPECT_EQ(empty.problemOf("files.speed"), "");
  EXPECT_FALSE(empty.border);
  ensureDisplay();
  try {
    buildScene(empty);
    ADD_FAILURE() << "a scene without its border";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), empty.problemOf("files.border"));
  }

  std::ofstream(dir + "/run.toml") << "[region]\ntitle = \"Nowhere\"\n";
  try {
    checkRun(loadRun(dir));
    ADD_FAILURE() << "a run file's missing files are refused";
  } catch (const InputError& e) {
    EXPECT_TRUE(contains(e.what(), dir + "/run.toml: files.mesh: " + empty.problemOf("files.mesh"))) << e.what();
  }
}

TEST(RecordRequest, ABatchLineWithABrokenRunFileStopsTheBatchBeforeAnything)
{
  const std::string dir = testing_support::freshDirectory("request-batch");
  for (const char* set : {"good", "broken"}) {
    fs::create_directories(dir + "/" + set + "/out");
    writeSmallRun(dir + "/" + set);
  }
  std::ofstream(dir + "/broken/run.toml", std::ios::app) << "[grid]\nspacing = \"wide\"\n";
  std::ofstream(dir + "/study.txt") << dir + "/good " + dir + "/good/out part0-1\n" << dir + "/broken " + dir +
                                                                                           "/broken/out part0-1\n";
  const auto r = testing_support::run(
    {testing_support::ondalumeProgram(), "record", "--jobs", "2", "--batch", dir + "/study.txt"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, dir + "/study.txt:2: " + dir + "/broken/run.toml:")) << r.output;
  EXPECT_TRUE(fs::is_empty(dir + "/good/out")) << "nothing is recorded";
  EXPECT_TRUE(fs::is_empty(dir + "/broken/out"));
}

} // namespace
