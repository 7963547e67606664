// The demo dataset: complete, deterministic, and shaped like a simulation.
#include "DemoData.h"
#include "BuiltInRun.h"
#include "BuiltInRun.h"
#include "TestSupport.h"
#include "RunFile.h"
#include "SavedData.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

TEST(DemoData, WritesTheSameBytesEveryTime)
{
  const std::string dir = testing_support::freshDirectory("demo-determinism");
  auto sample = [](int i, int j, int k) { return demo::speedAt(120, i, j, k); };
  demo::writeVolume(dir + "/a.bin", sample);
  demo::writeVolume(dir + "/b.bin", sample);
  EXPECT_EQ(fs::file_size(dir + "/a.bin"), uintmax_t(volumeFileBytes));
  EXPECT_TRUE(testing_support::bytesOf(dir + "/a.bin") == testing_support::bytesOf(dir + "/b.bin"));
  EXPECT_EQ(testing_support::filesIn(dir), (std::vector<std::string>{"a.bin", "b.bin"})) << "no temporary file left";

  demo::writeBorder(dir + "/border1.vtk");
  demo::writeBorder(dir + "/border2.vtk");
  EXPECT_EQ(testing_support::bytesOf(dir + "/border1.vtk"), testing_support::bytesOf(dir + "/border2.vtk"));
  EXPECT_NO_THROW(checkBorderFile(dir + "/border1.vtk"));
}

TEST(DemoData, BasinsReachTheIsoValueNearTheSurface)
{
  // Columns whose velocity crosses 2500 m/s within the top 10 layers; they
  // form several separate basins inside the box.
  int basinColumns = 0;
  for (int j = 0; j <= gridLastY; j += 5)
    for (int i = 0; i <= gridLastX; i += 5)
      if (demo::velocityAt(i, j, gridLastZ) < 2500 && demo::velocityAt(i, j, gridLastZ - 10) > 2500)
        ++basinColumns;
  EXPECT_GT(basinColumns, 200);
  EXPECT_LT(basinColumns, 11250 / 3) << "basins cover too much of the region";

  // Away from the basins velocity grows with depth from ~3000 to ~4500.
  EXPECT_NEAR(demo::velocityAt(0, 374, gridLastZ), 3000, 50);
  EXPECT_NEAR(demo::velocityAt(0, 374, 0), 4500, 100);
  EXPECT_LT(demo::velocityAt(0, 374, gridLastZ), demo::velocityAt(0, 374, 50));
}

TEST(DemoData, SpeedSpansTheColourScaleAndTheFrontMoves)
{
  // Distance (in x samples) of the strongest surface shaking from the
  // hypocentre, along the row through it.
  auto frontColumn = [](int step) {
    int best = 0;
    float peak = 0;
    for (int i = 375; i <= gridLastX; ++i) {
      const float v = demo::speedAt(step, i, 162, gridLastZ);
      if (v > peak) {
        peak = v;
        best = i;
      }
    }
    return best;
  };
  EXPECT_LT(frontColumn(10), frontColumn(60));
  EXPECT_LT(frontColumn(60), frontColumn(120));

  float lowest = 10, highest = 0;
  for (int step : {10, 220})
    for (int j = 0; j <= gridLastY; j += 7)
      for (int i = 0; i <= gridLastX; i += 7)
        for (int k : {0, 50, gridLastZ}) {
          const float v = demo::speedAt(step, i, j, k);
          lowest = std::min(lowest, v);
          highest = std::max(highest, v);
        }
  EXPECT_GE(lowest, 1e-7f);
  EXPECT_LT(lowest, 1e-6f);
  EXPECT_GT(highest, 1.0f);
  EXPECT_LE(highest, 3.2f);
}

TEST(DemoData, FullSetIsCompleteOnlyWhenEveryFileIsThere)
{
  const std::string dir = testing_support::demoDataDir();
  // The demo_data fixture runs before this test: an incomplete set here is
  // the generator's fault.
  ASSERT_TRUE(demo::isComplete(dir)) << dir << " is incomplete after the generator ran";
  EXPECT_NO_THROW(checkVolumeFile(dataFile(dir, meshFileName)));
  for (int step : demo::timeSteps())
    EXPECT_NO_THROW(checkVolumeFile(timeStepFileName(dir, step)));

  const std::string copy = testing_support::freshDirectory("demo-incomplete");
  fs::copy_file(dir + "/.ondalume-demo-complete", copy + "/.ondalume-demo-complete");
  EXPECT_FALSE(demo::isComplete(copy));
}

} // namespace

