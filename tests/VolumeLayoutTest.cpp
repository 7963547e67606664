// Volumes read as the field's codes write them: the generator writes the
// same small world in each layout, and every layout reads back to the
// volumes of the plain one; "check" says what it reads; bad layouts are
// refused naming the file and the field, with nothing recorded.
#include "formats/GridFileFormat.h"
#include "InputCheck.h"
#include "InputFormat.h"
#include "LayoutRuns.h"
#include "RunFile.h"
#include "SurfaceLayer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <hdf5.h>
#include <netcdf.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {

// The largest difference relative to the value's size.
double largestRelativeDifference(const std::vector<float>& a, const std::vector<float>& b)
{
  double most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::fabs(double(a[i]) - b[i]) / std::max(1e-30, std::fabs(double(b[i]))));
  return most;
}

// The wall read alone from the step's files.
std::vector<float> readWall(const RunDescription& run, size_t step, int column)
{
  std::vector<float> wall(size_t(run.samples[1]) * run.samples[2]);
  std::string error;
  size_t nonFinite = 0;
  const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], true};
  EXPECT_TRUE(readVolumeWall(run.speedSource(step), shape, column, wall.data(), error, nonFinite)) << error;
  return wall;
}

// Each layout, what "check" says it reads, and whether its values are the
// plain ones exactly (the speed made of components is rounded).
struct Row {
  Layout layout;
  const char* check;
  bool exact = true;
};

const Row rows[] = {
  {{"big-endian", "byte_order = \"big\"\n"}, "speed: 6 files, 1 step a file, 32-bit big-endian"},
  {{"float64-surface-first-header", "type = \"float64\"\nheader = 1024\nlayers = \"surface_first\"\n"},
   "speed: 6 files, 1 step a file, 64-bit little-endian, surface first, header 1024 bytes"},
  {{"fortran-float64", "type = \"float64\"\nheader = 1024\nlayers = \"surface_first\"\nrecords = \"fortran\"\n"},
   "speed: 6 files, 1 step a file, 64-bit little-endian, surface first, header 1024 bytes, Fortran records"},
  {{"fortran-float32", "records = \"fortran\"\n"}, "speed: 6 files, 1 step a file, 32-bit little-endian, Fortran records"},
  {{"surface-first", "layers = \"surface_first\"\n"}, "mesh: 1 file, 32-bit little-endian, surface first"},
  {{"three-steps-a-file", "", "", "[speed]\nsteps_per_file = 3\n"}, "speed: 2 files, 3 steps a file"},
  // The header once a file, before its first volume: the middle and last
  // steps of a file are read where they are.
  {{"header-three-steps-a-file", "header = 1024\n", "", "[speed]\nsteps_per_file = 3\n"},
   "speed: 2 files, 3 steps a file, 32-bit little-endian, header 1024 bytes"},
  {{"fortran-header-three-steps-a-file", "type = \"float64\"\nheader = 1024\nrecords = \"fortran\"\n", "",
    "[speed]\nsteps_per_file = 3\n"},
   "speed: 2 files, 3 steps a file, 64-bit little-endian, header 1024 bytes, Fortran records"},
  {{"numbered-files", "", "speed = \"speed_{file}.bin\"\n", "[speed]\nsteps_per_file = 4\nfirst_file = 1\n"},
   "speed: 2 files, 4 steps a file"},
  {{"components", "", "velocity = [\"vx_{step}.bin\", \"vy_{step}.bin\", \"vz_{step}.bin\"]\n",
    "[speed]\nsteps_per_file = 5\n"},
   "speed: 3 component files a step, 5 steps a file (6 files), 32-bit little-endian; |v| = \u221a(vx\u00b2+vy\u00b2+vz\u00b2)",
   false},
  {{"named-by-last-step", "", "speed = \"speed_{last:04}.bin\"\n", "[speed]\nsteps_per_file = 2\n"},
   "speed: 3 files, 2 steps a file"},
  // The steps end part-way through the last file: evenly spaced, its
  // last step is known (step 40, past the run's 30).
  {{"named-by-last-step-part-way", "", "speed = \"speed_{last:04}.bin\"\n", "[speed]\nsteps_per_file = 4\n"},
   "speed: 2 files, 4 steps a file"},
  {{"components-named-by-last-step", "", "velocity = [\"SX{last:07}\", \"SY{last:07}\", \"SZ{last:07}\"]\n",
    "[speed]\nsteps_per_file = 3\n"},
   "speed: 3 component files a step, 3 steps a file (6 files), 32-bit little-endian; |v| = \u221a(vx\u00b2+vy\u00b2+vz\u00b2)",
   false},
  {{"horizontal", "", "velocity = [\"vx_{step}.bin\", \"vy_{step}.bin\", \"vz_{step}.bin\"]\n",
    "[speed]\nhorizontal = true\n"},
   "speed: 2 component files a step, 1 step a file (12 files), 32-bit little-endian; |v| = \u221a(vx\u00b2+vy\u00b2), the "
   "horizontal speed",
   false},
  {{"interleaved-mesh", "", "", "[mesh]\nvalues_per_point = 3\nvalue = 2\n"},
   "mesh: 1 file, 32-bit little-endian, value 2 of 3 a point"},
  {{"interleaved-speed-float64", "", "", "[speed]\nvalues_per_point = 2\nvalue = 1\ntype = \"float64\"\n"},
   "speed: 6 files, 1 step a file, 64-bit little-endian, value 1 of 2 a point"},
};

TEST(VolumeLayout, EveryLayoutReadsBackThePlainVolumes)
{
  const std::vector<std::vector<float>> expected = volumesOf(written(plain));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout.name);
    const RunDescription run = written(row.layout);
    EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
    const std::vector<std::vector<float>> volumes = volumesOf(run);
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t v = 0; v < volumes.size(); ++v) {
      SCOPED_TRACE(v == 0 ? std::string("the mesh") : "step " + std::to_string(run.steps[v - 1]));
      ASSERT_EQ(volumes[v].size(), expected[v].size());
      if (row.exact || v == 0) {
        EXPECT_TRUE(volumes[v] == expected[v]);
      } else {
        EXPECT_LT(largestRelativeDifference(volumes[v], expected[v]), 1e-6);
      }
      if (v > 0) {
        EXPECT_TRUE(readSurfaceLayer(run, v - 1) == surfaceOf(volumes[v])) << "the surface read alone";
        for (int column : {0, 7, 11})
          EXPECT_TRUE(readWall(run, v - 1, column) == wallOf(volumes[v], column)) << "the wall read alone at " << column;
      }
    }
  }
}

