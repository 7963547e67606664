// Places on the map: read from the run file in metres or in longitude and
// latitude through the run's projection, listed by "check" with those
// outside the grid, and drawn at their pixels over the sheet.
#include "BuildScene.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "PeakMap.h"
#include "RunDescription.h"
#include "Scene.h"
#include "Sequences.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using testing_support::contains;

namespace {

// An equirectangular plane on a sphere: x = R lon, y = R lat (radians), so
// the places' metres are known here without PROJ.
const char* const sphere = "+proj=eqc +lat_ts=0 +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +R=6371000 +units=m +no_defs";
// Multiplying by degree turns degrees into radians, so radius * angle * degree is the expected
// distance in metres along either axis: 0.9 degrees is about 100075.4 m and 10 degrees about
// 1111949.3 m.
constexpr double radius = 6371000, degree = 3.14159265358979323846 / 180;

// Two places are given in degrees and two in metres, so one run covers both ways. The tests index
// run.places by this order, 0 to 3, so a new place belongs at the end. The text starts with a
// newline because it is appended straight to smallRun.
const std::string places = std::string("\n[projection]\ncrs = \"") + sphere + R"("

[[places]]
name = "Source"
kind = "epicentre"
lon = 0.9
lat = 0.45

[[places]]
name = "West"
kind = "station"
x = -200000
y = -100000

[[places]]
name = "Faraway"
kind = "station"
lon = 10
lat = 10

[[places]]
name = "Harbour"
kind = "city"
x = 150000
y = 100000
)";

// Makes a run on disk from smallRun with extra TOML appended; an empty extra gives the same run
// without places. The speed files are written too, because the peak map is computed from them.
RunDescription placesRun(const std::string& name, const std::string& extra)
{
  const std::string dir = testing_support::freshDirectory(name);
  // The stream is a temporary that closes at the end of this statement, so the text is complete on
  // disk before loadRun reads it.
  std::ofstream(dir + "/run.toml") << smallRun << extra;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return run;
}

TEST(Places, AreReadInMetresOrThroughTheProjection)
{
  const RunDescription run = parseRun(std::string(smallRun) + places, "run.toml", "/d");
  // Fatal on purpose: the lines below index up to places[3] and would read past the end of a
  // shorter list.
  ASSERT_EQ(run.places.size(), 4u);
  EXPECT_EQ(run.places[0].kind, Place::Kind::Epicentre);
  // Projected positions get a centimetre of tolerance for the arithmetic in PROJ; positions given
  // in metres are compared exactly below.
  EXPECT_NEAR(run.places[0].x, radius * 0.9 * degree, 0.01);
  EXPECT_NEAR(run.places[0].y, radius * 0.45 * degree, 0.01);
  EXPECT_EQ(run.places[1].x, -200000);
  EXPECT_EQ(run.places[1].kind, Place::Kind::Station);
  EXPECT_TRUE(insideGrid(run, run.places[0]));
  EXPECT_TRUE(insideGrid(run, run.places[1]));
  EXPECT_FALSE(insideGrid(run, run.places[2])) << "10 degrees east is over 1000 km away";
  EXPECT_TRUE(insideGrid(run, run.places[3]));

  struct Bad {
    std::string text;
    std::string message;
  };
  // A named place still lacking its kind and position, in a run without a projection. Each case
  // adds the rest, with one thing wrong in it.
  const std::string head = std::string(smallRun) + "\n[[places]]\nname = \"P\"\n";
  // The messages count places from 1, so places[1] is what the code calls run.places[0]. The 26 in
  // the first message counts from the top of the whole text, so lines added to smallRun would move
  // it.
  const Bad bad[] = {
    {head + "kind = \"volcano\"\nx = 0\ny = 0\n", "run.toml:26: places[1].kind: expected \"epicentre\""},
    {head + "kind = \"city\"\nlon = 1\nlat = 2\n", "places[1]: a longitude and latitude need the run's projection"},
    {head + "kind = \"city\"\nx = 1\nlat = 2\n", "places[1]: expected its position as x, y (metres) or as lon, lat"},
    {head + "kind = \"city\"\nx = 1\n", "places[1].y: expected a number of metres"},
    {head + "kind = \"city\"\nx = 1\ny = 2\nheight = 3\n", "places[1].height: unknown key"},
    {std::string(smallRun) + "\n[projection]\ncrs = \"+proj=nonsense\"\n[[places]]\nname = \"P\"\nkind = "
                             "\"city\"\nlon = 1\nlat = 2\n",
     "places[1]: PROJ cannot take longitude and latitude"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.message);
    try {
      parseRun(b.text, "run.toml", "/d");
      ADD_FAILURE() << "accepted";
    } catch (const RunError& e) {
      EXPECT_TRUE(contains(e.what(), b.message)) << e.what();
    }
  }
}

