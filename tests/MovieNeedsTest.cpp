// Which movies a run can make, over runs saving the volume at every step,
// at some, at none, the surface and sections, and what a message says a
// movie lacks.
#include "MovieNeeds.h"
#include "PlaneSet.h"
#include "RunDescription.h"
#include "SavedData.h"

#include <gtest/gtest.h>

#include <set>

namespace {

RunDescription savingVolumeOf(std::vector<int> steps, int lastStep = 220)
{
  RunDescription run = defaultRun("");
  run.steps.clear();
  for (int step = 10; step <= lastStep; step += 10)
    run.steps.push_back(step);
  run.volumeEveryStep = false;
  run.volumeSteps = std::move(steps);
  return run;
}

PlaneSet plane(PlaneHolds holds, int index = 0)
{
  PlaneSet set;
  set.holds = holds;
  set.axis = 0;
  set.index = index;
  return set;
}

RunDescription withPlanes(RunDescription run, std::vector<PlaneSet> sets)
{
  run.planeSets = std::move(sets);
  return run;
}

std::set<std::string> madeBy(const RunDescription& run)
{
  std::set<std::string> made;
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies)
      if (missingFor(run, movie).empty())
        made.insert(movie.name.substr(0, movie.name.find('.')));
  return made;
}

// A run without a velocity mesh: no basin to draw.
RunDescription withoutMesh(RunDescription run)
{
  run.meshFile.clear();
  return run;
}

std::set<std::string> without(std::set<std::string> movies, const std::set<std::string>& gone)
{
  for (const std::string& movie : gone)
    movies.erase(movie);
  return movies;
}

const MovieFile& movieNamed(const std::string& name)
{
  const MovieOfSequence m = findMovie(name);
  if (!m.movie)
    throw std::invalid_argument(name);
  return *m.movie;
}

const std::set<std::string> meshAlone = {"part0-1", "part0-2", "part0-3", "part1-1", "part2-1"};

std::set<std::string> meshAnd(std::set<std::string> more)
{
  more.insert(meshAlone.begin(), meshAlone.end());
  return more;
}

} // namespace

