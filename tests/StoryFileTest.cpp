// The story file: the example in the tree read over the demo run (its
// shots' lengths, steps, layers and camera keys resolved to the run's
// frames and metres), what check says of each shot, and the stories
// refused, each naming the file, the line and the field.
#include "LonLatProjection.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "StoryFile.h"
#include "TestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::contains;

namespace {

const std::string examples = ONDALUME_SOURCE_DIR "/examples";

RunDescription demoRun()
{
  return loadRunFile(testing_support::freshDirectory("story-demo-run"), examples + "/demo-run.toml");
}

Story exampleStory()
{
  return readStoryFile(examples + "/demo-story.toml", demoRun());
}

std::string written(const std::string& name, const std::string& text)
{
  const std::string path = testing_support::freshDirectory("story-" + name) + "/story.toml";
  std::ofstream(path) << text;
  return path;
}

const Shot& shotNamed(const Story& story, const std::string& name)
{
  for (const Shot& shot : story.shots)
    if (shot.name == name)
      return shot;
  throw std::runtime_error("no shot " + name);
}

TEST(StoryFile, TheExampleReadsOverTheDemoRun)
{
  const RunDescription run = demoRun();
  const Story story = exampleStory();
  EXPECT_EQ(story.title, "Shaking the State of California");
  std::vector<std::string> names;
  for (const Shot& shot : story.shots)
    names.push_back(shot.name);
  EXPECT_EQ(names, (std::vector<std::string>{"title", "region", "flight", "wall", "basins", "peak"}));

  const double surface = -40000 + 99 * 800.0;
  struct Length {
    const char* shot;
    int frames;
    std::vector<int> steps;
    int framesPerStep;
  };
  const std::vector<int> firstTwelve{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const Length lengths[] = {
    {"title", 100, {}, 0},   {"region", 100, {}, 0},           {"flight", 150, {30}, 150},
    {"wall", 120, firstTwelve, 10}, {"basins", 150, {}, 0},    {"peak", 125, {}, 0},
  };
  for (const Length& l : lengths) {
    SCOPED_TRACE(l.shot);
    const Shot& shot = shotNamed(story, l.shot);
    EXPECT_EQ(shot.frames, l.frames);
    EXPECT_EQ(shot.steps, l.steps);
    EXPECT_EQ(shot.framesPerStep, l.framesPerStep);
  }

  const Shot& title = shotNamed(story, "title");
  ASSERT_TRUE(title.card.has_value());
  EXPECT_EQ(title.card->lines.size(), 2u);
  EXPECT_EQ(title.card->fadeInFrames, 25);
  EXPECT_EQ(title.card->fadeOutFrames, 25);
  EXPECT_FALSE(shotNamed(story, "region").card.has_value());

  const Shot& region = shotNamed(story, "region");
  EXPECT_TRUE(region.layers.border && region.layers.box && !region.layers.sheet);
  ASSERT_EQ(region.fades.size(), 1u);
  EXPECT_EQ(region.fades[0].layer, Layer::Text);
  EXPECT_EQ(region.fades[0].keys[1].frame, 38) << "1.5 s is frame 37.5, rounded";

  // The flight: from the home view (its focal point the grid's centre at
  // the surface) to the epicentre, a place of the run.
  const Shot& flight = shotNamed(story, "flight");
  EXPECT_TRUE(flight.layers.sheet && flight.layers.places && flight.layers.timeBar && !flight.layers.wall);
  EXPECT_EQ(flight.layers.sheetLayer, -1);
  ASSERT_EQ(flight.camera.size(), 2u);
  EXPECT_EQ(flight.camera[0].frame, 13);
  EXPECT_EQ(flight.camera[0].focal, (std::array<double, 3>{-400, -400, surface}));
  EXPECT_EQ(flight.camera[0].zoom, 1.0);
  EXPECT_EQ(flight.camera[0].elevation, 90);
  EXPECT_EQ(flight.camera[1].frame, 125);
  EXPECT_EQ(flight.camera[1].focal, (std::array<double, 3>{0, -20000, surface}));
  EXPECT_EQ(flight.camera[1].zoom, 5.0);
  EXPECT_EQ(flight.camera[1].azimuth, 20);
  EXPECT_EQ(flight.caption, "Flight to the epicentre");
  EXPECT_TRUE(flight.showTime);

  // The wall through the epicentre (x 0 m: index 375), the camera's focal
  // point in longitude and latitude, its second key keeping the first's.
  const Shot& wall = shotNamed(story, "wall");
  EXPECT_TRUE(wall.layers.wall && wall.layers.depthGauge);
  EXPECT_EQ(wall.layers.wallAxis, 0);
  EXPECT_EQ(wall.layers.wallIndex, 375);
  ASSERT_EQ(wall.camera.size(), 2u);
  EXPECT_NEAR(wall.camera[0].focal[0], 0, 1);
  EXPECT_NEAR(wall.camera[0].focal[1], -20000, 200) << "35.82 N is some 20 km south of 36 N";
  EXPECT_EQ(wall.camera[0].focal[2], surface);
  double x = 0, y = 0;
  std::string problem;
  ASSERT_TRUE(LonLatProjection(run.projection).project(-119.0, 35.82, x, y, problem)) << problem;
  EXPECT_EQ(wall.camera[0].focal[0], x);
  EXPECT_EQ(wall.camera[0].focal[1], y);
  EXPECT_EQ(wall.camera[1].focal, wall.camera[0].focal);
  EXPECT_EQ(wall.camera[1].zoom, 3.0);
  EXPECT_EQ(wall.camera[1].elevation, 25);
  EXPECT_EQ(wall.camera[1].azimuth, 110);
  EXPECT_EQ(wall.camera[0].ease, Ease::Smooth);
  EXPECT_EQ(wall.camera[1].ease, Ease::Linear);
  ASSERT_EQ(wall.fades.size(), 1u);
  EXPECT_EQ(wall.fades[0].layer, Layer::Sheet);
  EXPECT_EQ(wall.fades[0].keys[1].opacity, 0.4);

  const Shot& basins = shotNamed(story, "basins");
  EXPECT_TRUE(basins.layers.basins && !basins.layers.sheet && !basins.layers.basinLevel);
  // Turned over: half a turn about x from 1 s to 5 s, seen from above.
  ASSERT_EQ(basins.camera.size(), 1u);
  EXPECT_EQ(basins.camera[0].elevation, 60);
  ASSERT_EQ(basins.turns.size(), 1u);
  const ShotTurn& over = basins.turns[0];
  EXPECT_EQ(over.layers, (std::vector<Layer>{Layer::Basins, Layer::Box, Layer::Axes}));
  EXPECT_EQ(over.axis, 'x');
  ASSERT_EQ(over.keys.size(), 2u);
  EXPECT_EQ(std::make_pair(over.keys[0].frame, over.keys[0].degrees), std::make_pair(25, 0.0));
  EXPECT_EQ(std::make_pair(over.keys[1].frame, over.keys[1].degrees), std::make_pair(125, 180.0));
  EXPECT_EQ(over.keys[1].ease, Ease::Smooth);
  EXPECT_TRUE(shotNamed(story, "peak").layers.peak);
}

TEST(StoryFile, CheckDescribesEachShot)
{
  const Story story = exampleStory();
  struct Line {
    const char* shot;
    const char* line;
  };
  const Line lines[] = {
    {"title", "frames 100 (4.0 s)"},
    {"title", "title card \"Shaking the State of California\", 2 lines beneath it, fading in 1.0 s and out 1.0 s"},
    {"region", "shows border, box"},
    {"region", "fade of text: 2 keys"},
    {"flight", "step 30 held"},
    {"flight", "caption \"Flight to the epicentre\" with the time"},
    {"flight", "camera: 2 keys"},
    {"wall", "steps 10 to 120 (12 steps, 10 frames each)"},
    {"wall", "shows border, sheet at the surface, wall at x index 375, legends, timebar, depth-gauge"},
    {"basins", "no steps: no speed shown"},
    {"basins", "turn of basins, box, axes about x: 2 keys, 0 to 180 degrees"},
    {"peak", "camera: the view of the region from above"},
  };
  for (const Line& l : lines) {
    const std::vector<std::string> described = describeShot(shotNamed(story, l.shot));
    EXPECT_NE(std::find(described.begin(), described.end(), l.line), described.end())
      << l.shot << ": no line \"" << l.line << "\" in:\n"
      << [&] {
           std::string all;
           for (const std::string& d : described)
             all += d + "\n";
           return all;
         }();
  }
}

// Lengths, steps, the sheet's layer and the wall's index as a shot gives
// them, resolved to the demo run's frames, saved steps and grid (800 m
// apart, x from -300000 m, y from -150000 m, 100 layers).
TEST(StoryFile, ShotsResolveToTheRunsFramesStepsAndGrid)
{
  struct Row {
    std::string shot;
    int frames;
    std::vector<int> steps;
    int framesPerStep;
    int sheetLayer = -1;
    int wallAxis = 0, wallIndex = 300;
  };
  const Row rows[] = {
    {"times = { from = 15, to = 45 }\n", 45, {20, 30, 40}, 15},
    {"times = { from = 30, to = 30, hold = 4 }\n", 4, {30}, 4},
    {"steps = { from = 200, to = 220, hold = 5 }\nseconds = 2\n", 50, {200, 210, 220}, 5},
    {"step = 220\nframes = 7\n", 7, {220}, 7},
    {"seconds = 0.5\n", 13, {}, 0},
    {"seconds = 1\nshow = [\"sheet\"]\nsheet = { depth = 2000 }\n", 25, {}, 0, 96},
    {"seconds = 1\nshow = [\"sheet\"]\nsheet = { depth = 300 }\n", 25, {}, 0, -1},
    {"seconds = 1\nshow = [\"sheet\"]\nsheet = { depth = 79200 }\n", 25, {}, 0, 0},
    {"seconds = 1\nshow = [\"wall\"]\nwall = { y = -20000 }\n", 25, {}, 0, -1, 1, 163},
    {"seconds = 1\nshow = [\"wall\"]\nwall = { x = 299200 }\n", 25, {}, 0, -1, 0, 749},
    {"seconds = 1\nshow = [\"wall\"]\nwall = { y_index = 10 }\n", 25, {}, 0, -1, 1, 10},
    {"seconds = 1\nshow = [\"wall\"]\nwall = { place = \"Eastport\", axis = \"y\" }\n", 25, {}, 0, -1, 1, 138},
    {"seconds = 1\nshow = [\"wall\"]\n", 25, {}, 0, -1, 0, 300},
  };
  const RunDescription run = demoRun();
  int row = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.shot);
    const std::string text = "title = \"T\"\n[[shots]]\nname = \"a\"\n" + r.shot;
    const Story story = readStoryFile(written("resolve-" + std::to_string(row++), text), run);
    const Shot& shot = story.shots.at(0);
    EXPECT_EQ(shot.frames, r.frames);
    EXPECT_EQ(shot.steps, r.steps);
    EXPECT_EQ(shot.framesPerStep, r.framesPerStep);
    EXPECT_EQ(shot.layers.sheetLayer, r.sheetLayer);
    EXPECT_EQ(shot.layers.wallAxis, r.wallAxis);
    EXPECT_EQ(shot.layers.wallIndex, r.wallIndex);
  }
}

