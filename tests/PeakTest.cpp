// The peak speed at the surface: the field against a maximum taken here
// from the files themselves, the map's pixels through the colour table, the
// ShakeMap classes of speeds in each unit, the peak movie the same however
// it is asked for, and the page showing it.
#include "BuildScene.h"
#include "ColourMaps.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "InputError.h"
#include "PeakMap.h"
#include "PresentationPage.h"
#include "RunFile.h"
#include "Scene.h"
#include "Sequences.h"
#include "SmallRun.h"
#include "SurfaceLayer.h"
#include "TestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include <vtkCoordinate.h>
#include <vtkNew.h>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::contains;

namespace {

// A small run of its own in the byte order given, its files written.
RunDescription smallRunIn(const std::string& name, const std::string& order, const std::string& extra = "")
{
  const std::string dir = testing_support::freshDirectory(name);
  std::string text = smallRun;
  text.replace(text.find("byte_order = \"little\""), std::strlen("byte_order = \"little\""),
               "byte_order = \"" + order + "\"");
  std::ofstream(dir + "/run.toml") << text << extra;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return run;
}

// The last layer of a step's volume, read here by seeking to it and
// decoding each float by hand; rows in file order, x fastest.
std::vector<float> lastLayerOf(const RunDescription& run, size_t step)
{
  const size_t count = size_t(run.samples[0]) * run.samples[1];
  std::ifstream in(run.speedPath(step), std::ios::binary);
  in.seekg(std::streamoff(4 * count * size_t(run.last(2))));
  std::vector<unsigned char> bytes(4 * count);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  EXPECT_TRUE(in.good()) << run.speedPath(step);
  std::vector<float> layer(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* b = &bytes[4 * i];
    const uint32_t bits = run.speedLayout.bigEndian ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                                        : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    std::memcpy(&layer[i], &bits, 4);
  }
  return layer;
}

void expectPeakIsTheMaximumOfTheFiles(const RunDescription& run)
{
  std::vector<float> direct = lastLayerOf(run, 0);
  for (size_t step = 1; step < run.steps.size(); ++step) {
    const std::vector<float> layer = lastLayerOf(run, step);
    for (size_t i = 0; i < layer.size(); ++i)
      direct[i] = std::max(direct[i], layer[i]);
  }
  const PeakField peak = peakUpTo(run, run.steps.size() - 1);
  EXPECT_EQ(peak.steps(), run.steps.size());
  ASSERT_EQ(peak.values().size(), direct.size());
  size_t raised = 0; // places whose peak is not the first step's speed
  const std::vector<float> first = lastLayerOf(run, 0);
  for (size_t i = 0; i < direct.size(); ++i) {
    ASSERT_EQ(peak.values()[i], direct[i]) << "sample " << i;
    raised += direct[i] != first[i];
  }
  EXPECT_GT(raised, direct.size() / 2) << "the steps after the first must matter to the peak";
}

TEST(PeakField, IsTheMaximumOverTheStepsSurfaceLayers)
{
  for (const char* order : {"little", "big"}) {
    SCOPED_TRACE(order);
    const RunDescription run = smallRunIn(std::string("peak-field-") + order, order);
    // Each step's surface layer is the file's last layer.
    for (size_t step = 0; step < run.steps.size(); ++step)
      EXPECT_EQ(readSurfaceLayer(run, step), lastLayerOf(run, step)) << "step " << run.steps[step];
    expectPeakIsTheMaximumOfTheFiles(run);
  }
}

TEST(PeakField, OfTheDemoDataIsTheMaximumOverItsSavedSteps)
{
  expectPeakIsTheMaximumOfTheFiles(loadRun(testing_support::demoDataDir()));
}

TEST(PeakField, NaNLeavesThePeakAndAShortFileIsNamed)
{
  PeakField peak;
  peak.raise({1.0f, NAN, 3.0f});
  peak.raise({NAN, 2.0f, 1.0f});
  peak.raise({0.5f, NAN, 4.0f});
  EXPECT_EQ(peak.values()[0], 1.0f);
  EXPECT_EQ(peak.values()[1], 2.0f);
  EXPECT_EQ(peak.values()[2], 4.0f);
  EXPECT_THROW(peak.raise({1.0f}), std::invalid_argument);

  const RunDescription run = smallRunIn("peak-short", "little");
  fs::resize_file(run.speedPath(3), 100);
  try {
    readSurfaceLayer(run, 3);
    ADD_FAILURE() << "a short file was read";
  } catch (const InputError& e) {
    EXPECT_TRUE(contains(e.what(), run.speedPath(3))) << e.what();
  }
  fs::remove(run.speedPath(4));
  EXPECT_THROW(peakUpTo(run, 5), InputError);
}

// The map's pixel over a sample is that sample's peak through the colour
// table: the scene framed and coloured as the peak movie ends.
TEST(PeakMap, PixelsShowThePeakThroughTheColourTable)
{
  for (const char* colours : {"default", "viridis", "shakemap"}) {
    SCOPED_TRACE(colours);
    const RunDescription run =
      smallRunIn(std::string("peak-pixels-") + colours, "little", "\n[speed]\ncolors = \"" + std::string(colours) + "\"\n");
    const ScenePtr scene = buildScene(checkRun(run));
    drawPeakMap(*scene);
    const testing_support::Picture picture = testing_support::grabWindow(scene->renderWindow);
    const PeakField peak = peakUpTo(run, run.steps.size() - 1);

    vtkNew<vtkLookupTable> table;
    double range[2];
    peakRange(run, range);
    applyColourMap(table, colours, range, centimetresPerSecond(run.speedUnit));
    const double top = run.origin[2] + run.last(2) * run.spacing;
    int checked = 0;
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{2, 2}, {5, 4}, {9, 6}, {11, 0}, {0, 7}, {6, 1}}) {
      SCOPED_TRACE("sample " + std::to_string(i) + ", " + std::to_string(j));
      vtkNew<vtkCoordinate> at;
      at->SetCoordinateSystemToWorld();
      at->SetValue(run.origin[0] + i * run.spacing, run.origin[1] + j * run.spacing, top);
      const int* pixel = at->GetComputedDisplayValue(scene->mainRenderer);
      // Inward by a pixel at the sheet's edges, where its outline is drawn.
      const int x = std::clamp(pixel[0], 1, picture.width - 2);
      const int y = picture.height - 1 - pixel[1];
      const int px = i == 0 ? x + 2 : i == run.last(0) ? x - 2 : x;
      const int py = j == 0 ? y - 2 : j == run.last(1) ? y + 2 : y;
      double rgb[3];
      table->GetColor(peak.values()[size_t(j * run.samples[0] + i)], rgb);
      const uint8_t* seen = picture.at(px, py);
      for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(seen[c], rgb[c] * 255, 12) << "channel " << c << " at pixel " << px << ", " << py;
      ++checked;
    }
    EXPECT_EQ(checked, 6);
  }
}