TEST(VolumeLayout, CheckSaysWhatItReadsForEachLayout)
{
  const std::string program = testing_support::ondalumeProgram();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.layout.name);
    const RunDescription run = written(row.layout);
    const auto result = testing_support::run({program, "check", "--data", run.dataDirectory});
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(contains(result.output, std::string("# ") + row.check)) << result.output;
    EXPECT_TRUE(contains(result.output, "# every file of the run is there")) << result.output;
    // What check prints is a run file that reads the same layout.
    const std::string text = result.output.substr(0, result.output.find("\n# mesh:"));
    const RunDescription again = parseRun(text, "again.toml", run.dataDirectory);
    EXPECT_EQ(again.meshSource(), run.meshSource());
    for (size_t i = 0; i < run.steps.size(); ++i)
      EXPECT_EQ(again.speedSource(i), run.speedSource(i));
  }
}

// Files written from one run file's text and read by another's, damaged
// on the way (or not): the recording is refused.
void expectRefusedWhenRead(const std::string& name, const std::string& writtenText, const std::string& readText,
                           const std::function<void(const std::string& dir)>& damage,
                           const std::vector<std::string>& message)
{
  const std::string dir = testing_support::freshDirectory(name);
  std::ofstream(dir + "/run.toml") << writtenText;
  demo::writeDataset(loadRunFile(dir));
  std::ofstream(dir + "/run.toml") << readText;
  if (damage)
    damage(dir);
  expectRecordingRefused(dir, message);
}

void overwrite(const std::string& path, long long at, const std::string& bytes)
{
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(at);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// Each bad layout: the files written in one layout, then damaged or read
// in another; what the error names.
struct Bad {
  const char* name;
  Layout writtenAs;
  std::string readAs; // the run text read instead ("": the one written)
  std::function<void(const std::string& dir)> damage;
  std::vector<std::string> message;
};

TEST(VolumeLayout, BadLayoutsAreRefusedNamingFileAndField)
{
  const Layout fortran{"bad-fortran", "records = \"fortran\"\n"};
  const Layout components{"bad-components", "", "velocity = [\"vx_{step}.bin\", \"vy_{step}.bin\", \"vz_{step}.bin\"]\n",
                          "[speed]\nsteps_per_file = 5\n"};
  const Layout fourAFile{"bad-four", "", "", "[speed]\nsteps_per_file = 4\n"};
  const Layout byLastStep{"bad-last-step", "", "velocity = [\"SX{last:07}\", \"SY{last:07}\", \"SZ{last:07}\"]\n",
                          "[speed]\nsteps_per_file = 3\n"};
  const Bad cases[] = {
    {"a header longer than the file", plain, runText({"", "header = 100000\n"}), nullptr,
     {"run.toml:", "files.mesh: ", "/mesh.bin: 1920 bytes, expected 101920 (a header of 100000 bytes"}},
    {"markers that disagree with the record", fortran, "",
     [](const std::string& dir) { overwrite(dir + "/speed_010.bin", 1924, std::string("\7\0\0\0", 4)); },
     {"steps: step 10: ", "/speed_010.bin: volume 1: the record marker at byte 1924 says 7 bytes; the record holds 1920"}},
    {"one component file missing for one step", components, "",
     [](const std::string& dir) { fs::remove(dir + "/vy_30.bin"); },
     {"files.velocity: step 30: ", "/vy_30.bin: cannot open: No such file or directory"}},
    {"a component file named by its last step missing", byLastStep, "",
     [](const std::string& dir) { fs::remove(dir + "/SY0000030"); },
     {"files.velocity: step 20: ", "/SY0000030: cannot open: No such file or directory"}},
    {"a last file holding fewer steps than the run reads from it", fourAFile, "",
     [](const std::string& dir) { fs::resize_file(dir + "/speed_025.bin", 1920); },
     {"steps: step 30: ", "/speed_025.bin: 1920 bytes, expected 3840 (2 volumes",
      "it holds 1 of the 4 volumes a file holds, and the run reads volume 2"}},
    {"a 64-bit layout over 32-bit files", plain, runText({"", "type = \"float64\"\n"}), nullptr,
     {"files.mesh: ", "/mesh.bin: 1920 bytes, expected 3840 (1 volume of 12 x 8 x 5 points, 1 value a point, 64-bit"}},
    {"a value past the values at a point", plain, runText({"", "", "", "[mesh]\nvalues_per_point = 3\nvalue = 4\n"}),
     nullptr, {"run.toml:25: mesh.value: value 4 is not one of the 3 values at each point"}},
  };
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.name);
    const RunDescription run = written(bad.writtenAs);
    if (!bad.readAs.empty())
      std::ofstream(run.dataDirectory + "/run.toml") << bad.readAs;
    if (bad.damage)
      bad.damage(run.dataDirectory);
    expectRecordingRefused(run.dataDirectory, bad.message);
  }
}

} // namespace

