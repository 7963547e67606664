// SPECFEM3D's surface movies as a run's surface: a moviedata file a frame
// of x, y, z, ux, uy, uz at the corners of faces, four a face, the speed
// sampled onto the grid's points through the faces; shakingdata's peak
// velocity the peak map. Each bad file is refused naming it, the record
// and the run's field, by check and by record alike, nothing written.
#include "DemoSpecfem.h"
#include "InputCheck.h"
#include "LayoutRuns.h"
#include "SurfaceLayer.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {
const char* const surfaceTable = "\n[volume]\nsteps = []\n\n[surface]\nformat = \"specfem\"\n"
                                 "speed = \"moviedata{step:06}\"\n";
// The small run's grid: 12 x 8 points 50 km apart from (-300 km, -150 km).
constexpr int nx = 12, ny = 8;
constexpr double h = 50000, firstX = -300000, firstY = -150000;

// The small run with its surface as moviedata, written by the demo's
// generator, then its run file edited: each (from, to) replaced. Its
// directory.
std::string specfemDirectory(const char* name, const std::string& extra = "",
                          const std::vector<std::pair<std::string, std::string>>& edits = {})
{
  const std::string text = runText(Layout{name}) + surfaceTable + extra;
  const std::string dir = suiteDirectory(name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir));
  std::ofstream(dir + "/run.toml") << testing_support::edited(text, edits);
  return dir;
}
RunDescription specfemRun(const char* name, const std::string& extra = "")
{
  return loadRunFile(specfemDirectory(name, extra));
}

using Records = std::vector<std::vector<float>>;