// The ShakeMap legends of runs whose speeds are in m/s (named or not),
// cm/s and mm/s: a speed just below each of the palette's breakpoints
// (in cm/s: 0.1, 1.1, 3.4, 8.1, 16, 31, 60, 116) takes the colour of the
// class below, one just above it that of the class above, both on the peak
// legend and on the speed legend of a range as wide.
TEST(PeakMap, ShakeMapColoursKnownSpeedsInEachUnit)
{
  struct Class {
    double fromCm; // where the class starts, in cm/s
    int r, g, b;   // its published colour
  };
  const Class classes[] = {{0, 255, 255, 255},    {0.1, 160, 230, 255}, {1.1, 128, 255, 255},
                           {3.4, 122, 255, 147},  {8.1, 255, 255, 0},   {16, 255, 200, 0},
                           {31, 255, 145, 0},     {60, 255, 0, 0},      {116, 200, 0, 0}};
  const struct {
    const char* unit; // "": none named
    double perCm;     // one cm/s in the unit
    const char* range;
  } units[] = {
    {"", 0.01, "[0.0002, 3]"},
    {"m/s", 0.01, "[0.0002, 3]"},
    {"cm/s", 1, "[0.02, 300]"},
    {"mm/s", 10, "[0.2, 3000]"},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(std::string("unit '") + u.unit + "'");
    std::string speed = "\n[speed]\ncolors = \"shakemap\"\nrange = " + std::string(u.range) + "\n";
    if (*u.unit)
      speed += "unit = \"" + std::string(u.unit) + "\"\n";
    const RunDescription run = smallRunIn("peak-shakemap", "little", speed);
    const ScenePtr scene = buildScene(checkRun(run));
    buildPeakMap(*scene);
    for (vtkLookupTable* legend : {scene->peakLut.Get(), scene->speedLut.Get()}) {
      SCOPED_TRACE(legend == scene->peakLut ? "peak legend" : "speed legend");
      for (size_t k = 1; k < std::size(classes); ++k)
        for (const bool above : {false, true}) {
          const double speedInUnit = classes[k].fromCm * u.perCm * (above ? 1.02 : 1 / 1.02);
          const Class& expected = classes[above ? k : k - 1];
          SCOPED_TRACE(std::to_string(speedInUnit) + " in the unit");
          double rgb[3];
          legend->GetColor(speedInUnit, rgb);
          EXPECT_EQ(std::lround(rgb[0] * 255), expected.r);
          EXPECT_EQ(std::lround(rgb[1] * 255), expected.g);
          EXPECT_EQ(std::lround(rgb[2] * 255), expected.b);
        }
    }
  }
}

