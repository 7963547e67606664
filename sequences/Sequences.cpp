#include "Sequences.h"

#include "Recording.h"
#include "RunDescription.h"
#include "Scene.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include <vtkRendererCollection.h>

namespace {
// A movie that plays a share of the steps: its frames and pictures are
// counted for each run (MovieCounts).
MovieFile timed(const std::string& name, StepShare steps, int framesPerStep, int rendersPerStep,
                const std::string& description, DrawsFrom what)
{
  MovieDraws draws;
  draws.what = what;
  draws.steps = steps;
  return {name, 0, 0, steps, framesPerStep, rendersPerStep, description, draws};
}

// The peak movie: every saved step held, then the final map.
MovieFile peakMovie(const std::string& name, const std::string& description)
{
  MovieDraws surface;
  surface.what = DrawsFrom::Surface;
  surface.steps = {0, sharedSteps - 1};
  return {name, peakHoldFrames, 0, {0, sharedSteps - 1}, peakFramesPerStep, 1, description, surface};
}

// A movie of the same frames and pictures in every run.
MovieFile fixed(const std::string& name, int frames, int renders, const std::string& description,
                MovieDraws draws = {})
{
  return {name, frames, renders, {0, -1}, 0, 0, description, draws};
}

// What a movie draws from when the basin is its subject.
MovieDraws ofBasin(MovieDraws draws = {})
{
  draws.basin = true;
  return draws;
}

// One step's plane or volume: the step of its own (of 22), or the last of
// a share.
MovieDraws drawsStep(DrawsFrom what, int step)
{
  MovieDraws draws;
  draws.what = what;
  draws.step = step;
  return draws;
}

MovieDraws drawsLastOf(DrawsFrom what, StepShare share)
{
  MovieDraws draws;
  draws.what = what;
  draws.steps = share;
  draws.lastOfShare = true;
  return draws;
}

const std::vector<SequenceInfo>& table()
{
  using namespace shares;
  static const std::vector<SequenceInfo> rows = [] {
    // The depth sweep shows the volume of the step the speed video left
    // loaded; the pre-rotation and the zoom-in the step they load.
    const MovieDraws sweep = drawsLastOf(DrawsFrom::Volume, speed2), shown = drawsStep(DrawsFrom::Surface, shownStep),
                     pushed = drawsStep(DrawsFrom::Volume, shownStep), zoom = drawsStep(DrawsFrom::Wall, shownStep);
    std::vector<SequenceInfo> list = {
      {"prev", "Prev. Video", {1007, 60, 5}, recordStateOverview,
       {fixed("part0-1.mpg", 30, 1, "The region's border under its title, still"),
        fixed("part0-2.mpg", 80, 80, "The border turning slowly about the vertical axis"),
        fixed("part0-3.mpg", 30, 30, "The basin surface and the simulated volume fading in over the border",
              ofBasin())},
       true},
      {"prev2", "Prev. Video 2", {1010, 60, 20}, recordBasinLocation,
       {fixed("part1-1.mpg", 45, 45, "Basin location: the camera glides in to the basins and the volume",
              ofBasin())}, false},
      {"basin", "Basin Video", {1000, 60, 40}, recordBasinRotation,
       {fixed("part2-1.mpg", 91, 91, "The basin surface and the volume's box turning a full turn", ofBasin())}, true},
      {"speed", "Speed Video", {1003, 60, 55}, recordSurfaceSpeed,
       {timed("part3-1.mpg", speed1, 15, 1, "Speed at the surface over the first saved steps, the time bar filling",
               DrawsFrom::Surface),
        timed("part3-2.mpg", speed2, 15, 1, "Speed at the surface over the next saved steps",
               DrawsFrom::Surface)},
       true},
      {"depth", "Modification 1", {1006, 60, 75}, recordDepthSweep,
       {fixed("part4-1.mpg", 50, 50, "Depth sweep: the speed sheet going down through the upper half of the layers",
              sweep),
        fixed("part4-2.mpg", 50, 50, "Depth sweep: the speed sheet going down through the lower half", sweep),
        fixed("part4-3.mpg", 49, 49, "Depth sweep: the speed sheet coming back up through the lower half", sweep),
        fixed("part4-4.mpg", 51, 51, "Depth sweep: the speed sheet coming back up to the surface", sweep)},
       true},
      {"speed2", "Speed Video 2", {1008, 60, 90}, recordSurfaceSpeedContinued,
       {timed("part5-1.mpg", continued1, 15, 1, "Speed at the surface, continued over the middle of the run",
               DrawsFrom::Surface),
        timed("part5-2.mpg", continued2, 15, 1, "Speed at the surface, continued towards the end",
               DrawsFrom::Surface),
        timed("part5-3.mpg", continued3, 15, 1, "Speed at the surface over the last saved steps",
               DrawsFrom::Surface)},
       true},
      {"prerotation", "Pre-rotation V.", {1004, 60, 110}, recordPreRotation,
       {fixed("part6-1.mpg", 66, 66,
              "Basin and speed together: half a turn to a view from below, the basin made see-through",
              ofBasin(shown)),
        fixed("part6-2.mpg", 30, 15, "Basin and speed together: a further eighth of a turn", ofBasin(shown))},
       true},
      {"zoomin", "Zoom-in Video", {1002, 60, 125}, recordZoomIn,
       {fixed("part7-1.mpg", 76, 76, "A vertical wall of speed pushed through the volume", pushed),
        fixed("part7-2.mpg", 41, 41, "Zooming in on the wall, the basins and the surface speed", zoom)},
       true},
      {"zoomtime", "Zoom+time V.", {1005, 60, 140}, recordZoomAndTime,
       {[&] {
          // Its scene is drawn at the shown step before time runs.
          MovieFile movie = timed("part8-3.mpg", zoomTime1, 15, 2,
                                  "Close up of basins, wall and surface while time runs", DrawsFrom::Wall);
          movie.draws.startStep = shownStep;
          return movie;
        }(),
        timed("part8-4.mpg", zoomTime2, 15, 2, "Close up while time runs to the end of the run",
               DrawsFrom::Wall)},
       true},
      // Offered by the desktop's View menu, not by a panel button.
      {"peak", "Peak Speed", {1012, -1, -1}, recordPeakSpeed,
       {peakMovie("part9-1.mpg", "Peak speed at the surface so far, growing step by step with the time bar, "
                                 "then the final map held")},
       false, true},
    };
    return list;
  }();
  return rows;
}

// Where step index i of 22 falls in a run of n steps, rounded to nearest.
int shareIndex(int i, int n)
{
  // Adding half the divisor before dividing rounds to nearest, halves upwards. Index 5 in a run of
  // 10 steps: (100 + 22) / 44 = 2. Index 22 gives n itself, one past the last step.
  return int((2LL * i * n + sharedSteps) / (2LL * sharedSteps));
}
} // namespace

