// Volumes read as the field's codes write them: the generator writes the
// same small world in each layout, and every layout reads back to the
// volumes of the plain one; "check" says what it reads; bad layouts are
// refused naming the file and the field, with nothing recorded.
#include "DemoData.h"
#include "Grid.h"
#include "InputCheck.h"
#include "RunDescription.h"
#include "SmallRun.h"
#include "TestSupport.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

namespace fs = std::filesystem;
using testing_support::contains;

namespace {

// A layout of the small run: lines added to its [values] table, its speed
// line replaced, tables added at the end.
struct Layout {
  const char* name;
  const char* values = "";
  const char* speed = "";
  const char* tables = "";
};

std::string runText(const Layout& layout)
{
  std::string text = smallRun;
  // Lines for [values] go after its byte order, or in its place.
  const std::string order = "byte_order = \"little\"\n";
  const bool ordered = std::string(layout.values).rfind("byte_order", 0) == 0;
  text.replace(text.find(order), order.size(), ordered ? layout.values : order + layout.values);
  if (*layout.speed) {
    const std::string line = "speed = \"speed_{step:03}.bin\"\n";
    text.replace(text.find(line), line.size(), layout.speed);
  }
  return text + layout.tables;
}

// The small world written in the layout, into a fresh directory.
RunDescription written(const Layout& layout, const std::string& text)
{
  const std::string dir = testing_support::freshDirectory(std::string("layout-") + layout.name);
  std::ofstream(dir + "/run.toml") << text;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return run;
}
RunDescription written(const Layout& layout)
{
  return written(layout, runText(layout));
}

// The mesh and every step's speed as the scene reads them: in order, each
// next step named as the one to read ahead.
std::vector<std::vector<float>> volumesOf(const RunDescription& run)
{
  auto reader = vtkSmartPointer<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(reader, run, run.speedLayout);
  gridRowsInFileOrder(reader);
  std::vector<std::vector<float>> volumes;
  const auto take = [&] {
    reader->Update();
    EXPECT_EQ(reader->TakeFailure(), "");
    vtkFloatArray* values = vtkFloatArray::SafeDownCast(reader->GetOutput()->GetPointData()->GetScalars());
    volumes.emplace_back(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  };
  reader->SetSource(run.meshSource());
  take();
  for (size_t i = 0; i < run.steps.size(); ++i) {
    reader->SetSource(run.speedSource(i));
    reader->SetNextSourceHint(i + 1 < run.steps.size() ? run.speedSource(i + 1) : VolumeSource());
    take();
  }
  return volumes;
}

// The largest difference relative to the value's size.
double largestRelativeDifference(const std::vector<float>& a, const std::vector<float>& b)
{
  double most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::fabs(double(a[i]) - b[i]) / std::max(1e-30, std::fabs(double(b[i]))));
  return most;
}

const Layout plain{"plain"};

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
  {{"numbered-files", "", "speed = \"speed_{file}.bin\"\n", "[speed]\nsteps_per_file = 4\nfirst_file = 1\n"},
   "speed: 2 files, 4 steps a file"},
  {{"components", "", "velocity = [\"vx_{step}.bin\", \"vy_{step}.bin\", \"vz_{step}.bin\"]\n",
    "[speed]\nsteps_per_file = 5\n"},
   "speed: 3 component files a step, 5 steps a file (6 files), 32-bit little-endian; |v| = \u221a(vx\u00b2+vy\u00b2+vz\u00b2)",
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
      if (row.exact || v == 0)
        EXPECT_TRUE(volumes[v] == expected[v]);
      else
        EXPECT_LT(largestRelativeDifference(volumes[v], expected[v]), 1e-6);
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
  const Bad cases[] = {
    {"a header longer than the file", plain, runText({"", "header = 100000\n"}), nullptr,
     {"run.toml:", "files.mesh: ", "/mesh.bin: 1920 bytes, expected 101920 (a header of 100000 bytes"}},
    {"markers that disagree with the record", fortran, "",
     [](const std::string& dir) { overwrite(dir + "/speed_010.bin", 1924, std::string("\7\0\0\0", 4)); },
     {"steps: step 10: ", "/speed_010.bin: volume 1: the record marker at byte 1924 says 7 bytes; the record holds 1920"}},
    {"one component file missing for one step", components, "",
     [](const std::string& dir) { fs::remove(dir + "/vy_30.bin"); },
     {"files.velocity: step 30: ", "/vy_30.bin: cannot open: No such file or directory"}},
    {"a last file holding fewer steps than the run reads from it", fourAFile, "",
     [](const std::string& dir) { fs::resize_file(dir + "/speed_025.bin", 1920); },
     {"steps: step 30: ", "/speed_025.bin: 1920 bytes, expected 3840 (2 volumes",
      "it holds 1 of the 4 volumes a file holds, and the run reads volume 2"}},
    {"a 64-bit layout over 32-bit files", plain, runText({"", "type = \"float64\"\n"}), nullptr,
     {"files.mesh: ", "/mesh.bin: 1920 bytes, expected 3840 (1 volume of 12 x 8 x 5 points, 1 value a point, 64-bit"}},
    {"a value past the values at a point", plain, runText({"", "", "", "[mesh]\nvalues_per_point = 3\nvalue = 4\n"}),
     nullptr, {"run.toml:25: mesh.value: value 4 is not one of the 3 values at each point"}},
  };
  const std::string program = testing_support::ondalumeProgram();
  for (const Bad& bad : cases) {
    SCOPED_TRACE(bad.name);
    const RunDescription run = written(bad.writtenAs);
    if (!bad.readAs.empty())
      std::ofstream(run.dataDirectory + "/run.toml") << bad.readAs;
    if (bad.damage)
      bad.damage(run.dataDirectory);
    const std::string out = testing_support::freshDirectory("layout-bad-out");
    const auto result = testing_support::run({program, "record", "--data", run.dataDirectory, "--output", out, "all"});
    EXPECT_EQ(result.status, 1) << result.output;
    for (const std::string& part : bad.message)
      EXPECT_TRUE(contains(result.output, part)) << "expected: " << part << "\ngot: " << result.output;
    EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
  }
}

} // namespace
