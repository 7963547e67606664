// The run description: its defaults are the built-in run, a run file's
// mistakes are told by file, line and field, its files are checked, the
// colour map it names, and the generator and "ondalume check" on a
// small run of their own.
#include "DemoData.h"
#include "BuiltInRun.h"
#include "RunFile.h"
#include "SavedData.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;

namespace {

// Replaces the file if it exists. Binary mode keeps each newline one byte, and the stream is
// closed on return, so a program started next reads the whole text.
void writeText(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}


TEST(RunDescription, DefaultsAreTheBuiltInRun)
{
  // The run the program was made for: 750 x 375 x 100 big-endian floats at
  // 800 m, 22 saved steps, the state's border placed as it was drawn.
  const RunDescription run = defaultRun("/data");
  // 750 x 375 x 100 samples of 4 bytes each are 112500000 bytes.
  EXPECT_EQ(run.volumeBytes(), 112500000);
  EXPECT_EQ(run.last(0), 749);
  EXPECT_EQ(run.last(1), 374);
  EXPECT_EQ(run.last(2), 99);
  EXPECT_EQ(run.spacing, 800);
  EXPECT_TRUE(run.speedLayout.bigEndian);
  const double origin[3] = {-300000, -150000, -40000};
  for (int a = 0; a < 3; ++a)
    EXPECT_EQ(run.origin[a], origin[a]);
  // Exact comparison of doubles is sound here: the same decimal literal gives the same double, and
  // no arithmetic is expected on the way.
  EXPECT_EQ(run.borderScale[0], 0.8461);
  EXPECT_EQ(run.borderScale[1], 0.817);
  EXPECT_EQ(run.borderOffset[0], -209000);
  EXPECT_EQ(run.borderOffset[1], 92000);
  EXPECT_EQ(run.meshFile, "MZ47VelocityMesh_VS_R2.bin");
  EXPECT_EQ(run.borderFile, "ca_border_flipped.vtk");
  EXPECT_EQ(run.title, "State of California");
  // Fatal on a mismatch, because speedPath(21) below needs the twenty-second step to exist.
  ASSERT_EQ(run.steps.size(), 22u);
  for (size_t i = 0; i < run.steps.size(); ++i)
    EXPECT_EQ(run.steps[i], int(10 * (i + 1)));
  // speedPath takes the index of a saved step, not its number: index 0 is step 10, index 21 is
  // step 220. The number is padded to four digits and followed by two zeros.
  EXPECT_EQ(run.speedPath(0), "/data/MZ47z_VEL_R2_001000.bin");
  EXPECT_EQ(run.speedPath(21), "/data/MZ47z_VEL_R2_022000.bin");
  // The pattern gives the old names over the whole range they were made for.
  RunDescription wide = run;
  wide.steps.clear();
  for (int step = 10; step <= 999; ++step)
    wide.steps.push_back(step);
  for (size_t i = 0; i < wide.steps.size(); ++i) {
    const int step = wide.steps[i];
    // Built by hand, apart from the pattern code: step 10 gives "00" + "10" + "00", step 220 gives
    // "0" + "220" + "00". The two prefixes cover numbers of two and three digits, hence the range
    // 10 to 999.
    const std::string old = std::string(step < 100 ? "MZ47z_VEL_R2_00" : "MZ47z_VEL_R2_0") + std::to_string(step) + "00.bin";
    ASSERT_EQ(wide.speedName(i), old) << step;
  }

  // An empty run file and the defaults written out are the defaults.
  for (const std::string& text : {std::string(), run.text()}) {
    const RunDescription read = parseRun(text, "run.toml", "/data");
    // Compared from the first table header on, so whatever text() writes above it may differ. Both
    // texts must hold a header after a newline, or substr throws.
    EXPECT_EQ(read.text().substr(read.text().find("\n[")), run.text().substr(run.text().find("\n[")));
    EXPECT_EQ(read.steps, run.steps);
    // For the written text this is a round trip: text() must print enough digits for the same
    // double to come back.
    EXPECT_EQ(read.speedRange[1], 3.1192195);
    EXPECT_EQ(read.borderScale[0], 0.8461);
  }
}

// The names a pattern gives each file: by its first step, its last step
// or its number, padded or not, one step a file or several, one file a
// step or one a component; the run written out names the same files.
TEST(RunDescription, PatternsNameFilesByFirstStepLastStepOrNumber)
{
  const std::string sixSteps = "[steps]\nlist = [4, 8, 12, 16, 24, 32]\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> files;
  } rows[] = {
    {"first step, one a file", "[files]\nspeed = \"s{step}.bin\"\n" + sixSteps,
     {"s4.bin", "s8.bin", "s12.bin", "s16.bin", "s24.bin", "s32.bin"}},
    {"first step padded, two a file", "[files]\nspeed = \"s{step:04}.bin\"\n[speed]\nsteps_per_file = 2\n" + sixSteps,
     {"s0004.bin", "s0012.bin", "s0024.bin"}},
    {"last step, one a file", "[files]\nspeed = \"s{last}.bin\"\n" + sixSteps,
     {"s4.bin", "s8.bin", "s12.bin", "s16.bin", "s24.bin", "s32.bin"}},
    {"last step, two a file", "[files]\nspeed = \"s{last}.bin\"\n[speed]\nsteps_per_file = 2\n" + sixSteps,
     {"s8.bin", "s16.bin", "s32.bin"}},
    {"last step padded, three a file", "[files]\nspeed = \"S{last:07}\"\n[speed]\nsteps_per_file = 3\n" + sixSteps,
     {"S0000012", "S0000032"}},
    {"last step padded past its digits", "[files]\nspeed = \"s{last:01}\"\n[speed]\nsteps_per_file = 6\n" + sixSteps,
     {"s32"}},
    {"last step of 22, eleven a file", "[files]\nspeed = \"s{last:03}\"\n[speed]\nsteps_per_file = 11\n",
     {"s110", "s220"}},
    // Evenly spaced steps ending part-way through the last file: the
    // codes write it whole, its last step two strides on.
    {"last step, the last file part-way", "[files]\nspeed = \"s{last:03}\"\n[speed]\nsteps_per_file = 4\n",
     {"s040", "s080", "s120", "s160", "s200", "s240"}},
    {"number, two a file", "[files]\nspeed = \"f{file}.bin\"\n[speed]\nsteps_per_file = 2\nfirst_file = 1\n" + sixSteps,
     {"f1.bin", "f2.bin", "f3.bin"}},
    {"number padded, from 0", "[files]\nspeed = \"f{file:03}\"\n[speed]\nsteps_per_file = 3\n" + sixSteps,
     {"f000", "f001"}},
    {"components by last step",
     "[files]\nvelocity = [\"SX{last:07}\", \"SY{last:07}\", \"SZ{last:07}\"]\n[speed]\nsteps_per_file = 3\n" + sixSteps,
     {"SX0000012", "SY0000012", "SZ0000012", "SX0000032", "SY0000032", "SZ0000032"}},
    {"components by first step",
     "[files]\nvelocity = [\"x{step}\", \"y{step}\", \"z{step}\"]\n[speed]\nsteps_per_file = 3\n" + sixSteps,
     {"x4", "y4", "z4", "x16", "y16", "z16"}},
    {"horizontal components by last step",
     "[files]\nvelocity = [\"x{last}\", \"y{last}\"]\n[speed]\nhorizontal = true\nsteps_per_file = 2\n" + sixSteps,
     {"x8", "y8", "x16", "y16", "x32", "y32"}},
    // Only the volumes saved have files, named and grouped by their own steps.
    {"volume of two steps", "[files]\nspeed = \"s{step}.bin\"\n[volume]\nsteps = [8, 24]\n" + sixSteps,
     {"s8.bin", "s24.bin"}},
    {"volume of three steps, by last, two a file",
     "[files]\nspeed = \"s{last}.bin\"\n[speed]\nsteps_per_file = 2\n[volume]\nsteps = [4, 12, 16, 32]\n" + sixSteps,
     {"s12.bin", "s32.bin"}},
    {"volume numbered", "[files]\nspeed = \"f{file}\"\n[volume]\nsteps = [12, 32]\n" + sixSteps, {"f0", "f1"}},
    {"no volume", "[files]\nspeed = \"s{step}.bin\"\n[volume]\nsteps = []\n" + sixSteps, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunDescription run = parseRun(row.text, "run.toml", "/d");
    EXPECT_EQ(run.speedFileNames(), row.files);
    const RunDescription back = parseRun(run.text(), "back.toml", "/d");
    EXPECT_EQ(back.speedFileNames(), row.files) << run.text();
    for (size_t i = 0; i < run.steps.size(); ++i) {
      if (!savesVolume(run, run.steps[i])) {
        EXPECT_THROW(run.speedSource(i), std::invalid_argument) << "step " << run.steps[i];
        continue;
      }
      EXPECT_EQ(back.speedSource(i), run.speedSource(i)) << "step " << run.steps[i];
    }
  }
  // A step's place in its file counts the volume's steps alone.
  const RunDescription some = parseRun("[files]\nspeed = \"s{last}\"\n[speed]\nsteps_per_file = 2\n[volume]\nsteps = "
                                       "[4, 12, 16, 32]\n" + sixSteps, "run.toml", "/d");
  EXPECT_EQ(some.speedSource(2).files, std::vector<std::string>{"/d/s12"});
  EXPECT_EQ(some.speedSource(2).volume, 1);
  EXPECT_EQ(some.speedSource(3).volume, 0);
}

TEST(RunDescription, FieldsAreRead)
{
  const RunDescription run = parseRun(smallRun, "small.toml", "/d");
  EXPECT_EQ(run.samples[0], 12);
  EXPECT_EQ(run.samples[2], 5);
  EXPECT_EQ(run.spacing, 50000);
  EXPECT_FALSE(run.speedLayout.bigEndian);
  // Six steps are the least a run may have; one fewer in smallRun and it would be refused.
  EXPECT_EQ(run.steps, (std::vector<int>{5, 10, 15, 20, 25, 30}));
  EXPECT_EQ(run.speedPath(0), "/d/speed_005.bin");
  EXPECT_EQ(run.stepTime, 0.5);
  EXPECT_EQ(run.timeUnit, "s");
  EXPECT_EQ(run.title, "Small Region");
  EXPECT_EQ(run.where("grid.spacing"), "small.toml:3: grid.spacing");
  EXPECT_EQ(run.where("files.speed"), "small.toml:11: files.speed");

  // The file names come before the steps they belong to. Six names would not fit the default 22
  // steps, so their count can be judged only once the whole text is read.
  const RunDescription listed =
    parseRun("[files]\nspeed = [\"a\", \"b\", \"c\", \"d\", \"e\", \"f\"]\n[steps]\nlist = [1, 2, 4, 8, 16, 32]\n", "r",
             "/d");
  EXPECT_EQ(listed.steps, (std::vector<int>{1, 2, 4, 8, 16, 32}));
  // Names go with steps by position: index 3 is step 8 and the fourth name, "d".
  EXPECT_EQ(listed.speedPath(3), "/d/d");
  // The way back from a step's number to its index: 16 is the fifth in the list, so 4. A number
  // between two saved steps, such as 3, gives -1 and is not rounded to a neighbour.
  EXPECT_EQ(listed.stepIndex(16), 4);
  EXPECT_EQ(listed.stepIndex(3), -1);
}

// A run file of every table, many keys away from their defaults: its text
// reads back as the same run, and states every table the message refusing
// another names.
TEST(RunDescription, EveryTableReadsBackWhatItWrites)
{
  const std::string every = R"([grid]
samples = [12, 8, 5]
spacing = 50000.5
origin = [-300000.25, -150000, -40000]
[values]
byte_order = "little"
type = "float64"
[files]
mesh = "mesh \"1\".bin"
speed = ["a.bin", "b.bin", "c.bin"]
border = "border.vtk"
[steps]
list = [1, 2, 4, 8, 16, 32]
times = [0.1, 0.25, 1, 2, 3.5, 7]
unit = "s"
[volume]
steps = [1, 2, 4, 16, 32]
[border]
scale = [1, 1.5]
offset = [0.125, 3]
[region]
title = "Odd\tRegion"
[mesh]
basin_level = 2000.5
layers = "surface_first"
header = 12
[speed]
range = [1e-5, 2.5]
unit = "m/s"
colors = "batlow"
steps_per_file = 2
values_per_point = 3
value = 2
records = "fortran"
[projection]
crs = "+proj=eqc +R=6371000 +units=m"
[[places]]
name = "P"
kind = "city"
x = 100.5
y = 2e5
[presentation]
title = "Talk"
slides = { part4-2 = "Going down", part0-1 = "Start" }
[surface]
velocity = ["SX{step}", "SY{step}", "SZ{step}"]
byte_order = "big"
header = 8
steps_per_file = 2
first_file = 3
steps = [2, 4, 8]
decimate = [2, 3]
[[sections]]
y = -49999
speed = "north_{step}"
decimate = [3, 2]
[[sections]]
x_index = 11
velocity = ["WX{last}", "WY{last}", "WZ{last}"]
steps_per_file = 2
steps = [4, 8]
)";
  const RunDescription run = parseRun(every, "run.toml", "/d");
  const std::string text = run.text();
  const RunDescription back = parseRun(text, "run.toml", "/d");
  EXPECT_EQ(back.text(), text);
  EXPECT_EQ(back.meshFile, "mesh \"1\".bin");
  EXPECT_EQ(back.title, "Odd\tRegion");
  EXPECT_EQ(back.origin[0], -300000.25);
  EXPECT_EQ(back.speedLayout.valuesPerPoint, 3);
  EXPECT_TRUE(back.speedLayout.recordMarkers);
  EXPECT_EQ(back.meshLayout.headerBytes, 12);
  EXPECT_EQ(back.stepTimes, run.stepTimes);
  EXPECT_EQ(back.slideTitles, run.slideTitles);
  ASSERT_EQ(back.planeSets.size(), 3u);
  const PlaneSet& surface = back.planeSets[0];
  EXPECT_EQ(surface.velocityPatterns, (std::vector<std::string>{"SX{step}", "SY{step}", "SZ{step}"}));
  EXPECT_EQ(surface.from, SpeedFrom::Components);
  EXPECT_TRUE(surface.layout.bigEndian);
  EXPECT_EQ(surface.layout.headerBytes, 8);
  EXPECT_EQ(surface.layout.stepsPerFile, 2);
  EXPECT_EQ(surface.firstFileNumber, 3);
  EXPECT_EQ(surface.steps, (std::vector<int>{2, 4, 8}));
  EXPECT_EQ(surface.decimation[0], 2);
  EXPECT_EQ(surface.decimation[1], 3);
  const PlaneSet& north = back.planeSets[1];
  EXPECT_EQ(north.holds, PlaneHolds::Section);
  EXPECT_EQ(north.axis, 1);
  EXPECT_EQ(north.index, 2);
  EXPECT_EQ(north.pattern, "north_{step}");
  EXPECT_EQ(north.decimation[0], 3);
  EXPECT_EQ(north.decimation[1], 2);
  const PlaneSet& east = back.planeSets[2];
  EXPECT_EQ(east.axis, 0);
  EXPECT_EQ(east.index, 11);
  EXPECT_EQ(east.layout.stepsPerFile, 2);
  EXPECT_EQ(east.steps, (std::vector<int>{4, 8}));
  EXPECT_EQ(east.velocityPatterns.size(), 3u);
  EXPECT_FALSE(back.volumeEveryStep);
  EXPECT_EQ(back.volumeSteps, (std::vector<int>{1, 2, 4, 16, 32}));

