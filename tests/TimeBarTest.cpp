// The time bar runs over time: at any saved step its red fill reaches that
// step's time on the bar's labelled axis, however unevenly the steps were
// saved; evenly saved steps fill whole runs of entries, as they always have.
#include "BuildScene.h"
#include "DemoData.h"
#include "DepthGauge.h"
#include "InputCheck.h"
#include "Recording.h"
#include "RunFile.h"
#include "Scene.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>

namespace {

std::string listed(const char* key, const std::vector<double>& values)
{
  std::string list = std::string(key) + " = [";
  for (size_t i = 0; i < values.size(); ++i) {
    std::ostringstream number;
    number << values[i];
    list += (i ? ", " : "") + number.str();
  }
  return list + "]\n";
}

// The small run with its [steps] lines from "first = 5" up to (not with)
// the line starting with until replaced.
ScenePtr smallScene(const std::string& steps, const char* until = "time = 0.5")
{
  const std::string dir = testing_support::freshDirectory("time-bar");
  std::string text = smallRun;
  const size_t from = text.find("first = 5"), to = text.find(until);
  text.replace(from, to - from, steps);
  std::ofstream(dir + "/run.toml") << text;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return buildScene(checkRun(run));
}

// A small run saved at uneven steps, 0.5 s each.
ScenePtr unevenScene(const std::vector<int>& steps)
{
  return smallScene(listed("list", std::vector<double>(steps.begin(), steps.end())));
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

// Steps saved unevenly, of no times of their own: the fill at each step
// ends exactly at the entry nearest the step's place on the bar, which runs
// from a stride before the first step to the last, ten entries a step.
TEST(TimeBar, UnevenStepsEndAtTheNearestEntry)
{
  const struct {
    std::vector<int> steps;
    std::vector<int> ends; // the nearest entries, worked out by hand
  } runs[] = {
    // From 0 to 125 over 90 entries: step 4 at entry 2.88, 8 at 5.76, 12 at
    // 8.64, 16 at 11.52, 24 at 17.28, 32 at 23.04, 64 at 46.08, 96 at 69.12.
    {{4, 8, 12, 16, 24, 32, 64, 96, 125}, {3, 6, 9, 12, 17, 23, 46, 69, 90}},
    // From 7 to 58 over 60 entries: 10 at 3.53, 13 at 7.06, 20 at 15.29,
    // 41 at 40, 50 at 50.59.
    {{10, 13, 20, 41, 50, 58}, {4, 7, 15, 40, 51, 60}},
  };
  for (const auto& run : runs) {
    const ScenePtr scene = unevenScene(run.steps);
    vtkLookupTable* lut = scene->timeLut;
    const int entries = lut->GetNumberOfTableValues();
    ASSERT_EQ(entries, 10 * int(run.steps.size()));
    setTimeBar(*scene, -1);
    for (size_t k = 0; k < run.steps.size(); ++k) {
      SCOPED_TRACE("step " + std::to_string(run.steps[k]));
      EXPECT_EQ(timeBarEnd(*scene, run.steps[k]), run.ends[k]);
      markTimeBar(*scene, run.steps[k]);
      int filled = 0;
      while (filled < entries && red(lut, filled))
        ++filled;
      EXPECT_EQ(filled, std::min(run.ends[k] + 1, entries)) << "entries filled";
      for (int i = filled; i < entries; ++i)
        EXPECT_FALSE(red(lut, i)) << "entry " << i;
    }
  }
}

TEST(TimeBar, EvenlySavedStepsFillWholeRunsOfEntries)
{
  const ScenePtr scene = buildScene(testing_support::demoDataDir());
  for (size_t k = 0; k < scene->run.steps.size(); ++k)
    EXPECT_EQ(timeBarEnd(*scene, scene->run.steps[k]), timeEntriesPerStep * int(k + 1)) << scene->run.steps[k];
}

// The labels of the time bar and of the depth gauge span what the run
// says: the time from a stride before the first saved step to the last,
// and the grid's depth, a cell a layer, in km.
TEST(TimeBar, LabelsSpanTheRunsTimeAndTheGaugeItsDepth)
{
  const struct {
    const char* name;
    std::string steps; // "": the built-in run
    const char* until;
    double time[2];
    double depth[2];
  } runs[] = {
    {"built-in", "", "", {0, 220}, {0, 80}},
    {"small, from its stride", "first = 5\nlast = 30\nstride = 5\n", "time = 0.5", {0, 15}, {0, 250}},
    {"small, from a later step", listed("list", {20, 30, 40, 50, 60, 70}), "time = 0.5", {5, 35}, {0, 250}},
    {"small, its own times", listed("list", {1, 2, 3, 4, 5, 6}) + listed("times", {2, 2.5, 3, 4, 6, 9}), "unit",
     {1.5, 9}, {0, 250}},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const ScenePtr scene =
      run.steps.empty() ? buildScene(testing_support::demoDataDir()) : smallScene(run.steps, run.until);
    double range[2];
    scene->timeLut->GetTableRange(range);
    EXPECT_DOUBLE_EQ(range[0], run.time[0]);
    EXPECT_DOUBLE_EQ(range[1], run.time[1]);
    const vtkSmartPointer<vtkLookupTable> depth = newDepthTable(scene->run);
    EXPECT_EQ(depth->GetNumberOfTableValues(), scene->run.samples[2]) << "a cell a layer";
    depth->GetTableRange(range);
    EXPECT_DOUBLE_EQ(range[0], run.depth[0]);
    EXPECT_DOUBLE_EQ(range[1], run.depth[1]);
  }
}

// The columns of red in the frame's bottom tenth, where the time bar is:
// the first and the last ({-1, -1} for none).
std::pair<int, int> redColumns(const testing_support::Picture& picture)
{
  std::pair<int, int> span{-1, -1};
  for (int y = picture.height * 9 / 10; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        span.first = span.first < 0 ? x : std::min(span.first, x);
        span.second = std::max(span.second, x);
      }
    }
  return span;
}

// Steps saved at uneven times: in the picture, the fill at each step ends
// with the entry that the step's time falls in, between the bar's first and
// last labels (an entry past the time itself, as evenly saved steps have
// always been shown).
TEST(TimeBar, TheFillInThePictureEndsAtEachStepsTime)
{
  const std::vector<double> times{0.25, 0.5, 1, 4, 8, 10};
  const ScenePtr scene = smallScene(listed("list", {1, 2, 3, 4, 5, 6}) + listed("times", times), "unit");
  Scene& s = *scene;
  s.mainRenderer->AddActor(s.timeBar);
  const auto redAt = [&s](size_t index) {
    setTimeBar(s, -1);
    for (size_t i = 0; i <= index; ++i)
      markTimeBar(s, s.run.steps[i]);
    s.renderWindow->Render();
    return redColumns(testing_support::grabWindow(s.renderWindow));
  };
  // The whole bar at the last step: from time 0 (a step before the first,
  // 0.25 s earlier) to 10 s.
  const auto [left, right] = redAt(times.size() - 1);
  ASSERT_GT(right, left + 100);
  const double width = right - left + 1, entry = width / (timeEntriesPerStep * times.size());
  for (const size_t index : {size_t(1), size_t(3)}) {
    SCOPED_TRACE(times[index]);
    const auto [from, to] = redAt(index);
    EXPECT_EQ(from, left);
    EXPECT_NEAR(to + 1, left + width * times[index] / 10 + entry, entry / 2 + 2);
  }
}

} // namespace
