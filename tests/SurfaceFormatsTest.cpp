// The surface saved in files that describe themselves: SW4 plane images
// and NetCDF variables (time, y, x); and sections in SW4 plane images. The
// small run's volume is not saved, so whatever is read of its planes comes
// from their own files; their spacing says which points they kept, their
// times the steps'.
#include "InputCheck.h"
#include "LayoutRuns.h"
#include "SavedData.h"
#include "Sw4Image.h"
#include "SurfaceLayer.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <netcdf.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {
const char* const planesOnly = "\n[volume]\nsteps = []\n";

// The small run with this [surface] and no volume (or the volume in that
// layout), every file written by the demo's generator, then the run file
// edited: each (from, to) replaced.
// SW4 images of sections in two patches with refinedTop above 0
// (writeSw4Section).
RunDescription surfaceRun(const char* name, const std::string& surface,
                          const std::vector<std::pair<std::string, std::string>>& edits = {},
                          const std::string& volume = "", int refinedTop = 0)
{
  const std::string text = (volume.empty() ? runText(Layout{name}) + planesOnly : volume) + "\n[surface]\n" + surface;
  const std::string dir = testing_support::freshDirectory(std::string("surface-format-") + name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir), {}, refinedTop);
  std::string edited = text;
  for (const auto& [from, to] : edits) {
    const size_t at = edited.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
      edited.replace(at, from.size(), to);
  }
  std::ofstream(dir + "/run.toml") << edited;
  return loadRunFile(dir);
}

// A NetCDF surface (y, x) without a time dimension, on the run's grid.
void writeUntimedSurface(const std::string& path, const RunDescription& run)
{
  int id, dims[2], var;
  ASSERT_EQ(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "y", size_t(run.samples[1]), &dims[0]), NC_NOERR);
  ASSERT_EQ(nc_def_dim(id, "x", size_t(run.samples[0]), &dims[1]), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "speed", NC_FLOAT, 2, dims, &var), NC_NOERR);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  const std::vector<float> values(size_t(run.samples[0]) * size_t(run.samples[1]), 1.0f);
  ASSERT_EQ(nc_put_var_float(id, var, values.data()), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

const char* const sw4Speed = "format = \"sw4\"\nspeed = \"s.cycle={step:03}.z=0.magdudt.sw4img\"\n";
const char* const netcdfSpeed = "format = \"netcdf\"\nspeed = \"surface.nc\"\nvariable = \"speed\"\n";
// The SW4 surface, and sections at x = -100 km (200 km from the grid's
// first point) and y = 0 km (150 km from it).
const std::string sw4Sections = std::string(sw4Speed) +
                                "\n[[sections]]\nx_index = 4\nformat = \"sw4\"\nspeed = \"x{step}.sw4img\"\n"
                                "\n[[sections]]\ny_index = 3\nformat = \"sw4\"\nspeed = \"y{step}.sw4img\"\n";
// The small run's speed as SW4 volume images of step 10 alone, the grid
// and the times from the images.
std::string sw4VolumeRun()
{
  std::string text = runText(Layout{"sw4-volume", "",
                                    "velocity = [\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", \"uz_{step}.3Dimg\"]\n"});
  text.replace(text.find("byte_order = \"little\""), 21, "format = \"sw4\"");
  text.replace(text.find("mesh.bin"), 8, "mesh.3Dimg");
  return text + "\n[volume]\nsteps = [10]\n";
}
const std::vector<std::pair<std::string, std::string>> fromImages = {
  {"samples = [12, 8, 5]\n", ""}, {"spacing = 50000\n", ""}, {"time = 0.5\n", ""}};
} // namespace

