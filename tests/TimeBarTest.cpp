// The time bar runs over time: at any saved step its red fill reaches that
// step's time on the bar's labelled axis, however unevenly the steps were
// saved; evenly saved steps fill whole runs of entries, as they always have.
#include "BuildScene.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "Recording.h"
#include "RunDescription.h"
#include "Scene.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A small run saved at uneven steps, 0.5 s each.
ScenePtr unevenScene(const std::vector<int>& steps)
{
  const std::string dir = testing_support::freshDirectory("time-bar");
  std::string text = smallRun;
  const size_t from = text.find("first = 5"), to = text.find("time = 0.5");
  std::string list = "list = [";
  for (size_t i = 0; i < steps.size(); ++i)
    list += (i ? ", " : "") + std::to_string(steps[i]);
  text.replace(from, to - from, list + "]\n");
  std::ofstream(dir + "/run.toml") << text;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return buildScene(checkRun(run));
}

bool red(vtkLookupTable* lut, int i)
{
  double rgba[4];
  lut->GetTableValue(i, rgba);
  return rgba[1] == 0;
}

TEST(TimeBar, TheFillReachesEachStepsTimeOnTheLabelledAxis)
{
  const std::vector<int> steps{4, 8, 12, 16, 24, 32, 64, 96, 125};
  const ScenePtr scene = unevenScene(steps);
  vtkLookupTable* lut = scene->timeLut;
  const int entries = lut->GetNumberOfTableValues();
  double range[2];
  lut->GetTableRange(range);
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 125 * 0.5) << "the labels run to the last step's time";
  const double timePerEntry = (range[1] - range[0]) / entries;
  for (const int step : steps) {
    SCOPED_TRACE(step);
    markTimeBar(*scene, step);
    const int end = timeBarEnd(*scene, step);
    // The fill's right edge is at the step's time, within one entry.
    EXPECT_LE(std::fabs(range[0] + end * timePerEntry - step * 0.5), timePerEntry);
    for (int i = 0; i < entries; ++i)
      EXPECT_EQ(red(lut, i), i <= end) << "entry " << i;
  }
}

TEST(TimeBar, EvenlySavedStepsFillWholeRunsOfEntries)
{
  const ScenePtr scene = buildScene(testing_support::demoDataDir());
  for (size_t k = 0; k < scene->run.steps.size(); ++k)
    EXPECT_EQ(timeBarEnd(*scene, scene->run.steps[k]), timeEntriesPerStep * int(k + 1)) << scene->run.steps[k];
}

} // namespace
