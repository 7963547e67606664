// The movies of the surface recorded from the surface alone, as a code
// saves it for them: at every point they are the demo's; at every second
// point, resampled, close to them but read from the surface's own files.
#include "TestSupport.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
const std::vector<std::string> movies = {"part3-1", "part5-1", "part6-1"};
// Named beside them, the peak speed is recorded after the close ups played
// dry, which a run without their walls cannot draw: from the surface alone.
const std::string peakMovie = "part9-1";

void record(const std::string& data, const std::string& out)
{
  std::vector<std::string> argv = {ondalumeProgram(), "record", "--data", data, "--output", out};
  argv.insert(argv.end(), movies.begin(), movies.end());
  argv.push_back(peakMovie);
  const auto result = run(argv);
  ASSERT_EQ(result.status, 0) << result.output;
}
} // namespace

TEST(SurfaceMovies, TheSurfaceAloneRecordsTheDemosSurfaceMovies)
{
  const std::string demoMovies = freshDirectory("surface-movies-demo");
  ASSERT_NO_FATAL_FAILURE(record(demoDataDir(), demoMovies));
  const struct {
    const char* layout;
    double leastPsnr;
    bool resampled;
  } layouts[] = {{"awp-surface-full", 45, false},
                   {"awp-surface", 35, true},
                   {"sw4-surface", 40, false},
                   {"netcdf-surface", 40, false},
                   {"hdf5-surface", 40, false},
                   // Faces of their own, off the grid's points: sampled.
                   {"specfem-surface", 35, true},
                   {"seissol-hdf5", 35, true},
                   {"seissol-binary", 35, true}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.layout);
    // One generated layout at a time: each is removed before the next.
    const std::string dir = freshDirectory(std::string("surface-movies-") + l.layout);
    const auto made = run({ONDALUME_DEMO_DATA_PROGRAM, "--layout", l.layout, dir});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string out = freshDirectory(std::string("surface-movies-out-") + l.layout);
    ASSERT_NO_FATAL_FAILURE(record(dir, out));
    bool differs = false;
    for (const std::string& movie : movies) {
      SCOPED_TRACE(movie);
      const auto got = decodeMovie(out + "/" + movie + ".mpg");
      const auto expected = decodeMovie(demoMovies + "/" + movie + ".mpg");
      ASSERT_EQ(got.size(), expected.size());
      ASSERT_FALSE(got.empty());
      for (size_t i = 0; i < got.size(); ++i) {
        const double db = psnr(got[i], expected[i]);
        EXPECT_GE(db, l.leastPsnr) << "frame " << i;
        differs = differs || std::isfinite(db);
      }
    }
    // Resampled, the surface is not the volume's top layer: had it been
    // read from the volume, every frame would be the demo's.
    EXPECT_EQ(differs, l.resampled);
    {
      SCOPED_TRACE(peakMovie);
      const auto got = decodeMovie(out + "/" + peakMovie + ".mpg");
      const auto expected = decodeMovie(demoMovies + "/" + peakMovie + ".mpg");
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i)
        EXPECT_GE(psnr(got[i], expected[i]), l.leastPsnr) << "frame " << i;
    }

    // From the surface alone "Do all" makes the movies of the mesh and the
    // surface, and names the others.
    const auto checked = run({ondalumeProgram(), "check", "--data", dir});
    ASSERT_EQ(checked.status, 0) << checked.output;
    EXPECT_TRUE(contains(checked.output, "\"Do all\" writes 11 movies")) << checked.output;
    EXPECT_TRUE(contains(checked.output, "# 8 of the 20 movies cannot be made:")) << checked.output;
    const std::string all = freshDirectory(std::string("surface-movies-all-") + l.layout);
    const auto recorded = run({ondalumeProgram(), "record", "--data", dir, "--output", all, "all"});
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    std::vector<std::string> movieFiles;
    for (const std::string& name : filesIn(all))
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0)
        movieFiles.push_back(name);
    EXPECT_EQ(movieFiles, (std::vector<std::string>{"part0-1.mpg", "part0-2.mpg", "part0-3.mpg", "part2-1.mpg",
                                              "part3-1.mpg", "part3-2.mpg", "part5-1.mpg", "part5-2.mpg",
                                              "part5-3.mpg", "part6-1.mpg", "part6-2.mpg"}));
    EXPECT_TRUE(contains(recorded.output, "left out: part4-1 ... part4-4 (depth sweep): the volume of step 90"))
      << recorded.output;
    fs::remove_all(all);
    fs::remove_all(dir);
    fs::remove_all(out);
  }
}