  std::string known;
  try {
    parseRun("[nowhere]\n", "run.toml", "/d");
  } catch (const RunError& e) {
    known = e.what();
  }
  const size_t open = known.find("(known: ");
  ASSERT_NE(open, std::string::npos) << known;
  std::stringstream names(known.substr(open + 8, known.find(')') - open - 8));
  size_t tables = 0;
  for (std::string name; std::getline(names, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    SCOPED_TRACE(name);
    ++tables;
    EXPECT_TRUE(contains(text, "\n[" + name + "]\n") || contains(text, "\n[[" + name + "]]\n")) << text;
  }
  EXPECT_EQ(tables, 14u);
}

// Each row: a run file's text and what its message must hold.
TEST(RunDescription, BadDescriptionsNameFileLineAndField)
{
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
    {"[grid]\nsampels = [1, 2, 3]\n", "run.toml:2: grid.sampels: unknown key (known in [grid]: samples, spacing, origin)"},
    {"[grids]\nsamples = [1, 2, 3]\n", "run.toml:1: grids: unknown table"},
    {"title = \"x\"\n", "run.toml:1: title: unknown key: every field belongs to a table"},
    {"[grid]\nsamples = \"750 375 100\"\n", "run.toml:2: grid.samples: expected three whole numbers [x, y, z]"},
    {"[grid]\nsamples = [750, 375]\n", "run.toml:2: grid.samples: expected three whole numbers"},
    {"[grid]\nsamples = [750.5, 375, 100]\n", "run.toml:2: grid.samples: expected three whole numbers"},
    {"[grid]\nsamples = [1000000, 1000000, 1000000]\n",
     "run.toml:2: grid.samples: 1000000 x 1000000 x 1000000 samples are more than 2000000000 in one volume"},
    {"[grid]\nsamples = [750, 1, 100]\n", "run.toml:2: grid.samples: each axis needs from 2 to 1000000 samples"},
    {"[grid]\nspacing = \"800\"\n", "run.toml:2: grid.spacing: expected a number"},
    {"[grid]\nspacing = -800\n", "run.toml:2: grid.spacing: expected a length in metres above 0"},
    {"[grid]\norigin = [0, 0, nan]\n", "run.toml:2: grid.origin: expected three numbers"},
    {"grid = 3\n", "run.toml:1: grid: unknown key"},
    {"[values]\nbyte_order = \"middle\"\n", "run.toml:2: values.byte_order: expected \"big\" or \"little\""},
    {"[values]\ntype = \"float16\"\n", "run.toml:2: values.type: expected \"float32\" or \"float64\""},
    {"[values]\nformat = \"grib\"\n", "run.toml:2: values.format: expected \"raw\", \"sw4\" (SW4 volume images), "
                                        "\"netcdf\", \"hdf5\", \"specfem\" (SPECFEM3D moviedata, the surface "
                                        "alone) or \"seissol\" (SeisSol's free-surface XDMF, the surface alone), "
                                        "not \"grib\""},
    {"[values]\nformat = \"netcdf\"\n", "run.toml: mesh.variable: name the variable that holds the mesh"},
    {"[values]\nformat = \"hdf5\"\nheader = 4\n", "run.toml:3: values.header: such files describe their values themselves"},
    {"[values]\nformat = \"netcdf\"\nface_points = 9\n", "run.toml:3: values.face_points: such files describe their values themselves"},
    {"[surface]\nspeed = \"s{step}\"\nface_points = 9\n",
     "run.toml:3: surface.face_points: the points of a face are read from SPECFEM3D moviedata (format = \"specfem\")"},
    {"[values]\nformat = \"sw4\"\nbyte_order = \"big\"\n",
     "run.toml:3: values.byte_order: SW4 volume images describe their values themselves"},
    {"[values]\nheader = -4\n", "run.toml:2: values.header: expected the bytes before the values"},
    {"[values]\nrecords = \"cobol\"\n", "run.toml:2: values.records: expected \"none\" or \"fortran\""},
    {"[speed]\nlayers = \"top_down\"\n", "run.toml:2: speed.layers: expected \"surface_last\" or \"surface_first\""},
    {"[mesh]\nvalues_per_point = 3\nvalue = 4\n", "run.toml:3: mesh.value: value 4 is not one of the 3 values"},
    {"[mesh]\nvalue = 0\n", "run.toml:2: mesh.value: value 0 is not one of the 1 value at each point"},
    {"[speed]\nsteps_per_file = 0\n", "run.toml:2: speed.steps_per_file: expected from 1 to 100000"},
    {"[speed]\nsteps_per_file = 5\n[files]\nspeed = [\"a\", \"b\"]\n",
     "run.toml:4: files.speed: 2 file names for 22 saved steps, 5 a file (5 files)"},
    {"[files]\nspeed = \"s_{step}_{file}.bin\"\n", "run.toml:2: files.speed: the pattern \"s_{step}_{file}.bin\""},
    {"[files]\nspeed = \"s_{last}_{step}.bin\"\n", "run.toml:2: files.speed: the pattern \"s_{last}_{step}.bin\" needs"},
    {"[files]\nspeed = \"s_{last}{last}\"\n", "run.toml:2: files.speed: the pattern \"s_{last}{last}\" needs"},
    {"[files]\nspeed = \"s_{last:7}\"\n", "run.toml:2: files.speed: the pattern \"s_{last:7}\" needs"},
    {"[files]\nvelocity = [\"x{last}\", \"y{file}{last}\", \"z{last}\"]\n",
     "run.toml:2: files.velocity: the pattern \"y{file}{last}\" needs"},
    {"[files]\nspeed = \"s{last}\"\n[speed]\nsteps_per_file = 5\n[steps]\nlist = [1, 2, 3, 5, 8, 13, 21]\n",
     "run.toml:2: files.speed: {last} names a file by the last of the 5 saved steps it holds (speed.steps_per_file), "
     "but the run's 7 uneven saved steps end part-way through file 2, after step 21: the run's steps must fill "
     "whole files, a multiple of 5, or be evenly spaced"},
    {"[files]\nvelocity = [\"x{step}\", \"y{step}\", \"z{last:07}\"]\n[speed]\nsteps_per_file = 4\n"
     "[steps]\nlist = [1, 2, 3, 5, 8, 13, 21]\n",
     "run.toml:2: files.velocity: {last} names a file by the last of the 4 saved steps"},
    {"[files]\nspeed = \"s_{file}.bin\"\n[speed]\nsteps_per_file = 2\nfirst_file = -1\n",
     "run.toml:5: speed.first_file: expected the first file's number"},
    {"[files]\nvelocity = [\"x{step}\", \"y{step}\"]\n", "run.toml:2: files.velocity: expected the patterns of the x, y and z"},
    {"[files]\nvelocity = [\"x{step}\", \"y{step}\", \"z\"]\n", "run.toml:2: files.velocity: the pattern \"z\""},
    {"[files]\nspeed = \"s{step}\"\nvelocity = [\"x{step}\", \"y{step}\", \"z{step}\"]\n",
     "run.toml:3: files.velocity: give the speed or its components, not both"},
    {"[files]\nvelocity = [\"v{step}\", \"w{step}\", \"v{step}\"]\n",
     "run.toml:2: files.velocity: step 10 (x) and step 10 (z) would both be read from \"v10\""},
    {"[speed]\nhorizontal = true\n", "run.toml:2: speed.horizontal: the horizontal speed is made of velocity components"},
    {"[speed]\nhorizontal = 1\n", "run.toml:2: speed.horizontal: expected true or false"},
    {"[grid]\nsamples = [30000, 30000, 2]\n[values]\nrecords = \"fortran\"\n",
     "run.toml:4: values.records: a volume of 7200000000 bytes is more than a Fortran record of 2 GiB holds"},
    {"[steps]\nlist = [1, 2, 3, 4, 5, 6]\ntimes = [0, 1, 2]\n", "run.toml:3: steps.times: 3 times for 6 saved steps"},
    {"[steps]\nlist = [1, 2, 3, 4, 5, 6]\ntimes = [0, 1, 2, 2, 3, 4]\n",
     "run.toml:3: steps.times: the times must increase: 2.0 follows 2.0"},
    {"[steps]\nlist = [1, 2, 3, 4, 5, 6]\ntimes = [-1, 1, 2, 3, 4, 5]\n", "run.toml:3: steps.times: times start at 0"},
    {"[steps]\nlist = [1, 2, 3, 4, 5, 6]\ntimes = [0, 1, 2, 3, 4, 5]\ntime = 2\n",
     "run.toml:3: steps.times: give either the time of each step or the time one step stands for"},
    {"[files]\nmesh = 3\n", "run.toml:2: files.mesh: expected a text in quotes"},
    {"[files]\nspeed = \"speed.bin\"\n", "run.toml:2: files.speed: the pattern \"speed.bin\" needs the step number once"},
    {"[files]\nspeed = \"s{step:6}.bin\"\n", "run.toml:2: files.speed: the pattern"},
    {"[files]\nspeed = [\"a\", \"b\"]\n", "run.toml:2: files.speed: 2 file names for 22 saved steps"},
    {"[files]\nspeed = [\"a\", \"b\", \"c\", \"d\", \"e\", \"a\"]\n[steps]\nfirst = 1\nlast = 6\nstride = 1\n",
     "run.toml:2: files.speed: steps 1 and 6 would both be read from \"a\""},
    {"[steps]\nfirst = 10\nlast = 5\n", "run.toml:3: steps.last: the last step 5 comes before the first, 10"},
    {"[steps]\nstride = 0\n", "run.toml:2: steps.stride: expected a whole number above 0"},
    {"[steps]\nfirst = 10\nlast = 40\n", "run.toml:3: steps.last: 4 saved steps are too few: the movies need at least 6"},
    {"[steps]\nlist = [1, 2, 3, 3, 4, 5]\n", "run.toml:2: steps.list: the steps must increase: 3 follows 3"},
    {"[volume]\nsteps = [35]\n", "run.toml:2: volume.steps: step 35 is not one of the run's saved steps ([steps])"},
    {"[volume]\nsteps = [30, 20]\n", "run.toml:2: volume.steps: the steps must increase: 20 follows 30"},
    {"[volume]\nsteps = 30\n", "run.toml:2: volume.steps: expected a list of saved steps, such as [30]"},
    {"[volume]\nsteps = [30.5]\n", "run.toml:2: volume.steps: expected a list of saved steps"},
    {"[volume]\nstep = [30]\n", "run.toml:2: volume.step: unknown key (known in [volume]: steps)"},
    {"[speed]\nsteps_per_file = 2\n[files]\nspeed = [\"a\", \"b\"]\n[volume]\nsteps = [10, 20, 30, 40, 50]\n",
     "run.toml:4: files.speed: 2 file names for 5 steps of the saved volume (volume.steps), 2 a file (3 files)"},
    {"[steps]\nlist = [1, 2, 3, 4, 5, 6]\nfirst = 1\n", "run.toml:2: steps.list: give either a list or first"},
    {"[steps]\nfirst = 1\nlast = 1000000000\nstride = 1\n", "run.toml:4: steps.stride: 1000000000 saved steps"},
    {"[steps]\ntime = 0\n", "run.toml:2: steps.time: expected the time one step stands for"},
    {"[border]\nscale = [1]\n", "run.toml:2: border.scale: expected two numbers [x, y]"},
    {"[speed]\nrange = [0, 3]\n", "run.toml:2: speed.range: the scale is logarithmic"},
    {"[region]\ntitle = [\"a\"]\n", "run.toml:2: region.title: expected a text in quotes"},
    {"[grid]\nsamples = [750, 375, 100\n", "run.toml:2: "},
  };
  for (const auto& row : rows) {
    try {
      parseRun(row.text, "run.toml", "/d");
      ADD_FAILURE() << "accepted:\n" << row.text;
    } catch (const RunError& e) {
      EXPECT_TRUE(contains(e.what(), row.message)) << "expected: " << row.message << "\ngot: " << e.what();
    }
  }
}