// The peak movie is the same recorded alone, after other sequences, and
// by a worker beside another movie, and leaves the scene as it found it;
// its frames are those counted for it.
TEST(PeakMovie, IsTheSameHoweverItIsRecorded)
{
  const RunDescription run = smallRunIn("peak-movie", "little");
  const std::string program = testing_support::ondalumeProgram();
  const auto record = [&](const std::string& name, std::vector<std::string> words) {
    const std::string out = testing_support::freshDirectory(name);
    std::vector<std::string> argv{program, "record", "--data", run.dataDirectory, "--output", out};
    argv.insert(argv.end(), words.begin(), words.end());
    const auto r = testing_support::run(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
  };
  const std::string alone = record("peak-alone", {"peak"});
  const std::string chained = record("peak-chained", {"speed", "zoomin", "peak"});
  const std::string jobs = record("peak-jobs", {"--jobs", "2", "part9-1", "part3-1"});
  const std::string movie = bytesOf(alone + "/part9-1.mpg");
  ASSERT_FALSE(movie.empty());
  EXPECT_TRUE(movie == bytesOf(chained + "/part9-1.mpg")) << "after speed and zoomin";
  EXPECT_TRUE(movie == bytesOf(jobs + "/part9-1.mpg")) << "by a worker";
  // The scene is given back as the peak found it: what follows is as it
  // would be without it.
  const std::string peakFirst = record("peak-first", {"peak", "speed"});
  const std::string speedOnly = record("speed-only", {"speed"});
  EXPECT_TRUE(bytesOf(peakFirst + "/part3-2.mpg") == bytesOf(speedOnly + "/part3-2.mpg"));
  EXPECT_FALSE(bytesOf(speedOnly + "/part3-2.mpg").empty());
  const int frames = MovieCounts(run).frames("part9-1");
  EXPECT_EQ(frames, int(run.steps.size()) * peakFramesPerStep + peakHoldFrames);
  EXPECT_EQ(testing_support::probeMovie(alone + "/part9-1.mpg").frames, frames);
}

TEST(PeakMovie, ThePageShowsItAfterDoAllsMoviesWhenRecorded)
{
  const std::string dir = testing_support::freshDirectory("peak-page");
  const MovieFormat mp4 = parseMovieFormat("mp4");
  const auto names = [&] {
    std::vector<std::string> list;
    for (const PresentationEntry& e : presentationEntries(dir, mp4, MovieCounts(), PresentationWords()))
      list.push_back(e.movie);
    return list;
  };
  std::ofstream(dir + "/part3-1.mp4") << "x";
  std::ofstream(dir + "/part1-1.mp4") << "x";
  EXPECT_EQ(names(), std::vector<std::string>{"part3-1.mp4"});
  std::ofstream(dir + "/part9-1.mp4") << "x";
  EXPECT_EQ(names(), (std::vector<std::string>{"part3-1.mp4", "part9-1.mp4"}));
  // Not part of "Do all", nor a button of the panel.
  for (const MovieOfSequence& m : doAllMovies())
    EXPECT_NE(m.movie->name, "part9-1.mpg");
  EXPECT_FALSE(findSequence("peak")->place.onPanel());
}

// --colors recolours the movies, and a resumed recording tells them apart.
TEST(ColoursOption, RecoloursAndIsRecordedAgainWhenChanged)
{
  const RunDescription run = smallRunIn("colours-option", "little");
  const std::string out = testing_support::freshDirectory("colours-option-out");
  const auto record = [&](std::vector<std::string> extra) {
    std::vector<std::string> argv{testing_support::ondalumeProgram(), "record", "--resume", "--data",
                                  run.dataDirectory, "--output", out, "part3-1"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const auto r = testing_support::run(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return std::make_pair(r.output, bytesOf(out + "/part3-1.mpg"));
  };
  const auto plain = record({});
  const auto viridis = record({"--colors", "viridis"});
  EXPECT_FALSE(contains(viridis.first, "skipped")) << viridis.first;
  EXPECT_NE(plain.second, viridis.second) << "the colours changed nothing";
  const auto again = record({"--colors", "viridis"});
  EXPECT_TRUE(contains(again.first, "skipped, already recorded")) << again.first;
  EXPECT_EQ(again.second, viridis.second);
  const auto back = record({"--colors", "default"});
  EXPECT_EQ(back.second, plain.second) << "default is the hue ramp the movies always had";
}

// The still: the map at the size asked, written whole or not at all.
TEST(PeakStill, IsWrittenAtTheSizeAskedOrNotAtAll)
{
  const RunDescription run = smallRunIn("peak-still", "little");
  const std::string out = testing_support::freshDirectory("peak-still-out");
  const std::string program = testing_support::ondalumeProgram();
  auto r = testing_support::run({program, "map", "peak", "--data", run.dataDirectory, "--size", "1280x720",
                                 "--colors", "batlow", out + "/pgv.png"});
  ASSERT_EQ(r.status, 0) << r.output;
  const testing_support::Picture picture = testing_support::readPng(out + "/pgv.png");
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);

  struct Bad {
    std::vector<std::string> words;
    int status;
    const char* message;
  };
  const Bad bad[] = {
    {{"map", "pga", out + "/x.png"}, 2, "map draws 'peak'"},
    {{"map", "peak", "--colors", "jet", out + "/x.png"}, 2, "unknown colour map 'jet'"},
    {{"map", "peak"}, 2, "takes one file name"},
  };
  for (const Bad& b : bad) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), b.words.begin(), b.words.end());
    argv.insert(argv.end(), {"--data", run.dataDirectory});
    r = testing_support::run(argv);
    EXPECT_EQ(r.status, b.status) << r.output;
    EXPECT_TRUE(contains(r.output, b.message)) << r.output;
  }
  EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{"pgv.png"});
}

} // namespace
