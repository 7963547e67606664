// The surface and sections saved in files that describe themselves: SW4
// plane images, NetCDF variables and HDF5 datasets (time, y, x), (time, z,
// y) and (time, z, x). The small run's volume is not saved, so whatever is
// read of its planes comes from their files; their spacing says which
// points they kept, their times the steps', a section's place where it
// stands.
#include "InputCheck.h"
#include "LayoutRuns.h"
#include "SavedData.h"
#include "Sw4Image.h"
#include "SurfaceLayer.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <netcdf.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {
const char* const planesOnly = "\n[volume]\nsteps = []\n";

// The small run with these tables of planes and no volume (or the volume
// in that layout), every file written by the demo's generator, then the
// run file edited: each (from, to) replaced. SW4 images of sections in two
// patches with refinedTop above 0 (writeSw4Section).
RunDescription planesRun(const char* name, const std::string& planes,
                         const std::vector<std::pair<std::string, std::string>>& edits = {},
                         const std::string& volume = "", int refinedTop = 0)
{
  const std::string text = (volume.empty() ? runText(Layout{name}) + planesOnly : volume) + "\n" + planes;
  const std::string dir = testing_support::freshDirectory(std::string("surface-format-") + name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir), {}, refinedTop);
  std::ofstream(dir + "/run.toml") << testing_support::edited(text, edits);
  return loadRunFile(dir);
}

// The same with this [surface] alone.
RunDescription surfaceRun(const char* name, const std::string& surface,
                          const std::vector<std::pair<std::string, std::string>>& edits = {},
                          const std::string& volume = "", int refinedTop = 0)
{
  return planesRun(name, "[surface]\n" + surface, edits, volume, refinedTop);
}

// The small run's volume in NetCDF, the grid the mesh file's and the
// times the files' once the run file's lines fromFiles names are gone.
std::string netcdfVolume()
{
  std::string volume = runText(Layout{"netcdf-volume", "format = \"netcdf\"\n", "speed = \"speed.nc\"\n",
                                      "\n[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n"});
  volume.erase(volume.find("byte_order = \"little\"\n"), 22);
  return volume;
}
const std::vector<std::pair<std::string, std::string>> fromFiles = {
  {"samples = [12, 8, 5]\n", ""}, {"spacing = 50000\n", ""}, {"time = 0.5\n", ""}};