namespace {

// The small run as SW4 volume images: the grid and the times are the
// files' own, so the run file that reads them leaves them out; the one the
// generator writes from has them.
std::string sw4Run(bool forWriting, const std::string& velocity = "\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", "
                                                                  "\"uz_{step}.3Dimg\"",
                   const std::string& mesh = "")
{
  return std::string("[grid]\n") + (forWriting ? "samples = [12, 8, 5]\nspacing = 50000\n" : "") +
         "origin = [-300000, -150000, -40000]\n\n[values]\nformat = \"sw4\"\n\n[files]\nmesh = \"mesh.3Dimg\"\n"
         "velocity = [" + velocity + "]\nborder = \"border.vtk\"\n\n[steps]\nfirst = 5\nlast = 30\nstride = 5\n" +
         (forWriting ? "time = 0.5\n" : "") + "unit = \"s\"\n\n[mesh]\n" + mesh + "\n[region]\ntitle = \"Small Region\"\n";
}

RunDescription writtenAsImages(const std::string& name, const demo::Sw4Patches& patches,
                               const std::string& readText = sw4Run(false))
{
  const std::string dir = testing_support::freshDirectory("sw4-" + name);
  std::ofstream(dir + "/run.toml") << sw4Run(true);
  demo::writeDataset(loadRunFile(dir), {}, patches);
  std::ofstream(dir + "/run.toml") << readText;
  return loadRun(dir);
}

float at(const std::vector<float>& v, int i, int j, int k)
{
  return v[(size_t(k) * 8 + j) * 12 + i];
}

TEST(Sw4Images, OnePatchIsThePlainRunAndTwoPatchesAreInterpolated)
{
  const RunDescription plainRun = written(plain);
  const std::vector<std::vector<float>> expected = volumesOf(plainRun);

  // One patch: the grid, the times and every value as the plain run's.
  const RunDescription one = writtenAsImages("one", 0);
  EXPECT_EQ(std::vector<int>(one.samples, one.samples + 3), (std::vector<int>{12, 8, 5}));
  EXPECT_EQ(one.spacing, 50000);
  EXPECT_EQ(one.origin[2], -40000) << "the top patch's top at depth -160 km, four spacings above the bottom";
  EXPECT_EQ(one.stepTimes, (std::vector<double>{2.5, 5, 7.5, 10, 12.5, 15}));
  const std::vector<std::vector<float>> volumes = volumesOf(one);
  ASSERT_EQ(volumes.size(), expected.size());
  EXPECT_TRUE(volumes[0] == expected[0]) << "the mesh";
  for (size_t v = 1; v < volumes.size(); ++v)
    EXPECT_LT(largestRelativeDifference(volumes[v], expected[v]), 1e-6) << "step " << one.steps[v - 1];

  // Two patches: the top two spacings at 50 km, the rest at 100 km. The
  // fine patch's layers and the coarse patch's points are the world's;
  // between those, the coarse patch is interpolated linearly.
  const RunDescription two = writtenAsImages("two", 2);
  EXPECT_EQ(two.samples[2], 5);
  const std::vector<std::vector<float>> refined = volumesOf(two);
  for (const RunDescription* run : {&one, &two})
    for (size_t i = 0; i < run->steps.size(); ++i)
      EXPECT_TRUE(readSurfaceLayer(*run, i) == surfaceOf((run == &one ? volumes : refined)[i + 1]))
        << "the surface read alone, step " << run->steps[i];
  ASSERT_EQ(refined.size(), expected.size());
  for (size_t v = 0; v < refined.size(); ++v) {
    SCOPED_TRACE(v == 0 ? std::string("the mesh") : "step " + std::to_string(two.steps[v - 1]));
    const std::vector<float>&got = refined[v], &want = expected[v];
    // The mesh is interpolated itself; the speed is made of interpolated
    // components, so between two points it is at most their mean (the
    // length of a mean of vectors is at most the mean of their lengths).
    const bool mesh = v == 0;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(std::fabs(b), 1e-7); };
    const auto between = [&](double a, double mean) {
      return mesh ? near(a, mean) : a >= 0 && a <= mean * (1 + 1e-5);
    };
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 12; ++i) {
        for (int k = 2; k < 5; ++k)
          ASSERT_TRUE(near(at(got, i, j, k), at(want, i, j, k))) << i << " " << j << " " << k;
        const int i0 = std::min(i - i % 2, 10);
        if (i % 2 == 0 && j % 2 == 0) {
          ASSERT_TRUE(near(at(got, i, j, 0), at(want, i, j, 0))) << "a coarse point " << i << " " << j;
        } else if (i == 11 && j % 2 == 0) {
          ASSERT_TRUE(near(at(got, i, j, 0), at(want, 10, j, 0))) << "the column past the coarse patch";
        } else if (j % 2 == 0) {
          ASSERT_TRUE(between(at(got, i, j, 0), (at(want, i0, j, 0) + at(want, i0 + 2, j, 0)) / 2)) << i << " " << j;
        }
        if (i % 2 == 0 && j % 2 == 0 && i < 11) {
          ASSERT_TRUE(between(at(got, i, j, 1), (at(want, i, j, 0) + at(want, i, j, 2)) / 2)) << "between layers";
        }
      }
  }

  // check describes the images.
  const auto result = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", two.dataDirectory});
  EXPECT_EQ(result.status, 0) << result.output;
  for (const char* part :
       {"# mesh: 1 SW4 volume image of s: 4-byte floats, little-endian, mode s, 2 patches: h 100000 m, 6 x 4 x 2 "
        "from depth -60000 m; h 50000 m, 12 x 8 x 3 from depth -160000 m; time 0",
        "# speed: 3 SW4 volume images a step (18 files), the first 4-byte floats, little-endian, mode ux, 2 patches",
        "; times from 2.5 to 15; |v| = \u221a(ux\u00b2+uy\u00b2+uz\u00b2)", "samples = [12, 8, 5]"})
    EXPECT_TRUE(contains(result.output, part)) << "expected: " << part << "\ngot: " << result.output;
}

