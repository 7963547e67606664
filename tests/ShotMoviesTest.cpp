// Shots played on the demo's scene: restatements of built-in movies in a
// shot's own terms (its camera, its steps, its layers) come out as those
// movies; a title card fades; a shot played dry changes the scene alone.
#include "SequenceFixture.h"
#include "ShotPlayer.h"
#include "ShotTimeline.h"
#include "StoryFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <limits>
#include <optional>

#include <vtkProperty.h>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// Of a whole movie: its frames' squared errors together (as ffmpeg's
// average), with the least of a frame beside it.
struct MoviePsnr {
  double whole = 0, leastFrame = 0;
};
MoviePsnr moviePsnr(const std::vector<Picture>& a, const std::vector<Picture>& b)
{
  double sum = 0, samples = 0, least = std::numeric_limits<double>::infinity();
  for (size_t f = 0; f < a.size() && f < b.size(); ++f) {
    for (size_t i = 0; i < a[f].rgb.size(); ++i) {
      const double d = double(a[f].rgb[i]) - double(b[f].rgb[i]);
      sum += d * d;
    }
    samples += double(a[f].rgb.size());
    least = std::min(least, psnr(a[f], b[f]));
  }
  const double whole = sum == 0 ? std::numeric_limits<double>::infinity()
                                : 10 * std::log10(255.0 * 255.0 * samples / sum);
  return {whole, least};
}

// Two built-in movies told as a story over the run, their steps those the
// built-in movies take of its steps. The border as the region's overview
// leaves it (80 turns of half a degree about its own z, clockwise in its
// mirrored frame: counterclockwise seen from above); the box and the
// basins as the basin's turn leaves them (a full turn and a step of 4
// degrees about y), the axes overlay not, its letters left where they were
// by that turn (a turn of the overlay there costs 12 dB of the surface
// speed's figure). The camera stays at the view of the region from above.
std::string restatedStory(const RunDescription& run)
{
  const StepSpan speed = stepsOf(run, shares::speed1);
  const std::string shown = std::to_string(stepOf(run, shares::shownStep));
  return R"(title = "The built-in movies restated"

# The speed at the surface over the first share of the steps.
[[shots]]
name = "restated-surface-speed"
show = ["border", "box", "sheet", "legends", "timebar", "axes"]
steps = { from = )" + std::to_string(speed.first) + ", to = " + std::to_string(speed.last) + R"(, hold = 15 }
caption = "Speed magnitude at surface level"

[[shots.turn]]
layers = ["border"]
axis = "z"
keys = [{ frame = 0, degrees = -40 }]

[[shots.turn]]
layers = ["box"]
axis = "y"
keys = [{ frame = 0, degrees = 4 }]

# The basins over the speed of one step turned over about x, 3 degrees a
# frame, to be seen from below; the border still; then the basins fading
# to 0.4. The overlay's letters are carried by the turn; the built-in
# movie's Y and Z go their own ways (Z at 0.7 of its arrow's length), the
# one difference left between the two.
[[shots]]
name = "restated-basin-from-below"
show = ["border", "box", "basins", "sheet", "legends", "timebar", "axes"]
step = )" + shown + R"(
frames = 66
caption = "Basin - Speed relation"

[[shots.turn]]
layers = ["border"]
axis = "z"
keys = [{ frame = 0, degrees = -40 }]

[[shots.turn]]
layers = ["basins", "box"]
axis = "y"
keys = [{ frame = 0, degrees = 4 }]

[[shots.turn]]
layers = ["basins", "sheet", "box", "axes"]
axis = "x"
keys = [{ frame = 0, degrees = 3 }, { frame = 59, degrees = 180, ease = "linear" }]

[[shots.fade]]
layer = "basins"
keys = [{ frame = 59, opacity = 1 }, { frame = 60, opacity = 0.9 }, { frame = 65, opacity = 0.4 }]
)";
}

class ShotMovies : public SequenceFixture {
protected:
  static void SetUpTestSuite()
  {
    builtIn = freshDirectory("shot-movies-built-in");
    const auto result = run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", builtIn, "part3-1",
                             "part4-1", "part6-1"});
    ASSERT_EQ(result.status, 0) << result.output;
  }

  CameraPose home() const
  {
    CameraPose pose;
    scene().mainCamera->GetPosition(pose.position.data());
    scene().mainCamera->GetFocalPoint(pose.focal.data());
    scene().mainCamera->GetViewUp(pose.viewUp.data());
    return pose;
  }

  // Plays the shot into the test's directory: the pictures drawn are those
  // counted for it, its frames those of the shot.
  std::vector<Picture> record(const Shot& shot)
  {
    const long long before = scene().recorder->counters.renders;
    playShot(scene(), shot);
    EXPECT_EQ(scene().recorder->counters.renders - before, picturesOf(shot)) << shot.name;
    std::vector<Picture> frames = this->frames(shot.name + ".mpg");
    EXPECT_EQ(int(frames.size()), shot.frames) << shot.name;
    return frames;
  }

  static std::string builtIn;
};
std::string ShotMovies::builtIn;
} // namespace

