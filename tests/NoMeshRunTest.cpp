// A run without a velocity mesh: the grid from the run file, no basin
// drawn, the movies of the basin left out with the reason and the others
// recorded as they are with the mesh, but for the basins they no longer
// show.
#include "DemoData.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
void writeText(const std::string& path, const std::string& text)
{
  std::ofstream(path) << text;
}

std::string withoutMesh(std::string text)
{
  const std::string mesh = "mesh = \"mesh.bin\"";
  return text.replace(text.find(mesh), mesh.size(), "mesh = \"\"");
}

// The small world, with its mesh or without.
std::string smallWorld(const std::string& name, bool mesh)
{
  const std::string dir = freshDirectory(name);
  writeText(dir + "/run.toml", mesh ? smallRun : withoutMesh(smallRun));
  demo::writeDataset(loadRun(dir));
  return dir;
}

std::vector<std::string> moviesIn(const std::string& dir)
{
  std::vector<std::string> movies;
  for (const std::string& name : filesIn(dir))
    if (fs::path(name).extension() == ".mpg")
      movies.push_back(name);
  return movies;
}
} // namespace

TEST(NoMeshRun, ChecksAndRecordsWhatItCanWithoutTheBasin)
{
  const std::string program = ondalumeProgram();
  const std::string bare = smallWorld("no-mesh-run", false);
  EXPECT_FALSE(fs::exists(bare + "/mesh.bin"));

  const auto checked = run({program, "check", "--data", bare});
  ASSERT_EQ(checked.status, 0) << checked.output;
  for (const char* line : {"mesh = \"\"\n", "samples = [12, 8, 5]\n", "# mesh: none, no basin drawn",
                           "# part0-3 (overview): the velocity mesh; the run names none\n",
                           "# part2-1 (basin rotation): the velocity mesh; the run names none\n",
                           "# part6-1, part6-2 (pre-rotation): the velocity mesh; the run names none\n",
                           "\"Do all\" writes 15 movies"})
    EXPECT_TRUE(contains(checked.output, line)) << line << "\n" << checked.output;

  // A movie of the basin named alone is refused, nothing written.
  const struct {
    const char* named;
    const char* reason;
  } refused[] = {{"part2-1", "part2-1 (basin rotation): the velocity mesh; the run names none"},
                 {"prerotation", "part6-1, part6-2 (pre-rotation): the velocity mesh; the run names none"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.named);
    const std::string out = freshDirectory("no-mesh-refused");
    const auto result = run({program, "record", "--data", bare, "--output", out, r.named});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(result.output, std::string("the run cannot make ") + r.reason)) << result.output;
    EXPECT_TRUE(filesIn(out).empty());
  }

  // "Do all" records the rest.
  const std::string all = freshDirectory("no-mesh-all");
  const auto recorded = run({program, "record", "--data", bare, "--output", all, "all"});
  ASSERT_EQ(recorded.status, 0) << recorded.output;
  EXPECT_TRUE(contains(recorded.output, "left out: part2-1 (basin rotation): the velocity mesh")) << recorded.output;
  EXPECT_EQ(moviesIn(all), (std::vector<std::string>{"part0-1.mpg", "part0-2.mpg", "part3-1.mpg", "part3-2.mpg",
                                                     "part4-1.mpg", "part4-2.mpg", "part4-3.mpg", "part4-4.mpg",
                                                     "part5-1.mpg", "part5-2.mpg", "part5-3.mpg", "part7-1.mpg",
                                                     "part7-2.mpg", "part8-3.mpg", "part8-4.mpg"}));

  // Beside the same world's movies with its mesh: those that never show
  // the basin are the same bytes; the close ups, drawn without the basins,
  // the same frames but where the basins were.
  const std::string meshed = smallWorld("no-mesh-meshed", true);
  const std::string withMesh = freshDirectory("no-mesh-with");
  const auto reference = run({program, "record", "--data", meshed, "--output", withMesh, "part3-1", "part7-2"});
  ASSERT_EQ(reference.status, 0) << reference.output;
  EXPECT_EQ(bytesOf(all + "/part3-1.mpg"), bytesOf(withMesh + "/part3-1.mpg"));
  const auto got = decodeMovie(all + "/part7-2.mpg");
  const auto expected = decodeMovie(withMesh + "/part7-2.mpg");
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_FALSE(got.empty());
  const double db = psnr(got.back(), expected.back());
  EXPECT_TRUE(std::isfinite(db)) << "the basins drawn without a mesh";
  EXPECT_GE(db, 20) << "the box, the wall and the surface where they were";

  // The run's grid is checked against the speed's files as before.
  writeText(bare + "/run.toml", withoutMesh(std::string(smallRun).replace(std::strlen("[grid]\nsamples = [1"), 1, "3")));
  const auto misfit = run({program, "check", "--data", bare});
  EXPECT_EQ(misfit.status, 1) << misfit.output;
  EXPECT_TRUE(contains(misfit.output, bare + "/speed_005.bin: 1920 bytes, expected 2080 (13 x 8 x 5"))
    << misfit.output;
}
