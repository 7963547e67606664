// Places on the map: read from the run file in metres or in longitude and
// latitude through the run's projection, and listed by "check" with those
// outside the grid. PlaceMarksTest draws them.
#include "Places.h"
#include "PlacesRun.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>

using testing_support::contains;

using namespace places_run;

namespace {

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

TEST(Places, CheckListsThemAndThoseOutsideTheGrid)
{
  const RunDescription run = placesRun("places-check", places);
  const auto r = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "name = \"Source\"\nkind = \"epicentre\"\nlon = 0.9\nlat = 0.45\n# at x 100075"))
    << r.output;
  EXPECT_TRUE(contains(r.output, "name = \"Faraway\"")) << r.output;
  EXPECT_TRUE(contains(r.output, "# at x 1111949.2664455874, y 1111949.2664455874 m: outside the grid, not drawn"))
    << r.output;
  EXPECT_TRUE(contains(r.output, "x = -200000.0\ny = -100000.0\n# at x -200000.0, y -100000.0 m: inside the grid"))
    << r.output;
}

// The run's text states each place exactly: a name with a quote and a
// control character escaped, coordinates that ten digits would round in
// full; and the text reads back as the same run.
TEST(Places, TextStatesThemExactlyAndReadsBack)
{
  const std::string odd = std::string(smallRun) + "\n[[places]]\nname = \"Gate \\\"N\\\" \\u0007\"\nkind = \"station\"\n"
                          "x = 123456.78901234567\ny = -0.30000000000000004\n";
  const RunDescription run = parseRun(odd + places, "run.toml", "/d");
  ASSERT_EQ(run.places.size(), 5u);
  EXPECT_EQ(run.places[0].name, "Gate \"N\" \a");
  const std::string text = run.text();
  EXPECT_TRUE(contains(text, "name = \"Gate \\\"N\\\" \\u0007\"\n")) << text;
  EXPECT_TRUE(contains(text, "x = 123456.78901234567\ny = -0.30000000000000004\n")) << text;

  const RunDescription back = parseRun(text, "run.toml", "/d");
  EXPECT_EQ(back.text(), text);
  ASSERT_EQ(back.places.size(), run.places.size());
  for (size_t i = 0; i < run.places.size(); ++i) {
    SCOPED_TRACE(run.places[i].name);
    EXPECT_EQ(back.places[i].name, run.places[i].name);
    EXPECT_EQ(back.places[i].kind, run.places[i].kind);
    EXPECT_EQ(back.places[i].x, run.places[i].x);
    EXPECT_EQ(back.places[i].y, run.places[i].y);
    EXPECT_EQ(back.places[i].fromLonLat, run.places[i].fromLonLat);
  }
}

// The projection takes longitudes and latitudes into the grid's plane, in
// metres: a CRS in degrees, in feet or about the Earth's centre is refused
// by the run file's field, whether places use it or not.
TEST(Places, TheProjectionIsInMetres)
{
  struct Row {
    const char* crs;
    std::string message; // "" when accepted
  };
  const Row rows[] = {
    {"EPSG:4326", "run.toml:25: projection.crs: \"EPSG:4326\": a geographic CRS, its axes in degrees"},
    {"EPSG:4979", "a geographic CRS, its axes in degrees"},
    {"+proj=longlat +datum=WGS84", "a geographic CRS, its axes in degrees"},
    {"+proj=longlat +datum=WGS84 +type=crs", "a geographic CRS, its axes in degrees"},
    {"EPSG:4978", "a geocentric CRS"},
    {"EPSG:2229", "its axes are in US survey foot, not metres"},
    {"+proj=utm +zone=11 +units=us-ft", "its axes are in US survey foot, not metres"},
    {"EPSG:32611", ""},
    {"EPSG:32611+5773", ""},
    {"EPSG:3857", ""},
    {sphere, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.crs);
    const std::string projection = std::string("\n[projection]\ncrs = \"") + row.crs + "\"\n";
    for (const std::string& text :
         {std::string(smallRun) + projection,
          std::string(smallRun) + projection + "\n[[places]]\nname = \"P\"\nkind = \"city\"\nlon = 0.5\nlat = 0.5\n"}) {
      try {
        const RunDescription run = parseRun(text, "run.toml", "/d");
        EXPECT_EQ(row.message, "") << "accepted";
      } catch (const RunError& e) {
        EXPECT_TRUE(!row.message.empty() && contains(e.what(), row.message)) << e.what();
        EXPECT_TRUE(contains(e.what(), "must be projected, its x, y in metres")) << e.what();
      }
    }
  }
}

// A run marks at most maximumPlaces places: more are refused by the run
// file's line, at once.
TEST(Places, AreBounded)
{
  const auto placesText = [](size_t count) {
    std::string text = std::string(smallRun) + "\n[projection]\ncrs = \"" + sphere + "\"\n";
    for (size_t i = 0; i < count; ++i)
      text += "\n[[places]]\nname = \"P" + std::to_string(i) + "\"\nkind = \"city\"\n" +
              (i % 2 ? "lon = 0.5\nlat = 0.25\n" : "x = 1000\ny = 2000\n");
    return text;
  };
  const RunDescription most = parseRun(placesText(maximumPlaces), "run.toml", "/d");
  EXPECT_EQ(most.places.size(), maximumPlaces);
  EXPECT_NEAR(most.places.back().x, radius * 0.5 * degree, 0.01);
  try {
    parseRun(placesText(maximumPlaces + 1), "run.toml", "/d");
    ADD_FAILURE() << "accepted";
  } catch (const RunError& e) {
    EXPECT_TRUE(contains(e.what(), "run.toml:27: places: " + std::to_string(maximumPlaces + 1) +
                                     " places: a run marks at most " + std::to_string(maximumPlaces)))
      << e.what();
  }
}

} // namespace
