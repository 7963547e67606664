// What a run saved, as the movies ask it: the volume at a step, the
// surface of a step, the wall at a column, from the volume or from a plane
// set of their own, and how a message names it.
#include "PlaneSet.h"
#include "RunDescription.h"
#include "SavedData.h"

#include <gtest/gtest.h>

namespace {

PlaneSet surface(std::vector<int> steps = {})
{
  PlaneSet set;
  set.holds = PlaneHolds::Surface;
  set.steps = std::move(steps);
  return set;
}

PlaneSet section(int axis, int index, std::vector<int> steps = {})
{
  PlaneSet set;
  set.holds = PlaneHolds::Section;
  set.axis = axis;
  set.index = index;
  set.steps = std::move(steps);
  return set;
}

} // namespace

TEST(SavedData, EachQuestionIsAnsweredFromTheVolumeOrAPlaneSet)
{
  struct Case {
    const char* what;
    bool volumeEveryStep;
    std::vector<int> volumeSteps;
    std::vector<PlaneSet> sets;
    // At step 30 and at step 40 (both saved), and at 35 (not saved): the
    // volume, the surface, the wall at column 300, the wall at column 301.
    bool at30[4], at40[4];
    const char* text;
  };
  const Case cases[] = {
    {"every volume", true, {}, {}, {1, 1, 1, 1}, {1, 1, 1, 1}, "the volume at every step"},
    {"the surface alone", false, {}, {surface()}, {0, 1, 0, 0}, {0, 1, 0, 0}, "the surface"},
    {"the surface and a section", false, {}, {surface(), section(0, 300)}, {0, 1, 1, 0}, {0, 1, 1, 0},
     "the surface and a section at x = 240 km"},
    {"a section of y is no wall", false, {}, {section(1, 300)}, {0, 0, 0, 0}, {0, 0, 0, 0},
     "a section at y = 240 km"},
    {"one volume", false, {30}, {surface(), section(0, 300)}, {1, 1, 1, 1}, {0, 1, 1, 0},
     "the surface, a section at x = 240 km and the volume of step 30"},
    {"planes of some steps", false, {}, {surface({40}), section(0, 301, {30, 40})}, {0, 0, 0, 1}, {0, 1, 0, 1},
     "the surface of step 40 and a section at x = 240.8 km of steps 30, 40"},
    {"nothing", false, {}, {}, {0, 0, 0, 0}, {0, 0, 0, 0}, "nothing of the speed"},
  };
  for (const Case& c : cases) {
    RunDescription run;
    run.steps = {10, 20, 30, 40, 50};
    run.origin[0] = 0;
    run.origin[1] = 0;
    run.volumeEveryStep = c.volumeEveryStep;
    run.volumeSteps = c.volumeSteps;
    run.planeSets = c.sets;
    for (const auto& [step, expected] : {std::pair{30, c.at30}, std::pair{40, c.at40}}) {
      const bool got[4] = {savesVolume(run, step), savesSurface(run, step), savesWall(run, step, 300),
                           savesWall(run, step, 301)};
      for (int q = 0; q < 4; ++q)
        EXPECT_EQ(got[q], expected[q]) << c.what << ": step " << step << ", question " << q;
    }
    // A step the run did not save has nothing, whatever the sets say.
    EXPECT_FALSE(savesVolume(run, 35) || savesSurface(run, 35) || savesWall(run, 35, 300)) << c.what;
    EXPECT_EQ(savedText(run), c.text) << c.what;
  }
}

TEST(SavedData, TheSetThatHoldsAPlaneIsFound)
{
  RunDescription run;
  run.steps = {10, 20, 30, 40, 50};
  run.volumeEveryStep = false;
  run.planeSets = {section(0, 300, {30}), surface({40}), section(0, 300, {40}), surface({30})};
  EXPECT_EQ(surfaceSetOf(run, 30), &run.planeSets[3]);
  EXPECT_EQ(surfaceSetOf(run, 40), &run.planeSets[1]);
  EXPECT_EQ(wallSetOf(run, 30, 300), &run.planeSets[0]);
  EXPECT_EQ(wallSetOf(run, 40, 300), &run.planeSets[2]);
  EXPECT_EQ(wallSetOf(run, 40, 299), nullptr);
  EXPECT_EQ(surfaceSetOf(run, 50), nullptr);
}

TEST(SavedData, ADecimatedPlaneKeepsEveryNthPointFromTheFirst)
{
  PlaneSet set;
  set.decimation[0] = 2;
  set.decimation[1] = 3;
  EXPECT_EQ(set.samplesAlong(0, 750), 375); // reaching index 748
  EXPECT_EQ(set.samplesAlong(0, 751), 376); // reaching 750, the last
  EXPECT_EQ(set.samplesAlong(1, 375), 125); // reaching 372
  EXPECT_EQ(set.samplesAlong(1, 1), 1);
}