// Bad images: each refused by the recording naming the run file's field,
// the image and what is wrong, with nothing written.
TEST(Sw4Images, BadImagesAreRefusedNamingFileAndField)
{
  const auto patch = [](const std::string& path, long long at, const std::string& bytes) { overwrite(path, at, bytes); };
  const auto doubleBytes = [](double value) { return std::string(reinterpret_cast<const char*>(&value), 8); };
  const struct {
    const char* name;
    std::string readText;
    std::function<void(const std::string& dir)> damage;
    std::vector<std::string> message;
  } cases[] = {
    {"a truncated header", sw4Run(false), [](const std::string& d) { fs::resize_file(d + "/mesh.3Dimg", 30); },
     {"files.mesh: ", "/mesh.3Dimg: SW4 volume image: header: the file ends within the header's 61 bytes (30 bytes)"}},
    {"patches that do not add up to the file", sw4Run(false),
     [](const std::string& d) { fs::resize_file(d + "/uy_10.3Dimg", fs::file_size(d + "/uy_10.3Dimg") + 1); },
     {"files.velocity: ", "/uy_10.3Dimg: SW4 volume image: patches: their values take 1920 bytes after the header",
      "; it is 2022"}},
    {"a precision of 3", sw4Run(false), [&](const std::string& d) { patch(d + "/mesh.3Dimg", 0, std::string("\3\0\0\0", 4)); },
     {"/mesh.3Dimg: SW4 volume image: precision: expected 4 or 8 bytes a value"}},
    {"a curvilinear patch with no Cartesian one", sw4Run(false),
     [&](const std::string& d) { patch(d + "/mesh.3Dimg", 32, std::string("\1\0\0\0", 4)); },
     {"/mesh.3Dimg: SW4 volume image: grid info: 1 with 1 patch: a curvilinear patch lies on a Cartesian one"}},
    {"a vs image where the mesh is vp", sw4Run(false, "\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", \"uz_{step}.3Dimg\"",
                                               "quantity = \"p\"\n"),
     nullptr, {"files.mesh: ", "/mesh.3Dimg: an image of s, where the mesh is p (mesh.quantity)"}},
    {"the components out of order", sw4Run(false, "\"uy_{step}.3Dimg\", \"ux_{step}.3Dimg\", \"uz_{step}.3Dimg\""),
     nullptr, {"files.velocity: step 5: ", "/uy_5.3Dimg: an image of uy, where ux is expected"}},
    {"times that go backwards", sw4Run(false),
     [&](const std::string& d) {
       for (const char* c : {"x", "y", "z"})
         patch(d + "/u" + c + "_20.3Dimg", 8, doubleBytes(1.0));
     },
     {"files.velocity: step 20: ", "/ux_20.3Dimg: time 1 does not follow the step before's, 7.5: the times go backwards"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    expectRefusedWhenRead("sw4-bad", sw4Run(true), bad.readText, bad.damage, bad.message);
  }
}

// The small world with a curvilinear top patch of three spacings: its z
// spread evenly from the grid's top to the Cartesian top, or over hills.
demo::Sw4Patches curvilinearTop(int relief)
{
  demo::Sw4Patches patches;
  patches.curvilinear = 3;
  patches.relief = relief;
  return patches;
}

// Over flat ground a curvilinear patch is the Cartesian image: the grid,
// every value and the surface read alone. Over hills, the grid's top at
// the highest summit, the air is NaN, the Cartesian layers and the summit's
// column are the world's and the ground's values lie within their column's.
TEST(Sw4Images, ACurvilinearTopIsResampledOntoTheGrid)
{
  const RunDescription one = writtenAsImages("cartesian", 0);
  const std::vector<std::vector<float>> expected = volumesOf(one);
  const RunDescription flat = writtenAsImages("topo-flat", curvilinearTop(0));
  EXPECT_EQ(std::vector<int>(flat.samples, flat.samples + 3), (std::vector<int>{12, 8, 5}));
  EXPECT_EQ(flat.origin[2], one.origin[2]);
  const std::vector<std::vector<float>> volumes = volumesOf(flat);
  ASSERT_EQ(volumes.size(), expected.size());
  for (size_t v = 0; v < volumes.size(); ++v)
    EXPECT_TRUE(volumes[v] == expected[v]) << (v == 0 ? std::string("the mesh") : "step " + std::to_string(v));
  for (size_t i = 0; i < flat.steps.size(); ++i)
    EXPECT_TRUE(readSurfaceLayer(flat, i) == surfaceOf(expected[i + 1])) << "the surface, step " << flat.steps[i];

  const demo::Sw4Patches hills = curvilinearTop(2);
  const RunDescription relief = writtenAsImages("topo-relief", hills);
  EXPECT_EQ(std::vector<int>(relief.samples, relief.samples + 3), (std::vector<int>{12, 8, 5}));
  EXPECT_EQ(relief.origin[2], one.origin[2]) << "the highest summit at the grid's top";
  const std::vector<std::vector<float>> resampled = volumesOf(relief);
  ASSERT_EQ(resampled.size(), expected.size());
  const double topDepth = -(one.origin[2] + 4 * one.spacing);
  const int summit[2] = {int(std::lround(0.3 * 11)), int(std::lround(0.4 * 7))};
  size_t air = 0;
  for (size_t v = 0; v < resampled.size(); ++v) {
    SCOPED_TRACE(v == 0 ? std::string("the mesh") : "step " + std::to_string(v));
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 12; ++i) {
        const double ground = demo::curvilinearDepth(one, hills, i, j, 0);
        float least = at(expected[v], i, j, 0), most = least;
        for (int k = 1; k < 5; ++k) {
          least = std::min(least, at(expected[v], i, j, k));
          most = std::max(most, at(expected[v], i, j, k));
        }
        for (int k = 0; k < 5; ++k) {
          const float got = at(resampled[v], i, j, k), want = at(expected[v], i, j, k);
          const double depth = topDepth + (4 - k) * one.spacing;
          if (depth < ground) {
            air += v == 0;
            ASSERT_TRUE(std::isnan(got)) << "air at " << i << " " << j << " " << k << ": " << got;
          } else if (k <= 1 || (i == summit[0] && j == summit[1])) {
            ASSERT_EQ(got, want) << "the world at " << i << " " << j << " " << k;
          } else if (v == 0) {
            ASSERT_TRUE(got >= least && got <= most) << "the ground at " << i << " " << j << " " << k << ": " << got;
          } else {
            ASSERT_TRUE(std::isfinite(got)) << "the ground at " << i << " " << j << " " << k;
          }
        }
      }
  }
  EXPECT_GT(air, 12u * 8) << "a plain two spacings down: two layers of air but for the hills";
  EXPECT_LT(air, 2u * 12 * 8);

  // check says what it reads.
  const auto result = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", relief.dataDirectory});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(contains(result.output, "2 patches: h 50000 m, 12 x 8 x 2 from depth -10000 m; h 50000 m, 12 x 8 x 4 "
                                      "curvilinear, the ground's highest at depth -160000 m"))
    << result.output;
}

// A curvilinear patch's z that is not a number, does not grow down a
// column or goes below the Cartesian patch, or a file cut within them:
// check and the recording refuse it naming the file and the field, and
// nothing is written.
TEST(Sw4Images, BadCurvilinearZIsRefusedNamingFileAndField)
{
  // After the header, two patches' entries and 12 x 8 x (2 + 4) values,
  // the z of 12 x 8 x 4 points, i fastest, k down from the ground.
  constexpr long long zAt = 61 + 2 * 40 + 12 * 8 * 6 * 4;
  const auto z = [](int i, int j, int k) { return zAt + 4 * ((k * 8LL + j) * 12 + i); };
  const auto put = [](const std::string& path, long long at, float value) {
    overwrite(path, at, std::string(reinterpret_cast<const char*>(&value), 4));
  };
  const struct {
    const char* name;
    const char* file;
    std::function<void(const std::string& path)> damage;
    std::string message;
  } cases[] = {
    {"z above the point over it", "mesh.3Dimg", [&](const std::string& p) { put(p, z(2, 3, 1), -170000); },
     "grid info: curvilinear z at i=3 j=4 k=2 is above k=1 (-170000 m, k=1 at -160000 m)"},
    {"z level with the point over it", "uy_20.3Dimg", [&](const std::string& p) { put(p, z(0, 7, 2), -110000); },
     "grid info: curvilinear z at i=1 j=8 k=3 is level with k=2"},
    {"z below the Cartesian top", "mesh.3Dimg", [&](const std::string& p) { put(p, z(11, 0, 3), -5000); },
     "grid info: curvilinear z at i=12 j=1 k=4 is below the top of the Cartesian patch beneath (-5000 m, the "
     "patch's top at -10000 m)"},
    {"z not a number", "ux_5.3Dimg", [&](const std::string& p) { put(p, z(4, 5, 0), std::nanf("")); },
     "grid info: curvilinear z at i=5 j=6 k=1 is not a finite number"},
    {"a file cut within the z", "uz_30.3Dimg", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 10); },
     "grid info: the file ends within the z coordinates of the curvilinear patch's points: 1526 bytes of 1536"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const RunDescription run = writtenAsImages("bad-z", curvilinearTop(0));
    const std::string path = run.path(bad.file);
    bad.damage(path);
    const std::string message = path + ": SW4 volume image: " + bad.message;
    expectRecordingRefused(run.dataDirectory, {message});
    const auto checked = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
    EXPECT_EQ(checked.status, 1) << checked.output;
    EXPECT_TRUE(contains(checked.output, message)) << checked.output;
  }
}

} // namespace

