// The surface saved as files of its own ([surface]): read in every raw
// layout the speed's files may have, resampled onto the grid where
// decimated, told apart from the volume's top layer, checked file by file
// and refused naming the file and the field.
#include "InputCheck.h"
#include "SurfaceLayer.h"
#include "SurfaceRuns.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;
using namespace surface_runs;

namespace {

struct Row {
  const char* name;
  std::string table;
  const char* check; // what check's listing says of it
};

const Row rows[] = {
  {"surface-plain", "speed = \"surface_{step:03}.bin\"\n", "# surface: 6 files, 1 step a file, 32-bit little-endian"},
  {"surface-components-by-last-step",
   "velocity = [\"SX{last:04}\", \"SY{last:04}\", \"SZ{last:04}\"]\nsteps_per_file = 4\nbyte_order = \"big\"\n"
   "type = \"float64\"\nheader = 16\nrecords = \"fortran\"\n",
   "# surface: 3 component files a step, 4 steps a file (6 files), 64-bit big-endian, header 16 bytes, Fortran "
   "records"},
  {"surface-horizontal-numbered", "velocity = [\"x{file}\", \"y{file}\"]\nhorizontal = true\nsteps_per_file = 3\n"
                                  "first_file = 7\n",
   "# surface: 2 component files a step, 3 steps a file (4 files)"},
  {"surface-some-steps", "speed = \"s_{step}\"\nsteps = [10, 25]\n", "2 of the saved steps, 12 x 8 points"},
  {"surface-decimated", "speed = \"s_{step}\"\ndecimate = [3, 2]\n", "4 x 4 points (every 3 in x, 2 in y)"},
};

std::vector<float> readTop(const VolumeSource& source, const RunDescription& run, std::string& error)
{
  const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], true};
  std::vector<float> layer(12 * 8);
  size_t nonFinite = 0;
  EXPECT_TRUE(readVolumeLayer(source, shape, run.last(2), layer.data(), error, nonFinite)) << error;
  return layer;
}

} // namespace

TEST(SurfaceSet, EachLayoutIsReadAsTheStepsSurfaceAndCheckedAndWrittenBack)
{
  const std::string program = testing_support::ondalumeProgram();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<float>> volumes;
    const RunDescription run = withSurface(row.name, row.table, volumes);
    ASSERT_EQ(run.planeSets.size(), 1u);
    const PlaneSet& set = run.planeSets[0];
    EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
    for (size_t s = 0; s < run.steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(run.steps[s]));
      const std::vector<float>& volume = volumes[s + 1];
      const std::vector<float> layer = readSurfaceLayer(run, s);
      if (!set.holdsStep(run.steps[s])) {
        EXPECT_TRUE(layer == surfaceOf(volume)) << "a step the set does not hold: the volume's top layer";
        continue;
      }
      const int dx = set.decimation[0], dy = set.decimation[1];
      const auto got = [&](int i, int j) { return layer[size_t(j) * 12 + size_t(i)]; };
      const auto kept = [&](int i, int j) { return surfaceValue(volume, i, j); };
      for (int j = 0; j < 8; j += dy)
        for (int i = 0; i < 12; i += dx)
          ASSERT_EQ(got(i, j), kept(i, j)) << "the kept point " << i << ", " << j;
      if (dx == 1 && dy == 1)
        continue;
      // Between kept points, bilinear; past the last kept one (x 9, y 6),
      // the nearest kept.
      EXPECT_NEAR(got(1, 0), (2 * kept(0, 0) + kept(3, 0)) / 3, 1e-3);
      EXPECT_NEAR(got(0, 1), (kept(0, 0) + kept(0, 2)) / 2, 1e-3);
      EXPECT_NEAR(got(4, 3), (2 * kept(3, 2) + kept(6, 2) + 2 * kept(3, 4) + kept(6, 4)) / 6, 1e-3);
      EXPECT_EQ(got(10, 0), kept(9, 0));
      EXPECT_EQ(got(11, 0), kept(9, 0));
      EXPECT_EQ(got(9, 7), kept(9, 6));
      EXPECT_EQ(got(11, 7), kept(9, 6));
    }
    layout_runs::expectListedAndReadBack(run, row.check);
  }
}