// Rewrites a NetCDF section (time, z, y) as its layers from the surface
// down: z a depth growing down, as many codes write it; the values the same
// at each point.
void writeSurfaceFirst(const std::string& path)
{
  int id, var, rank = 0, dims[3];
  ASSERT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "speed", &var), NC_NOERR);
  ASSERT_EQ(nc_inq_varndims(id, var, &rank), NC_NOERR);
  ASSERT_EQ(rank, 3);
  nc_inq_vardimid(id, var, dims);
  size_t n[3];
  std::vector<double> axes[3];
  char names[3][NC_MAX_NAME + 1];
  for (int d = 0; d < 3; ++d) {
    nc_inq_dim(id, dims[d], names[d], &n[d]);
    int coordinate;
    ASSERT_EQ(nc_inq_varid(id, names[d], &coordinate), NC_NOERR);
    axes[d].resize(n[d]);
    nc_get_var_double(id, coordinate, axes[d].data());
  }
  double place = 0;
  int placeVar;
  ASSERT_EQ(nc_inq_varid(id, "x", &placeVar), NC_NOERR);
  nc_get_var_double(id, placeVar, &place);
  std::vector<float> values(n[0] * n[1] * n[2]);
  ASSERT_EQ(nc_get_var_float(id, var, values.data()), NC_NOERR);
  nc_close(id);
  ASSERT_EQ(std::string(names[1]), "z");
  // Layer k from the bottom up becomes layer n - 1 - k from the top down.
  std::vector<float> flipped(values.size());
  const size_t layer = n[2];
  for (size_t t = 0; t < n[0]; ++t)
    for (size_t k = 0; k < n[1]; ++k)
      std::copy_n(values.begin() + long((t * n[1] + k) * layer), layer,
                  flipped.begin() + long((t * n[1] + n[1] - 1 - k) * layer));
  std::vector<double> depths(n[1]);
  for (size_t k = 0; k < n[1]; ++k)
    depths[n[1] - 1 - k] = -axes[1][k];
  ASSERT_EQ(nc_create(path.c_str(), NC_NETCDF4 | NC_CLOBBER, &id), NC_NOERR);
  int coordinates[3];
  const char* written[3] = {"time", "depth", names[2]};
  for (int d = 0; d < 3; ++d) {
    ASSERT_EQ(nc_def_dim(id, written[d], n[d], &dims[d]), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, written[d], NC_DOUBLE, 1, &dims[d], &coordinates[d]), NC_NOERR);
  }
  ASSERT_EQ(nc_put_att_text(id, coordinates[1], "positive", 4, "down"), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "x", NC_DOUBLE, 0, nullptr, &placeVar), NC_NOERR);
  ASSERT_EQ(nc_def_var(id, "speed", NC_FLOAT, 3, dims, &var), NC_NOERR);
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  const std::vector<double>* put[3] = {&axes[0], &depths, &axes[2]};
  for (int d = 0; d < 3; ++d)
    ASSERT_EQ(nc_put_var_double(id, coordinates[d], put[d]->data()), NC_NOERR);
  ASSERT_EQ(nc_put_var_double(id, placeVar, &place), NC_NOERR);
  ASSERT_EQ(nc_put_var_float(id, var, flipped.data()), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// Multiplies the times of a NetCDF file's time coordinate by factor: the
// planes of a run written at other times.
void retime(const std::string& path, double factor)
{
  int id, var;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, "time", &var), NC_NOERR);
  int dim;
  size_t n = 0;
  ASSERT_EQ(nc_inq_vardimid(id, var, &dim), NC_NOERR);
  ASSERT_EQ(nc_inq_dimlen(id, dim, &n), NC_NOERR);
  std::vector<double> times(n);
  ASSERT_EQ(nc_get_var_double(id, var, times.data()), NC_NOERR);
  for (double& t : times)
    t *= factor;
  ASSERT_EQ(nc_put_var_double(id, var, times.data()), NC_NOERR);
  ASSERT_EQ(nc_close(id), NC_NOERR);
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
const char* const hdf5Speed = "format = \"hdf5\"\nspeed = \"surface.h5\"\nvariable = \"speed\"\n";
// A section's files, after the line that places it.
const char* const netcdfSection = "format = \"netcdf\"\nspeed = \"section.nc\"\nvariable = \"speed\"\n";
const char* const hdf5Section = "format = \"hdf5\"\nspeed = \"section.h5\"\nvariable = \"speed\"\n";
const std::string netcdfPlanes = std::string("[surface]\n") + netcdfSpeed + "\n[[sections]]\nx_index = 4\n" + netcdfSection;
const std::string hdf5Planes = std::string("[surface]\n") + hdf5Speed + "\n[[sections]]\nx_index = 4\n" + hdf5Section;

// The values of a plane of the small run's volume at its kept points, as
// the grid's plane holds them (resampled between them): the surface's
// layer, an x section's wall (y fastest), a y section's (x fastest).
std::vector<std::pair<size_t, float>> keptPoints(const PlaneSet& set, const std::vector<float>& volume)
{
  const int n[3] = {12, 8, 5};
  const bool surface = set.holds == PlaneHolds::Surface;
  const int a = surface ? 0 : 1 - set.axis, b = surface ? 1 : 2;
  std::vector<std::pair<size_t, float>> kept;
  for (int v = 0; v < n[b]; v += set.decimation[1])
    for (int u = 0; u < n[a]; u += set.decimation[0]) {
      int p[3] = {0, 0, 4};
      p[a] = u;
      p[b] = v;
      if (!surface)
        p[set.axis] = set.index;
      kept.push_back({size_t(v) * size_t(n[a]) + size_t(u), volume[(size_t(p[2]) * 8 + size_t(p[1])) * 12 + size_t(p[0])]});
    }
  return kept;
}