TEST(SurfaceFormats, EachIsReadAtItsKeptPointsWithItsTimesAndListed)
{
  const RunDescription full = written(plain);
  const std::vector<std::vector<float>> volumes = volumesOf(full);
  const struct {
    const char* name;
    std::string surface;
    std::vector<std::pair<std::string, std::string>> edits;
    int decimation;
    const char* check;
  } rows[] = {
    {"sw4", sw4Speed, {}, 1, "# surface: SW4 plane images (z = 0), magdudt, 6 files, times from 2.5 to 15"},
    {"sw4-components",
     "format = \"sw4\"\nvelocity = [\"s{step}.ux.sw4img\", \"s{step}.uy.sw4img\", \"s{step}.uz.sw4img\"]\n", {}, 1,
     "# surface: SW4 plane images (z = 0), ux, 18 files"},
    {"netcdf", netcdfSpeed, {}, 1, "# surface: NetCDF variable speed (time, y, x), 1 file, times from 2.5 to 15"},
    // Written every second point, then read without saying so: the file's
    // spacing tells it.
    {"netcdf-spacing", std::string(netcdfSpeed) + "decimate = [2, 2]\n", {{"decimate = [2, 2]\n", ""}}, 2,
     "6 x 4 points (every 2 in x, 2 in y)"},
    {"sw4-spacing", std::string(sw4Speed) + "decimate = [2, 2]\n", {{"decimate = [2, 2]\n", "decimate = [2, 2]\n"}},
     2, "6 x 4 points (every 2 in x, 2 in y)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Without the run's own times the files' are taken: 2.5 s a step
    // where the step numbers alone would give 5.
    std::vector<std::pair<std::string, std::string>> edits = row.edits;
    edits.push_back({"time = 0.5\n", ""});
    const RunDescription run = loadRun(surfaceRun(row.name, row.surface, edits).dataDirectory);
    ASSERT_EQ(run.planeSets.size(), 1u);
    ASSERT_EQ(runFileProblems(run), std::vector<std::string>{});
    EXPECT_EQ(run.planeSets[0].decimation[0], row.decimation);
    EXPECT_EQ(run.planeSets[0].decimation[1], row.decimation);
    ASSERT_EQ(run.stepTimes.size(), run.steps.size());
    for (size_t s = 0; s < run.steps.size(); ++s)
      EXPECT_DOUBLE_EQ(run.timeOf(s), 0.5 * run.steps[s]);
    for (size_t s = 0; s < run.steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(run.steps[s]));
      const std::vector<float> layer = readSurfaceLayer(run, s);
      const std::vector<float> top = surfaceOf(volumes[s + 1]);
      ASSERT_EQ(layer.size(), top.size());
      const float share = std::string(row.name) == "sw4-components" ? 0.0f : 1.0f;
      for (int j = 0; j < 8; j += row.decimation)
        for (int i = 0; i < 12; i += row.decimation) {
          const size_t at = size_t(j) * 12 + size_t(i);
          if (share > 0)
            ASSERT_EQ(layer[at], top[at]) << "the kept point " << i << ", " << j;
          else
            ASSERT_NEAR(layer[at], top[at], 1e-5f * top[at]) << "|v| of the components at " << i << ", " << j;
        }
    }
    const auto result = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, row.check)) << result.output;
  }
}