// A camera key keeps what it leaves out from the key before: a distance
// given after a zoom replaces it, and is kept in turn.
TEST(StoryFile, CameraKeysKeepWhatTheyLeaveOut)
{
  const std::string text = "title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 4\n"
                           "[[shots.camera]]\nframe = 5\nzoom = 2\nazimuth = 30\n"
                           "[[shots.camera]]\nframe = 10\ndistance = 5000\nfocal = [1, 2, 3]\n"
                           "[[shots.camera]]\nframe = 20\nelevation = -10\nease = \"linear\"\n";
  const Story story = readStoryFile(written("keys", text), demoRun());
  const std::vector<CameraKey>& keys = story.shots.at(0).camera;
  ASSERT_EQ(keys.size(), 3u);
  struct Expected {
    int frame;
    std::optional<double> zoom;
    double distance, azimuth, elevation;
    std::array<double, 3> focal;
    Ease ease;
  };
  const std::array<double, 3> centre{-400, -400, 39200};
  const Expected expected[] = {
    {5, 2.0, 1, 30, 90, centre, Ease::Smooth},
    {10, std::nullopt, 5000, 30, 90, {1, 2, 3}, Ease::Smooth},
    {20, std::nullopt, 5000, 30, -10, {1, 2, 3}, Ease::Linear},
  };
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    const Expected& e = expected[i];
    EXPECT_EQ(keys[i].frame, e.frame);
    EXPECT_EQ(keys[i].zoom, e.zoom);
    if (!e.zoom) {
      EXPECT_EQ(keys[i].distance, e.distance);
    }
    EXPECT_EQ(keys[i].azimuth, e.azimuth);
    EXPECT_EQ(keys[i].elevation, e.elevation);
    EXPECT_EQ(keys[i].focal, e.focal);
    EXPECT_EQ(keys[i].ease, e.ease);
  }
}

