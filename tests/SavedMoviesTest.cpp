// The demo's run read as saving the volume of step 30 alone: check lists
// the movies it cannot make, "Do all" records the others as the whole
// run's "Do all" makes them, and a movie named that it cannot make stops
// the command before anything is written.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::contains;
using testing_support::filesIn;
using testing_support::freshDirectory;
using testing_support::ondalumeProgram;
using testing_support::run;

namespace {

void write(const std::string& path, const std::string& text)
{
  std::ofstream(path) << text;
}

// The demo's files, every one, beside a run file saying that only step
// 30's volume is saved.
std::string volumeOfStep30(const std::string& name)
{
  const std::string dir = freshDirectory(name);
  for (const fs::directory_entry& entry : fs::directory_iterator(testing_support::demoDataDir()))
    fs::create_symlink(entry.path(), dir + "/" + entry.path().filename().string());
  write(dir + "/run.toml", "[volume]\nsteps = [30]\n");
  return dir;
}

std::vector<std::string> moviesIn(const std::string& dir)
{
  std::vector<std::string> movies;
  for (const std::string& name : filesIn(dir))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0)
      movies.push_back(name);
  return movies;
}

const std::vector<std::string> madeOfStep30 = {"part0-1.mpg", "part0-2.mpg", "part0-3.mpg", "part2-1.mpg",
                                               "part6-1.mpg", "part6-2.mpg", "part7-1.mpg", "part7-2.mpg"};

} // namespace

TEST(SavedMovies, CheckListsWhatCannotBeMadeAndReadsBack)
{
  const std::string data = volumeOfStep30("saved-check");
  const RunResult checked = run({ondalumeProgram(), "check", "--data", data});
  ASSERT_EQ(checked.status, 0) << checked.output;
  for (const char* line : {
         "\n# speed: 1 file, 1 step a file",
         "\n# 22 saved steps; \"Do all\" writes 8 movies, 444 frames\n",
         "\n# 12 of the 20 movies cannot be made:\n",
         "\n# part4-1 ... part4-4 (depth sweep): the volume of step 90; the run saves the volume of step 30\n",
         "\n# part3-2 (surface speed): the surface of steps 60 to 90; the run saves the volume of step 30\n",
         "\n# part9-1 (peak speed): the surface of steps 10, 20, 40 to 220; the run saves the volume of step 30\n",
       })
    EXPECT_TRUE(contains(checked.output, line)) << line << "\n" << checked.output;
  // The listing is a run file of the same run.
  write(data + "/back.toml", checked.output);
  const RunResult back = run({ondalumeProgram(), "check", "--data", data, "--run", data + "/back.toml"});
  ASSERT_EQ(back.status, 0) << back.output;
  const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
  EXPECT_EQ(body(back.output), body(checked.output));

  // The whole run can make every movie.
  const RunResult whole = run({ondalumeProgram(), "check", "--data", testing_support::demoDataDir()});
  EXPECT_TRUE(contains(whole.output, "\n# the run saves what every movie draws from\n")) << whole.output;
  EXPECT_FALSE(contains(whole.output, "cannot be made")) << whole.output;
}

TEST(SavedMovies, AMovieNamedThatCannotBeMadeWritesNothing)
{
  const std::string data = volumeOfStep30("saved-named");
  const struct {
    std::vector<std::string> words;
    const char* reason;
  } rows[] = {
    {{"part4-2"}, "part4-2 (depth sweep): the volume of step 90; the run saves the volume of step 30"},
    {{"part0-1", "part8-4"}, "part8-4 (zoom and time): the surface of steps 190 to 220 and the wall at x = -60 km"},
    {{"depth"}, "part4-1 ... part4-4 (depth sweep): the volume of step 90"},
    {{"--jobs", "2", "part3-1"}, "part3-1 (surface speed): the surface of steps 10, 20, 40, 50"},
  };
  for (const auto& row : rows) {
    const std::string output = freshDirectory("saved-named-out");
    std::vector<std::string> argv = {ondalumeProgram(), "record", "--data", data, "--output", output};
    argv.insert(argv.end(), row.words.begin(), row.words.end());
    const RunResult r = run(argv);
    SCOPED_TRACE(row.words.back());
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, row.reason)) << r.output;
    EXPECT_TRUE(filesIn(output).empty()) << r.output;
  }
  // The peak map is the one the peak movie ends on: the surface of every step.
  const std::string output = freshDirectory("saved-named-map");
  const RunResult map = run({ondalumeProgram(), "map", "--data", data, "peak", output + "/peak.png"});
  EXPECT_EQ(map.status, 1) << map.output;
  EXPECT_TRUE(contains(map.output, "the map cannot be drawn: it needs the surface of steps 10, 20, 40 to 220; the "
                                   "run saves the volume of step 30"))
    << map.output;
  EXPECT_TRUE(filesIn(output).empty()) << map.output;
}