// SW4 sections, of one patch, refined (the deeper patch at twice the
// spacing) or of every second point (their spacing saying so), read as
// their planes, the x one as its column's wall, with the surface's times,
// and listed by check.
TEST(SurfaceFormats, Sw4SectionsAreReadAsTheirPlanesAndListed)
{
  const std::vector<std::vector<float>> volumes = volumesOf(written(plain));
  std::string decimated = sw4Sections;
  for (const char* y : {"y{step}.sw4img\"\n", "x{step}.sw4img\"\n"})
    decimated.insert(decimated.find(y) + std::string(y).size(), "decimate = [2, 2]\n");
  std::string components = sw4Sections;
  components.replace(components.find("speed = \"x{step}.sw4img\""), 24,
                     "velocity = [\"x{step}.ux.sw4img\", \"x{step}.uy.sw4img\", \"x{step}.uz.sw4img\"]");
  const std::pair<std::string, std::string> untimed{"time = 0.5\n", ""}, told{"decimate = [2, 2]\n", ""};
  const struct {
    const char* name;
    std::string sections;
    std::vector<std::pair<std::string, std::string>> edits;
    int refinedTop, every;
    const char* listed; // what check says of the x section
    float near = 0;     // of the world's values, relative
  } rows[] = {
    {"sw4-sections", sw4Sections, {untimed}, 0, 1, "# section at x = -100 km: SW4 plane images (x = 200000), magdudt, "
                                                   "6 files, times from 2.5 to 15, every saved step, 8 x 5 points\n"},
    {"sw4-sections-refined", sw4Sections, {untimed}, 2, 1, "every saved step, 8 x 5 points\n"},
    {"sw4-sections-decimated", decimated, {untimed, told, told}, 0, 2, "4 x 3 points (every 2 in y, 2 in z)\n"},
    // |v| of the images' ux, uy and uz.
    {"sw4-sections-components", components, {untimed}, 0, 1, "SW4 plane images (x = 200000), ux, 18 files", 1e-5f},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunDescription run =
      loadRun(surfaceRun(row.name, row.sections, row.edits, "", row.refinedTop).dataDirectory);
    ASSERT_EQ(run.planeSets.size(), 3u);
    ASSERT_EQ(runFileProblems(run), std::vector<std::string>{});
    ASSERT_EQ(run.stepTimes.size(), run.steps.size());
    EXPECT_DOUBLE_EQ(run.stepTimes.back(), 15);
    const int d = row.every;
    for (size_t s = 0; s < run.steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(run.steps[s]));
      const std::vector<float>& volume = volumes[s + 1];
      for (const PlaneSet* set : {&run.planeSets[1], &run.planeSets[2]}) {
        EXPECT_EQ(set->decimation[0], d);
        EXPECT_EQ(set->decimation[1], d);
        // The kept points, as a volume one sample thick across the plane.
        const int along = set->samplesAlong(0, set->axis == 0 ? 8 : 12), up = set->samplesAlong(1, 5);
        const VolumeShape shape{set->axis == 0 ? 1 : along, set->axis == 0 ? along : 1, up, true};
        std::vector<float> plane(size_t(along) * size_t(up));
        std::string error;
        size_t nonFinite = 0;
        ASSERT_TRUE(readVolume(planeSource(run, *set, run.steps[s]), shape, plane.data(), error, nonFinite)) << error;
        const auto world = [&](int a, int k) {
          const int i = set->axis == 0 ? set->index : a * d, j = set->axis == 0 ? a * d : set->index;
          return volume[(size_t(k * d) * 8 + size_t(j)) * 12 + size_t(i)];
        };
        const auto got = [&](int a, int k) { return plane[size_t(k) * size_t(along) + size_t(a)]; };
        // The fine patch's points, and the coarse one's (even, from the
        // bottom), are the world's; between them interpolated.
        for (int k = 0; k < up; ++k)
          for (int a = 0; a < along; ++a)
            if (k >= 4 - row.refinedTop || (k % 2 == 0 && a % 2 == 0))
              ASSERT_NEAR(got(a, k), world(a, k), row.near * world(a, k)) << "at " << a << ", " << k;
        if (row.refinedTop > 0)
          EXPECT_NEAR(got(1, 1), (world(0, 0) + world(2, 0) + world(0, 2) + world(2, 2)) / 4, 1e-4 * world(0, 0));
        if (set->axis != 0)
          continue;
        // The wall at its column is the section's, resampled where decimated.
        std::vector<float> wall(8 * 5);
        ASSERT_TRUE(readVolumeWall(stepSource(run, s), {12, 8, 5, true}, 4, wall.data(), error, nonFinite)) << error;
        for (int k = 0; k < up; ++k)
          for (int a = 0; a < along; ++a)
            ASSERT_EQ(wall[size_t(k * d) * 8 + size_t(a * d)], got(a, k)) << "at " << a << ", " << k;
      }
    }
    expectListedAndReadBack(run, row.listed);
    expectListedAndReadBack(run, "# section at y = 0 km: SW4 plane images (y = 150000), magdudt");
  }
}