// Each row a run and the movies it can make; the wall stands at column
// 300 of the default grid, or at the run's section at x elsewhere.
TEST(MovieNeeds, TheMoviesEachRunCanMake)
{
  const std::set<std::string> surfaceMovies = {"part3-1", "part3-2", "part5-1", "part5-2",
                                               "part5-3", "part6-1", "part6-2", "part9-1"};
  std::set<std::string> every = meshAnd(surfaceMovies);
  for (const char* movie : {"part4-1", "part4-2", "part4-3", "part4-4", "part7-1", "part7-2", "part8-3", "part8-4"})
    every.insert(movie);
  // The movies whose subject is the basin; the others draw without it.
  const std::set<std::string> ofBasin = {"part0-3", "part1-1", "part2-1", "part6-1", "part6-2"};
  std::set<std::string> surfaceAndWall = meshAnd(surfaceMovies);
  for (const char* movie : {"part7-2", "part8-3", "part8-4"})
    surfaceAndWall.insert(movie);

  const PlaneSet surface = plane(PlaneHolds::Surface), wall = plane(PlaneHolds::Section, 300),
                 elsewhere = plane(PlaneHolds::Section, 200);
  PlaneSet acrossY = plane(PlaneHolds::Section, 300);
  acrossY.axis = 1;
  const struct {
    const char* name;
    RunDescription run;
    std::set<std::string> made;
  } rows[] = {
    {"volume at every step", defaultRun(""), every},
    {"volume of step 30", savingVolumeOf({30}), meshAnd({"part6-1", "part6-2", "part7-1", "part7-2"})},
    {"volume of the swept step", savingVolumeOf({90}), meshAnd({"part4-1", "part4-2", "part4-3", "part4-4"})},
    {"no volume", savingVolumeOf({}), meshAlone},
    {"the surface", withPlanes(savingVolumeOf({}), {surface}), meshAnd(surfaceMovies)},
    {"the surface and the wall", withPlanes(savingVolumeOf({}), {surface, wall}), surfaceAndWall},
    {"the surface and a section elsewhere", withPlanes(savingVolumeOf({}), {surface, elsewhere}), surfaceAndWall},
    {"the surface and a section across y", withPlanes(savingVolumeOf({}), {surface, acrossY}),
     meshAnd(surfaceMovies)},
    {"the surface, the wall, the volume of steps 30 and 90", withPlanes(savingVolumeOf({30, 90}), {surface, wall}),
     every},
    {"the surface of some steps", withPlanes(savingVolumeOf({}), {[&] {
                                    PlaneSet some = surface;
                                    some.steps = {10, 20, 30, 40, 50};
                                    return some;
                                  }()}),
     meshAnd({"part3-1", "part6-1", "part6-2"})},
    {"no mesh, volume at every step", withoutMesh(defaultRun("")), without(every, ofBasin)},
    {"no mesh, the surface", withPlanes(withoutMesh(savingVolumeOf({})), {surface}),
     without(meshAnd(surfaceMovies), ofBasin)},
    {"no mesh, no volume", withoutMesh(savingVolumeOf({})), {"part0-1", "part0-2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(madeBy(row.run), row.made);
    // Those it cannot make are what the lists leave out, in order.
    size_t unmade = 0;
    for (const MovieOfSequence& m : presentedMovies())
      unmade += !row.made.count(m.movie->name.substr(0, m.movie->name.find('.')));
    EXPECT_EQ(moviesLeftOut(row.run, presentedMovies()).size(), unmade);
    EXPECT_EQ(moviesMade(row.run, doAllMovies()).size() + moviesLeftOut(row.run, doAllMovies()).size(),
              doAllMovies().size());
  }
}

// What is missing names the steps a movie draws in this run, ranges of
// consecutive saved steps together.
TEST(MovieNeeds, WhatIsMissingNamesTheStepsOfThisRun)
{
  PlaneSet lateWall = plane(PlaneHolds::Section, 300);
  for (int step = 130; step <= 220; step += 10)
    lateWall.steps.push_back(step);
  // The wall goes to a section at another column; of late steps alone it
  // lacks the step the close up starts at.
  PlaneSet elsewhere = lateWall;
  elsewhere.index = 200;
  PlaneSet nearer = lateWall;
  nearer.index = 290;
  const struct {
    RunDescription run;
    const char* movie;
    const char* missing;
  } rows[] = {
    {savingVolumeOf({30}), "part4-1", "the volume of step 90"},
    {savingVolumeOf({30}), "part3-1", "the surface of steps 10, 20, 40, 50"},
    {savingVolumeOf({}), "part6-2", "the surface of step 30"},
    {savingVolumeOf({}), "part7-1", "the volume of step 30"},
    // The close up is drawn at step 30 before time runs from step 130.
    {savingVolumeOf({}), "part8-3",
     "the surface of steps 30, 130 to 180 and the wall at x = -60 km of steps 30, 130 to 180"},
    {withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Surface), lateWall}), "part8-3",
     "the wall at x = -60 km of step 30"},
    {withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Surface), lateWall}), "part8-4", ""},
    {withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Surface), elsewhere}), "part8-4", ""},
    {withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Surface), elsewhere}), "part7-2",
     "the wall at x = -140 km of step 30"},
    // Of two sections, the one nearest the wall's column.
    {withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Surface), elsewhere, nearer}), "part8-3",
     "the wall at x = -68 km of step 30"},
    {savingVolumeOf({200, 210, 220}), "part9-1", "the surface of steps 10 to 190"},
    // A run of 44 steps: the sweep finds the step its share ends on loaded.
    {savingVolumeOf({}, 440), "part4-4", "the volume of step 180"},
    {savingVolumeOf({}, 440), "part6-1", "the surface of step 50"},
    {savingVolumeOf({30}), "part0-3", ""},
    {defaultRun(""), "part8-4", ""},
    {withoutMesh(defaultRun("")), "part2-1", "the velocity mesh"},
    {withoutMesh(savingVolumeOf({})), "part6-1", "the velocity mesh and the surface of step 30"},
    // The close ups draw the wall and the surface without the basins.
    {withoutMesh(defaultRun("")), "part8-3", ""},
    {withoutMesh(defaultRun("")), "part0-2", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.movie);
    EXPECT_EQ(missingFor(row.run, movieNamed(row.movie)), row.missing);
  }
}

// A sequence's movies lacking the same are one line, with what the run
// saves; others a line each.
TEST(MovieNeeds, LeftOutLinesGroupASequence)
{
  RunDescription run = withPlanes(savingVolumeOf({30}), {plane(PlaneHolds::Section, 300)});
  const std::vector<std::string> lines = leftOutLines(run, moviesLeftOut(run, doAllMovies()));
  const std::string saves = "; the run saves a section at x = -60 km and the volume of step 30";
  const std::vector<std::string> expected = {
    "part3-1 (surface speed): the surface of steps 10, 20, 40, 50" + saves,
    "part3-2 (surface speed): the surface of steps 60 to 90" + saves,
    "part4-1 ... part4-4 (depth sweep): the volume of step 90" + saves,
    "part5-1 (surface speed, continued): the surface of steps 100 to 150" + saves,
    "part5-2 (surface speed, continued): the surface of steps 160 to 200" + saves,
    "part5-3 (surface speed, continued): the surface of steps 210, 220" + saves,
    "part8-3 (zoom and time): the surface of steps 130 to 180" + saves,
    "part8-4 (zoom and time): the surface of steps 190 to 220" + saves,
  };
  EXPECT_EQ(lines, expected);
}

