// Vertical sections saved as files of their own ([[sections]]): a wall of
// a step read from the section at its column, resampled onto the grid
// where decimated, told apart from the volume's wall, listed and written
// back by check, and bad sections refused naming the file and the field.
#include "InputCheck.h"
#include "SectionRuns.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;
using namespace section_runs;

namespace {

std::vector<float> readWall(const VolumeSource& source, int column, bool& ok, std::string& error)
{
  const VolumeShape shape{12, 8, 5, true};
  std::vector<float> wall(8 * 5, -1.0f);
  size_t nonFinite = 0;
  ok = readVolumeWall(source, shape, column, wall.data(), error, nonFinite);
  return wall;
}

} // namespace

TEST(SectionSet, EachSectionIsReadAsTheStepsWallAndCheckedAndWrittenBack)
{
  const struct {
    const char* name;
    std::string tables;
    int column;
    const char* check; // what check's listing says of it
  } rows[] = {
    {"section-by-index", "[[sections]]\nx_index = 4\nspeed = \"wall_{step}\"\n", 4,
     "# section at x = -100 km: 6 files, 1 step a file, 32-bit little-endian"},
    {"section-in-metres-decimated", "[[sections]]\nx = -50000\nspeed = \"w_{step}\"\ndecimate = [3, 2]\n", 5,
     "every saved step, 3 x 3 points (every 3 in y, 2 in z)"},
    {"section-some-steps", "[[sections]]\nx_index = 11\nspeed = \"s{step}\"\nsteps = [10, 25]\n", 11,
     "2 of the saved steps, 8 x 5 points"},
  };
  const std::string program = testing_support::ondalumeProgram();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::vector<float>> volumes;
    const RunDescription run = withSections(row.name, row.tables, volumes);
    ASSERT_EQ(run.planeSets.size(), 1u);
    const PlaneSet& set = run.planeSets[0];
    EXPECT_EQ(set.index, row.column);
    EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
    for (size_t s = 0; s < run.steps.size(); ++s) {
      SCOPED_TRACE("step " + std::to_string(run.steps[s]));
      const std::vector<float>& volume = volumes[s + 1];
      bool ok = false;
      std::string error;
      const std::vector<float> wall = readWall(stepSource(run, s), row.column, ok, error);
      ASSERT_TRUE(ok) << error;
      if (!set.holdsStep(run.steps[s])) {
        EXPECT_TRUE(wall == wallOf(volume, row.column)) << "a step the set does not hold: the volume's wall";
        continue;
      }
      const int dy = set.decimation[0], dz = set.decimation[1];
      const auto got = [&](int j, int k) { return wall[size_t(k) * 8 + size_t(j)]; };
      const auto kept = [&](int j, int k) { return sectionValue(volume, row.column, j, k); };
      for (int k = 0; k < 5; k += dz)
        for (int j = 0; j < 8; j += dy)
          ASSERT_EQ(got(j, k), kept(j, k)) << "the kept point " << j << ", " << k;
      // Another column is the volume's own.
      const std::vector<float> other = readWall(stepSource(run, s), (row.column + 1) % 12, ok, error);
      EXPECT_TRUE(ok && other == wallOf(volume, (row.column + 1) % 12));
      if (dy == 1 && dz == 1)
        continue;
      // Between kept points bilinear; past the last kept one (y 6), the nearest.
      EXPECT_NEAR(got(1, 0), (2 * kept(0, 0) + kept(3, 0)) / 3, 1e-3);
      EXPECT_NEAR(got(0, 1), (kept(0, 0) + kept(0, 2)) / 2, 1e-3);
      EXPECT_EQ(got(7, 4), kept(6, 4));
    }
    layout_runs::expectListedAndReadBack(run, row.check);
  }
}

TEST(SectionSet, AStepsSourceSaysWhereItsWallComesFromAndRefusesAWallNotSaved)
{
  std::vector<std::vector<float>> volumes;
  RunDescription run = withSections("section-only", "[[sections]]\nx_index = 4\nspeed = \"w_{step}\"\n", volumes);
  RunDescription decimated = run;
  decimated.planeSets[0].decimation[1] = 2;
  RunDescription elsewhere = run;
  elsewhere.planeSets[0].index = 3;
  RunDescription volumeOnly = run;
  volumeOnly.planeSets.clear();
  EXPECT_NE(stepSource(run, 2), stepSource(volumeOnly, 2)) << "a wall of its own or the volume's";
  EXPECT_NE(stepSource(run, 2), stepSource(decimated, 2)) << "kept points of another decimation";
  EXPECT_NE(stepSource(run, 2), stepSource(elsewhere, 2)) << "a section at another column";
  EXPECT_EQ(stepSource(volumeOnly, 2), run.speedSource(2));

  // Without the volume: the section's wall alone is read; a wall at
  // another column is refused naming the step and what the run saves.
  fs::remove(run.speedPath(2));
  run.volumeEveryStep = false;
  const VolumeSource source = stepSource(run, 2);
  bool ok = false;
  std::string error;
  const std::vector<float> wall = readWall(source, 4, ok, error);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(wall[9], sectionValue(volumes[3], 4, 1, 1));
  readWall(source, 5, ok, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "step 15: its volume is not saved: the run saves a section at x = -100 km");
  EXPECT_NO_THROW(checkVolumeSource(source, run)) << "the volume not saved is not looked for";
}

TEST(SectionSet, BadSectionsAreRefusedNamingFileAndField)
{
  const std::string good = "[[sections]]\nx_index = 4\nspeed = \"w_{step}\"\n";
  const struct {
    const char* name;
    std::string readAs;  // the tables then read ("": as written)
    const char* damaged; // a file grown by 3 bytes
    std::vector<std::string> message;
  } cases[] = {
    {"section-not-whole-planes", "", "w_20", {"sections[1].speed: step 20: ", "/w_20: 163 bytes, expected 160"}},
    {"section-outside-the-grid", "[[sections]]\nx_index = 12\nspeed = \"w_{step}\"\n", nullptr,
     {"run.toml:25: sections[1].x_index: index 12 is outside the grid: expected 0 to 11"}},
    {"section-in-metres-outside", "[[sections]]\ny = 300000\nspeed = \"w_{step}\"\n", nullptr,
     {"sections[1].y: 300000 m is outside the grid: expected -150000 to 200000 m"}},
    {"section-between-grid-points", "[[sections]]\nx = -49000\nspeed = \"w_{step}\"\n", nullptr,
     {"sections[1].x: -49000 m is not on a grid point: the nearest are -50000 and 0 m"}},
    {"section-decimated-past-the-grid", "[[sections]]\nx_index = 4\nspeed = \"w_{step}\"\ndecimate = [1, 6]\n",
     nullptr, {"sections[1].decimate: a decimation of 6 along z", "the grid's 5 samples"}},
    {"section-nowhere", "[[sections]]\nspeed = \"w_{step}\"\n", nullptr,
     {"sections[1]: give where the section stands"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    std::vector<std::vector<float>> volumes;
    const RunDescription run = withSections(bad.name, good, volumes);
    if (!bad.readAs.empty()) {
      const std::string runFile = run.dataDirectory + "/run.toml";
      std::ifstream in(runFile);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      text.replace(text.find("[[sections]]\n"), std::string::npos, bad.readAs);
      std::ofstream(runFile) << text;
    }
    if (bad.damaged)
      fs::resize_file(run.path(bad.damaged), fs::file_size(run.path(bad.damaged)) + 3);
    layout_runs::expectRecordingRefused(run.dataDirectory, bad.message);
  }
}
