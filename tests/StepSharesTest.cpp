// The movies' share of a run's steps, walls and layers.
#include "BuiltInRun.h"
#include "RunDescription.h"
#include "Sequences.h"

#include <gtest/gtest.h>

namespace {

// Every number of steps from the least allowed gives each movie that plays
// time at least one step, the shares of a sequence follow each other without
// gap, and the built-in run keeps its steps.
TEST(RunDescription, MoviesShareTheSteps)
{
  const auto span = [](const RunDescription& run, StepShare share) { return stepsOf(run, share); };
  RunDescription run = defaultRun("");
  EXPECT_EQ(span(run, shares::speed1).first, 10);
  EXPECT_EQ(span(run, shares::speed1).last, 50);
  EXPECT_EQ(span(run, shares::continued3).first, 210);
  EXPECT_EQ(span(run, shares::zoomTime1).first, 130);
  EXPECT_EQ(span(run, shares::zoomTime2).last, 220);
  EXPECT_EQ(stepOf(run, shares::shownStep), 30);
  for (int n = minimumSteps; n <= 400; ++n) {
    run.steps.clear();
    for (int i = 1; i <= n; ++i)
      run.steps.push_back(i);
    const StepShare chain[] = {shares::speed1, shares::speed2, shares::continued1, shares::continued2, shares::continued3};
    int next = 1;
    for (const StepShare& share : chain) {
      const StepSpan s = span(run, share);
      ASSERT_EQ(s.first, next) << n;
      ASSERT_GE(s.count, 1) << n;
      next = s.last + 1;
    }
    ASSERT_EQ(next, n + 1) << n;
    ASSERT_EQ(span(run, shares::zoomTime1).last + 1, span(run, shares::zoomTime2).first) << n;
    ASSERT_EQ(span(run, shares::zoomTime2).last, n) << n;
  }
  // 31 steps: 7, 6, 8, 7 and 3 steps in the speed movies.
  run.steps.resize(31);
  EXPECT_EQ(span(run, shares::speed1).count, 7);
  EXPECT_EQ(span(run, shares::speed2).count, 6);
  EXPECT_EQ(span(run, shares::continued1).count, 8);
  EXPECT_EQ(span(run, shares::continued2).count, 7);
  EXPECT_EQ(span(run, shares::continued3).count, 3);

  // Walls and layers: the same indexes on the built-in grid, the same place
  // in the region on another.
  const RunDescription builtIn = defaultRun("");
  for (int i = 0; i <= gridLastX; ++i)
    ASSERT_EQ(wallAt(builtIn, i), i);
  for (int k = 0; k <= gridLastZ; ++k)
    ASSERT_EQ(layerAt(builtIn, k), k);
  RunDescription half = builtIn;
  half.samples[0] = 375;
  half.samples[2] = 50;
  EXPECT_EQ(wallAt(half, 300), 150);
  EXPECT_EQ(layerAt(half, 99), 49);
  EXPECT_EQ(layerAt(half, 0), 0);
}

} // namespace
