// The movies recorded from planes a run saved as files of their own: the
// surface and the close ups' wall as a section make every movie but those
// that draw a volume; with the volume of the swept steps beside, every
// movie, each close to the demo's.
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
std::vector<std::string> moviesIn(const std::string& dir)
{
  std::vector<std::string> movies;
  for (const std::string& name : filesIn(dir))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0)
      movies.push_back(name.substr(0, name.size() - 4));
  return movies;
}
} // namespace

TEST(SectionMovies, TheSectionsWallRecordsTheCloseUpsAndWithTheSweptVolumesEveryMovie)
{
  const std::string demoMovies = freshDirectory("section-movies-demo");
  const auto demo = run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", demoMovies, "all"});
  ASSERT_EQ(demo.status, 0) << demo.output;
  const std::vector<std::string> every = moviesIn(demoMovies);
  ASSERT_EQ(every.size(), 19u);

  const std::vector<std::string> sweeps = {"part4-1", "part4-2", "part4-3", "part4-4", "part7-1"};
  const std::string awpSection = "# section at x = -60 km: 3 component files a step";
  const struct {
    const char* layout;
    std::vector<std::string> listed; // what check says: "Do all" makes, the sections
    std::vector<std::string> leftOut;
    double leastPsnr;
  } layouts[] = {
    {"awp-sections", {"\"Do all\" writes 14 movies", awpSection}, sweeps, 40},
    {"awp-sections-volume", {"\"Do all\" writes 19 movies", awpSection}, {}, 40},
    // Every point of the surface and the sections: the demo's movies.
    {"netcdf-sections",
     {"\"Do all\" writes 14 movies",
      "# section at x = -60 km: NetCDF variable speed (time, z, y), at x = -60000 m, 1 file"},
     sweeps, INFINITY},
    // SW4's y section, which no movie draws, listed among what the run saves.
    {"sw4-sections",
     {"\"Do all\" writes 14 movies", "# section at x = -60 km: SW4 plane images (x = 240000), magdudt, 22 files",
      "# section at y = 50 km: SW4 plane images (y = 200000), magdudt, 22 files",
      "the run saves the surface, a section at x = -60 km and a section at y = 50 km"},
     sweeps, INFINITY},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.layout);
    // One generated layout at a time: each is removed before the next.
    const std::string dir = freshDirectory(std::string("section-movies-") + l.layout);
    const auto made = run({ONDALUME_DEMO_DATA_PROGRAM, "--layout", l.layout, dir});
    ASSERT_EQ(made.status, 0) << made.output;
    const auto checked = run({ondalumeProgram(), "check", "--data", dir});
    ASSERT_EQ(checked.status, 0) << checked.output;
    for (const std::string& line : l.listed)
      EXPECT_TRUE(contains(checked.output, line)) << line << "\n" << checked.output;

    const std::string out = freshDirectory(std::string("section-movies-out-") + l.layout);
    const auto recorded = run({ondalumeProgram(), "record", "--data", dir, "--output", out, "all"});
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    std::vector<std::string> expected;
    for (const std::string& movie : every)
      if (std::find(l.leftOut.begin(), l.leftOut.end(), movie) == l.leftOut.end())
        expected.push_back(movie);
    EXPECT_EQ(moviesIn(out), expected);
    // The surface is every second point, resampled: close to the demo's
    // movies, never read from a volume in its place; at every point, the
    // demo's.
    bool differs = false;
    for (const std::string& movie : moviesIn(out)) {
      SCOPED_TRACE(movie);
      // The same bytes are the same frames, infinitely close.
      if (!std::isfinite(l.leastPsnr)) {
        EXPECT_TRUE(bytesOf(out + "/" + movie + ".mpg") == bytesOf(demoMovies + "/" + movie + ".mpg"));
        continue;
      }
      const auto got = decodeMovie(out + "/" + movie + ".mpg");
      const auto wanted = decodeMovie(demoMovies + "/" + movie + ".mpg");
      ASSERT_EQ(got.size(), wanted.size());
      ASSERT_FALSE(got.empty());
      for (size_t i = 0; i < got.size(); ++i) {
        const double db = psnr(got[i], wanted[i]);
        EXPECT_GE(db, l.leastPsnr) << "frame " << i;
        differs = differs || std::isfinite(db);
      }
    }
    EXPECT_EQ(differs, std::isfinite(l.leastPsnr));
    fs::remove_all(out);
    fs::remove_all(dir);
  }
  fs::remove_all(demoMovies);
}