TEST(SurfaceFormats, BadSurfacesAreRefusedNamingFileAndField)
{
  const struct {
    const char* name;
    std::string surface;
    std::vector<std::pair<std::string, std::string>> edits;
    std::function<void(const RunDescription&)> damage;
    std::vector<std::string> message;
    std::string volume = ""; // the run's volume, as surfaceRun's
  } cases[] = {
    {"spacing-not-whole", std::string(netcdfSpeed) + "decimate = [2, 2]\n",
     {{"decimate = [2, 2]\n", ""}, {"spacing = 50000", "spacing = 40000"}}, nullptr,
     {"surface.speed: step 5: ", "/surface.nc: a spacing of 100000 m, not a whole multiple of the grid's 40000 m "
                                 "(grid.spacing)"}},
    {"origin-off-the-first-point", netcdfSpeed, {{"origin = [-300000", "origin = [-250000"}}, nullptr,
     {"surface.speed: step 5: ", "/surface.nc: its x axis starts at -300000 m, not at the grid's first point"}},
    {"decimation-not-the-files", std::string(netcdfSpeed) + "decimate = [2, 2]\n",
     {{"decimate = [2, 2]\n", "decimate = [3, 3]\n"}}, nullptr,
     {"surface.decimate: step 5: ", "/surface.nc: a spacing of 100000 m gives which points it keeps: leave it out"}},
    {"untimed-for-many-steps", netcdfSpeed, {},
     [](const RunDescription& run) { writeUntimedSurface(run.path("surface.nc"), run); },
     {"surface.speed: step 5: ", "/surface.nc: 1 times, for 6 saved steps"}},
    {"a-volume-as-the-surface", sw4Speed, {},
     [](const RunDescription& run) {
       demo::writeSw4Image(run.path("s.cycle=010.z=0.magdudt.sw4img"), run, sw4Mode("s"), 5,
                           [](int, int, int) { return 1.0f; });
     },
     {"surface.speed: step 10: ",
      "/s.cycle=010.z=0.magdudt.sw4img is a volume image, where a surface (z = const) is expected"}},
    {"a-running-maximum-as-the-speed", sw4Speed, {},
     [](const RunDescription& run) {
       demo::writeSw4Surface(run.path("s.cycle=015.z=0.magdudt.sw4img"), 12, 8, 50000, sw4PlaneMode("hmaxdudt"),
                             7.5, std::vector<float>(96, 1.0f));
     },
     {"surface.speed: step 15: ", "/s.cycle=015.z=0.magdudt.sw4img", "hmaxdudt"}},
    {"sw4-steps-a-file", std::string(sw4Speed), {{"z=0.magdudt.sw4img\"\n", "z=0.magdudt.sw4img\"\nsteps_per_file = 2\n"}},
     nullptr, {"surface.steps_per_file: SW4 plane images hold one time each"}},
    // Sections: a plane image of another plane or place, a volume image
    // for one and a plane image for a volume, times not the surface's.
    {"a-surface-as-a-section", sw4Sections, {}, [](const RunDescription& run) {
       demo::writeSw4Surface(run.path("x10.sw4img"), 12, 8, 50000, sw4PlaneMode("magdudt"), 5,
                             std::vector<float>(96, 1.0f));
     },
     {"sections[1].speed: step 10: ", "/x10.sw4img is a plane image (z = 0), where a section x = const is expected"}},
    {"an-x-section-as-a-y-one", sw4Sections, {}, [](const RunDescription& run) {
       fs::copy_file(run.path("x15.sw4img"), run.path("y15.sw4img"), fs::copy_options::overwrite_existing);
     },
     {"sections[2].speed: step 15: ",
      "/y15.sw4img is a plane image (x = 200000), where a section y = const is expected"}},
    {"a-y-section-as-an-x-one", sw4Sections, {}, [](const RunDescription& run) {
       fs::copy_file(run.path("y20.sw4img"), run.path("x20.sw4img"), fs::copy_options::overwrite_existing);
     },
     {"sections[1].speed: step 20: ",
      "/x20.sw4img is a plane image (y = 150000), where a section x = const is expected"}},
    {"a-section-at-another-x", sw4Sections, {{"x_index = 4", "x_index = 5"}}, nullptr,
     {"sections[1].speed: step 5: ", "/x5.sw4img: a plane at x = 200000 m, where the section stands at x = 250000 m "
                                     "(x index 5, x = -50 km)"}},
    {"a-section-at-another-depth", sw4Sections, {}, [](const RunDescription& run) {
       demo::writeSw4Section(run.path("x10.sw4img"), 0, 200000, 8, 5, 50000, -150000, sw4PlaneMode("magdudt"), 5,
                             std::vector<float>(40, 1.0f));
     },
     {"sections[1].speed: step 10: ", "/x10.sw4img: zmin -150000 m at its top, not -160000 m"}},
    {"a-section-of-another-spacing", sw4Sections, {}, [](const RunDescription& run) {
       demo::writeSw4Section(run.path("y10.sw4img"), 1, 150000, 12, 5, 75000, -160000, sw4PlaneMode("magdudt"), 5,
                             std::vector<float>(60, 1.0f));
     },
     {"sections[2].speed: step 10: ", "/y10.sw4img: a spacing of 75000 m, not a whole multiple of the grid's 50000 m"}},
    {"a-volume-as-a-section", sw4Sections, {}, [](const RunDescription& run) {
       demo::writeSw4Image(run.path("y25.sw4img"), run, sw4Mode("s"), 12.5, [](int, int, int) { return 1.0f; });
     },
     {"sections[2].speed: step 25: ", "/y25.sw4img is a volume image, where a section y = const is expected"}},
    {"a-section-at-another-time", sw4Sections, {{"time = 0.5\n", ""}}, [](const RunDescription& run) {
       demo::writeSw4Section(run.path("x30.sw4img"), 0, 200000, 8, 5, 50000, -160000, sw4PlaneMode("magdudt"), 99,
                             std::vector<float>(40, 1.0f));
     },
     {"sections[1].speed: step 30: ", "/x30.sw4img: time 99, where the run's other files give 15"}},
    {"a-section-as-the-volume", sw4Sections, fromImages, [](const RunDescription& run) {
       fs::copy_file(run.path("x10.sw4img"), run.path("ux_10.3Dimg"), fs::copy_options::overwrite_existing);
     },
     {"files.velocity: ", "/ux_10.3Dimg is a plane image (x = 200000), not a volume image"}, sw4VolumeRun()},
    {"sw4-section-steps-a-file", sw4Sections, {{"y{step}.sw4img\"\n", "y{step}.sw4img\"\nsteps_per_file = 2\n"}},
     nullptr, {"sections[2].steps_per_file: SW4 plane images hold one time each"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const RunDescription run = surfaceRun(bad.name, bad.surface, bad.edits, bad.volume);
    if (bad.damage)
      bad.damage(run);
    // Refused alike by check and by record, which writes nothing.
    const std::string out = testing_support::freshDirectory("surface-format-refused");
    for (const auto& result :
         {testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory}),
          testing_support::run(
            {testing_support::ondalumeProgram(), "record", "--data", run.dataDirectory, "--output", out, "part3-1"})}) {
      EXPECT_EQ(result.status, 1) << result.output;
      EXPECT_TRUE(contains(result.output, "run.toml:")) << result.output;
      for (const std::string& part : bad.message)
        EXPECT_TRUE(contains(result.output, part)) << "expected: " << part << "\ngot: " << result.output;
    }
    EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
  }
}

