// The presentation recorded by three MPI ranks, each with the workers it
// chose, is the plain run's, file for file; and a run without a launcher
// stays clear of MPI.
#include "Sequences.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using testing_support::bytesOf;
using testing_support::filesIn;
using testing_support::run;

namespace {

TEST(MpiRecord, ThreeRanksMakeThePlainRunsFiles)
{
  const std::string plain = testing_support::freshDirectory("mpi-plain");
  const std::string ranks = testing_support::freshDirectory("mpi-ranks");
  const std::string program = testing_support::ondalumeProgram(), data = testing_support::demoDataDir();
  const auto reference = run({program, "record", "all", "--data", data, "--output", plain});
  ASSERT_EQ(reference.status, 0) << reference.output;
  ASSERT_EQ(filesIn(plain).size(), doAllMovies().size());

  const auto r = run({ONDALUME_MPIRUN, "--allow-run-as-root", "--oversubscribe", "-np", "3", program, "record", "all",
                      "--data", data, "--output", ranks});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(filesIn(ranks), filesIn(plain));
  for (const std::string& m : filesIn(plain))
    EXPECT_TRUE(bytesOf(ranks + "/" + m) == bytesOf(plain + "/" + m)) << m << " differs from the plain run's";
  // Rank 0 alone reports: each movie once, one summary.
  for (const MovieOfSequence& m : doAllMovies()) {
    const size_t first = r.output.find(m.movie->name);
    EXPECT_NE(first, std::string::npos) << m.movie->name;
    EXPECT_EQ(r.output.find(m.movie->name, first + 1), std::string::npos) << m.movie->name << " shown twice";
  }
  EXPECT_EQ(r.output.find("frames in"), r.output.rfind("frames in")) << r.output;
  // Without --jobs each recording rank chose its workers, and rank 0 told it.
  for (const std::string rank : {"1", "2"})
    EXPECT_TRUE(testing_support::contains("\n" + r.output, "\nrank " + rank + ": recording with ")) << r.output;
  EXPECT_FALSE(testing_support::contains(r.output, "rank 0:")) << r.output;
}

// Shots of the example story shared among two ranks are those one process
// records (three of its six, the shortest: the test runs on two cores).
TEST(MpiRecord, TwoRanksRecordAStorysShotsAsOneProcess)
{
  const std::string one = testing_support::freshDirectory("mpi-story-one");
  const std::string ranks = testing_support::freshDirectory("mpi-story-ranks");
  const std::string program = testing_support::ondalumeProgram();
  const std::vector<std::string> story{"--story", ONDALUME_SOURCE_DIR "/examples/demo-story.toml", "--run",
                                       ONDALUME_SOURCE_DIR "/examples/demo-run.toml", "--data",
                                       testing_support::demoDataDir(), "title", "region", "peak"};
  std::vector<std::string> alone{program, "record", "--jobs", "1", "--output", one};
  alone.insert(alone.end(), story.begin(), story.end());
  const auto reference = run(alone);
  ASSERT_EQ(reference.status, 0) << reference.output;
  ASSERT_EQ(filesIn(one), (std::vector<std::string>{"peak.mpg", "region.mpg", "title.mpg"})) << reference.output;
  std::vector<std::string> shared{ONDALUME_MPIRUN, "--allow-run-as-root", "--oversubscribe", "-np", "2", program,
                                  "record", "--output", ranks};
  shared.insert(shared.end(), story.begin(), story.end());
  const auto r = run(shared);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(filesIn(ranks), filesIn(one));
  for (const std::string& m : filesIn(one))
    EXPECT_TRUE(bytesOf(ranks + "/" + m) == bytesOf(one + "/" + m)) << m << " differs from one process's";
}

// A failed movie fails every rank, so the launcher reports it.
TEST(MpiRecord, FailureIsEveryRanksStatus)
{
  const std::string dir = testing_support::freshDirectory("mpi-fail");
  const auto r = run({ONDALUME_MPIRUN, "--allow-run-as-root", "--oversubscribe", "-np", "2",
                      testing_support::ondalumeProgram(), "record", "part0-1", "--data", dir, "--output", dir});
  EXPECT_NE(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("part0-1.mpg failed: "), std::string::npos) << r.output;
}

} // namespace