namespace {

// The small run in NetCDF (one file of every step along its time) or HDF5
// (a file a step): written from a run file with the grid, read by one
// without it (the files' coordinates give it).
std::string gridFileRun(const std::string& format, bool forWriting, const std::string& speed = "")
{
  const bool netcdf = format == "netcdf";
  return std::string("[grid]\n") + (forWriting ? "samples = [12, 8, 5]\nspacing = 50000\n" : "") +
         "origin = [-300000, -150000, -40000]\n\n[values]\nformat = \"" + format + "\"\n\n[files]\nmesh = \"mesh." +
         (netcdf ? "nc" : "h5") + "\"\nspeed = \"" + (speed.empty() ? netcdf ? "speed.nc" : "speed_{step}.h5" : speed) +
         "\"\nborder = \"border.vtk\"\n\n[steps]\nfirst = 5\nlast = 30\nstride = 5\n" +
         (forWriting ? "time = 0.5\n" : "") + "unit = \"s\"\n\n[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n"
         "\n[region]\ntitle = \"Small Region\"\n";
}

RunDescription writtenAsGridFiles(const std::string& format, const std::string& readText)
{
  const std::string dir = testing_support::freshDirectory("grid-" + format);
  std::ofstream(dir + "/run.toml") << gridFileRun(format, true);
  demo::writeDataset(loadRunFile(dir));
  std::ofstream(dir + "/run.toml") << readText;
  return loadRun(dir);
}

TEST(GridFiles, NetcdfAndHdf5ReadThePlainVolumesWithTheirGridAndTimes)
{
  const std::vector<std::vector<float>> expected = volumesOf(written(plain));
  for (const std::string format : {"netcdf", "hdf5"}) {
    SCOPED_TRACE(format);
    const RunDescription run = writtenAsGridFiles(format, gridFileRun(format, false));
    EXPECT_EQ(std::vector<int>(run.samples, run.samples + 3), (std::vector<int>{12, 8, 5}));
    EXPECT_EQ(run.spacing, 50000);
    EXPECT_EQ(run.origin[2], -40000);
    EXPECT_EQ(run.stepTimes, (std::vector<double>{2.5, 5, 7.5, 10, 12.5, 15}));
    const std::vector<std::vector<float>> volumes = volumesOf(run);
    ASSERT_EQ(volumes.size(), expected.size());
    for (size_t v = 0; v < volumes.size(); ++v) {
      EXPECT_TRUE(volumes[v] == expected[v]) << "volume " << v;
      if (v > 0) {
        EXPECT_TRUE(readSurfaceLayer(run, v - 1) == surfaceOf(volumes[v])) << "the surface read alone";
      }
    }
    const auto result = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
    EXPECT_EQ(result.status, 0) << result.output;
    const std::string described =
      format == "netcdf"
        ? "# speed: 1 file, 6 steps a file, the first NetCDF variable speed: 32-bit float (time 6, z 5, y 8, x 12), "
          "spacing 50000 m from the coordinates, surface last, times 2.5 to 15"
        : "# speed: 6 files, 1 step a file, the first HDF5 dataset speed: 32-bit float (z 5, y 8, x 12), spacing "
          "50000 m from the coordinates, surface last, time 2.5";
    EXPECT_TRUE(contains(result.output, described)) << result.output;
  }
}

// A NetCDF variable laid out from the surface down, its z axis a depth
// (positive down): read in the grid's order.
TEST(GridFiles, DepthsPositiveDownAreReadSurfaceFirst)
{
  const RunDescription plainRun = written(plain);
  const std::vector<float> mesh = volumesOf(plainRun)[0];
  const std::string dir = testing_support::freshDirectory("grid-depth");
  int id, dims[3], z, vs;
  ASSERT_EQ(nc_create((dir + "/mesh.nc").c_str(), NC_NETCDF4 | NC_CLOBBER, &id), NC_NOERR);
  const char* names[3] = {"depth", "y", "x"};
  const size_t lengths[3] = {5, 8, 12};
  for (int d = 0; d < 3; ++d)
    nc_def_dim(id, names[d], lengths[d], &dims[d]);
  nc_def_var(id, "depth", NC_DOUBLE, 1, &dims[0], &z);
  nc_put_att_text(id, z, "positive", 4, "down");
  nc_def_var(id, "vs", NC_FLOAT, 3, dims, &vs);
  nc_enddef(id);
  const double depths[5] = {-160000, -110000, -60000, -10000, 40000};
  nc_put_var_double(id, z, depths);
  std::vector<float> surfaceFirst;
  for (int k = 4; k >= 0; --k)
    surfaceFirst.insert(surfaceFirst.end(), mesh.begin() + k * 96, mesh.begin() + (k + 1) * 96);
  nc_put_var_float(id, vs, surfaceFirst.data());
  ASSERT_EQ(nc_close(id), NC_NOERR);
  std::ofstream(dir + "/run.toml") << "[values]\nformat = \"netcdf\"\n[mesh]\nvariable = \"vs\"\n[grid]\nsamples = [12, 8, 5]\n";
  VolumeSource source;
  source.files = {dir + "/mesh.nc"};
  source.layout.format = findInputFormat("netcdf");
  source.layout.variable = "vs";
  const GridVariable described = describeGridVariable(source.layout, source.files[0]);
  EXPECT_TRUE(described.surfaceFirst);
  source.layout.surfaceFirst = described.surfaceFirst;
  std::vector<float> read(mesh.size());
  std::string error;
  size_t nonFinite = 0;
  ASSERT_TRUE(readVolume(source, {12, 8, 5, true}, read.data(), error, nonFinite)) << error;
  EXPECT_TRUE(read == mesh);
}

void rewrite(const std::string& path, const char* variable, size_t index, double value)
{
  int id, var;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  nc_inq_varid(id, variable, &var);
  nc_put_var1_double(id, var, &index, &value);
  nc_close(id);
}

TEST(GridFiles, BadFilesAreRefusedNamingFileAndField)
{
  const struct {
    const char* name;
    std::string format, readText;
    std::function<void(const std::string& dir)> damage;
    std::vector<std::string> message;
  } cases[] = {
    {"not a NetCDF file", "netcdf", gridFileRun("netcdf", false),
     [](const std::string& d) { fs::resize_file(d + "/mesh.nc", 100); },
     {"files.mesh: ", "/mesh.nc: not a NetCDF file it can read"}},
    {"a missing variable", "netcdf",
     [] {
       std::string text = gridFileRun("netcdf", false);
       text.replace(text.find("variable = \"speed\""), 18, "variable = \"vel\"");
       return text;
     }(),
     nullptr, {"files.speed: ", "/speed.nc: no variable 'vel' (the file holds: time, z, y, x, speed)"}},
    {"an uneven axis", "netcdf", gridFileRun("netcdf", false),
     [](const std::string& d) { rewrite(d + "/mesh.nc", "x", 3, -140000); },
     {"files.mesh: ", "/mesh.nc: axis x: unevenly spaced: 60000 from index 2, 50000 from index 0"}},
    {"times that go backwards", "netcdf", gridFileRun("netcdf", false),
     [](const std::string& d) { rewrite(d + "/speed.nc", "time", 3, 1.0); },
     {"files.speed: ", "/speed.nc: time: 1 at index 3 follows 7.5: the times go backwards"}},
    {"a missing dataset", "hdf5", gridFileRun("hdf5", false),
     [](const std::string& d) { fs::copy_file(d + "/mesh.h5", d + "/speed_20.h5", fs::copy_options::overwrite_existing); },
     {"files.speed: ", "/speed_20.h5: no dataset 'speed'"}},
    {"HDF5 times that go backwards", "hdf5", gridFileRun("hdf5", false),
     [](const std::string& d) { fs::copy_file(d + "/speed_5.h5", d + "/speed_20.h5", fs::copy_options::overwrite_existing); },
     {"files.speed: step 20: ", "/speed_20.h5: time 2.5 does not follow the step before's, 7.5: the times go backwards"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    expectRefusedWhenRead("grid-bad", gridFileRun(bad.format, true), bad.readText, bad.damage, bad.message);
  }
}

} // namespace

namespace {

// A hand-made NetCDF mesh: vs on (z, y, x), or (time, z, y, x) along an
// unlimited time, with coordinate variables that may hold another number
// of values than their dimension.
struct NetcdfMesh {
  int mode = NC_NETCDF4; // 0: the classic form
  size_t samples[3] = {12, 8, 5};
  nc_type type = NC_FLOAT;
  bool data = true; // coordinates and values written
  size_t xValues = 12;
  size_t timeValues = 0; // 0: no time dimension
};

void writeNetcdfMesh(const std::string& path, const NetcdfMesh& m)
{
  int id, dims[4], var;
  ASSERT_EQ(nc_create(path.c_str(), m.mode | NC_CLOBBER, &id), NC_NOERR);
  const bool timed = m.timeValues > 0;
  if (timed)
    nc_def_dim(id, "time", NC_UNLIMITED, &dims[0]);
  const char* names[3] = {"z", "y", "x"};
  for (int d = 0; d < 3; ++d)
    ASSERT_EQ(nc_def_dim(id, names[d], m.samples[2 - d], &dims[timed + d]), NC_NOERR);
  int coordinates[3] = {-1, -1, -1}, time = -1;
  if (m.data) {
    for (int d = 0; d < 3; ++d) {
      int dim = dims[timed + d];
      if (d == 2 && m.xValues != m.samples[0])
        nc_def_dim(id, "x_values", m.xValues, &dim);
      nc_def_var(id, names[d], NC_DOUBLE, 1, &dim, &coordinates[d]);
    }
    if (timed) {
      int dim = dims[0];
      if (m.timeValues != 1)
        nc_def_dim(id, "time_values", m.timeValues, &dim);
      nc_def_var(id, "time", NC_DOUBLE, 1, &dim, &time);
    }
  }
  ASSERT_EQ(nc_def_var(id, "vs", m.type, 3 + timed, dims, &var), NC_NOERR);
  if (m.mode & NC_NETCDF4)
    nc_def_var_fill(id, var, NC_NOFILL, nullptr);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  if (m.data) {
    const double first[3] = {-40000, -150000, -300000};
    for (int d = 0; d < 3; ++d) {
      std::vector<double> values(d == 2 ? m.xValues : m.samples[2 - d]);
      for (size_t i = 0; i < values.size(); ++i)
        values[i] = first[d] + 50000.0 * double(i);
      nc_put_var_double(id, coordinates[d], values.data());
    }
    if (timed) {
      std::vector<double> times(m.timeValues);
      for (size_t i = 0; i < times.size(); ++i)
        times[i] = double(i);
      const size_t start = 0;
      nc_put_vara_double(id, time, &start, &m.timeValues, times.data());
    }
    const std::vector<float> values(m.samples[0] * m.samples[1] * m.samples[2], 2500.0f);
    const size_t start[4] = {}, count[4] = {1, m.samples[2], m.samples[1], m.samples[0]};
    ASSERT_EQ(nc_put_vara_float(id, var, start, count + !timed, values.data()), NC_NOERR);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// A writer of the NetCDF mesh above with one change made to it.
std::function<void(const std::string& path)> netcdfMesh(const std::function<void(NetcdfMesh&)>& change)
{
  return [change](const std::string& path) {
    NetcdfMesh m;
    change(m);
    writeNetcdfMesh(path, m);
  };
}

// A hand-made HDF5 mesh: a dataset vs of that type and shape (z, y, x),
// chunked and never written.
void writeHdf5Mesh(const std::string& path, hid_t type, const hsize_t dims[3])
{
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  const hid_t space = H5Screate_simple(3, dims, nullptr);
  const hid_t properties = H5Pcreate(H5P_DATASET_CREATE);
  const hsize_t chunk[3] = {1, std::min<hsize_t>(dims[1], 64), std::min<hsize_t>(dims[2], 64)};
  H5Pset_chunk(properties, 3, chunk);
  const hid_t set = H5Dcreate2(file, "vs", type, space, H5P_DEFAULT, properties, H5P_DEFAULT);
  EXPECT_GE(set, 0);
  H5Dclose(set);
  H5Pclose(properties);
  H5Sclose(space);
  H5Fclose(file);
}

hid_t h5StringType()
{
  const hid_t type = H5Tcopy(H5T_C_S1);
  H5Tset_size(type, 16);
  return type;
}

hid_t h5CompoundType()
{
  const hid_t type = H5Tcreate(H5T_COMPOUND, 8);
  H5Tinsert(type, "vp", 0, H5T_NATIVE_FLOAT);
  H5Tinsert(type, "vs", 4, H5T_NATIVE_FLOAT);
  return type;
}

// Each hostile mesh, put in place of the small run's: check and record
// refuse it, naming the file and what is wrong. A file cut short (cut
// bytes off its end) is first read whole, so that what is refused is the
// cut alone.
TEST(GridFiles, HandMadeFilesBeyondWhatTheyDeclareAreRefused)
{
  const hsize_t tooWide[3] = {20, 2000000, 2000000}, tooMany[3] = {2000, 1000000, 1000000}, small[3] = {5, 8, 12};
  const struct {
    const char* name;
    std::string format;
    std::function<void(const std::string& path)> write;
    long long cut;
    std::string message;
  } cases[] = {
    {"x of 1000 values on 12", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.xValues = 1000; }),
     0, "/mesh.nc: coordinate variable x: 1000 values for its dimension of 12"},
    {"x of 13 values on 12", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.xValues = 13; }),
     0, "/mesh.nc: coordinate variable x: 13 values for its dimension of 12"},
    {"x of 10 values on 12", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.xValues = 10; }),
     0, "/mesh.nc: coordinate variable x: 10 values for its dimension of 12"},
    {"time of 5000 values on 1", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.timeValues = 5000; }),
     0, "/mesh.nc: coordinate variable time: 5000 values for its dimension of 1"},
    {"a classic file cut by half", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.mode = 0; }),
     1024, "/mesh.nc: 1316 bytes, of the 2340 its header declares: the file is cut short"},
    {"a classic file cut by its last value", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.mode = 0; }),
     4, "/mesh.nc: 2336 bytes, of the 2340 its header declares: the file is cut short"},
    {"a 64-bit offset file of records cut by its last value", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.mode = NC_64BIT_OFFSET; m.timeValues = 1; }),
     4, "its header declares: the file is cut short"},
    {"a CDF-5 file of records cut short", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.mode = NC_64BIT_DATA; m.timeValues = 1; }),
     100, "its header declares: the file is cut short"},
    {"a NetCDF grid of 2000000 x 2000000 x 20", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.samples[0] = m.samples[1] = 2000000; m.samples[2] = 20; m.data = false; }),
     0,
     "/mesh.nc: variable vs: z 20, y 2000000, x 2000000: more than 1000000 samples along x: not a grid this program "
     "can hold"},
    {"an HDF5 grid of 2000000 x 2000000 x 20", "hdf5",
     [&](const std::string& p) { writeHdf5Mesh(p, H5T_NATIVE_FLOAT, tooWide); }, 0,
     "/mesh.h5: dataset vs: z 20, y 2000000, x 2000000: more than 1000000 samples along x"},
    {"an HDF5 grid of 1000000 x 1000000 x 2000", "hdf5",
     [&](const std::string& p) { writeHdf5Mesh(p, H5T_NATIVE_FLOAT, tooMany); }, 0,
     "/mesh.h5: dataset vs: z 2000, y 1000000, x 1000000: more than 2000000000 samples in one volume"},
    {"a NetCDF variable of strings", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.type = NC_STRING; m.data = false; }),
     0, "/mesh.nc: variable vs: strings, not numbers"},
    {"a NetCDF variable of characters", "netcdf",
     netcdfMesh([](NetcdfMesh& m) { m.type = NC_CHAR; m.data = false; }),
     0, "/mesh.nc: variable vs: characters, not numbers"},
    {"an HDF5 dataset of strings", "hdf5",
     [&](const std::string& p) {
       const hid_t type = h5StringType();
       writeHdf5Mesh(p, type, small);
       H5Tclose(type);
     },
     0, "/mesh.h5: dataset vs: strings, not numbers"},
    {"an HDF5 dataset of compound values", "hdf5",
     [&](const std::string& p) {
       const hid_t type = h5CompoundType();
       writeHdf5Mesh(p, type, small);
       H5Tclose(type);
     },
     0, "/mesh.h5: dataset vs: compound values, not numbers"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string dir = testing_support::freshDirectory("grid-hostile");
    std::ofstream(dir + "/run.toml") << gridFileRun(bad.format, true);
    demo::writeDataset(loadRunFile(dir));
    std::ofstream(dir + "/run.toml") << gridFileRun(bad.format, false);
    const std::string mesh = dir + (bad.format == "netcdf" ? "/mesh.nc" : "/mesh.h5");
    bad.write(mesh);
    if (bad.cut > 0) {
      VolumeLayout layout;
      layout.format = findInputFormat(bad.format);
      layout.variable = "vs";
      EXPECT_NO_THROW(describeGridVariable(layout, mesh)) << "the whole file is read";
      fs::resize_file(mesh, fs::file_size(mesh) - std::uintmax_t(bad.cut));
    }
    const auto check = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", dir});
    EXPECT_EQ(check.status, 1) << check.output;
    EXPECT_TRUE(contains(check.output, "files.mesh: ")) << check.output;
    EXPECT_TRUE(contains(check.output, bad.message)) << "expected: " << bad.message << "\ngot: " << check.output;
    expectRecordingRefused(dir, {"files.mesh: ", bad.message});
  }
}

} // namespace

