// Each file of a run in one role: a file named both as the mesh (or the
// border) and as a step, or as two steps, through whatever spelling, is
// refused by check and by the recording before anything is drawn; an SW4
// step's image on another grid than the mesh's is refused naming both.
#include "FileRoles.h"
#include "InputCheck.h"
#include "InputFormat.h"
#include "LayoutRuns.h"
#include "RunFile.h"
#include "Sw4Image.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// check and record both refuse the data directory with each part of the
// message, and the recording writes nothing.
void expectRefused(const std::string& dir, const std::vector<std::string>& message)
{
  const std::string program = testing_support::ondalumeProgram();
  const auto checked = testing_support::run({program, "check", "--data", dir});
  EXPECT_EQ(checked.status, 1) << checked.output;
  const std::string out = testing_support::freshDirectory("roles-out");
  const auto recorded = testing_support::run({program, "record", "--data", dir, "--output", out, "all"});
  EXPECT_EQ(recorded.status, 1) << recorded.output;
  for (const std::string& part : message) {
    EXPECT_TRUE(contains(checked.output, part)) << "check: expected: " << part << "\ngot: " << checked.output;
    EXPECT_TRUE(contains(recorded.output, part)) << "record: expected: " << part << "\ngot: " << recorded.output;
  }
  EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
}

// The small run's files, then its run file or files changed so that one
// file stands in two roles.
struct Clash {
  const char* name;
  std::function<void(const std::string& dir, std::string& text)> change;
  std::vector<std::string> message; // "DIR" is the data directory
};

TEST(FileRoles, OneFileInTwoRolesIsRefusedNamingBoth)
{
  const std::string speedList = "speed = [\"speed_005.bin\", \"speed_010.bin\", \"speed_015.bin\", \"speed_020.bin\", "
                                "\"speed_025.bin\", \"speed_030.bin\"]\n";
  const std::string speedLine = "speed = \"speed_{step:03}.bin\"\n";
  const Clash cases[] = {
    {"the mesh named as a step",
     [](const std::string&, std::string& t) { t = replaced(t, "mesh = \"mesh.bin\"", "mesh = \"speed_010.bin\""); },
     {"files.mesh: DIR/speed_010.bin: one file named as the mesh (files.mesh) and as step 10 (files.speed)"}},
    {"the mesh as the last step, spelled with ./",
     [](const std::string&, std::string& t) { t = replaced(t, "mesh = \"mesh.bin\"", "mesh = \"./speed_030.bin\""); },
     {"files.mesh: DIR/./speed_030.bin (as DIR/speed_030.bin): one file named as the mesh (files.mesh) and as step 30 "
      "(files.speed)"}},
    {"the mesh a link to a step",
     [](const std::string& d, std::string&) {
       fs::remove(d + "/mesh.bin");
       fs::create_symlink("speed_020.bin", d + "/mesh.bin");
     },
     {"files.mesh: DIR/mesh.bin (as DIR/speed_020.bin): one file named as the mesh (files.mesh) and as step 20"}},
    {"a step a hard link to the mesh",
     [](const std::string& d, std::string&) {
       fs::remove(d + "/speed_015.bin");
       fs::create_hard_link(d + "/mesh.bin", d + "/speed_015.bin");
     },
     {"DIR/mesh.bin (as DIR/speed_015.bin): one file named as the mesh (files.mesh) and as step 15 (files.speed)"}},
    {"the border named as a step",
     [](const std::string&, std::string& t) { t = replaced(t, "border = \"border.vtk\"", "border = \"speed_005.bin\""); },
     {"files.border: DIR/speed_005.bin: one file named as the border (files.border) and as step 5 (files.speed)"}},
    {"a step named twice through ./",
     [&](const std::string&, std::string& t) {
       t = replaced(t, speedLine, replaced(speedList, "\"speed_015.bin\"", "\"./speed_010.bin\""));
     },
     {"files.speed: DIR/speed_010.bin (as DIR/./speed_010.bin): one file named as step 10 (files.speed) and as step "
      "15 (files.speed)"}},
    {"a step a link to another",
     [](const std::string& d, std::string&) {
       fs::remove(d + "/speed_025.bin");
       fs::create_symlink(d + "/speed_005.bin", d + "/speed_025.bin");
     },
     {"DIR/speed_005.bin (as DIR/speed_025.bin): one file named as step 5 (files.speed) and as step 25"}},
    {"a step named through its directory's parent",
     [&](const std::string& d, std::string& t) {
       const std::string up = "../" + fs::path(d).filename().string() + "/speed_005.bin";
       t = replaced(t, speedLine, replaced(speedList, "\"speed_030.bin\"", "\"" + up + "\""));
     },
     {"one file named as step 5 (files.speed) and as step 30 (files.speed)"}},
  };
  const Layout own{"roles-plain"}; // the plain layout in a directory of its own
  for (const Clash& c : cases) {
    SCOPED_TRACE(c.name);
    const RunDescription run = written(own);
    const std::string dir = run.dataDirectory;
    std::string text = runText(own);
    c.change(dir, text);
    std::ofstream(dir + "/run.toml") << text;
    std::vector<std::string> message;
    for (const std::string& part : c.message) {
      std::string filled = part;
      for (size_t at; (at = filled.find("DIR")) != std::string::npos;)
        filled.replace(at, 3, dir);
      message.push_back(filled);
    }
    expectRefused(dir, message);
    try {
      loadRun(dir);
      ADD_FAILURE() << "the run was loaded";
    } catch (const RunError& e) {
      EXPECT_TRUE(contains(e.what(), message[0])) << e.what();
    }
  }
}