TEST_F(ShotMovies, RestatedBuiltInMoviesComeOutAsThem)
{
  const std::string file = dir + "/restated.toml";
  std::ofstream(file) << restatedStory(scene().run);
  const Story story = readStoryFile(file, scene().run);
  ASSERT_EQ(story.shots.size(), 2u);
  const struct {
    const char* movie;
    const Shot& shot;
    double leastPsnr;
  } cases[] = {
    {"part3-1", story.shots[0], 40},
    {"part6-1", story.shots[1], 35},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.movie);
    const std::vector<Picture> got = record(c.shot);
    const std::vector<Picture> expected = decodeMovie(builtIn + "/" + c.movie + ".mpg");
    ASSERT_EQ(got.size(), expected.size());
    const MoviePsnr value = moviePsnr(got, expected);
    std::printf("%s restated: %.2f dB over the movie, %.2f dB the least of a frame\n", c.movie, value.whole,
                value.leastFrame);
    EXPECT_GE(value.whole, c.leastPsnr);
  }
}

// The part of a picture the depth gauge takes up, beside its labels.
Picture gaugeOf(Scene& s, const Picture& p)
{
  const int x0 = int((1 - s.widthFraction(0.15)) * p.width), x1 = int((1 - s.widthFraction(0.02)) * p.width);
  const int y0 = int(0.08 * p.height), y1 = int(0.82 * p.height);
  Picture part;
  part.width = x1 - x0;
  part.height = y1 - y0;
  for (int y = y0; y < y1; ++y)
    part.rgb.insert(part.rgb.end(), p.at(x0, y), p.at(x1, y));
  return part;
}

// A shot's gauge beside a sheet shows what the depth sweep's shows with
// the sheet on the same layer: its first frame at the surface, its last
// half way down.
TEST_F(ShotMovies, TheDepthGaugeShowsWhatTheSweepShows)
{
  Scene& s = scene();
  const std::vector<Picture> sweep = decodeMovie(builtIn + "/part4-1.mpg");
  ASSERT_EQ(sweep.size(), 50u);
  const struct {
    const char* name;
    int sheetLayer;
    size_t sweepFrame;
  } cases[] = {
    {"at the surface", -1, 0},
    {"half way down", layerAt(s.run, 50), 49},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shot shot;
    shot.name = "gauge";
    shot.frames = 1;
    shot.steps = {stepOf(s.run, 3)};
    shot.layers.sheet = shot.layers.depthGauge = true;
    shot.layers.sheetLayer = c.sheetLayer;
    const Picture got = gaugeOf(s, record(shot).at(0)), expected = gaugeOf(s, sweep[c.sweepFrame]);
    EXPECT_GT(litPixels(got, 0, 0, got.width, got.height), got.width * got.height / 10);
    EXPECT_GE(psnr(got, expected), 40);
  }
}

TEST_F(ShotMovies, ATitleCardFadesInAndOut)
{
  Shot shot;
  shot.name = "card";
  shot.frames = 40;
  shot.card = TitleCard{"Stories of the shaking", {"A run of our own", "told in shots"}, 10, 10};
  const std::vector<Picture> frames = record(shot);
  ASSERT_EQ(frames.size(), 40u);
  // The brightest sample of each frame: rising over the fade in, held,
  // falling over the fade out, the text faint but there at both ends.
  std::vector<int> brightest;
  for (const Picture& p : frames)
    brightest.push_back(*std::max_element(p.rgb.begin(), p.rgb.end()));
  EXPECT_GT(brightest.front(), 0);
  EXPECT_GT(brightest.back(), 0);
  for (int f = 0; f < 10; ++f)
    EXPECT_LT(brightest[f], brightest[f + 1]) << "frame " << f;
  for (int f = 10; f < 30; ++f)
    EXPECT_EQ(brightest[f], brightest[10]) << "frame " << f;
  for (int f = 30; f < 40; ++f)
    EXPECT_GT(brightest[f - 1], brightest[f]) << "frame " << f;
  const Picture &first = frames.front(), &middle = frames[20], &last = frames.back();
  EXPECT_LT(psnr(first, middle), 30);
  EXPECT_LT(psnr(last, middle), 30);
  // Text alone: nothing lit in the bottom fifth, where the legends go.
  EXPECT_EQ(litPixels(middle, 0, middle.height * 4 / 5, middle.width, middle.height), 0);
}