// With the volume in NetCDF too, both give the steps' times: those of one
// simulation, the same, or the surface's are refused.
TEST(SurfaceFormats, TheSurfacesTimesMustBeTheVolumes)
{
  std::string volume = runText(Layout{"netcdf-volume", "format = \"netcdf\"\n", "speed = \"speed.nc\"\n",
                                      "\n[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n"});
  volume.erase(volume.find("byte_order = \"little\"\n"), 22);
  // The grid is the mesh file's, the times the files'.
  const std::vector<std::pair<std::string, std::string>> fromFiles = {{"samples = [12, 8, 5]\n", ""},
                                                                      {"spacing = 50000\n", ""},
                                                                      {"time = 0.5\n", ""}};
  const RunDescription same = loadRun(surfaceRun("same-times", netcdfSpeed, fromFiles, volume).dataDirectory);
  ASSERT_EQ(same.stepTimes.size(), same.steps.size());
  EXPECT_DOUBLE_EQ(same.stepTimes.back(), 15);
  EXPECT_EQ(runFileProblems(same), std::vector<std::string>{});

  // The surface of a run written at 0.25 s a step beside volumes at 0.5.
  const RunDescription other = surfaceRun("other-times", netcdfSpeed, fromFiles, volume);
  std::string quicker = volume + "\n[surface]\n" + netcdfSpeed;
  quicker.replace(quicker.find("time = 0.5"), 10, "time = 0.25");
  const std::string dir = testing_support::freshDirectory("surface-format-quicker");
  std::ofstream(dir + "/run.toml") << quicker;
  demo::writeDataset(loadRunFile(dir));
  fs::copy_file(dir + "/surface.nc", other.path("surface.nc"), fs::copy_options::overwrite_existing);
  try {
    loadRun(other.dataDirectory);
    ADD_FAILURE() << "times of another run taken";
  } catch (const std::exception& e) {
    EXPECT_TRUE(contains(e.what(), "surface.speed: step 5: " + other.path("surface.nc") +
                                     ": time 1.25, where the volume's files give 2.5"))
      << e.what();
  }
}

