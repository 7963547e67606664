// SW4 images with a curvilinear top patch over flat ground record the
// movies of the same images all Cartesian, byte for byte: the mesh's and
// the depth sweep's, from the demo world's mesh and its volume of step 90.
#include "DemoData.h"
#include "RunFile.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

// The layout's mesh and its volume of step 90 alone, written into a fresh
// directory, and the movies recorded from them into another.
std::string recorded(const std::string& layout, const std::vector<std::string>& movies)
{
  const std::string dir = freshDirectory("topography-" + layout);
  std::ofstream(dir + "/" + runFileName) << demo::layoutRunText(layout) << "\n[volume]\nsteps = [90]\n";
  demo::writeDataset(loadRunFile(dir), {}, demo::sw4PatchesOf(layout));
  const std::string out = freshDirectory("topography-movies-" + layout);
  std::vector<std::string> argv = {ondalumeProgram(), "record", "--data", dir, "--output", out};
  argv.insert(argv.end(), movies.begin(), movies.end());
  const auto result = run(argv);
  EXPECT_EQ(result.status, 0) << result.output;
  fs::remove_all(dir);
  return out;
}

TEST(TopographyMovies, ACurvilinearTopOverFlatGroundRecordsTheCartesianImagesMovies)
{
  const std::vector<std::string> movies = {"part0-1", "part4-1"};
  const std::string cartesian = recorded("sw4", movies);
  const std::string flat = recorded("sw4-topo-flat", movies);
  for (const std::string& movie : movies) {
    SCOPED_TRACE(movie);
    const std::string expected = bytesOf(cartesian + "/" + movie + ".mpg");
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(bytesOf(flat + "/" + movie + ".mpg") == expected) << "not byte for byte the Cartesian images' movie";
  }
  fs::remove_all(cartesian);
  fs::remove_all(flat);
}

} // namespace