// Turns as a shot gives them: the layers in the order named, the axis,
// each key's time in frames (seconds at 25 a second), its angle and its
// ease (linear unless told); one key a fixed turn. Check describes each.
TEST(StoryFile, TurnsReadAsGiven)
{
  const std::string text = "title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 4\n"
                           "show = [\"basins\", \"sheet\", \"box\", \"axes\"]\n"
                           "[[shots.turn]]\nlayers = [\"box\", \"basins\"]\naxis = \"y\"\n"
                           "keys = [{ at = 0, degrees = 4 }]\n"
                           "[[shots.turn]]\nlayers = [\"sheet\", \"axes\"]\naxis = \"x\"\n"
                           "keys = [{ at = 0.4, degrees = -30 }, { frame = 60, degrees = 180, ease = \"smooth\" }, "
                           "{ at = 3, degrees = 200 }]\n";
  const Shot shot = readStoryFile(written("turns", text), demoRun()).shots.at(0);
  ASSERT_EQ(shot.turns.size(), 2u);
  const ShotTurn &fixed = shot.turns[0], &keyed = shot.turns[1];
  EXPECT_EQ(fixed.layers, (std::vector<Layer>{Layer::Box, Layer::Basins}));
  EXPECT_EQ(fixed.axis, 'y');
  ASSERT_EQ(fixed.keys.size(), 1u);
  EXPECT_EQ(fixed.keys[0].frame, 0);
  EXPECT_EQ(fixed.keys[0].degrees, 4);
  EXPECT_EQ(keyed.layers, (std::vector<Layer>{Layer::Sheet, Layer::Axes}));
  EXPECT_EQ(keyed.axis, 'x');
  const struct {
    int frame;
    double degrees;
    Ease ease;
  } keys[] = {{10, -30, Ease::Linear}, {60, 180, Ease::Smooth}, {75, 200, Ease::Linear}};
  ASSERT_EQ(keyed.keys.size(), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) {
    SCOPED_TRACE("key " + std::to_string(i));
    EXPECT_EQ(keyed.keys[i].frame, keys[i].frame);
    EXPECT_EQ(keyed.keys[i].degrees, keys[i].degrees);
    EXPECT_EQ(keyed.keys[i].ease, keys[i].ease);
  }
  const std::vector<std::string> described = describeShot(shot);
  for (const char* line :
       {"turn of box, basins about y: by 4 degrees", "turn of sheet, axes about x: 3 keys, -30 to 200 degrees"})
    EXPECT_NE(std::find(described.begin(), described.end(), line), described.end()) << line;
}