// The running maximum an SW4 run saves beside its surface is the peak map's:
// the same as the peak of the saved steps where the world changes only at
// them, and read from its file, not made from the steps.
TEST(SurfaceFormats, ARunningMaximumIsThePeakOfTheRun)
{
  const std::string surface = std::string(sw4Speed) + "peak = \"peak.z=0.hmaxdudt.sw4img\"\n";
  const RunDescription run = loadRun(surfaceRun("peak", surface).dataDirectory);
  std::vector<float> steps = readSurfaceLayer(run, 0);
  for (size_t s = 1; s < run.steps.size(); ++s) {
    const std::vector<float> layer = readSurfaceLayer(run, s);
    for (size_t n = 0; n < layer.size(); ++n)
      steps[n] = std::max(steps[n], layer[n]);
  }
  EXPECT_EQ(readSurfacePeak(run), steps);
  EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});

  std::vector<float> doubled = steps;
  for (float& v : doubled)
    v *= 2;
  demo::writeSw4Surface(run.path("peak.z=0.hmaxdudt.sw4img"), 12, 8, 50000, sw4PlaneMode("hmaxdudt"), 15, doubled);
  EXPECT_EQ(readSurfacePeak(run), doubled);

  // Not a running maximum, or not of the surface's points: check names
  // the file and the field.
  const struct {
    const char* name;
    int mode, nx;
    const char* problem;
  } bad[] = {{"a speed", sw4PlaneMode("magdudt"), 12, ": an image of magdudt, where hmaxdudt (the running maximum)"},
             {"another grid", sw4PlaneMode("hmaxdudt"), 11, ": 11 x 8 points, not the surface's 12 x 8"}};
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    demo::writeSw4Surface(run.path("peak.z=0.hmaxdudt.sw4img"), b.nx, 8, 50000, b.mode, 15,
                          std::vector<float>(size_t(b.nx) * 8, 1.0f));
    const std::vector<std::string> problems = runFileProblems(run);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(contains(problems[0], "surface.peak: " + run.path("peak.z=0.hmaxdudt.sw4img") + b.problem))
      << problems[0];
  }
  try {
    surfaceRun("peak-netcdf", std::string(netcdfSpeed) + "peak = \"peak.nc\"\n");
    ADD_FAILURE() << "a running maximum of a NetCDF surface taken";
  } catch (const std::exception& e) {
    EXPECT_TRUE(contains(e.what(), "surface.peak: a running maximum is read from an SW4 plane image (hmaxdudt)"))
      << e.what();
  }
}