// Six records as SPECFEM3D writes them, in either byte order; then the
// bytes edited, for a file that lies.
void writeRecords(const std::string& path, const Records& records, bool bigEndian = false,
                  const std::function<void(std::string&)>& edit = nullptr)
{
  std::string bytes;
  const auto put = [&](uint32_t word) {
    if (bigEndian)
      word = (word >> 24) | ((word >> 8) & 0xff00u) | ((word << 8) & 0xff0000u) | (word << 24);
    bytes.append(reinterpret_cast<const char*>(&word), 4);
  };
  for (const std::vector<float>& record : records) {
    put(uint32_t(record.size() * 4));
    for (float f : record) {
      uint32_t word;
      std::memcpy(&word, &f, 4);
      put(word);
    }
    put(uint32_t(record.size() * 4));
  }
  if (edit)
    edit(bytes);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Faces whose corners are the grid's points (the grid's cells, every
// column up to lastColumn), with the speed f(u, v) at each corner (u, v
// in grid spacings) as ux, uy, uz of one direction.
Records gridFaces(const std::function<double(double, double)>& f, int lastColumn = nx - 1)
{
  Records r(6);
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i < lastColumn; ++i)
      for (const auto& [u, v] : {std::pair{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
        r[0].push_back(float(firstX + u * h));
        r[1].push_back(float(firstY + v * h));
        r[2].push_back(0);
        const double s = f(u, v);
        r[3].push_back(float(0.36 * s));
        r[4].push_back(float(0.48 * s));
        r[5].push_back(float(0.8 * s));
      }
  return r;
}

// The demo generator's faces, off the grid's points, with f at each corner.
Records offGridFaces(const std::function<double(double, double)>& f)
{
  const demo::SpecfemFaces faces = demo::specfemFaces(nx, ny, h, firstX, firstY);
  Records r{faces.x, faces.y, std::vector<float>(faces.x.size(), 0.0f), {}, {}, {}};
  for (size_t p = 0; p < faces.u.size(); ++p) {
    r[3].push_back(float(f(faces.u[p], faces.v[p])));
    r[4].push_back(0);
    r[5].push_back(0);
  }
  return r;
}

// Faces of 3 x 3 points row by row, one a grid point (i, j) but the
// last column's and row's, from (i - 0.35, j - 0.1) half a spacing apart:
// 0.01 step + w at each, w 1, 2, 4 and 8 at its points 0, 1, 3 and 4.
Records highResFaces(int step)
{
  static const double w[9] = {1, 2, 0, 4, 8, 0, 0, 0, 0};
  Records r(6);
  for (int j = 0; j + 1 < ny; ++j)
    for (int i = 0; i + 1 < nx; ++i)
      for (int p = 0; p < 9; ++p) {
        r[0].push_back(float(firstX + (i - 0.35 + 0.5 * (p % 3)) * h));
        r[1].push_back(float(firstY + (j - 0.1 + 0.5 * (p / 3)) * h));
        r[2].push_back(0);
        r[3].push_back(float(0.01 * step + w[p]));
        r[4].push_back(0);
        r[5].push_back(0);
      }
  return r;
}

std::string frameName(int step)
{
  char name[32];
  std::snprintf(name, sizeof name, "moviedata%06d", step);
  return name;
}
} // namespace

TEST(SpecfemFiles, TheSpeedIsSampledOntoTheGridThroughTheFaces)
{
  const auto field = [](int step) {
    return [step](double u, double v) { return 0.01 * step + 0.3 * u + 0.7 * v + 1; };
  };
  const auto linear = [&](int step, int i, int j) { return float(field(step)(i, j)); };
  const float none = NAN;
  const struct {
    const char* name;
    std::function<Records(int)> frame;
    std::function<float(int, int, int)> expected; // of step, i, j; NaN: no data
    bool bigEndian = false;
    const char* extra = "";
    const char* listed = "surface: 6 SPECFEM3D moviedata files, 77 faces of 4 corners (the first's)";
  } rows[] = {
    {"faces on the grid's cells", [&](int step) { return gridFaces(field(step)); }, linear},
    {"big-endian", [&](int step) { return gridFaces(field(step)); }, linear, true},
    // Linear across each half of a face: the field itself, off its points.
    {"faces off the grid's points", [&](int step) { return offGridFaces(field(step)); }, linear, false, "",
     "surface: 6 SPECFEM3D moviedata files, 24 faces of 4 corners"},
    {"faces over part of the grid", [&](int step) { return gridFaces(field(step), 5); },
     [&](int step, int i, int j) { return i > 5 ? none : linear(step, i, j); }, false, "",
     "surface: 6 SPECFEM3D moviedata files, 35 faces of 4 corners"},
    // Every point of faces of 3 x 3, row by row, each grid point at (0.7,
    // 0.2) of its face's first quad, of its points 0, 1, 4, 3: in its half
    // (0, 1, 4), 0.3 w0 + 0.5 w1 + 0.2 w4.
    {"every point of a face", highResFaces,
     [none](int step, int i, int j) { return i == nx - 1 || j == ny - 1 ? none : float(0.01 * step + 2.9); }, false,
     "face_points = 9\n", "surface: 6 SPECFEM3D moviedata files, 77 faces of 9 points (the first's)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunDescription run = specfemRun("read", row.extra);
    for (int step : run.steps)
      writeRecords(run.path(frameName(step)), row.frame(step), row.bigEndian);
    EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
    for (size_t s = 0; s < run.steps.size(); ++s) {
      const std::vector<float> layer = readSurfaceLayer(run, s);
      ASSERT_EQ(layer.size(), size_t(nx * ny));
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const float got = layer[size_t(j * nx + i)], expected = row.expected(run.steps[s], i, j);
          if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << "no face at (" << i << ", " << j << "): " << got;
          else
            EXPECT_NEAR(got, expected, 1e-5 * expected) << "at (" << i << ", " << j << ") of step " << run.steps[s];
        }
    }
    // Listed by check as what they are.
    bool listed = false;
    for (const std::string& line : fileSetDescriptions(run))
      listed = listed || contains(line, row.listed);
    EXPECT_TRUE(listed) << row.listed;
  }
}

// The files carry no time: the run's step length and the time of step 0
// give each frame's, t = (it - 1) DT - t0 as start = -(DT + t0).
TEST(SpecfemFiles, TheFramesTimesAreTheRunsStartAndStepLength)
{
  const std::string dir = specfemDirectory("times", "", {{"time = 0.5\n", "time = 0.25\nstart = -0.75\n"}});
  const RunDescription run = loadRun(dir);
  ASSERT_TRUE(run.stepStart);
  for (size_t s = 0; s < run.steps.size(); ++s)
    EXPECT_DOUBLE_EQ(run.timeOf(s), -0.75 + 0.25 * run.steps[s]);
  EXPECT_TRUE(contains(run.text(), "time = 0.25\nstart = -0.75\n")) << run.text();
  EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
}

// shakingdata's second values, the peak velocity, are the peak map, not
// the displacement's or the acceleration's.
TEST(SpecfemFiles, ShakingdataGivesThePeakVelocity)
{
  const RunDescription run = specfemRun("peak", "peak = \"shakingdata\"\n");
  const auto peak = [](double u, double v) { return 2 + u * v; };
  Records records = gridFaces(peak);
  for (float& d : records[3])
    d = 100;
  records[4] = records[3];
  for (size_t p = 0; p < records[4].size(); ++p)
    records[4][p] = float(peak((records[0][p] - firstX) / h, (records[1][p] - firstY) / h));
  records[5] = std::vector<float>(records[4].size(), 300.0f);
  writeRecords(run.path("shakingdata"), records);
  EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
  const std::vector<float> map = readSurfacePeak(run);
  ASSERT_EQ(map.size(), size_t(nx * ny));
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      ASSERT_NEAR(map[size_t(j * nx + i)], peak(i, j), 1e-5 * peak(i, j)) << "at (" << i << ", " << j << ")";
}

TEST(SpecfemFiles, BadFilesAreRefusedNamingFileRecordAndField)
{
  // Step 15's frame rewritten: the demo's faces, then edited.
  const auto frame = [](const std::function<void(Records&)>& change,
                        const std::function<void(std::string&)>& edit = nullptr, const char* name = "moviedata000015") {
    return [change, edit, name](const std::string& dir) {
      Records r = offGridFaces([](double u, double v) { return 1 + u + v; });
      if (change)
        change(r);
      writeRecords(dir + "/" + name, r, false, edit);
    };
  };
  // 24 faces of 4 points: records of 384 bytes, 2352 in all.
  const auto marker = [](int record, bool end, uint32_t value) {
    return [=](std::string& bytes) {
      std::memcpy(&bytes[size_t(record) * 392 + (end ? 388 : 0)], &value, 4);
    };
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::vector<std::string> message;
    std::string extra = "";
    std::vector<std::pair<std::string, std::string>> edits = {};
  } cases[] = {
    {"a lying end marker", frame(nullptr, marker(1, true, 388)),
     {"surface.speed: step 15: ", "/moviedata000015: record 2 (y): its end marker says 388 bytes, its start 384: the "
                                  "markers lie"}},
    {"a start marker past the file's end", frame(nullptr, marker(5, false, 384000)),
     {"surface.speed: step 15: ", "/moviedata000015: record 6 (uz) of 384000 bytes, where record 1 (x) has 384"}},
    {"records of unequal lengths", frame([](Records& r) { r[3].pop_back(); }),
     {"surface.speed: step 15: ", "/moviedata000015: record 4 (ux) of 380 bytes, where record 1 (x) has 384: the "
                                  "six records must be of one length"}},
    {"a size that is not its records", frame(nullptr, [](std::string& bytes) { bytes += "tail"; }),
     {"surface.speed: step 15: ", "/moviedata000015: 2356 bytes, not the 2352 of six Fortran records (x, y, z, ux, "
                                  "uy, uz) of 384 bytes"}},
    {"too short for a record", frame(nullptr, [](std::string& bytes) { bytes.resize(6); }),
     {"surface.speed: step 15: ", "/moviedata000015: 6 bytes: not six Fortran records"}},
    {"a coordinate not a number", frame([](Records& r) { r[0][4] = NAN; }),
     {"surface.speed: step 15: ", "/moviedata000015: record 1 (x): point 5 is at nan, not a finite coordinate"}},
    {"no face over the grid", frame([](Records& r) {
       for (float& y : r[1])
         y += 1e7f;
     }),
     {"surface.speed: step 15: ", "/moviedata000015: record 1 (x), record 2 (y): none of its 24 cells lies over the "
                                  "grid's surface (x from -300000 m, y from -150000 m, 12 x 8 points 50000 m apart)"}},
    {"points not in fours", frame([](Records& r) {
       for (auto& record : r)
         record.resize(6);
     }),
     {"surface.speed: step 15: ", "/moviedata000015: 6 points: not the corners of elements' faces, four a face"}},
    // Every point of a face, a row of them first: on a line.
    {"the form of every point of a face", frame([](Records& r) {
       for (int p = 0; p < 4; ++p) {
         r[0][size_t(p)] = float(firstX + p * h / 4);
         r[1][size_t(p)] = float(firstY);
       }
     }),
     {"surface.speed: step 15: ", "/moviedata000015: points 1 to 4 are not the corners of a face (they lie on a "
                                  "line): a file of every point of a face is read with surface.face_points"}},
    {"points not in faces of 9", nullptr,
     {"surface.speed: step 5: ", "/moviedata000005: 96 points: not faces of 9 points each (surface.face_points)"},
     "face_points = 9\n"},
    {"faces of points not a square", nullptr,
     {"surface.face_points: expected 4 (a face's corners) or n x n (every point of a face, n from 3 to 10: 9, 16, "
      "25, ...), not 12"},
     "", {{"speed = \"moviedata{step:06}\"\n", "speed = \"moviedata{step:06}\"\nface_points = 12\n"}}},
    {"a lying peak map", frame(nullptr, marker(0, true, 4), "shakingdata"),
     {"surface.peak: ", "/shakingdata: record 1 (x): its end marker says 4 bytes, its start 384: the markers lie"},
     "peak = \"shakingdata\"\n"},
    // The run's fields: components, a decimation, a mesh in moviedata.
    {"components named", nullptr,
     {"surface.velocity: step 5: ", "/vx000005: a moviedata file holds the velocity's three components: name its "
                                    "files in surface.speed"},
     "", {{"speed = \"moviedata{step:06}\"", "velocity = [\"vx{step:06}\", \"vy{step:06}\", \"vz{step:06}\"]"}}},
    {"decimated", nullptr,
     {"surface.decimate: SPECFEM3D moviedata files hold faces of their own, sampled onto every point of the grid: "
      "leave it out"},
     "", {{"speed = \"moviedata{step:06}\"\n", "speed = \"moviedata{step:06}\"\ndecimate = [2, 2]\n"}}},
    // The frames' times from the run's: start and time, or times.
    {"a start and times", nullptr, {"steps.start: give either the time of each step or the time of step 0"}, "",
     {{"time = 0.5\n", "times = [1, 2, 3, 4, 5, 6]\nstart = 2\n"}}},
    {"a start without a time", nullptr, {"steps.start: give the time one step stands for (steps.time)"}, "",
     {{"time = 0.5\n", "start = 2\n"}}},
    {"a start before 0", nullptr, {"steps.start: step 5 at -0.5 (start + step x time): times start at 0"}, "",
     {{"time = 0.5\n", "time = 0.5\nstart = -3\n"}}},
    {"the mesh as moviedata", nullptr,
     {"files.mesh: ", "/mesh.bin: SPECFEM3D moviedata files hold the surface alone, not a mesh or a volume"},
     "", {{"[files]", "[mesh]\nformat = \"specfem\"\n\n[files]"}}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string dir = specfemDirectory("refused", bad.extra, bad.edits);
    if (bad.damage)
      bad.damage(dir);
    layout_runs::expectCheckAndRecordingRefused(dir, bad.message);
  }
}