// The end is where the share after this one would begin, so neighbouring shares neither overlap
// nor leave a gap. With 10 saved steps, share 0 to 4 takes positions 0 and 1, and share 5 to 8
// takes positions 2 and 3.
StepSpan stepsOf(const RunDescription& run, StepShare share)
{
  const int n = int(run.steps.size());
  const int first = shareIndex(share.first, n), end = shareIndex(share.last + 1, n);
  // A short run can round a share down to nothing: with 5 steps, share 20 to 21 begins and ends at
  // 5. Throwing here also keeps the indexing below within the steps.
  if (end <= first)
    throw std::invalid_argument("a run of " + std::to_string(n) + " saved steps is too short for the movies");
  return {run.steps[size_t(first)], run.steps[size_t(end - 1)], end - first};
}

int stepOf(const RunDescription& run, int index)
{
  const int n = int(run.steps.size());
  // Rounding can reach n in a short run: index 21 of 5 steps gives 5, which is held to position 4.
  // The run must have at least one step.
  return run.steps[size_t(std::min(shareIndex(index, n), n - 1))];
}

namespace {
std::vector<SequenceInfo>& storyInUse()
{
  static std::vector<SequenceInfo> sequences;
  return sequences;
}
} // namespace

const std::vector<SequenceInfo>& allSequences()
{
  return storyInUse().empty() ? table() : storyInUse();
}

void usePresentation(std::vector<SequenceInfo> sequences)
{
  storyInUse() = std::move(sequences);
}

bool builtInPresentation()
{
  return storyInUse().empty();
}

MovieCounts::MovieCounts() : MovieCounts(defaultRun("")) {}

MovieCounts::MovieCounts(const RunDescription& run)
{
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies) {
      if (movie.framesPerStep > 0) {
        const int steps = stepsOf(run, movie.steps).count;
        counts_[&movie] = {steps * movie.framesPerStep + movie.fixedFrames,
                           steps * movie.rendersPerStep + movie.fixedRenders};
      } else {
        counts_[&movie] = {movie.fixedFrames, movie.fixedRenders};
      }
    }
}

// The key is the address, not the name: pass a movie from the table, since a copy of one is not
// found and at() throws std::out_of_range.
int MovieCounts::frames(const MovieFile& movie) const
{
  return counts_.at(&movie).first;
}

int MovieCounts::renders(const MovieFile& movie) const
{
  return counts_.at(&movie).second;
}

int MovieCounts::frames(const std::string& name) const
{
  const MovieOfSequence m = findMovie(name);
  return m.movie ? frames(*m.movie) : 0;
}

int MovieCounts::renders(const std::string& name) const
{
  const MovieOfSequence m = findMovie(name);
  return m.movie ? renders(*m.movie) : 0;
}

const SequenceInfo* findSequence(const std::string& name)
{
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.name == name)
      return &sequence;
  return nullptr;
}

std::vector<const SequenceInfo*> doAllSequences()
{
  std::vector<const SequenceInfo*> list;
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.inDoAll)
      list.push_back(&sequence);
  return list;
}