// A place outside the grid is reported but is no error: the exit status stays 0.
TEST(Places, CheckListsThemAndThoseOutsideTheGrid)
{
  const RunDescription run = placesRun("places-check", places);
  const auto r = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
  EXPECT_EQ(r.status, 0) << r.output;
  // The position is echoed as it was written, in degrees, with the projected metres in a comment
  // below it. The expected text stops at the whole metres of x.
  EXPECT_TRUE(contains(r.output, "name = \"Source\"\nkind = \"epicentre\"\nlon = 0.9\nlat = 0.45\n# at x 100075"))
    << r.output;
  EXPECT_TRUE(contains(r.output, "name = \"Faraway\"")) << r.output;
  EXPECT_TRUE(contains(r.output, "# at x 1111949.266, y 1111949.266 m: outside the grid, not drawn")) << r.output;
  EXPECT_TRUE(contains(r.output, "# at x -200000, y -100000 m: inside the grid")) << r.output;
}

// Strict in all three channels: a pixel with any channel at 240 or below does not count as white.
bool white(const uint8_t* p)
{
  return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

// Each place inside the grid has its mark's white fill at its pixel over
// the peak map; without places that pixel shows the map.
TEST(Places, AreDrawnAtTheirPixels)
{
  // The two runs differ in their places alone, so a difference between the pictures comes from the
  // marks. They need separate directories because both are in use at once.
  const RunDescription run = placesRun("places-pixels", places);
  const RunDescription bare = placesRun("places-bare", "");
  const ScenePtr scene = buildScene(checkRun(run));
  drawPeakMap(*scene);
  const testing_support::Picture picture = testing_support::grabWindow(scene->renderWindow);
  const ScenePtr bareScene = buildScene(checkRun(bare));
  drawPeakMap(*bareScene);
  const testing_support::Picture barePicture = testing_support::grabWindow(bareScene->renderWindow);

  const double top = run.origin[2] + run.last(2) * run.spacing;
  // Worked out here rather than taken from run.places, so that a wrong projection shows as a
  // missing mark. Faraway is left out because it lies outside the grid.
  const double expected[][2] = {{radius * 0.9 * degree, radius * 0.45 * degree}, {-200000, -100000}, {150000, 100000}};
  for (const auto& at : expected) {
    SCOPED_TRACE(std::to_string(at[0]) + ", " + std::to_string(at[1]));
    // The conversion goes through the renderer's camera and window size, so it must follow the
    // drawing that framed the scene. The last 1 is the homogeneous coordinate of an ordinary
    // point.
    scene->mainRenderer->SetWorldPoint(at[0], at[1], top, 1);
    scene->mainRenderer->WorldToDisplay();
    double display[3];
    scene->mainRenderer->GetDisplayPoint(display);
    // VTK counts display rows from the bottom and Picture from the top: in a picture 600 pixels
    // high, display row 100 is picture row 499.
    const int x = int(std::lround(display[0])), y = picture.height - 1 - int(std::lround(display[1]));
    EXPECT_TRUE(white(picture.at(x, y))) << "no mark at pixel " << x << ", " << y;
    // Without this the check above would prove nothing where the map's own colour is white.
    EXPECT_FALSE(white(barePicture.at(x, y))) << "the map itself is white there";
    // The mark is small: twice its size away to the left is the map.
    const int away = x - int(2 * 9 * scene->scale()) - 2;
    // At scale 1 this is 20 pixels to the left. Equal red values there show that the mark has not
    // spread that far.
    EXPECT_EQ(picture.at(away, y)[0], barePicture.at(away, y)[0]);
  }
}

} // namespace