namespace {

using namespace std::chrono_literals;

// A run's file replaced by something that is not a regular file: check,
// snapshot and record each refuse it by name and by what it is, with
// nothing written. The libraries' own opens of a named pipe waited for a
// writer for ever: each command has a time limit, its reaching a failure.
TEST(InputFiles, NonRegularFilesAreRefusedByKindBeforeAnyReaderOpensThem)
{
  const auto fifo = [](const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  };
  const auto directory = [](const std::string& path) {
    fs::remove(path);
    fs::create_directory(path);
  };
  const struct {
    const char* name;
    std::string writtenText, readText;
    std::string file;
    std::function<void(const std::string& path)> replace;
    std::string kind;
  } cases[] = {
    {"an SW4 mesh a FIFO", sw4Run(true), sw4Run(false), "mesh.3Dimg", fifo, "a named pipe (FIFO)"},
    {"an SW4 step a FIFO", sw4Run(true), sw4Run(false), "uy_20.3Dimg", fifo, "a named pipe (FIFO)"},
    {"a NetCDF mesh a FIFO", gridFileRun("netcdf", true), gridFileRun("netcdf", false), "mesh.nc", fifo, "a named pipe (FIFO)"},
    {"a NetCDF speed a FIFO", gridFileRun("netcdf", true), gridFileRun("netcdf", false), "speed.nc", fifo, "a named pipe (FIFO)"},
    {"a NetCDF mesh a directory", gridFileRun("netcdf", true), gridFileRun("netcdf", false), "mesh.nc", directory, "a directory"},
    {"an HDF5 step a FIFO", gridFileRun("hdf5", true), gridFileRun("hdf5", false), "speed_20.h5", fifo, "a named pipe (FIFO)"},
    {"an HDF5 mesh a directory", gridFileRun("hdf5", true), gridFileRun("hdf5", false), "mesh.h5", directory, "a directory"},
    {"the border a FIFO", gridFileRun("hdf5", true), gridFileRun("hdf5", false), "border.vtk", fifo, "a named pipe (FIFO)"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string dir = testing_support::freshDirectory("input-not-regular");
    std::ofstream(dir + "/run.toml") << bad.writtenText;
    demo::writeDataset(loadRunFile(dir));
    std::ofstream(dir + "/run.toml") << bad.readText;
    bad.replace(dir + "/" + bad.file);
    const std::string out = testing_support::freshDirectory("input-not-regular-out");
    const std::vector<std::vector<std::string>> commands = {
      {"check", "--data", dir}, {"snapshot", "--data", dir, out + "/still.png"},
      {"record", "--data", dir, "--output", out, "all"}};
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0]);
      ChildOptions options;
      options.argv = {testing_support::ondalumeProgram()};
      options.argv.insert(options.argv.end(), command.begin(), command.end());
      options.environment = {"DISPLAY="};
      options.captureOutput = true;
      options.endWithParent = true;
      ChildProcess child(options);
      // Far beyond a refusal's time on any machine: reached only by a hang.
      const RunResult result = child.wait(120s);
      EXPECT_FALSE(child.timedOut()) << "still running: " << result.output;
      if (child.timedOut())
        continue;
      EXPECT_EQ(result.status, 1) << result.output;
      const std::string message = dir + "/" + bad.file + ": " + bad.kind + ", not a regular file";
      EXPECT_TRUE(contains(result.output, message)) << "expected: " << message << "\ngot: " << result.output;
      EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
    }
  }
}