// A plane of the run's step s as the movies read it: the surface's layer,
// the wall of an x section, a y section's plane through its format.
std::vector<float> readPlane(const RunDescription& run, const PlaneSet& set, size_t s)
{
  if (set.holds == PlaneHolds::Surface)
    return readSurfaceLayer(run, s);
  std::vector<float> values(size_t(set.axis == 0 ? 8 : 12) * 5, -1.0f);
  std::string error;
  size_t nonFinite = 0;
  const VolumeShape grid{12, 8, 5, true};
  if (set.axis == 0)
    EXPECT_TRUE(readVolumeWall(stepSource(run, s), grid, set.index, values.data(), error, nonFinite)) << error;
  else {
    const VolumeShape plane{set.samplesAlong(0, 12), 1, set.samplesAlong(1, 5), true};
    values.resize(size_t(plane.samples()));
    EXPECT_TRUE(readVolume(planeSource(run, set, run.steps[s]), plane, values.data(), error, nonFinite)) << error;
  }
  return values;
}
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
} // namespace

TEST(SurfaceFormats, EachIsReadAtItsKeptPointsWithItsTimesAndListed)
{
  const RunDescription full = written(plain);
  const std::vector<std::vector<float>> volumes = volumesOf(full);
  const struct {
    const char* name;
    std::string planes;
    std::vector<std::pair<std::string, std::string>> edits;
    int decimation;
    const char* check;
    std::function<void(const RunDescription&)> rewrite = nullptr;
  } rows[] = {
    {"sw4", std::string("[surface]\n") + sw4Speed, {}, 1,
     "# surface: SW4 plane images (z = 0), magdudt, 6 files, times from 2.5 to 15"},
    {"sw4-components",
     "[surface]\nformat = \"sw4\"\nvelocity = [\"s{step}.ux.sw4img\", \"s{step}.uy.sw4img\", \"s{step}.uz.sw4img\"]\n",
     {}, 1, "# surface: SW4 plane images (z = 0), ux, 18 files"},
    {"netcdf", std::string("[surface]\n") + netcdfSpeed, {}, 1,
     "# surface: NetCDF variable speed (time, y, x), 1 file, times from 2.5 to 15"},
    // Written every second point, then read without saying so: the file's
    // spacing tells it.
    {"netcdf-spacing", std::string("[surface]\n") + netcdfSpeed + "decimate = [2, 2]\n", {{"decimate = [2, 2]\n", ""}},
     2, "6 x 4 points (every 2 in x, 2 in y)"},
    {"sw4-spacing", std::string("[surface]\n") + sw4Speed + "decimate = [2, 2]\n",
     {{"decimate = [2, 2]\n", "decimate = [2, 2]\n"}}, 2, "6 x 4 points (every 2 in x, 2 in y)"},
    {"hdf5", std::string("[surface]\n") + hdf5Speed, {}, 1,
     "# surface: HDF5 dataset speed (time, y, x), 1 file, times from 2.5 to 15"},
    // A section's place from its scalar coordinate (NetCDF) or attribute
    // (HDF5); its times the surface's.
    {"netcdf-section", netcdfPlanes, {}, 1,
     "# section at x = -100 km: NetCDF variable speed (time, z, y), at x = -100000 m, 1 file, times from 2.5 to 15"},
    {"hdf5-section-spacing",
     std::string("[surface]\n") + hdf5Speed + "decimate = [2, 2]\n\n[[sections]]\nx_index = 4\n" + hdf5Section +
       "decimate = [2, 2]\n",
     {{"decimate = [2, 2]\n", ""}, {"decimate = [2, 2]\n", ""}}, 2,
     "# section at x = -100 km: HDF5 dataset speed (time, z, y), at x = -100000 m, 1 file, times from 2.5 to 15, "
     "every saved step, 4 x 3 points (every 2 in y, 2 in z)"},
    {"netcdf-y-section", std::string("[[sections]]\ny_index = 3\n") + netcdfSection, {}, 1,
     "# section at y = 0 km: NetCDF variable speed (time, z, x), at y = 0 m, 1 file, times from 2.5 to 15"},
    {"hdf5-section-a-step-a-file",
     "[[sections]]\nx_index = 4\nformat = \"hdf5\"\nspeed = \"section_{step}.h5\"\nvariable = \"speed\"\n", {}, 1,
     "# section at x = -100 km: HDF5 dataset speed (time, z, y), at x = -100000 m, 6 files, times from 2.5 to 15"},
    // Layers from the surface down, as the depth axis says: read the right
    // way up.
    {"netcdf-section-surface-first", std::string("[[sections]]\nx_index = 4\n") + netcdfSection, {}, 1,
     "# section at x = -100 km: NetCDF variable speed (time, z, y), at x = -100000 m",
     [](const RunDescription& run) { writeSurfaceFirst(run.path("section.nc")); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Without the run's own times the files' are taken: 2.5 s a step
    // where the step numbers alone would give 5.
    std::vector<std::pair<std::string, std::string>> edits = row.edits;
    edits.push_back({"time = 0.5\n", ""});
    const RunDescription written = planesRun(row.name, row.planes, edits);
    if (row.rewrite)
      row.rewrite(written);
    const RunDescription run = loadRun(written.dataDirectory);
    ASSERT_FALSE(run.planeSets.empty());
    ASSERT_EQ(runFileProblems(run), std::vector<std::string>{});
    ASSERT_EQ(run.stepTimes.size(), run.steps.size());
    for (size_t s = 0; s < run.steps.size(); ++s)
      EXPECT_DOUBLE_EQ(run.timeOf(s), 0.5 * run.steps[s]);
    for (const PlaneSet& set : run.planeSets) {
      SCOPED_TRACE(set.holds == PlaneHolds::Surface ? "surface" : "section");
      EXPECT_EQ(set.decimation[0], row.decimation);
      EXPECT_EQ(set.decimation[1], row.decimation);
      for (size_t s = 0; s < run.steps.size(); ++s) {
        SCOPED_TRACE("step " + std::to_string(run.steps[s]));
        const std::vector<float> plane = readPlane(run, set, s);
        const bool components = std::string(row.name) == "sw4-components";
        for (const auto& [at, value] : keptPoints(set, volumes[s + 1])) {
          ASSERT_LT(at, plane.size());
          if (!components)
            ASSERT_EQ(plane[at], value) << "the kept point " << at;
          else
            ASSERT_NEAR(plane[at], value, 1e-5f * value) << "|v| of the components at " << at;
        }
      }
    }
    // Listed, and written back as a run that reads the same files.
    expectListedAndReadBack(run, row.check);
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
            if (k >= 4 - row.refinedTop || (k % 2 == 0 && a % 2 == 0)) {
              ASSERT_NEAR(got(a, k), world(a, k), row.near * world(a, k)) << "at " << a << ", " << k;
            }
        if (row.refinedTop > 0) {
          EXPECT_NEAR(got(1, 1), (world(0, 0) + world(2, 0) + world(0, 2) + world(2, 2)) / 4, 1e-4 * world(0, 0));
        }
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
  const auto withVolume = [](std::vector<std::pair<std::string, std::string>> edits) {
    edits.insert(edits.end(), fromFiles.begin(), fromFiles.end());
    return edits;
  };
  const std::string xSection = std::string("[[sections]]\nx_index = 4\n");
  // One of the run's files written over another of another kind.
  const auto copied = [](std::string from, std::string to) {
    return [from, to](const RunDescription& run) {
      fs::copy_file(run.path(from), run.path(to), fs::copy_options::overwrite_existing);
    };
  };
  const struct {
    const char* name;
    std::string surface;
    std::vector<std::pair<std::string, std::string>> edits;
    std::function<void(const RunDescription&)> damage;
    std::vector<std::string> message;
    // The planes' tables whole, where not the surface's alone; the volume.
    bool tables = false;
    std::string volume = "";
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
    // A plane of another kind, or a volume, where a plane is expected; a
    // plane where the volume is.
    {"a-surface-named-for-a-section", netcdfPlanes, {}, copied("surface.nc", "section.nc"),
     {"sections[1].speed: step 5: ",
      "/section.nc: variable speed: a surface (time, y, x), where a section x = const (time, z, y) is expected"},
     true},
    {"a-section-of-the-other-axis", std::string("[[sections]]\ny_index = 3\n") + hdf5Section,
     {{"y_index = 3", "x_index = 3"}}, nullptr,
     {"sections[1].speed: step 5: ",
      "/section.h5: dataset speed: a section y = const (time, z, x), where a section x = const (time, z, y) is "
      "expected"},
     true},
    {"a-volume-for-a-section", xSection + netcdfSection, withVolume({}), copied("speed.nc", "section.nc"),
     {"sections[1].speed: step 5: ",
      "/section.nc: variable speed: a volume (time, z, y, x), where a section x = const (time, z, y) is expected"},
     true, netcdfVolume()},
    {"a-section-for-the-volume", xSection + netcdfSection, withVolume({}), copied("section.nc", "speed.nc"),
     {"files.speed: ",
      "/speed.nc: variable speed: a section x = const (time, z, y), where a volume (time, z, y, x) is expected"},
     true, netcdfVolume()},
    // Coordinates off the grid's along the plane, or a place not the run's.
    {"section-off-the-grids-points", xSection + netcdfSection, {{"-150000, -40000]", "-100000, -40000]"}}, nullptr,
     {"sections[1].speed: step 5: ", "/section.nc: its y axis starts at -150000 m, not at the grid's first point, "
                                     "-100000 m: a section's points are kept from the grid's first"},
     true},
    {"section-off-the-grids-depth", xSection + hdf5Section, {{"-150000, -40000]", "-150000, -90000]"}}, nullptr,
     {"sections[1].speed: step 5: ", "/section.h5: its z axis starts at -40000 m, not at the grid's first point, "
                                     "-90000 m"},
     true},
    {"section-not-where-the-runs-is", xSection + hdf5Section, {{"x_index = 4", "x_index = 5"}}, nullptr,
     {"sections[1].x_index: step 5: ",
      "/section.h5: the section stands at x = -100000 m, not where the run's is, -50000 m (index 5)"},
     true},
    // The section's times those of another run than the surface's.
    {"section-of-other-times", netcdfPlanes, {{"time = 0.5\n", ""}},
     [](const RunDescription& run) { retime(run.path("section.nc"), 2); },
     {"sections[1].speed: step 5: ", "/section.nc: time 5, where the surface's files give 2.5"}, true},
    {"section-of-other-sizes", xSection + netcdfSection + "decimate = [2, 2]\n",
     {{"decimate = [2, 2]\n", "decimate = [1, 1]\n"}}, nullptr,
     {"sections[1].decimate: step 5: ", "/section.nc: a spacing of 100000 m gives which points it keeps: leave it out"},
     true},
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
     {"sections[1].x_index: step 5: ", "/x5.sw4img: the section stands at x = 200000 m from the grid's first "
                                       "point, not where the run's is, 250000 m (index 5)"}},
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
     {"sections[1].speed: step 30: ", "/x30.sw4img: time 99, where the surface's files give 15"}},
    {"a-section-as-the-volume", sw4Sections, fromFiles, [](const RunDescription& run) {
       fs::copy_file(run.path("x10.sw4img"), run.path("ux_10.3Dimg"), fs::copy_options::overwrite_existing);
     },
     {"files.velocity: ", "/ux_10.3Dimg is a plane image (x = 200000), not a volume image"}, false, sw4VolumeRun()},
    {"sw4-section-steps-a-file", sw4Sections, {{"y{step}.sw4img\"\n", "y{step}.sw4img\"\nsteps_per_file = 2\n"}},
     nullptr, {"sections[2].steps_per_file: SW4 plane images hold one time each"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const RunDescription run = bad.tables ? planesRun(bad.name, bad.surface, bad.edits, bad.volume)
                                          : surfaceRun(bad.name, bad.surface, bad.edits, bad.volume);
    if (bad.damage)
      bad.damage(run);
    // Refused alike by check and by record, which writes nothing.
    layout_runs::expectCheckAndRecordingRefused(run.dataDirectory, bad.message);
  }
}

// With the volume in NetCDF too, both give the steps' times: those of one
// simulation, the same, or the surface's are refused.
TEST(SurfaceFormats, TheSurfacesTimesMustBeTheVolumes)
{
  // The grid is the mesh file's, the times the files'.
  const std::string volume = netcdfVolume();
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
