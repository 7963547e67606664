// NetCDF and HDF5 files whose values were never written, whose times are
// not times, or that declare more steps than they can hold: refused by
// check, record and snapshot, naming the file and the variable. Fill
// values among written ones read as no data.
#include "GridFileSamples.h"

#include "DemoData.h"
#include "RunFile.h"
#include "TestSupport.h"
#include "VolumeRead.h"
#include "InputFormat.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

namespace fs = std::filesystem;
using namespace grid_file_samples;
using testing_support::contains;

namespace {

// The small run in NetCDF (one speed file of every step) or HDF5 (a file a
// step), as the demo writer writes it: the run file that writes the files
// gives the grid and the times, the one that reads them leaves them to the
// files.
std::string gridRun(const std::string& format, bool forWriting, const std::string& speed = "")
{
  const bool netcdf = format == "netcdf";
  return std::string("[grid]\n") + (forWriting ? "samples = [12, 8, 5]\nspacing = 50000\n" : "") +
         "origin = [-300000, -150000, -40000]\n\n[values]\nformat = \"" + format + "\"\n\n[files]\nmesh = \"mesh." +
         (netcdf ? "nc" : "h5") + "\"\nspeed = \"" + (!speed.empty() ? speed : netcdf ? "speed.nc" : "speed_{step}.h5") +
         "\"\nborder = \"border.vtk\"\n\n[steps]\nfirst = 5\nlast = 30\nstride = 5\n" +
         (forWriting ? "time = 0.5\n" : "") +
         "unit = \"s\"\n\n[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n\n[region]\ntitle = \"Small Region\"\n";
}

// The run written, then read with its speed from speed ("": the files
// written).
std::string writtenGridRun(const std::string& format, const std::string& speed = "")
{
  const std::string dir = testing_support::freshDirectory("gridfile-" + format);
  std::ofstream(dir + "/run.toml") << gridRun(format, true);
  demo::writeDataset(loadRunFile(dir));
  std::ofstream(dir + "/run.toml") << gridRun(format, false, speed);
  return dir;
}

// check, snapshot and record each refuse the run: exit 1, the message in
// what they print, nothing written.
void expectEveryCommandRefuses(const std::string& dir, const std::string& message)
{
  const std::string out = testing_support::freshDirectory("gridfile-out");
  const std::vector<std::vector<std::string>> commands = {
    {"check", "--data", dir}, {"snapshot", "--data", dir, out + "/still.png"},
    {"record", "--data", dir, "--output", out, "all"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> argv = {testing_support::ondalumeProgram()};
    argv.insert(argv.end(), command.begin(), command.end());
    const auto result = testing_support::run(argv);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(contains(result.output, message)) << "expected: " << message << "\ngot: " << result.output;
    EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
  }
}

struct Refused {
  const char* name;
  std::string format, file; // the file put in place of the demo's
  std::function<void(const std::string& path)> write;
  std::string message; // after the file's path
  std::string speed = ""; // the run's speed files, when not the demo's
};

void expectRefused(const std::vector<Refused>& rows)
{
  for (const Refused& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = writtenGridRun(row.format, row.speed);
    if (row.write)
      row.write(dir + "/" + row.file);
    expectEveryCommandRefuses(dir, dir + "/" + row.file + ": " + row.message);
  }
}

NcSample speedOfSixSteps()
{
  NcSample s;
  s.variable = "speed";
  s.times = 6;
  return s;
}

TEST(GridFileValues, VariablesAndStepsNeverWrittenAreRefused)
{
  expectRefused({
    {"a NetCDF-4 mesh never written, the default fill", "netcdf", "mesh.nc",
     [](const std::string& p) {
       NcSample s;
       s.written = [](size_t) { return false; };
       writeNetcdf(p, s);
     },
     "variable vs: holds only fill values (9.96921e+36): it was never written"},
    {"a classic mesh never written, its _FillValue -999", "netcdf", "mesh.nc",
     [](const std::string& p) {
       NcSample s;
       s.mode = 0;
       s.fillAttribute = -999.0f;
       s.written = [](size_t) { return false; };
       writeNetcdf(p, s);
     },
     "variable vs: holds only fill values (-999): it was never written"},
    {"a classic mesh of its _FillValue NaN", "netcdf", "mesh.nc",
     [](const std::string& p) {
       NcSample s;
       s.mode = 0;
       s.fillAttribute = std::nanf("");
       s.fillValuesAmong = 12 * 8 * 5;
       writeNetcdf(p, s);
     },
     "variable vs: holds only fill values (nan): it was never written"},
    {"a classic speed's third step never written", "netcdf", "speed.nc",
     [](const std::string& p) {
       NcSample s = speedOfSixSteps();
       s.mode = 0;
       s.written = [](size_t step) { return step != 2; };
       writeNetcdf(p, s);
     },
     "variable speed: time 3: holds only fill values (9.96921e+36): it was never written"},
    {"an HDF5 mesh never stored", "hdf5", "mesh.h5",
     [](const std::string& p) {
       H5Sample s;
       s.write = false;
       writeHdf5(p, s);
     },
     "dataset vs: no value was ever stored: it was never written"},
    {"an HDF5 mesh of its fill value, stored at its creation", "hdf5", "mesh.h5",
     [](const std::string& p) {
       H5Sample s;
       s.fill = -1.0f;
       s.early = true;
       s.write = false;
       writeHdf5(p, s);
     },
     "dataset vs: holds only fill values (-1): it was never written"},
    {"an HDF5 step of its _FillValue attribute", "hdf5", "speed_15.h5",
     [](const std::string& p) {
       H5Sample s;
       s.dataset = "speed";
       s.time = 7.5;
       s.fillAttribute = 1e20f;
       s.fillValuesAmong = 12 * 8 * 5;
       writeHdf5(p, s);
     },
     "dataset speed: holds only fill values (1e+20): it was never written"},
    {"an HDF5 file of every step, its third never stored", "hdf5", "speed.h5",
     [](const std::string& p) {
       H5Sample s;
       s.dataset = "speed";
       s.times = 6;
       s.written = [](size_t step) { return step != 2; };
       writeHdf5(p, s);
     },
     "dataset speed: time 3: no value was ever stored: it was never written", "speed.h5"},
  });
}

// The same files with every step written pass the check: what refuses a
// step never written lets written ones by.
TEST(GridFileValues, FilesOfEveryStepWrittenPassTheCheck)
{
  const struct {
    const char* name;
    std::string format, file;
    std::function<void(const std::string& path)> write;
  } rows[] = {
    {"a classic speed", "netcdf", "speed.nc",
     [](const std::string& p) {
       NcSample s = speedOfSixSteps();
       s.mode = 0;
       writeNetcdf(p, s);
     }},
    {"an HDF5 file of every step", "hdf5", "speed.h5",
     [](const std::string& p) {
       H5Sample s;
       s.dataset = "speed";
       s.times = 6;
       writeHdf5(p, s);
     }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = writtenGridRun(row.format, row.file);
    row.write(dir + "/" + row.file);
    const auto check = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", dir});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(contains(check.output, "times 2.5 to 15")) << check.output;
  }
}

// A mesh that holds some fill values among written ones: check passes it,
// and they read as NaN, counted as values that are not finite, every other
// value as written. Without a fill value a file's values are all its own.
TEST(GridFileValues, FillValuesAmongWrittenOnesReadAsNoData)
{
  const struct {
    const char* name;
    std::string format;
    std::function<void(const std::string& path)> write;
    size_t noData;
  } rows[] = {
    {"NetCDF-4, the default fill", "netcdf",
     [](const std::string& p) {
       NcSample s;
       s.fillValuesAmong = 7;
       writeNetcdf(p, s);
     },
     7},
    {"classic, its _FillValue -999", "netcdf",
     [](const std::string& p) {
       NcSample s;
       s.mode = 0;
       s.fillAttribute = -999.0f;
       s.fillValuesAmong = 95;
       writeNetcdf(p, s);
     },
     95},
    {"HDF5, its fill value -1", "hdf5",
     [](const std::string& p) {
       H5Sample s;
       s.fill = -1.0f;
       s.fillValuesAmong = 12 * 8 * 5 - 1;
       writeHdf5(p, s);
     },
     12 * 8 * 5 - 1},
    {"HDF5 without a fill value: zeros are values", "hdf5",
     [](const std::string& p) {
       H5Sample s;
       s.fillAttribute.reset();
       s.fillValuesAmong = 30; // of the library's default fill, 0
       writeHdf5(p, s);
     },
     0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string dir = writtenGridRun(row.format);
    const std::string mesh = dir + (row.format == "netcdf" ? "/mesh.nc" : "/mesh.h5");
    row.write(mesh);
    const auto check = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", dir});
    EXPECT_EQ(check.status, 0) << check.output;

    VolumeSource source;
    source.files = {mesh};
    source.layout.format = findInputFormat(row.format);
    source.layout.variable = "vs";
    std::vector<float> read(sampleValues), expected = sampleVolume(0);
    std::string error;
    size_t nonFinite = 0;
    ASSERT_TRUE(readVolume(source, {12, 8, 5, true}, read.data(), error, nonFinite)) << error;
    EXPECT_EQ(nonFinite, row.noData);
    for (size_t n = 0; n < read.size(); ++n) {
      const float written = n < row.noData ? std::nanf("") : row.noData == 0 && n < 30 ? 0.0f : expected[n];
      EXPECT_TRUE(std::isnan(written) ? std::isnan(read[n]) : read[n] == written)
        << "value " << n << ": " << read[n] << ", written " << written;
    }
  }
}

void rewriteNetcdf(const std::string& path, const char* variable, size_t index, double value)
{
  int id, var;
  ASSERT_EQ(nc_open(path.c_str(), NC_WRITE, &id), NC_NOERR);
  ASSERT_EQ(nc_inq_varid(id, variable, &var), NC_NOERR);
  EXPECT_EQ(nc_put_var1_double(id, var, &index, &value), NC_NOERR);
  nc_close(id);
}

void rewriteHdf5Time(const std::string& path, double value)
{
  const hid_t file = H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(file, 0) << path;
  const hid_t set = H5Dopen2(file, "speed", H5P_DEFAULT);
  const hid_t attribute = H5Aopen(set, "time", H5P_DEFAULT);
  EXPECT_GE(H5Awrite(attribute, H5T_NATIVE_DOUBLE, &value), 0);
  H5Aclose(attribute);
  H5Dclose(set);
  H5Fclose(file);
}

// Times that are not times, and a time dimension longer than a file can
// hold: refused naming the file and the variable.
TEST(GridFileTimes, TimesThatAreNotTimesAreRefused)
{
  const double nan = std::nan(""), infinity = std::numeric_limits<double>::infinity();
  const auto speedTime = [](size_t index, double value) {
    return [=](const std::string& p) { rewriteNetcdf(p, "time", index, value); };
  };
  const auto declaringTimes = [](size_t times) {
    return [=](const std::string& p) {
      NcSample s = speedOfSixSteps();
      s.times = times;
      s.unlimited = false;
      s.timeCoordinate = false;
      s.written = [](size_t step) { return step < 6; };
      writeNetcdf(p, s);
    };
  };
  expectRefused({
    {"a NetCDF time NaN first", "netcdf", "speed.nc", speedTime(0, nan), "time: nan at index 0: not a time"},
    {"a NetCDF time NaN among others", "netcdf", "speed.nc", speedTime(3, nan), "time: nan at index 3: not a time"},
    {"a NetCDF time infinite last", "netcdf", "speed.nc", speedTime(5, infinity), "time: inf at index 5: not a time"},
    {"a NetCDF time repeated", "netcdf", "speed.nc", speedTime(3, 7.5),
     "time: 7.5 at index 3 follows 7.5: the time repeats"},
    {"an HDF5 step's time NaN", "hdf5", "speed_15.h5", [=](const std::string& p) { rewriteHdf5Time(p, nan); },
     "time: nan at index 0: not a time"},
    {"a NetCDF time of 2000000 steps", "netcdf", "speed.nc", declaringTimes(2000000),
     "variable speed: 2000000 times: more than 1000000 steps in one file: not a file this program can read"},
    {"a NetCDF time of 100000 steps in a small file", "netcdf", "speed.nc", declaringTimes(100000),
     "variable speed: 100000 times in a file of "},
  });
}

} // namespace
