// Hand-made NetCDF and HDF5 files on the small run's grid (12 x 8 x 5 at
// 50 km, its origin's), for the tests of what a reader makes of their
// values and times: which steps are written, their fill values, how many
// steps they declare.
#pragma once

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include <hdf5.h>
#include <netcdf.h>

namespace grid_file_samples {

constexpr size_t sampleValues = 12 * 8 * 5;

// The values of a step: each its own, none a fill value.
inline std::vector<float> sampleVolume(size_t step)
{
  std::vector<float> values(sampleValues);
  for (size_t n = 0; n < values.size(); ++n)
    values[n] = 2000.0f + 10.0f * float(n) + float(step);
  return values;
}

// The axis's coordinates (x, y, z), as the demo writer gives them.
inline std::vector<double> sampleCoordinates(int axis)
{
  const double first[3] = {-300000, -150000, -40000};
  std::vector<double> values(axis == 0 ? 12 : axis == 1 ? 8 : 5);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = first[axis] + 50000.0 * double(i);
  return values;
}

// A NetCDF file: variable on (z, y, x), or on (time, z, y, x) with times
// 2.5, 5, ... (those of the small run).
struct NcSample {
  int mode = NC_NETCDF4; // 0: the classic form
  std::string variable = "vs";
  size_t times = 0; // 0: no time dimension
  bool unlimited = true;
  bool timeCoordinate = true;
  std::optional<float> fillAttribute;
  std::function<bool(size_t step)> written = [](size_t) { return true; };
  // The first values of each written step set to the fill value.
  size_t fillValuesAmong = 0;
};

inline void writeNetcdf(const std::string& path, const NcSample& s)
{
  int id, dims[4], var;
  ASSERT_EQ(nc_create(path.c_str(), s.mode | NC_CLOBBER, &id), NC_NOERR) << path;
  const bool timed = s.times > 0;
  if (timed) {
    ASSERT_EQ(nc_def_dim(id, "time", s.unlimited ? NC_UNLIMITED : s.times, &dims[0]), NC_NOERR);
  }
  const char* names[3] = {"z", "y", "x"};
  int coordinates[3], time = -1;
  for (int d = 0; d < 3; ++d) {
    ASSERT_EQ(nc_def_dim(id, names[d], sampleCoordinates(2 - d).size(), &dims[timed + d]), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, names[d], NC_DOUBLE, 1, &dims[timed + d], &coordinates[d]), NC_NOERR);
  }
  if (timed && s.timeCoordinate) {
    ASSERT_EQ(nc_def_var(id, "time", NC_DOUBLE, 1, &dims[0], &time), NC_NOERR);
  }
  ASSERT_EQ(nc_def_var(id, s.variable.c_str(), NC_FLOAT, 3 + timed, dims, &var), NC_NOERR);
  if (s.fillAttribute) {
    ASSERT_EQ(nc_put_att_float(id, var, "_FillValue", NC_FLOAT, 1, &*s.fillAttribute), NC_NOERR);
  }
  if (timed && (s.mode & NC_NETCDF4)) {
    const size_t chunk[4] = {1, 5, 8, 12};
    ASSERT_EQ(nc_def_var_chunking(id, var, NC_CHUNKED, chunk), NC_NOERR);
  }
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  for (int d = 0; d < 3; ++d)
    ASSERT_EQ(nc_put_var_double(id, coordinates[d], sampleCoordinates(2 - d).data()), NC_NOERR);
  const float fill = s.fillAttribute ? *s.fillAttribute : NC_FILL_FLOAT;
  for (size_t step = 0; step < std::max<size_t>(s.times, 1); ++step) {
    if (time >= 0) {
      const double t = 2.5 * double(step + 1);
      ASSERT_EQ(nc_put_var1_double(id, time, &step, &t), NC_NOERR);
    }
    if (!s.written(step))
      continue;
    std::vector<float> values = sampleVolume(step);
    std::fill(values.begin(), values.begin() + long(s.fillValuesAmong), fill);
    const size_t start[4] = {step, 0, 0, 0}, count[4] = {1, 5, 8, 12};
    ASSERT_EQ(nc_put_vara_float(id, var, start + !timed, count + !timed, values.data()), NC_NOERR);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

// An HDF5 file: dataset on (z, y, x) with the coordinates x, y and z; or
// on (time, z, y, x), a chunk a step, with a "time" dataset of the times
// 2.5, 5, ... (those of the small run).
struct H5Sample {
  size_t times = 0; // 0: no time dimension
  std::function<bool(size_t step)> written = [](size_t) { return true; };
  std::string dataset = "vs";
  std::optional<float> fill;          // the dataset's own fill value
  std::optional<float> fillAttribute; // a _FillValue attribute
  bool early = false;                 // its storage given at its creation
  bool write = true;
  size_t fillValuesAmong = 0; // of the fill value, the attribute's or 0
  std::optional<double> time; // a "time" attribute
};

inline void writeHdf5(const std::string& path, const H5Sample& s)
{
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(file, 0) << path;
  const hid_t scalar = H5Screate(H5S_SCALAR);
  const auto dataset = [&](const std::string& name, int rank, const hsize_t* dims, hid_t creation) {
    const hid_t space = H5Screate_simple(rank, dims, nullptr);
    const hid_t set = H5Dcreate2(file, name.c_str(), rank == 1 ? H5T_NATIVE_DOUBLE : H5T_NATIVE_FLOAT, space,
                                 H5P_DEFAULT, creation, H5P_DEFAULT);
    H5Sclose(space);
    return set;
  };
  const bool timed = s.times > 0;
  const hsize_t dims[4] = {s.times, 5, 8, 12};
  const hid_t creation = H5Pcreate(H5P_DATASET_CREATE);
  if (timed) {
    const hsize_t chunk[4] = {1, 5, 8, 12};
    H5Pset_chunk(creation, 4, chunk);
  }
  if (s.fill)
    H5Pset_fill_value(creation, H5T_NATIVE_FLOAT, &*s.fill);
  if (s.early)
    H5Pset_alloc_time(creation, H5D_ALLOC_TIME_EARLY);
  const hid_t set = dataset(s.dataset, 3 + timed, dims + !timed, creation);
  H5Pclose(creation);
  ASSERT_GE(set, 0);
  for (size_t step = 0; step < std::max<size_t>(s.times, 1) && s.write; ++step) {
    if (!s.written(step))
      continue;
    std::vector<float> values = sampleVolume(step);
    std::fill(values.begin(), values.begin() + long(s.fillValuesAmong),
              s.fill ? *s.fill : s.fillAttribute ? *s.fillAttribute : 0.0f);
    const hid_t space = H5Dget_space(set);
    const hsize_t start[4] = {step, 0, 0, 0}, count[4] = {1, 5, 8, 12};
    if (timed)
      H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr);
    const hid_t memory = H5Screate_simple(3, count + 1, nullptr);
    EXPECT_GE(H5Dwrite(set, H5T_NATIVE_FLOAT, memory, space, H5P_DEFAULT, values.data()), 0);
    H5Sclose(memory);
    H5Sclose(space);
  }
  const auto attribute = [&](const char* name, hid_t type, const void* value) {
    const hid_t a = H5Acreate2(set, name, type, scalar, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(H5Awrite(a, type, value), 0);
    H5Aclose(a);
  };
  if (s.fillAttribute)
    attribute("_FillValue", H5T_NATIVE_FLOAT, &*s.fillAttribute);
  if (s.time)
    attribute("time", H5T_NATIVE_DOUBLE, &*s.time);
  H5Dclose(set);
  for (int axis = 0; axis < 3 + timed; ++axis) {
    std::vector<double> values = axis < 3 ? sampleCoordinates(axis) : std::vector<double>(s.times);
    for (size_t i = 0; axis == 3 && i < values.size(); ++i)
      values[i] = 2.5 * double(i + 1);
    const hsize_t length = values.size();
    const hid_t coordinate = dataset(axis < 3 ? std::string(1, "xyz"[axis]) : "time", 1, &length, H5P_DEFAULT);
    EXPECT_GE(H5Dwrite(coordinate, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    H5Dclose(coordinate);
  }
  H5Sclose(scalar);
  ASSERT_GE(H5Fclose(file), 0);
}

} // namespace grid_file_samples
