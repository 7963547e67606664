// Planes in the self-describing formats: SW4 plane images, NetCDF
// variables and HDF5 datasets of a surface (x, y), a section y = const
// (x, z) or x = const (y, z), read as a volume one sample thick across the
// plane. What was written reads back; a volume where a plane is wanted,
// the reverse, another plane, another mode, other sizes and a file cut
// short are refused naming the file; damaged images and files are read or
// refused, never a crash.
#include "PlaneFileSamples.h"

#include "formats/GridFileFormat.h"
#include "InputFormat.h"
#include "Sw4Image.h"
#include "TestSupport.h"
#include "VolumeRead.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include <hdf5.h>
#include <netcdf.h>

namespace fs = std::filesystem;
using namespace plane_file_samples;
using testing_support::contains;

namespace {

VolumeSource sourceOf(const char* format, const std::vector<std::string>& files, int volume = 0,
                      const std::string& variable = "speed")
{
  VolumeSource source;
  source.files = files;
  source.volume = volume;
  source.layout.format = findInputFormat(format);
  source.layout.variable = variable;
  if (files.size() == 3)
    source.from = SpeedFrom::Components;
  return source;
}

// Reads the source as the shape; "" and the values, or the error.
std::string readInto(const VolumeSource& source, const VolumeShape& shape, std::vector<float>& values)
{
  values.assign(size_t(shape.samples()), 0);
  std::string error;
  size_t nonFinite = 0;
  return readVolume(source, shape, values.data(), error, nonFinite) ? "" : error;
}

void expectValues(const std::vector<float>& read, const std::vector<float>& expected)
{
  ASSERT_EQ(read.size(), expected.size());
  for (size_t n = 0; n < read.size(); ++n)
    EXPECT_NEAR(read[n], expected[n], 1e-3) << "at " << n;
}

// Each format's plane reads back as written, and its time as the file says.
TEST(PlaneFiles, EachFormatsPlaneReadsBackAsWritten)
{
  const std::string dir = testing_support::freshDirectory("plane-files");
  for (const Plane& p : planes) {
    SCOPED_TRACE(p.name);
    std::vector<float> read;
    const int grid[3] = {p.shape.nx, p.shape.ny, p.shape.nz};

    const std::string image = dir + "/" + p.name + ".sw4img";
    Sw4File f = sw4Plane(p);
    f.time = 5;
    writeFile(image, sw4Bytes(f));
    const VolumeSource sw4 = sourceOf("sw4", {image});
    ASSERT_EQ(readInto(sw4, p.shape, read), "");
    expectValues(read, expectedValues(p, 5));
    EXPECT_EQ(sw4.layout.format->describeStep(sw4, "step 2", grid, 1).times, std::vector<double>{5});
    EXPECT_NO_THROW(sw4.layout.format->checkFile(image, sw4, grid));
    int ni, nj;
    planeSizes(p, ni, nj);
    EXPECT_TRUE(contains(readSw4Plane(image, p.normal).text(),
                         std::string("mode magdudt, plane ") + "xyz"[p.normal] + " = " + (p.normal == 2 ? "0" : "500") +
                           ", 1 patch: h 250 m, " + std::to_string(ni) + " x " + std::to_string(nj)))
      << readSw4Plane(image, p.normal).text();
    if (p.normal == 2) {
      // On the topography: the points' z coordinates follow the values.
      f.gridInfo = 1;
      writeFile(image, sw4Bytes(f));
      ASSERT_EQ(readInto(sw4, p.shape, read), "");
      expectValues(read, expectedValues(p, 5));
    }

    // The horizontal speed's image reads the same way; the components'
    // are summed as the volume's are.
    writeFile(image, sw4Bytes(sw4Plane(p, 26)));
    ASSERT_EQ(readInto(sw4, p.shape, read), "");
    expectValues(read, expectedValues(p, 2.5));
    std::vector<std::string> components;
    for (const int mode : {1, 2, 3}) {
      components.push_back(dir + "/" + p.name + "-u" + "xyz"[mode - 1] + ".sw4img");
      writeFile(components.back(), sw4Bytes(sw4Plane(p, mode)));
    }
    ASSERT_EQ(readInto(sourceOf("sw4", components), p.shape, read), "");
    std::vector<float> speed = expectedValues(p, 2.5);
    for (float& v : speed)
      v = std::sqrt(3.0f) * v;
    expectValues(read, speed);

    for (const char* format : {"netcdf", "hdf5"}) {
      SCOPED_TRACE(format);
      const std::string path = dir + "/" + p.name + (format[0] == 'n' ? ".nc" : ".h5");
      format[0] == 'n' ? writeNetcdf(path, p) : writeHdf5(path, p);
      const VolumeSource source = sourceOf(format, {path}, 1);
      ASSERT_EQ(readInto(source, p.shape, read), "");
      expectValues(read, stepValues(p, 1));
      EXPECT_EQ(source.layout.format->describeStep(source, "step 2", grid, 3).times,
                (std::vector<double>{2.5, 5, 7.5}));
      EXPECT_NO_THROW(source.layout.format->checkFile(path, source, grid));
      // A section's place from its scalar coordinate; a scalar x or y is
      // no axis of the plane.
      EXPECT_EQ(describeGridVariable(source.layout, path).place,
                p.normal == 2 ? std::nullopt : std::optional<double>(sectionPlace));
    }
    // A plane of one step, without a time dimension.
    const std::string untimed = dir + "/" + p.name + "-untimed.nc";
    writeNetcdf(untimed, p, 0, true);
    const VolumeSource one = sourceOf("netcdf", {untimed});
    ASSERT_EQ(readInto(one, p.shape, read), "");
    expectValues(read, stepValues(p, 0));
    EXPECT_EQ(one.layout.format->describeStep(one, "step 2", grid, 1).times, std::vector<double>{});
    EXPECT_NO_THROW(one.layout.format->checkFile(untimed, one, grid));
  }
  fs::remove_all(dir);
}

// A section of patches of h and 2h stacked in depth: the coarser one
// interpolated onto the finer spacing, as a volume image's are.
TEST(PlaneFiles, RefinedSectionsAreResampledOntoTheFinestSpacing)
{
  const std::string dir = testing_support::freshDirectory("plane-refined");
  const Plane sections[] = {{1, "y section", {5, 1, 7}}, {0, "x section", {1, 5, 7}}};
  for (const Plane& p : sections) {
    SCOPED_TRACE(p.name);
    Sw4File f;
    f.plane = p.normal;
    f.coordinate = 750;
    // SW4's order: the coarse patch below first, then the fine one on top
    // (depths 0 to 500 m at 250, 500 to 1500 m at 500).
    f.patches = {{2 * spacing, 2 * spacing, 3, 3}, {spacing, 0, 5, 3}};
    const std::string image = dir + "/refined.sw4img";
    writeFile(image, sw4Bytes(f));
    std::vector<float> read;
    ASSERT_EQ(readInto(sourceOf("sw4", {image}), p.shape, read), "");
    expectValues(read, expectedValues(p, 2.5));
  }
  fs::remove_all(dir);
}

// A section through a curvilinear patch on a Cartesian one: each column
// resampled in z onto the grid's layers (0, 250 and 500 m down, then the
// Cartesian patch's), NaN above the ground; over flat ground the values
// of the Cartesian section; the ground above z = 0 raising the grid's top.
TEST(PlaneFiles, CurvilinearSectionsAreResampledInZ)
{
  const std::string dir = testing_support::freshDirectory("plane-curvilinear");
  const Plane sections[] = {{1, "y section", {5, 1, 7}}, {0, "x section", {1, 5, 7}}};
  // The curvilinear patch's z, five columns of four points, and what the
  // grid's three layers above the Cartesian top read as in each.
  const float z[4][5] = {{0, 100, 0, 250, 0}, {250, 200, 50, 300, 125}, {375, 300, 100, 400, 250},
                         {500, 400, 150, 500, 500}};
  const auto v = [](int i, double j) { return float(planeValue(i, 0, 2.5) - 3 * j); };
  const float nan = std::nanf("");
  const float expectedTop[2][5] = {{v(0, 0), nan, v(2, 0), nan, v(4, 0)},
                                   {v(0, 1), v(1, 1.5), v(2, 3 - 2.0 / 7), v(3, 0), v(4, 2)}};
  for (const Plane& p : sections) {
    SCOPED_TRACE(p.name);
    Sw4File f;
    f.plane = p.normal;
    f.coordinate = 750;
    f.gridInfo = 1;
    f.patches = {{spacing, 500, 5, 5}, {spacing, 0, 5, 4}};
    const std::string image = dir + "/curvilinear.sw4img";
    // Flat: three points a column, 250 m apart.
    f.patches.back().nj = 3;
    for (const float depth : {0.0f, 250.0f, 500.0f})
      f.z.insert(f.z.end(), 5, depth);
    writeFile(image, sw4Bytes(f));
    std::vector<float> read;
    ASSERT_EQ(readInto(sourceOf("sw4", {image}), p.shape, read), "") << "over flat ground";
    EXPECT_TRUE(read == expectedValues(p, 2.5)) << "over flat ground, the Cartesian section's values";

    f.patches.back().nj = 4;
    f.z.clear();
    for (const auto& layer : z)
      f.z.insert(f.z.end(), layer, layer + 5);
    writeFile(image, sw4Bytes(f));
    ASSERT_EQ(readInto(sourceOf("sw4", {image}), p.shape, read), "");
    const std::vector<float> cartesian = expectedValues(p, 2.5);
    for (int layer = 0; layer < 7; ++layer)
      for (int i = 0; i < 5; ++i) {
        const float got = read[size_t(layer) * 5 + size_t(i)];
        const float want = layer < 5 ? cartesian[size_t(layer) * 5 + size_t(i)] : expectedTop[6 - layer][i];
        if (std::isnan(want))
          EXPECT_TRUE(std::isnan(got)) << "air at " << i << ", layer " << layer << ": " << got;
        else
          EXPECT_NEAR(got, want, 1e-3) << "at " << i << ", layer " << layer;
      }

    // The ground 250 m above z = 0 in one column: a layer more on top.
    f.z[4] = -250;
    writeFile(image, sw4Bytes(f));
    const Sw4Image higher = readSw4Plane(image, p.normal);
    EXPECT_EQ(higher.gridTop(), -250);
    EXPECT_EQ(higher.samples(2), 8);
  }
  fs::remove_all(dir);
}

// What is refused, naming the file: a volume where a plane is wanted and
// the reverse, another plane, another mode, other sizes, a file cut short.
TEST(PlaneFiles, RefusalsNameTheFile)
{
  const std::string dir = testing_support::freshDirectory("plane-refusals");
  const Plane& surface = planes[0];
  const Plane& ySection = planes[1];
  const Plane& xSection = planes[2];
  const auto image = [](const Sw4File& f) { return [f](const std::string& path) { writeFile(path, sw4Bytes(f)); }; };
  Sw4File volumeImage;
  volumeImage.plane = -1;
  volumeImage.coordinate = -1;
  volumeImage.mode = 1;
  volumeImage.patches = {{spacing, 0, 6, 4, 3}};
  Sw4File twoPatches = sw4Plane(surface);
  twoPatches.patches.push_back(twoPatches.patches[0]);
  Sw4File curvilinearSection = sw4Plane(ySection);
  curvilinearSection.gridInfo = 1;
  // A Cartesian patch below a curvilinear one, its z all -10 m.
  Sw4File levelSection = curvilinearSection;
  levelSection.patches = {{spacing, 500, 6, 2}, {spacing, 0, 6, 3}};
  Sw4File surfaceNowhere = sw4Plane(surface);
  surfaceNowhere.gridInfo = 1;
  surfaceNowhere.z.assign(24, 0.0f);
  surfaceNowhere.z[9] = std::nanf("");
  const auto cut = [](std::function<void(const std::string&)> write, long long less) {
    return [write, less](const std::string& path) {
      write(path);
      fs::resize_file(path, fs::file_size(path) - uintmax_t(less));
    };
  };
  const auto nc = [](const Plane& p, int classic = 0) { return [p, classic](const std::string& path) { writeNetcdf(path, p, classic); }; };
  const auto h5 = [](const Plane& p) { return [p](const std::string& path) { writeHdf5(path, p); }; };
  // A section whose scalar coordinate places it nowhere.
  const auto placedNowhere = [](const Plane& p) {
    return [p](const std::string& path) {
      writeNetcdf(path, p);
      int id, var;
      ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
      ASSERT_EQ(nc_inq_varid(id, "x", &var), NC_NOERR);
      const double nowhere = std::nan("");
      ASSERT_EQ(nc_put_var_double(id, var, &nowhere), NC_NOERR);
      ASSERT_EQ(nc_close(id), NC_NOERR);
    };
  };
  const struct {
    const char* name;
    const char* format;
    std::function<void(const std::string&)> write;
    VolumeShape shape;
    std::string message;
  } cases[] = {
    {"a volume image for the surface", "sw4", image(volumeImage), surface.shape,
     " is a volume image, where a surface (z = const) is expected"},
    {"a surface image for a volume", "sw4", image(sw4Plane(surface)), volume.shape,
     " is a plane image (z = 0), not a volume image"},
    {"a section x = const for y = const", "sw4", image(sw4Plane(xSection)), ySection.shape,
     " is a plane image (x = 500), where a section y = const is expected"},
    {"a surface for a section", "sw4", image(sw4Plane(surface)), xSection.shape,
     " is a plane image (z = 0), where a section x = const is expected"},
    {"a running peak for the speed", "sw4", image(sw4Plane(surface, 27)), surface.shape,
     ": an image of hmaxdudt, the running peak of the speed, where the speed (magdudt or hmagdudt) is expected"},
    {"a component for the speed", "sw4", image(sw4Plane(surface, 3)), surface.shape,
     ": an image of uz, where the speed (magdudt or hmagdudt) is expected"},
    {"a surface of other sizes", "sw4", image(sw4Plane(surface)), {5, 4, 1},
     ": a grid of 6 x 4 x 1, not the run's 5 x 4 x 1"},
    {"a section of other sizes", "sw4", image(sw4Plane(ySection)), {6, 1, 4},
     ": a grid of 6 x 1 x 3, not the run's 6 x 1 x 4"},
    {"a surface of two patches", "sw4", image(twoPatches), surface.shape,
     ": SW4 plane image: patches: 2 patches: a surface image holds one"},
    {"a curvilinear section on no Cartesian patch", "sw4", image(curvilinearSection), ySection.shape,
     ": SW4 plane image: grid info: 1 with 1 patch: a curvilinear patch lies on a Cartesian one, and there is none"},
    {"a section's curvilinear z level down a column", "sw4", image(levelSection), ySection.shape,
     ": SW4 plane image: grid info: curvilinear z at i=1 j=1 k=2 is level with k=1"},
    {"a surface on the topography at a z not a number", "sw4", image(surfaceNowhere), surface.shape,
     ": SW4 plane image: grid info: the surface's z at i=4 j=2 is not a finite number"},
    {"a plane image cut short", "sw4", cut(image(sw4Plane(ySection)), 4), ySection.shape,
     ": SW4 plane image: patches: their values take 72 bytes after the header, so the file would be 165 bytes; it is "
     "161"},
    {"a plane image cut in its table", "sw4", cut(image(sw4Plane(surface)), 100), surface.shape,
     ": SW4 plane image: patches: the file ends within the table of 1 patches"},
    {"a NetCDF volume for the surface", "netcdf", nc(volume), surface.shape,
     ": variable speed: a volume (time, z, y, x), where a surface (time, y, x) is expected"},
    {"a NetCDF surface for a volume", "netcdf", nc(surface), volume.shape,
     ": variable speed: a surface (time, y, x), where a volume (time, z, y, x) is expected"},
    {"a NetCDF section y = const for x = const", "netcdf", nc(ySection), xSection.shape,
     ": variable speed: a section y = const (time, z, x), where a section x = const (time, z, y) is expected"},
    {"a NetCDF surface of other sizes", "netcdf", nc(surface), {6, 5, 1}, ": not the run's grid of 6 x 5 x 1"},
    {"a NetCDF plane cut short", "netcdf", cut(nc(xSection, 1), 8), xSection.shape,
     " its header declares: the file is cut short"},
    {"a NetCDF section placed nowhere", "netcdf", placedNowhere(xSection), xSection.shape,
     ": scalar variable x: nan m: expected a position within"},
    {"an HDF5 volume for a section", "hdf5", h5(volume), ySection.shape,
     ": dataset speed: a volume (time, z, y, x), where a section y = const (time, z, x) is expected"},
    {"an HDF5 section for a volume", "hdf5", h5(xSection), volume.shape,
     ": dataset speed: a section x = const (time, z, y), where a volume (time, z, y, x) is expected"},
    {"an HDF5 section x = const for the surface", "hdf5", h5(xSection), surface.shape,
     ": dataset speed: a section x = const (time, z, y), where a surface (time, y, x) is expected"},
    {"an HDF5 section of other sizes", "hdf5", h5(xSection), {1, 4, 2}, ": not the run's grid of 1 x 4 x 2"},
    {"an HDF5 plane cut short", "hdf5", cut(h5(surface), 200), surface.shape, ": not an HDF5 file it can read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/plane." + c.format;
    c.write(path);
    std::vector<float> read;
    const VolumeSource source = sourceOf(c.format, {path});
    const std::string error = readInto(source, c.shape, read);
    // The file named first, then the problem (after what the file holds).
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
    EXPECT_TRUE(contains(error, c.message)) << error;
    // The check refuses it alike.
    const int grid[3] = {c.shape.nx, c.shape.ny, c.shape.nz};
    try {
      source.layout.format->checkFile(path, source, grid);
      ADD_FAILURE() << "the check took it";
    } catch (const std::exception& e) {
      EXPECT_TRUE(contains(e.what(), path)) << e.what();
    }
  }
  // The components in another order: the one out of place named.
  std::vector<std::string> files;
  for (const int mode : {2, 1, 3}) {
    files.push_back(dir + "/u" + std::to_string(mode) + ".sw4img");
    writeFile(files.back(), sw4Bytes(sw4Plane(surface, mode)));
  }
  std::vector<float> read;
  const std::string error = readInto(sourceOf("sw4", files), surface.shape, read);
  EXPECT_TRUE(contains(error, files[0] + ": an image of uy, where ux is expected")) << error;
  fs::remove_all(dir);
}

} // namespace