// The generator samples a small run in its byte order, and the checks find
// what is wrong with its files: each problem named by run file, line and
// field, through the program's "check" and "record".
TEST(RunDescription, SmallRunGeneratedCheckedAndDamaged)
{
  const std::string dir = testing_support::freshDirectory("run-small");
  const std::string runFile = dir + "/small.toml";
  writeText(runFile, smallRun);
  const RunDescription run = loadRun(dir, runFile);
  // Writes the files that the rest of this test reads, damages and checks, so it must come first;
  // the ASSERT after it stops the test if the set is incomplete.
  demo::writeDataset(run);
  ASSERT_TRUE(demo::isComplete(run));
  EXPECT_FALSE(demo::isComplete(dir)) << "the built-in run is not complete there";
  EXPECT_TRUE(runFileProblems(run).empty());

  // Little-endian: the first float of the mesh is the velocity at the
  // deepest corner, read without a swap.
  std::ifstream mesh(dir + "/mesh.bin", std::ios::binary);
  // Starts at 0 so that a read that gets no bytes fails the lower bound below.
  float first = 0;
  mesh.read(reinterpret_cast<char*>(&first), 4);
  // The bounds also tell the byte order: 4000 is stored as 00 00 7a 45, and the same bytes taken
  // in the other order make a number near zero. The bytes go straight into a float, so this holds
  // on a little-endian machine.
  EXPECT_GT(first, 2000);
  EXPECT_LT(first, 6000);
  // One step of 12 x 8 x 5 four-byte floats, 1920 bytes. Step 30 is the last one, so its file also
  // shows that the generator reached the end.
  EXPECT_EQ(fs::file_size(dir + "/speed_030.bin"), 12u * 8 * 5 * 4);

  const std::string program = testing_support::ondalumeProgram();
  // The run file is named small.toml, so --run must point to it; the later check without --run
  // finds run.toml in the data directory.
  const auto good = testing_support::run({program, "check", "--data", dir, "--run", runFile});
  EXPECT_EQ(good.status, 0) << good.output;
  EXPECT_TRUE(contains(good.output, "samples = [12, 8, 5]")) << good.output;
  EXPECT_TRUE(contains(good.output, "# 6 saved steps")) << good.output;

  // Recorded, in this process and by workers, part3-1 plays its share of
  // the 6 steps, one step of 15 frames (75 frames in the built-in run): the
  // file has them, and the page says so.
  for (const std::vector<std::string>& how : {std::vector<std::string>{}, std::vector<std::string>{"--jobs", "2"}}) {
    // Each way of recording gets its own directory, so the second cannot pass on the movie and
    // page the first one left.
    const std::string out = testing_support::freshDirectory(how.empty() ? "run-small-one" : "run-small-jobs");
    std::vector<std::string> argv = {program, "record", "--data", dir, "--run", runFile, "--output", out,
                                     "--format", "mp4", "part3-1"};
    argv.insert(argv.end(), how.begin(), how.end());
    const auto recorded = testing_support::run(argv);
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    // Counted from the movie itself, while the page is checked apart from it: the two numbers
    // could disagree if the page took its count from another run's steps.
    EXPECT_EQ(testing_support::probeMovie(out + "/part3-1.mp4").frames, 15);
    const std::string page = testing_support::bytesOf(out + "/index.html");
    EXPECT_TRUE(contains(page, "data-frames=\"15\"")) << "the page counts the built-in run's frames";
  }

  // Damaged: one step's file gone, the mesh a byte short, a grid that does
  // not fit the files.
  fs::remove(dir + "/speed_015.bin");
  // 12 x 8 x 5 x 4 - 1 = 1919 bytes. The file stays this short for the rest of the test, so later
  // messages also show 1919.
  fs::resize_file(dir + "/mesh.bin", 12 * 8 * 5 * 4 - 1);
  const auto damaged = testing_support::run({program, "check", "--data", dir, "--run", runFile});
  EXPECT_EQ(damaged.status, 1) << damaged.output;
  EXPECT_TRUE(contains(damaged.output, runFile + ":10: files.mesh: " + dir + "/mesh.bin: 1919 bytes, expected 1920"))
    << damaged.output;
  EXPECT_TRUE(contains(damaged.output, runFile + ":14: steps: step 15: " + dir +
                                         "/speed_015.bin: cannot open: No such file or directory"))
    << damaged.output;
  // Both faults in one report: the check must go on after the short mesh to reach the missing
  // step.
  EXPECT_TRUE(contains(damaged.output, "2 problems")) << damaged.output;

  // The same damage stops a recording before anything is written.
  const std::string out = testing_support::freshDirectory("run-small-out");
  // The directory is fresh and "all" asks for the full set of movies, so an empty listing
  // afterwards shows that the files were checked before any output.
  const auto record = testing_support::run({program, "record", "--data", dir, "--run", runFile, "--output", out, "all"});
  EXPECT_EQ(record.status, 1) << record.output;
  EXPECT_TRUE(contains(record.output, runFile + ":10: files.mesh:")) << record.output;
  EXPECT_TRUE(testing_support::filesIn(out).empty());

  // A grid whose size does not match the files.
  writeText(dir + "/run.toml", std::string(smallRun).replace(std::strlen("[grid]\nsamples = [1"), 1, "3"));
  // The replaced character is at index 19, the 2 of 12, so the grid is now 13 wide. This holds
  // only while smallRun begins with exactly the text measured by strlen.
  const auto grid = testing_support::run({program, "check", "--data", dir});
  EXPECT_EQ(grid.status, 1) << grid.output;
  // 13 x 8 x 5 x 4 = 2080 bytes are expected now. The path in the message shows that run.toml was
  // picked up from the data directory without --run.
  EXPECT_TRUE(contains(grid.output, dir + "/run.toml:10: files.mesh: " + dir + "/mesh.bin: 1919 bytes, expected 2080 (13 x 8 x 5"))
    << grid.output;

  // A bad run file: its message, exit 1, nothing written.
  writeText(dir + "/run.toml", "[grid]\nsamples = [1000000, 1000000, 1000000]\n");
  // The data is still damaged, but the message expected is the run file's: it has to be refused
  // while it is read, before the files it describes are looked at.
  const auto absurd = testing_support::run({program, "record", "--data", dir, "--output", out, "prev"});
  EXPECT_EQ(absurd.status, 1) << absurd.output;
  EXPECT_TRUE(contains(absurd.output, "ondalume: " + dir + "/run.toml:2: grid.samples: 1000000 x 1000000 x 1000000"))
    << absurd.output;
  // The same directory as for the refused recording above, so it shows that neither attempt left a
  // file.
  EXPECT_TRUE(testing_support::filesIn(out).empty());
  // A run file named but absent is an error of its own; the program must not fall back on the
  // built-in run.
  const auto missing = testing_support::run({program, "check", "--run", dir + "/nowhere.toml"});
  EXPECT_EQ(missing.status, 1) << missing.output;
  EXPECT_TRUE(contains(missing.output, dir + "/nowhere.toml: cannot open the run file")) << missing.output;
}

TEST(RunDescription, ChoosesItsColourMap)
{
  const RunDescription run = parseRun("[speed]\nunit = \"m/s\"\ncolors = \"batlow\"\n", "run.toml", "/d");
  EXPECT_EQ(run.colours, "batlow");
  EXPECT_NE(run.text().find("colors = \"batlow\""), std::string::npos);
  // The default is not stated, so a run without the key reads as before.
  EXPECT_EQ(defaultRun("/d").text().find("colors"), std::string::npos);

  struct Bad {
    const char* text;
    const char* message;
  };
  const Bad bad[] = {
    {"[speed]\ncolors = \"jet\"\n", "run.toml:2: speed.colors: unknown colour map 'jet'"},
    {"[speed]\nunit = \"km/s\"\ncolors = \"shakemap\"\n", "run.toml:3: speed.colors: the ShakeMap palette"},
    {"[speed]\ncolors = 3\n", "run.toml:2: speed.colors"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    try {
      parseRun(b.text, "run.toml", "/d");
      ADD_FAILURE() << "accepted";
    } catch (const RunError& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

} // namespace