TEST(SurfaceSet, AStepsSourceSaysWhereItsSurfaceComesFromAndRefusesAVolumeNotSaved)
{
  std::vector<std::vector<float>> volumes;
  RunDescription run = withSurface("surface-only", "speed = \"s_{step}\"\n", volumes);
  RunDescription decimated = run;
  decimated.planeSets[0].decimation[0] = 2;
  RunDescription volumeOnly = run;
  volumeOnly.planeSets.clear();
  EXPECT_NE(stepSource(run, 2), stepSource(volumeOnly, 2)) << "a surface of its own or the volume's";
  EXPECT_NE(stepSource(run, 2), stepSource(decimated, 2)) << "kept points of another decimation";
  EXPECT_NE(stepSource(run, 2), stepSource(run, 3));
  EXPECT_EQ(stepSource(volumeOnly, 2), run.speedSource(2));

  // Without the volume: the surface alone is read, whatever the volume's
  // files hold; a volume, a wall or a lower layer is refused.
  fs::remove(run.speedPath(2));
  run.volumeEveryStep = false;
  const VolumeSource source = stepSource(run, 2);
  std::string error;
  const std::vector<float> layer = readTop(source, run, error);
  EXPECT_EQ(layer[13], surfaceValue(volumes[3], 1, 1));
  const VolumeShape shape{12, 8, 5, true};
  std::vector<float> volume(size_t(shape.samples()), 1.0f);
  size_t nonFinite = 0;
  const std::string message = "step 15: its volume is not saved: the run saves the surface";
  EXPECT_FALSE(readVolume(source, shape, volume.data(), error, nonFinite));
  EXPECT_EQ(error, message);
  EXPECT_EQ(volume[0], 0.0f);
  error.clear();
  EXPECT_FALSE(readVolumeWall(source, shape, 3, volume.data(), error, nonFinite));
  EXPECT_EQ(error, message);
  error.clear();
  EXPECT_FALSE(readVolumeLayer(source, shape, 1, volume.data(), error, nonFinite));
  EXPECT_EQ(error, message);
  EXPECT_NO_THROW(checkVolumeSource(source, run)) << "the volume not saved is not looked for";
}

TEST(SurfaceSet, BadSurfacesAreRefusedNamingFileAndField)
{
  const struct {
    const char* name;
    std::string table;    // the [surface] written by
    std::string readAs;   // the [surface] then read ("": the same)
    const char* damaged;  // a file grown by 3 bytes, or removed when it ends in "-"
    std::vector<std::string> message;
  } cases[] = {
    {"surface-not-whole-planes", "speed = \"s_{step}\"\n", "", "s_20",
     {"run.toml:", "surface.speed: step 20: ", "/s_20: 387 bytes, expected 384"}},
    {"surface-decimation-zero", "speed = \"s_{step}\"\n", "speed = \"s_{step}\"\ndecimate = [0, 1]\n", nullptr,
     {"run.toml:26: surface.decimate: a decimation of 0 along x: expected every n-th point kept, n from 1 to "
      "the grid's 12 samples"}},
    {"surface-decimation-negative", "speed = \"s_{step}\"\n", "speed = \"s_{step}\"\ndecimate = [1, -2]\n", nullptr,
     {"surface.decimate: a decimation of -2 along y", "the grid's 8 samples"}},
    {"surface-decimation-past-the-grid", "speed = \"s_{step}\"\n", "speed = \"s_{step}\"\ndecimate = [13, 1]\n",
     nullptr, {"surface.decimate: a decimation of 13 along x"}},
    {"surface-last-file-missing", "speed = \"s{last}\"\nsteps_per_file = 4\n", "", "s40-",
     {"surface.speed: step 25: ", "/s40: cannot open: No such file or directory"}},
    {"surface-step-not-saved", "speed = \"s_{step}\"\n", "speed = \"s_{step}\"\nsteps = [10, 12]\n", nullptr,
     {"run.toml:26: surface.steps: step 12 is not a saved step of the run"}},
    {"surface-in-the-speeds-files", "speed = \"s_{step}\"\n", "speed = \"speed_{step:03}.bin\"\n", nullptr,
     {"files.speed: ", "/speed_005.bin: one file named as step 5 (files.speed) and as the surface of step 5 "
                       "(surface.speed)"}},
    {"surface-not-raw", "speed = \"s_{step}\"\n", "speed = \"s_{step}\"\nformat = \"hdf5\"\nvariable = \"v\"\n",
     nullptr, {"run.toml:25: surface.speed: step 5: ", "/s_5: not an HDF5 file it can read"}},
    {"surface-uneven-by-last", "speed = \"s_{step}\"\n",
     "speed = \"s{last}\"\nsteps_per_file = 2\nsteps = [5, 10, 20]\n", nullptr,
     {"run.toml:25: surface.speed: {last} names a file by the last of the 2 saved steps it holds", "after step 20"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    std::vector<std::vector<float>> volumes;
    const RunDescription run = withSurface(bad.name, bad.table, volumes);
    if (!bad.readAs.empty()) {
      const std::string runFile = run.dataDirectory + "/run.toml";
      std::ifstream in(runFile);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text.replace(text.find("[surface]\n") + 10, std::string::npos, bad.readAs);
      std::ofstream(runFile) << text;
    }
    if (bad.damaged) {
      const std::string name = bad.damaged;
      if (name.back() == '-')
        fs::remove(run.path(name.substr(0, name.size() - 1)));
      else
        fs::resize_file(run.path(name), fs::file_size(run.path(name)) + 3);
    }
    layout_runs::expectRecordingRefused(run.dataDirectory, bad.message);
  }
}