namespace {

// Each layout the generator writes is a run of the demo's own steps, every
// file named once; the one named by last steps names them as the code that
// writes them does.
TEST(DemoData, EveryLayoutIsARunOfTheDemoSteps)
{
  for (const std::string& name : demo::layoutNames()) {
    SCOPED_TRACE(name);
    RunDescription run;
    ASSERT_NO_THROW(run = parseRun(demo::layoutRunText(name), "run.toml", "/d"));
    EXPECT_EQ(run.steps, demo::timeSteps());
    EXPECT_EQ(run.hasMesh(), name != "awp-surface-nomesh");
    if (name == "components-last") {
      const std::vector<std::string> names = run.speedFileNames();
      ASSERT_EQ(names.size(), 33u);
      EXPECT_EQ(names.front(), "SX96PS0000020");
      EXPECT_EQ(names[4], "SY96PS0000040");
      EXPECT_EQ(names.back(), "SZ96PS0000220");
    }
    // The surface alone: five steps a file, the last written whole to
    // step 250, every second point of the decimated one.
    if (name.rfind("awp-", 0) == 0) {
      ASSERT_EQ(run.planeSets.size(), name.rfind("awp-sections", 0) == 0 ? 2u : 1u);
      const PlaneSet& set = run.planeSets[0];
      const std::vector<std::string> names = planeFileNames(run, set);
      ASSERT_EQ(names.size(), 15u);
      EXPECT_EQ(names.front(), "SX96PS0000050");
      EXPECT_EQ(names.back(), "SZ96PS0000250");
      EXPECT_FALSE(set.layout.bigEndian);
      EXPECT_EQ(set.decimation[0], name == "awp-surface-full" ? 1 : 2);
      EXPECT_EQ(set.decimation[1], set.decimation[0]);
      EXPECT_TRUE(demo::leavesVolumesOut(name));
    }
    // And the wall of the close ups, in the same layout.
    if (name.rfind("awp-sections", 0) == 0) {
      const PlaneSet& section = run.planeSets[1];
      EXPECT_EQ(section.holds, PlaneHolds::Section);
      EXPECT_EQ(section.axis, 0);
      EXPECT_EQ(section.index, 300);
      const std::vector<std::string> names = planeFileNames(run, section);
      ASSERT_EQ(names.size(), 15u);
      EXPECT_EQ(names.front(), "WX96PS0000050");
      EXPECT_EQ(names.back(), "WZ96PS0000250");
      EXPECT_EQ(section.decimation[0], 1);
      EXPECT_EQ(run.volumeSteps, (name == "awp-sections" ? std::vector<int>{} : std::vector<int>{30, 90}));
    }
    // Planes in files that describe themselves: one file of every step
    // each, in the mesh's format, the section at the close ups' wall.
    const std::string format = name.substr(0, name.find('-'));
    if ((format == "netcdf" || format == "hdf5") && name != format) {
      const bool sections = name.find("-sections") != std::string::npos;
      ASSERT_EQ(run.planeSets.size(), sections ? 2u : 1u);
      for (const PlaneSet& set : run.planeSets) {
        EXPECT_EQ(set.layout.formatName(), format);
        EXPECT_EQ(planeFileNames(run, set).size(), 1u);
        EXPECT_EQ(set.layout.stepsPerFile, 22);
      }
      EXPECT_EQ(run.meshLayout.formatName(), format);
      EXPECT_TRUE(demo::leavesVolumesOut(name));
      if (sections) {
        EXPECT_EQ(run.planeSets[1].holds, PlaneHolds::Section);
        EXPECT_EQ(run.planeSets[1].axis, 0);
        EXPECT_EQ(run.planeSets[1].index, 300);
      }
    }
    // SW4's surface, the close ups' wall and a plane no movie draws, each
    // named by the plane its images hold.
    if (name == "sw4-sections") {
      ASSERT_EQ(run.planeSets.size(), 3u);
      const int places[][2] = {{0, 300}, {1, 250}};
      for (int n = 0; n < 2; ++n) {
        const PlaneSet& section = run.planeSets[size_t(n) + 1];
        EXPECT_EQ(section.axis, places[n][0]);
        EXPECT_EQ(section.index, places[n][1]);
        EXPECT_EQ(planeFileNames(run, section).back(), std::string("demo.cycle=0220.") + "xy"[n] + "=" +
                                                           std::to_string(places[n][1] * 800) + ".magdudt.sw4img");
      }
      EXPECT_TRUE(demo::leavesVolumesOut(name));
    }
  }
}

} // namespace