void rewriteAll(const std::string& path, const char* variable, const std::function<double(size_t)>& value)
{
  int id, var, dimension;
  size_t length = 0;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, variable, &var), NC_NOERR);
  nc_inq_vardimid(id, var, &dimension);
  nc_inq_dimlen(id, dimension, &length);
  for (size_t i = 0; i < length; ++i) {
    const double v = value(i);
    nc_put_var1_double(id, var, &i, &v);
  }
  nc_close(id);
}

// One value of an HDF5 file's one-dimensional dataset set anew.
void rewriteHdf5(const std::string& path, const char* dataset, size_t index, double value)
{
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(file, 0) << path;
  const hid_t set = H5Dopen2(file, dataset, H5P_DEFAULT);
  const hid_t space = H5Dget_space(set);
  hsize_t length = 0;
  H5Sget_simple_extent_dims(space, &length, nullptr);
  std::vector<double> values(static_cast<size_t>(length));
  H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data());
  values.at(index) = value;
  EXPECT_GE(H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Sclose(space);
  H5Dclose(set);
  H5Fclose(file);
}

std::string doubleBytes(double value)
{
  return std::string(reinterpret_cast<const char*>(&value), 8);
}

// Geometry no grid on Earth has, from the run file or from the files:
// refused naming the field, the file and the bound (a spacing from 1 mm to
// 1000 km, every position within 1e8 m), before anything is drawn.
TEST(GridGeometry, ImpossibleGeometryIsRefusedNamingFieldAndFile)
{
  const double nan = std::nan("");
  const auto smallRunWith = [](const std::string& from, const std::string& to) {
    std::string text = smallRun;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The SW4 mesh's one patch: h at byte 61 of the image, zmin after it.
  constexpr long long patchH = 61, patchZmin = 69;
  const std::string bound = ": expected a spacing from 0.001 to 1e+06 m";
  const struct {
    const char* name;
    std::string writtenText, readText;
    std::function<void(const std::string& dir)> damage;
    std::vector<std::string> message;
  } cases[] = {
    {"a run file's spacing of 1e-300", smallRun, smallRunWith("spacing = 50000", "spacing = 1e-300"), nullptr,
     {"grid.spacing: 1e-300 m" + bound}},
    {"a run file's spacing of 1e300", smallRun, smallRunWith("spacing = 50000", "spacing = 1e300"), nullptr,
     {"grid.spacing: 1e+300 m" + bound}},
    {"a run file's origin of 1e300", smallRun, smallRunWith("-300000, -150000", "1e300, -150000"), nullptr,
     {"grid.origin: x: 1e+300 m: expected a position within \u00b11e+08 m"}},
    {"a run file's grid reaching beyond its bounds", smallRun,
     smallRunWith("spacing = 50000\norigin = [-300000", "spacing = 1000000\norigin = [99000000"), nullptr,
     {"grid.origin: axis x: from 9.9e+07 m, 12 samples 1e+06 m apart reach 1.1e+08 m"}},
    {"a NetCDF x NaN at index 0", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) { rewrite(d + "/mesh.nc", "x", 0, nan); },
     {"files.mesh: ", "/mesh.nc: axis x: coordinate nan at index 0: not a position"}},
    {"a NetCDF x NaN at index 5", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) { rewrite(d + "/mesh.nc", "x", 5, nan); },
     {"files.mesh: ", "/mesh.nc: axis x: coordinate nan at index 5: not a position"}},
    {"a NetCDF speed's y NaN at index 3", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) { rewrite(d + "/speed.nc", "y", 3, nan); },
     {"files.speed: ", "/speed.nc: axis y: coordinate nan at index 3: not a position"}},
    {"every NetCDF z NaN", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) { rewriteAll(d + "/mesh.nc", "z", [&](size_t) { return nan; }); },
     {"files.mesh: ", "/mesh.nc: axis z: coordinate nan at index 0: not a position"}},
    {"NetCDF coordinates 0.1 mm apart", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) {
       for (const char* axis : {"x", "y", "z"})
         rewriteAll(d + "/mesh.nc", axis, [](size_t i) { return double(i) * 1e-4; });
     },
     {"files.mesh: ", "/mesh.nc: axis x: spacing 0.0001 m" + bound}},
    {"NetCDF x from 1e9 m", gridFileRun("netcdf", true), gridFileRun("netcdf", false),
     [&](const std::string& d) { rewriteAll(d + "/mesh.nc", "x", [](size_t i) { return 1e9 + double(i) * 50000; }); },
     {"files.mesh: ", "/mesh.nc: axis x: 1e+09 m: expected a position within \u00b11e+08 m"}},
    {"an HDF5 mesh's x NaN at index 5", gridFileRun("hdf5", true), gridFileRun("hdf5", false),
     [&](const std::string& d) { rewriteHdf5(d + "/mesh.h5", "x", 5, nan); },
     {"files.mesh: ", "/mesh.h5: axis x: coordinate nan at index 5: not a position"}},
    {"an HDF5 step's z NaN at index 0", gridFileRun("hdf5", true), gridFileRun("hdf5", false),
     [&](const std::string& d) { rewriteHdf5(d + "/speed_15.h5", "z", 0, nan); },
     {"files.speed: ", "/speed_15.h5: axis z: coordinate nan at index 0: not a position"}},
    {"an SW4 h of 1e-300", sw4Run(true), sw4Run(false),
     [&](const std::string& d) { overwrite(d + "/mesh.3Dimg", patchH, doubleBytes(1e-300)); },
     {"files.mesh: ", "/mesh.3Dimg: SW4 volume image: patch 1: h: 1e-300 m" + bound}},
    {"an SW4 zmin of 1e300", sw4Run(true), sw4Run(false),
     [&](const std::string& d) { overwrite(d + "/mesh.3Dimg", patchZmin, doubleBytes(1e300)); },
     {"files.mesh: ", "/mesh.3Dimg: SW4 volume image: patch 1: zmin: 1e+300 m: expected a position within \u00b11e+08 m"}},
    {"an SW4 step's h of 1e-300", sw4Run(true), sw4Run(false),
     [&](const std::string& d) { overwrite(d + "/uz_15.3Dimg", patchH, doubleBytes(1e-300)); },
     {"files.velocity: ", "/uz_15.3Dimg: SW4 volume image: patch 1: h: 1e-300 m" + bound}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    expectRefusedWhenRead("geometry-bad", bad.writtenText, bad.readText, bad.damage, bad.message);
  }
}

} // namespace