std::vector<MovieOfSequence> doAllMovies()
{
  std::vector<MovieOfSequence> list;
  for (const SequenceInfo* sequence : doAllSequences())
    for (const MovieFile& movie : sequence->movies)
      list.push_back({sequence, &movie});
  return list;
}

// A sequence with both flags set would be listed twice, so a row sets at most one of them.
std::vector<MovieOfSequence> presentedMovies()
{
  std::vector<MovieOfSequence> list = doAllMovies();
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.presentedWhenRecorded)
      for (const MovieFile& movie : sequence.movies)
        list.push_back({&sequence, &movie});
  return list;
}

MovieOfSequence findMovie(const std::string& name)
{
  // The length test keeps size() - 4 from wrapping round on short names. "part7-2" becomes
  // "part7-2.mpg" before the search.
  const std::string file = name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0 ? name : name + ".mpg";
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies)
      if (movie.name == file)
        return {&sequence, &movie};
  // A name such as "part7-2.mp4" had ".mpg" added above and matched nothing, so it is tried again
  // as given, against the file names of every format.
  return findMovieOfFile(name);
}

MovieOfSequence findMovieOfFile(const std::string& fileName)
{
  for (const MovieFormat& format : movieFormats())
    for (const SequenceInfo& sequence : allSequences())
      for (const MovieFile& movie : sequence.movies)
        if (movieFileName(movie.name, format) == fileName)
          return {&sequence, &movie};
  return {nullptr, nullptr};
}

void runSequence(Scene& s, const SequenceInfo& sequence)
{
  try {
    sequence.run(s);
  } catch (...) {
    abandonMovie(s);
    // Rethrows the same exception with its type intact, so the caller can still tell a MovieError
    // from other errors.
    throw;
  }
}

// An exception from one sequence ends the list there and passes to the caller. Later sequences
// build on the scene left by earlier ones.
void doAll(Scene& s)
{
  for (const SequenceInfo* sequence : doAllSequences())
    sequence->run(s);
}

// The result is in radians, for the cosines and sines that place the captions: 180 degrees gives
// 3.14.
double captionAngle(int degrees)
{
  return double(degrees) * 6.28 / 360;
}

std::array<vtkActor*, 5> fiveActors(Scene& s)
{
  return {s.basinActor, s.surfaceActor, s.sectionActor, s.volumeOutlineActor, s.sectionOutlineActor};
}

// SetScale replaces the previous scale instead of multiplying it, so a zoom passes the full factor
// for each frame: 1.3, 1.35 and so on.
void scaleFiveActors(Scene& s, double factor)
{
  for (vtkActor* actor : fiveActors(s))
    actor->SetScale(factor, factor, factor);
}

// Fractions of the window: full width, from 0.2 to 0.9 of the height. It stays in force until the
// viewport is set again, as the two-pass steps do before drawing title and legends.
void setBandViewport(Scene& s)
{
  s.mainRenderer->SetViewport(0, 0.2, 1, 0.9);
}

void removeOtherRenderers(Scene& s)
{
  vtkRendererCollection* renderers = s.renderWindow->GetRenderers();
  std::vector<vtkRenderer*> others;
  renderers->InitTraversal();
  while (vtkRenderer* renderer = renderers->GetNextItem())
    if (renderer != s.mainRenderer)
      others.push_back(renderer);
  for (vtkRenderer* renderer : others)
    s.renderWindow->RemoveRenderer(renderer);
}

namespace {
// Index i of an axis whose last index was then, on an axis whose last
// index is now, rounded to nearest.
int scaledIndex(int i, int then, int now)
{
  // Last index maps to last index, and 0 to 0. Wall 300 of last 749, on a grid whose last is 374:
  // (224400 + 749) / 1498 = 150.
  return int((2LL * i * now + then) / (2LL * then));
}
} // namespace

const RunDescription& layoutGrid()
{
  static const RunDescription builtIn = defaultRun("");
  return builtIn;
}

int wallAt(const RunDescription& run, int i)
{
  return scaledIndex(i, layoutGrid().last(0), run.last(0));
}

int pushedWallEnd(const RunDescription& run)
{
  const int wall = wallAt(run, 300);
  int nearest = -1;
  for (const PlaneSet& set : run.planeSets) {
    if (set.holds != PlaneHolds::Section || set.axis != 0)
      continue;
    if (set.index == wall)
      return wall;
    if (nearest < 0 || std::abs(set.index - wall) < std::abs(nearest - wall))
      nearest = set.index;
  }
  return nearest < 0 ? wall : nearest;
}

int pushedWallAt(const RunDescription& run, int i)
{
  const int end = pushedWallEnd(run);
  return end == wallAt(run, 300) ? wallAt(run, i) : scaledIndex(i, 300, end);
}

int layerAt(const RunDescription& run, int k)
{
  return scaledIndex(k, layoutGrid().last(2), run.last(2));
}
