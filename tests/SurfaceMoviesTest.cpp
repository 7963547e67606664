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

void record(const std::string& data, const std::string& out)
{
  std::vector<std::string> argv = {ondalumeProgram(), "record", "--data", data, "--output", out};
  argv.insert(argv.end(), movies.begin(), movies.end());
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
  } layouts[] = {{"awp-surface-full", 45, false}, {"awp-surface", 35, true}};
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
    fs::remove_all(dir);
    fs::remove_all(out);
  }
}