// Without a mesh, the movies of the basin say so, and what the run saves
// when it lacks that too.
TEST(MovieNeeds, LeftOutLinesNameTheMissingMesh)
{
  const struct {
    const char* name;
    RunDescription run;
    std::vector<std::string> lines;
  } rows[] = {
    {"every volume",
     withoutMesh(defaultRun("")),
     {"part0-3 (overview): the velocity mesh; the run names none",
      "part2-1 (basin rotation): the velocity mesh; the run names none",
      "part6-1, part6-2 (pre-rotation): the velocity mesh; the run names none"}},
    {"the volume of step 90",
     withoutMesh(savingVolumeOf({90})),
     {"part0-3 (overview): the velocity mesh; the run names none",
      "part2-1 (basin rotation): the velocity mesh; the run names none",
      "part6-1, part6-2 (pre-rotation): the velocity mesh and the surface of step 30; the run names no mesh and "
      "saves the volume of step 90"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> lines = leftOutLines(row.run, moviesLeftOut(row.run, doAllMovies()));
    // The lines of the basin's movies; the others lack only saved data.
    std::vector<std::string> ofBasin;
    for (const std::string& line : lines)
      if (line.find("mesh") != std::string::npos)
        ofBasin.push_back(line);
    EXPECT_EQ(ofBasin, row.lines);
  }
}

// The wall pushed through the volume ends where the close ups draw it: at
// column 300, or at the run's section at x when none stands there, each
// push frame moved evenly onto it; a section across y moves nothing.
TEST(MovieNeeds, ThePushedWallEndsAtTheRunsSection)
{
  const RunDescription plain = defaultRun("");
  PlaneSet acrossY = plane(PlaneHolds::Section, 200);
  acrossY.axis = 1;
  const struct {
    const char* name;
    RunDescription run;
    int end;
  } rows[] = {
    {"no section", plain, 300},
    {"a section at the wall", withPlanes(plain, {plane(PlaneHolds::Section, 200), plane(PlaneHolds::Section, 300)}),
     300},
    {"a section elsewhere", withPlanes(plain, {plane(PlaneHolds::Section, 200)}), 200},
    {"a section across y", withPlanes(plain, {acrossY}), 300},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(pushedWallEnd(row.run), row.end);
    EXPECT_EQ(pushedWallAt(row.run, 0), 0);
    EXPECT_EQ(pushedWallAt(row.run, 300), row.end);
    EXPECT_EQ(pushedWallAt(row.run, 150), row.end / 2);
    if (row.end == 300) {
      for (int i = 0; i <= 300; i += 4)
        ASSERT_EQ(pushedWallAt(row.run, i), wallAt(row.run, i)) << "the push of a run without a section moved";
    }
  }
}

// A movie that names its own steps and plane (a story's shot): what it
// lacks is of those steps, the wall of its axis and index, the surface
// beside the wall only when drawn, and every step for a peak map.
TEST(MovieNeeds, AMovieOfItsOwnStepsAndPlane)
{
  const auto draws = [](DrawsFrom what, std::vector<int> steps) {
    MovieDraws d;
    d.what = what;
    d.stepNumbers = std::move(steps);
    return d;
  };
  const auto wallOf = [&](int axis, int index, bool surface, std::vector<int> steps) {
    MovieDraws d = draws(DrawsFrom::Wall, std::move(steps));
    d.wallAxis = axis;
    d.wallIndex = index;
    d.surfaceBesideWall = surface;
    return d;
  };
  MovieDraws peak = draws(DrawsFrom::Mesh, {});
  peak.peak = true;
  PlaneSet ySection = plane(PlaneHolds::Section, 100);
  ySection.axis = 1;
  ySection.steps = {40};
  const struct {
    const char* what;
    RunDescription run;
    MovieDraws draws;
    const char* missing;
  } rows[] = {
    {"surface", savingVolumeOf({30}), draws(DrawsFrom::Surface, {20, 30}), "the surface of step 20"},
    {"volume", savingVolumeOf({30}), draws(DrawsFrom::Volume, {30, 50}), "the volume of step 50"},
    {"wall at y", savingVolumeOf({30}), wallOf(1, 100, false, {30, 40}), "the wall at y = -70 km of step 40"},
    {"wall at y saved", withPlanes(savingVolumeOf({30}), {ySection}), wallOf(1, 100, false, {30, 40}), ""},
    {"x section not y", withPlanes(savingVolumeOf({}), {plane(PlaneHolds::Section, 100)}),
     wallOf(1, 100, false, {40}), "the wall at y = -70 km of step 40"},
    {"wall with surface", withPlanes(savingVolumeOf({30}), {ySection}), wallOf(1, 100, true, {30, 40}),
     "the surface of step 40"},
    {"peak", withPlanes(savingVolumeOf({}, 40), {plane(PlaneHolds::Surface)}), peak, ""},
    {"peak unsaved", savingVolumeOf({20}, 40), peak, "the surface (for the peak map) of steps 10, 30, 40"},
  };
  for (const auto& row : rows) {
    MovieFile movie{"shot.mpg", 10, 10, {0, -1}, 0, 0, "", row.draws};
    EXPECT_EQ(missingFor(row.run, movie), row.missing) << row.what;
  }
}