TEST_F(ShotMovies, PlayedDryAShotChangesTheSceneAlone)
{
  Scene& s = scene();
  s.recorder->writeOnly({}, {}, false);
  const CameraPose start = home();
  Shot shot;
  shot.name = "dry";
  shot.frames = 30;
  shot.steps = {stepOf(s.run, 3)};
  shot.layers.wall = shot.layers.box = true;
  shot.layers.wallAxis = 1;
  shot.layers.wallIndex = 100;
  CameraKey from, to;
  from.focal = to.focal = {0, 0, 0};
  from.azimuth = 200;
  to.azimuth = 240;
  from.elevation = 20;
  to.elevation = 30;
  from.distance = 900000;
  to.frame = 29;
  to.distance = 300000;
  shot.camera = {from, to};
  playShot(s, shot);
  EXPECT_TRUE(filesIn(dir).empty());
  const CameraPose end = cameraAt(shot, 29, start);
  const double* position = s.mainCamera->GetPosition();
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(position[i], end.position[i], 1e-6);
  const int* extent = s.sectionSlice->GetExtent();
  EXPECT_EQ(std::vector<int>(extent, extent + 6), (std::vector<int>{0, s.run.last(0), 100, 100, 0, s.run.last(2)}));
  EXPECT_TRUE(inRenderer(s, s.sectionActor));
  EXPECT_FALSE(inRenderer(s, s.surfaceActor));
  EXPECT_EQ(s.speedReader->CurrentSource().name(), s.timeStepSource(shot.steps[0]).name());
}

TEST_F(ShotMovies, EachLayerIsDrawnWhereItBelongs)
{
  Scene& s = scene();
  const int step = stepOf(s.run, 6);
  // An oblique view from the south-west: the wall at y = const through
  // the grid's middle, the sheet at a layer below the surface with the
  // gauge beside it, the basins at a level of their own.
  Shot inside;
  inside.name = "inside";
  inside.frames = 2;
  inside.steps = {step};
  ShotLayers& l = inside.layers;
  l.wall = l.box = l.basins = l.sheet = l.depthGauge = l.legends = true;
  l.wallAxis = 1;
  l.wallIndex = s.run.last(1) / 2;
  l.sheetLayer = s.run.last(2) - 20;
  l.basinLevel = 2000;
  CameraKey oblique;
  oblique.focal = {0, 0, 0};
  oblique.azimuth = 225;
  oblique.elevation = 35;
  oblique.distance = 900000;
  inside.camera = {oblique};
  // The wall alone, seen from the south, level with it.
  Shot wall;
  wall.name = "wall";
  wall.frames = 1;
  wall.steps = {step};
  wall.layers.wall = true;
  wall.layers.wallAxis = 1;
  wall.layers.wallIndex = s.run.last(1) / 2;
  CameraKey south = oblique;
  south.azimuth = 180;
  south.elevation = 0;
  wall.camera = {south};
  // The peak map from above, its legend and the full time bar.
  Shot peak;
  peak.name = "peak";
  peak.frames = 2;
  peak.layers.peak = peak.layers.legends = peak.layers.timeBar = peak.layers.border = true;
  peak.caption = "Peak speed";

  const struct {
    const char* name;
    const Shot& shot;
    // Regions (fractions of the frame) lit or dark.
    struct Region {
      double x0, y0, x1, y1;
      bool lit;
    };
    std::vector<Region> regions;
  } cases[] = {
    // The gauge at the right; no title, no axes overlay at the top left.
    {"inside", inside, {{0.88, 0.15, 0.98, 0.75, true}, {0.3, 0.3, 0.7, 0.7, true}, {0, 0, 0.25, 0.1, false}}},
    // Across the middle, nothing above or below it.
    {"wall", wall, {{0.1, 0.45, 0.9, 0.55, true}, {0, 0, 1, 0.3, false}, {0, 0.7, 1, 1, false}}},
    // No gauge; the map in the middle; the time bar full.
    {"peak", peak, {{0.88, 0.15, 0.98, 0.75, false}, {0.35, 0.4, 0.65, 0.6, true}, {0.1, 0.94, 0.9, 0.96, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Picture> frames = record(c.shot);
    ASSERT_FALSE(frames.empty());
    const Picture& p = frames.back();
    for (const auto& r : c.regions) {
      const int lit = litPixels(p, int(r.x0 * p.width), int(r.y0 * p.height), int(r.x1 * p.width),
                                int(r.y1 * p.height));
      if (r.lit)
        EXPECT_GT(lit, 0) << r.x0 << ", " << r.y0;
      else
        EXPECT_EQ(lit, 0) << r.x0 << ", " << r.y0;
    }
  }
}

TEST_F(ShotMovies, BasinsAtAnotherLevelAreContouredAgain)
{
  const auto basins = [](const std::string& name, std::optional<double> level) {
    Shot shot;
    shot.name = name;
    shot.frames = 1;
    shot.layers.basins = shot.layers.box = true;
    shot.layers.basinLevel = level;
    // From below and aside, where the bowls' depth shows.
    CameraKey below;
    below.focal = {0, 0, 20000};
    below.azimuth = 200;
    below.elevation = -20;
    below.distance = 700000;
    shot.camera = {below};
    return shot;
  };
  const Picture own = record(basins("own", std::nullopt)).at(0);
  const Picture other = record(basins("other", 900)).at(0);
  // The run's level once more: the mesh read again, the first picture.
  const Picture again = record(basins("again", std::nullopt)).at(0);
  EXPECT_LT(psnr(own, other), 35);
  EXPECT_GT(psnr(own, again), 50);
  EXPECT_GT(litPixels(other, 0, 0, other.width, other.height), 0);
}