// One NetCDF or HDF5 file may hold the mesh and the speed as variables of
// their own; the same variable twice is one role too many. Nothing is
// read: the files need not be there.
TEST(FileRoles, OneFileMayHoldTheMeshAndTheSpeedAsTwoVariables)
{
  RunDescription run = defaultRun("/nonexistent");
  run.meshLayout.format = run.speedLayout.format = findInputFormat("netcdf");
  run.meshFile = run.speedPattern = "all.nc";
  run.speedLayout.stepsPerFile = int(run.steps.size());
  run.meshLayout.variable = "vs";
  run.speedLayout.variable = "speed";
  EXPECT_TRUE(fileRoleClashes(run).empty());
  run.speedLayout.variable = "vs";
  const std::vector<RoleClash> clashes = fileRoleClashes(run);
  ASSERT_EQ(clashes.size(), 1u);
  EXPECT_EQ(clashes[0].field, "files.mesh");
  EXPECT_EQ(clashes[0].message, "/nonexistent/all.nc: one file named as the mesh (files.mesh) and as step 10 "
                                "(files.speed): each is read from a file of its own");
  run.speedLayout.variable = "speed";
  run.borderFile = "./all.nc";
  const std::vector<RoleClash> border = fileRoleClashes(run);
  ASSERT_EQ(border.size(), 2u) << "the border is no variable of a file: it meets the mesh and the speed";
  EXPECT_EQ(border[0].field, "files.mesh");
  EXPECT_EQ(border[1].field, "files.border");
  EXPECT_TRUE(contains(border[1].message, "as the border (files.border) and as step 10 (files.speed)"))
    << border[1].message;
}

// The built-in run (no run file) keeps what its check finds: a mesh that
// is a step's file is the mesh's problem, which stops the recording
// before anything is drawn. The files need no bytes: the roles are told
// before the sizes.
TEST(FileRoles, TheBuiltInRunTellsTheClashAsTheMeshsProblem)
{
  const std::string dir = testing_support::freshDirectory("roles-built-in");
  const RunDescription run = defaultRun(dir);
  std::ofstream(run.speedPath(3)).put('\0');
  fs::create_symlink(run.speedName(3), run.path(run.meshFile));
  const CheckedRun checked = checkRun(run);
  EXPECT_EQ(checked.problemOf("files.mesh"), run.path(run.meshFile) + " (as " + run.speedPath(3) +
                                               "): one file named as the mesh (files.mesh) and as step 40 "
                                               "(files.speed): each is read from a file of its own");
  const std::vector<std::string> problems = runFileProblems(run);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems[0], "files.mesh: " + checked.problemOf("files.mesh"));
}

// The small run as SW4 images, one step's x image then written again on
// another grid: refused naming the step's image, the mesh's, and what
// differs.
TEST(FileRoles, AnSw4StepOnAnotherGridThanTheMeshsIsRefused)
{
  // Written with the grid and the times, read without them: the images
  // give them.
  std::string written = replaced(smallRun, "byte_order = \"little\"", "format = \"sw4\"");
  written = replaced(written, "mesh = \"mesh.bin\"", "mesh = \"mesh.3Dimg\"");
  written = replaced(written, "speed = \"speed_{step:03}.bin\"",
                     "velocity = [\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", \"uz_{step}.3Dimg\"]");
  std::string read = written;
  for (const char* given : {"samples = [12, 8, 5]\n", "spacing = 50000\n", "time = 0.5\n"})
    read = replaced(read, given, "");
  const struct {
    const char* name;
    std::function<void(RunDescription&)> change; // the grid the image is written on
    std::string message;
  } cases[] = {
    {"a finer spacing", [](RunDescription& r) { r.spacing = 25000; },
     "h 25000 m, not the mesh's 50000 m (DIR/mesh.3Dimg)"},
    {"a top one spacing deeper", [](RunDescription& r) { r.origin[2] -= 50000; },
     "zmin -110000 m at its top, not the mesh's -160000 m (DIR/mesh.3Dimg)"},
    {"a top a little deeper", [](RunDescription& r) { r.origin[2] -= 1; },
     "zmin -159999 m at its top, not the mesh's -160000 m (DIR/mesh.3Dimg)"},
    {"a layer fewer", [](RunDescription& r) { r.samples[2] = 4; },
     "a grid of 12 x 8 x 4, not the mesh's 12 x 8 x 5 (DIR/mesh.3Dimg)"},
    {"a column more", [](RunDescription& r) { r.samples[0] = 13; },
     "a grid of 13 x 8 x 5, not the mesh's 12 x 8 x 5 (DIR/mesh.3Dimg)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = testing_support::freshDirectory("roles-sw4");
    std::ofstream(dir + "/run.toml") << written;
    RunDescription run = loadRunFile(dir);
    demo::writeDataset(run);
    std::ofstream(dir + "/run.toml") << read;
    EXPECT_NO_THROW(loadRun(dir)) << "the images as written are on the mesh's grid";
    c.change(run);
    demo::writeSw4Image(dir + "/ux_10.3Dimg", run, sw4Mode("ux"), 5, [](int i, int j, int k) {
      return demo::velocityAt(i, j, k);
    });
    std::string message = c.message;
    message.replace(message.find("DIR"), 3, dir);
    expectRefused(dir, {"files.velocity: step 10: " + dir + "/ux_10.3Dimg: " + message});
  }
}

} // namespace