// Recorded: the movies the run can make, each the same as the whole
// run's "Do all" makes it, the others named with the reason.
TEST(SavedMoviesSlow, DoAllRecordsWhatTheRunCanMake)
{
  const std::string data = volumeOfStep30("saved-all");
  const std::string output = freshDirectory("saved-all-out"), whole = freshDirectory("saved-all-whole");
  const RunResult r = run({ondalumeProgram(), "record", "--data", data, "--output", output, "all"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(moviesIn(output), madeOfStep30) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: left out: part4-1 ... part4-4 (depth sweep): the volume of step 90"))
    << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: left out: part8-4 (zoom and time): ")) << r.output;
  EXPECT_FALSE(contains(r.output, "left out: part7")) << r.output;
  // Only step 30's volume is the run's input.
  const std::string manifest = bytesOf(output + "/.ondalume-manifest");
  EXPECT_TRUE(contains(manifest, "MZ47z_VEL_R2_003000.bin")) << manifest;
  EXPECT_FALSE(contains(manifest, "MZ47z_VEL_R2_009000.bin")) << manifest;

  const RunResult full =
    run({ondalumeProgram(), "record", "--data", testing_support::demoDataDir(), "--output", whole, "all"});
  ASSERT_EQ(full.status, 0) << full.output;
  for (const std::string& movie : madeOfStep30) {
    SCOPED_TRACE(movie);
    EXPECT_EQ(bytesOf(output + "/" + movie), bytesOf(whole + "/" + movie));
  }
}

// Worker processes and batch lines see the same movies.
TEST(SavedMoviesSlow, JobsAndBatchesRecordTheSameMovies)
{
  const std::string data = volumeOfStep30("saved-shared");
  const std::string jobs = freshDirectory("saved-shared-jobs"), batch = freshDirectory("saved-shared-batch");
  const RunResult shared = run({ondalumeProgram(), "record", "--data", data, "--output", jobs, "--jobs", "2", "all"});
  ASSERT_EQ(shared.status, 0) << shared.output;
  EXPECT_EQ(moviesIn(jobs), madeOfStep30) << shared.output;
  EXPECT_TRUE(contains(shared.output, "left out: part5-3 (surface speed, continued)")) << shared.output;

  fs::create_directories(batch + "/out");
  write(batch + "/study.txt", data + " " + batch + "/out\n");
  const RunResult lines = run({ondalumeProgram(), "record", "--batch", batch + "/study.txt"});
  ASSERT_EQ(lines.status, 0) << lines.output;
  EXPECT_EQ(moviesIn(batch + "/out"), madeOfStep30) << lines.output;
  EXPECT_TRUE(contains(lines.output, "left out of " + data + ": part4-1 ... part4-4 (depth sweep)")) << lines.output;
}

// Only the volumes saved are looked for: the other steps' files may be gone.
TEST(SavedMovies, OnlyTheVolumesSavedAreLookedFor)
{
  const std::string data = freshDirectory("saved-files");
  for (const char* name : {"MZ47VelocityMesh_VS_R2.bin", "ca_border_flipped.vtk", "MZ47z_VEL_R2_003000.bin"})
    fs::create_symlink(testing_support::demoDataDir() + "/" + name, data + "/" + name);
  write(data + "/run.toml", "[volume]\nsteps = [30]\n");
  const RunResult present = run({ondalumeProgram(), "check", "--data", data});
  EXPECT_EQ(present.status, 0) << present.output;
  write(data + "/run.toml", "[volume]\nsteps = [30, 40]\n");
  const RunResult missing = run({ondalumeProgram(), "check", "--data", data});
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_TRUE(contains(missing.output, "run.toml:2: volume.steps: step 40: " + data +
                                         "/MZ47z_VEL_R2_004000.bin: cannot open"))
    << missing.output;
  EXPECT_FALSE(contains(missing.output, "step 50")) << missing.output;
}