// The camera goes on over the top past 90 and under the bottom past -90:
// elevations from -180 to 270 are read as given.
TEST(StoryFile, ElevationsOverTheTopAreRead)
{
  for (const double elevation : {-180.0, -135.0, 180.0, 270.0}) {
    SCOPED_TRACE(elevation);
    const std::string text = "title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 1\n[[shots.camera]]\nat = 0\n"
                             "elevation = " + std::to_string(elevation) + "\n";
    EXPECT_EQ(readStoryFile(written("elevation", text), demoRun()).shots.at(0).camera.at(0).elevation, elevation);
  }
}

// A shot on lines 2 to 4, what a row adds from line 5.
const std::string head = "title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 4\n";
const std::string key = head + "[[shots.camera]]\n"; // line 5, its keys from 6
// The shot showing the box and the border (line 5), a turn on line 6, its
// keys from 7.
const std::string show = head + "show = [\"box\", \"border\"]\n";
const std::string turn = show + "[[shots.turn]]\n";

std::string repeated(const std::string& text, int times)
{
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

std::string manyShots(int count)
{
  std::string out = "title = \"T\"\n";
  for (int i = 0; i < count; ++i)
    out += "[[shots]]\nname = \"s" + std::to_string(i) + "\"\nframes = 1\n";
  return out;
}

TEST(StoryFile, BadStoriesNameTheFileTheLineAndTheField)
{
  struct Bad {
    std::string text;
    int line;
    std::string field; // "" for a message of the file as a whole
    std::string problem;
    bool plainRun = false; // a run without places or projection
  };
  const Bad bad[] = {
    {"titel = \"T\"\n", 1, "titel", "unknown key"},
    {"[[shots]]\nname = \"a\"\nseconds = 1\n", 1, "title", "expected the talk's title"},
    {"title = \"T\"\n", 1, "shots", "expected the story's shots"},
    {head + "zoom = 2\n", 5, "shots[0].zoom", "unknown key"},
    {key + "at = 0\ntilt = 3\n", 7, "shots[0].camera[0].tilt", "unknown key"},
    {head + "show = [\"border\", \"sea\"]\n", 5, "shots[0].show", "unknown layer \"sea\""},
    {head + "show = [\"border\", \"border\"]\n", 5, "shots[0].show", "named twice"},
    {head + "[[shots.fade]]\nlayer = \"fog\"\nkeys = [{ at = 0, opacity = 1 }]\n", 6, "shots[0].fade[0].layer",
     "unknown layer \"fog\""},
    {head + "[[shots.fade]]\nlayer = \"basins\"\nkeys = [{ at = 0, opacity = 1 }]\n", 6, "shots[0].fade[0].layer",
     "not shown"},
    {head + "show = [\"text\"]\n[[shots.fade]]\nlayer = \"text\"\nkeys = [{ at = 0, opacity = 2 }]\n", 8,
     "shots[0].fade[0].keys[0].opacity", "0 (hidden) to 1"},
    {key + "at = 0\nazimuth = \"north\"\n", 7, "shots[0].camera[0].azimuth", "expected a number"},
    {key + "at = 0\nelevation = 275\n", 7, "shots[0].camera[0].elevation", "-180 to 270"},
    {key + "at = 0\nelevation = -181\n", 7, "shots[0].camera[0].elevation", "-180 to 270"},
    {key + "at = 0\nplace = \"Nowhere\"\n", 7, "shots[0].camera[0].place", "no place named \"Nowhere\""},
    {key + "at = 0\nlonlat = [-119, 36]\n", 7, "shots[0].camera[0].lonlat", "need the run's projection", true},
    {key + "at = 0\nfocal = [0, 0]\n", 7, "shots[0].camera[0].focal", "[x, y, z]"},
    {key + "at = 0\nfocal = [0, 0, 0]\nplace = \"Epicentre\"\n", 5, "shots[0].camera[0]", "one way"},
    {key + "at = 4\n", 6, "shots[0].camera[0].at", "outside the shot's 100 frames"},
    {key + "frame = -1\n", 6, "shots[0].camera[0].frame", "0 or more"},
    {key + "azimuth = 3\n", 5, "shots[0].camera[0]", "expected the key's time"},
    {key + "at = 2\n[[shots.camera]]\nat = 1\n", 8, "shots[0].camera[1].at", "not after the key before's"},
    {key + "at = 1\ndistance = 10\nzoom = 2\n", 8, "shots[0].camera[0].zoom", "not both"},
    {key + "at = 1\nease = \"bouncy\"\n", 7, "shots[0].camera[0].ease", "\"smooth\" or \"linear\""},
    {key + repeated("[[shots.camera]]\n", 500), 5, "shots[0].camera", "at most 500"},
    {head + "step = 15\n", 5, "shots[0].step", "not a saved step of the run (it saves 10 to 220, every 10)"},
    {head + "steps = { from = 10, to = 1000 }\n", 5, "shots[0].steps.to", "step 1000 is not a saved step"},
    {head + "steps = { from = 50, to = 10 }\n", 5, "shots[0].steps.to", "ends before it starts"},
    {head + "times = { from = 500, to = 600 }\n", 5, "shots[0].times", "no saved step's time"},
    {head + "step = 10\nsteps = { from = 10, to = 20 }\n", 2, "shots[0]", "one way"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 0\n", 4, "shots[0].seconds", "zero frames"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 0.01\n", 4, "shots[0].seconds", "zero frames"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 601\n", 4, "shots[0].seconds", "at most 600"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = 1\nframes = 25\n", 5, "shots[0].frames", "not both"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\n", 2, "shots[0]", "expected the shot's length"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nstep = 30\n", 4, "shots[0].step", "needs the shot's length"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nframes = 50\nsteps = { from = 10, to = 50 }\n", 4, "shots[0].frames",
     "50 frames are shorter than the 75 frames of steps (5 steps, 15 frames each)"},
    {manyShots(501), 2, "shots", "501 shots: a story holds at most 500"},
    {head + "[[shots]]\nname = \"A\"\nseconds = 1\n", 6, "shots[1].name", "names another shot too"},
    {"title = \"T\"\n[[shots]]\nname = \"../up\"\nseconds = 1\n", 3, "shots[0].name", "a movie's file name"},
    {"title = \"T\"\n[[shots]]\nname = \"" + std::string(65, 'n') + "\"\nseconds = 1\n", 3, "shots[0].name",
     "at most 64"},
    {"title = \"T\"\n[[shots]]\nseconds = 1\n", 2, "shots[0]", "expected the shot's name"},
    {head + "wall = { x = 0 }\n", 5, "shots[0].wall", "not shown"},
    {head + "show = [\"wall\"]\nwall = { x = 1e7 }\n", 6, "shots[0].wall.x", "outside the grid"},
    {head + "show = [\"wall\"]\nwall = { x_index = 750 }\n", 6, "shots[0].wall.x_index", "x index 0 to 749"},
    {head + "show = [\"wall\"]\nwall = { x = 0, y = 0 }\n", 6, "shots[0].wall", "one of x, y"},
    {head + "show = [\"wall\"]\nwall = { place = \"Nowhere\" }\n", 6, "shots[0].wall.place", "no place named"},
    {head + "show = [\"wall\"]\nwall = { place = \"Epicentre\", axis = \"z\" }\n", 6, "shots[0].wall.axis",
     "\"x\""},
    {head + "show = [\"sheet\"]\nsheet = { depth = 90000 }\n", 6, "shots[0].sheet.depth", "below the grid"},
    {head + "show = [\"basins\"]\nbasins = { level = -1 }\n", 6, "shots[0].basins.level", "above 0"},
    {head + "card = { title = \"T\" }\nshow = [\"border\"]\n", 6, "shots[0].show", "a title card shows nothing else"},
    {head + "card = { lines = [\"x\"] }\n", 5, "shots[0].card.title", "expected the card's title"},
    {head + "card = { title = \"T\", fade_in = 3, fade_out = 2 }\n", 5, "shots[0].card.fade_out",
     "longer than the shot's 100"},
    {turn + "layers = [\"basins\"]\naxis = \"x\"\nkeys = [{ at = 0, degrees = 9 }]\n", 7, "shots[0].turn[0].layers",
     "the layer basins is not shown"},
    {turn + "layers = [\"box\", \"lid\"]\naxis = \"x\"\nkeys = [{ at = 0, degrees = 9 }]\n", 7,
     "shots[0].turn[0].layers", "unknown layer \"lid\""},
    {turn + "layers = [\"legends\"]\naxis = \"x\"\nkeys = [{ at = 0, degrees = 9 }]\n", 7,
     "shots[0].turn[0].layers", "drawn flat on the picture"},
    {turn + "layers = [\"box\", \"box\"]\naxis = \"x\"\nkeys = [{ at = 0, degrees = 9 }]\n", 7,
     "shots[0].turn[0].layers", "named twice"},
    {turn + "layers = []\naxis = \"x\"\nkeys = [{ at = 0, degrees = 9 }]\n", 6, "shots[0].turn[0]",
     "expected the layers it turns"},
    {turn + "layers = [\"box\"]\naxis = \"w\"\nkeys = [{ at = 0, degrees = 9 }]\n", 8, "shots[0].turn[0].axis",
     "\"x\", \"y\" or \"z\""},
    {turn + "layers = [\"box\"]\nkeys = [{ at = 0, degrees = 9 }]\n", 6, "shots[0].turn[0]", "expected the axis"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = []\n", 9, "shots[0].turn[0].keys", "one key at least"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = [{ at = 2, degrees = 9 }, { at = 1, degrees = 0 }]\n", 9,
     "shots[0].turn[0].keys[1].at", "not after the key before's"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = [{ frame = 100, degrees = 9 }]\n", 9,
     "shots[0].turn[0].keys[0].frame", "outside the shot's 100 frames"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = [{ frame = 0 }]\n", 9, "shots[0].turn[0].keys[0]",
     "expected the turn's angle"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = [{ frame = 0, degrees = -3601 }]\n", 9,
     "shots[0].turn[0].keys[0].degrees", "at most 3600 degrees"},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nkeys = [{ frame = 0, degrees = 1, ease = \"fast\" }]\n", 9,
     "shots[0].turn[0].keys[0].ease", "\"smooth\" or \"linear\""},
    {turn + "layers = [\"box\"]\naxis = \"x\"\nspin = 2\n", 9, "shots[0].turn[0].spin", "unknown key"},
    {show + repeated("[[shots.turn]]\n", 501), 6, "shots[0].turn", "at most 500"},
    {head + "card = { title = \"T\" }\n[[shots.turn]]\n", 6, "shots[0].turn", "a title card shows nothing else"},
    {head + "caption = 3\n", 5, "shots[0].caption", "expected a text"},
    {head + "time = \"yes\"\n", 5, "shots[0].time", "expected true or false"},
    {"title = \"T\"\nshots = 3\n", 2, "shots", "expected [[shots]] tables"},
    {"title = \"T\"\n[[shots]]\nname = \"a\"\nseconds = \n", 4, "", "expected"}, // not TOML
    {"title = \"T\"\n" + repeated("a.", 20) + "b = 1\n", 2, "", "more than 16 parts"},
  };
  const RunDescription demo = demoRun();
  const RunDescription plain = parseRun(smallRun, "run.toml", "/d");
  int row = 0;
  for (const Bad& b : bad) {
    SCOPED_TRACE("row " + std::to_string(row) + ": " + b.problem);
    const std::string path = written(std::to_string(row++), b.text);
    const std::string where = path + ":" + std::to_string(b.line) + ": " + (b.field.empty() ? "" : b.field + ": ");
    try {
      readStoryFile(path, b.plainRun ? plain : demo);
      ADD_FAILURE() << "accepted";
    } catch (const StoryError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(where, 0), 0u) << message;
      EXPECT_TRUE(contains(message, b.problem)) << message;
    }
  }
}

// Only a regular file is read: a FIFO, a directory or no file at all is
// refused at once, naming it.
TEST(StoryFile, OnlyARegularFileIsRead)
{
  const std::string dir = testing_support::freshDirectory("story-files");
  const std::string fifo = dir + "/fifo.toml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct File {
    std::string path;
    const char* problem;
  };
  const File files[] = {
    {fifo, "a named pipe (FIFO), not a story file"},
    {dir, "a directory, not a story file"},
    {dir + "/none.toml", "cannot open the story file"},
  };
  const RunDescription run = demoRun();
  for (const File& f : files) {
    try {
      readStoryFile(f.path, run);
      ADD_FAILURE() << f.path << " accepted";
    } catch (const StoryError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(f.path + ": " + f.problem, 0), 0u) << e.what();
    }
  }
}

} // namespace
