// Hand-made planes of a small grid (6 x 4 x 3 at 250 m) in the
// self-describing formats: SW4 plane images (and a volume image, to be
// refused where a plane is wanted), NetCDF and HDF5 files of a surface or
// a section at three times, with the values each reads as.
#pragma once

#include "VolumeLayout.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include <hdf5.h>
#include <netcdf.h>

namespace plane_file_samples {

// The three planes, by the axis each stands across, on a grid of 6 x 4 x 3
// at 250 m: the shape each is read as.
struct Plane {
  int normal; // 2: the surface, 1: y = const, 0: x = const
  const char* name;
  VolumeShape shape;
};
inline const Plane planes[] = {{2, "surface", {6, 4, 1}}, {1, "y section", {6, 1, 3}}, {0, "x section", {1, 4, 3}}};
constexpr double spacing = 250;

// A value of the plane's point i along its first axis and j along its
// second (from the top down for a section's depth): linear in both, so
// that a coarser patch interpolated onto the finer spacing gives the same.
inline float planeValue(int i, int j, double time)
{
  return float(1000 + 7 * i - 3 * j + 10 * time);
}

// The plane's two sizes: (x, y), (x, z) or (y, z).
inline void planeSizes(const Plane& p, int& ni, int& nj)
{
  const int n[3] = {p.shape.nx, p.shape.ny, p.shape.nz};
  ni = p.normal == 0 ? n[1] : n[0];
  nj = p.normal == 2 ? n[1] : n[2];
}

// What the plane reads as, in the grid's order (x fastest, z up): a
// section's depth index j is counted from the top down.
inline std::vector<float> expectedValues(const Plane& p, double time)
{
  int ni, nj;
  planeSizes(p, ni, nj);
  std::vector<float> values(size_t(ni) * size_t(nj));
  for (int j = 0; j < nj; ++j)
    for (int i = 0; i < ni; ++i)
      values[size_t(p.normal == 2 ? j : nj - 1 - j) * size_t(ni) + size_t(i)] = planeValue(i, j, time);
  return values;
}

template <class T> inline void put(std::string& bytes, T value)
{
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// An SW4 image: its header, each patch's entry and values (i fastest);
// plane -1 for a volume image (a third size of nk).
struct ImagePatch {
  double h, zmin;
  int ni, nj, nk = 1;
};
struct Sw4File {
  int plane = 2;
  double coordinate = 0;
  int mode = 25;
  double time = 2.5;
  int gridInfo = 0;
  std::vector<ImagePatch> patches;
  // With grid info 1, the last patch's points' z (i fastest); all -10 m
  // when none are given.
  std::vector<float> z;
};

inline std::string sw4Bytes(const Sw4File& f)
{
  std::string bytes;
  put<int32_t>(bytes, 4);
  put<int32_t>(bytes, int32_t(f.patches.size()));
  put<double>(bytes, f.time);
  put<int32_t>(bytes, f.plane);
  put<double>(bytes, f.coordinate);
  put<int32_t>(bytes, f.mode);
  put<int32_t>(bytes, f.gridInfo);
  bytes.append("Mon Jan  4 00:00:00 2027\n", 25);
  for (const ImagePatch& p : f.patches) {
    put<double>(bytes, p.h);
    put<double>(bytes, p.zmin);
    const int sizes[3] = {p.ni, p.nj, p.nk};
    for (int a = 0; a < (f.plane == -1 ? 3 : 2); ++a) {
      put<int32_t>(bytes, 1);
      put<int32_t>(bytes, sizes[a]);
    }
  }
  for (const ImagePatch& p : f.patches) {
    // The patch's points along the depth, in the finest spacing's j.
    const int r = int(std::lround(p.h / f.patches.back().h)), top = int(std::lround(p.zmin / f.patches.back().h));
    for (int k = 0; k < p.nk; ++k)
      for (int j = 0; j < p.nj; ++j)
        for (int i = 0; i < p.ni; ++i)
          put<float>(bytes, f.plane == 2 || f.plane == -1 ? planeValue(i, j, f.time)
                                                          : planeValue(i * r, top + j * r, f.time));
  }
  if (f.gridInfo == 1)
    for (int n = 0; n < f.patches.back().ni * f.patches.back().nj; ++n)
      put<float>(bytes, f.z.empty() ? -10.0f : f.z.at(size_t(n))); // the topography's z
  return bytes;
}

// A plane's image of one patch at the grid's spacing.
inline Sw4File sw4Plane(const Plane& p, int mode = 25)
{
  int ni, nj;
  planeSizes(p, ni, nj);
  Sw4File f;
  f.plane = p.normal;
  f.coordinate = p.normal == 2 ? 0 : 500;
  f.mode = mode;
  f.patches = {{spacing, 0, ni, nj}};
  return f;
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// The NetCDF or HDF5 file of a plane (normal -1: a volume), its variable
// on its dimensions with their coordinates, and at times 2.5, 5, 7.5; a
// section's place, sectionPlace, as a scalar coordinate.
constexpr size_t fileTimes = 3;
constexpr double sectionPlace = 500;
inline std::vector<double> axisValues(int axis, int n)
{
  std::vector<double> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    values[size_t(i)] = axis == 2 ? -spacing * (n - 1 - i) : spacing * i;
  return values;
}

// Each time's values: the plane's expected ones, in the file's order
// (the layers from the bottom up, z growing upwards).
inline std::vector<float> stepValues(const Plane& p, size_t time)
{
  if (p.normal < 0)
    return std::vector<float>(size_t(p.shape.samples()), float(time));
  return expectedValues(p, 2.5 * double(time + 1));
}

// Untimed, the plane's values of the first time alone, without a time
// dimension: (y, x), (z, x) or (z, y).
inline void writeNetcdf(const std::string& path, const Plane& p, int classic = 0, bool untimed = false)
{
  int id, var, time = -1;
  ASSERT_EQ(nc_create(path.c_str(), (classic ? 0 : NC_NETCDF4) | NC_CLOBBER, &id), NC_NOERR);
  const int n[3] = {p.shape.nx, p.shape.ny, p.shape.nz};
  std::vector<int> dims(untimed ? 0 : 1);
  if (!untimed) {
    ASSERT_EQ(nc_def_dim(id, "time", NC_UNLIMITED, &dims[0]), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, "time", NC_DOUBLE, 1, &dims[0], &time), NC_NOERR);
  }
  std::vector<int> coordinates;
  for (int a = 2; a >= 0; --a) {
    if (a == p.normal)
      continue;
    int dim, coordinate;
    const char name[2] = {"xyz"[a], 0};
    ASSERT_EQ(nc_def_dim(id, name, size_t(n[a]), &dim), NC_NOERR);
    ASSERT_EQ(nc_def_var(id, name, NC_DOUBLE, 1, &dim, &coordinate), NC_NOERR);
    dims.push_back(dim);
    coordinates.push_back(a);
  }
  ASSERT_EQ(nc_def_var(id, "speed", NC_FLOAT, int(dims.size()), dims.data(), &var), NC_NOERR);
  int place = -1;
  if (p.normal == 0 || p.normal == 1) {
    const char name[2] = {"xy"[p.normal], 0};
    ASSERT_EQ(nc_def_var(id, name, NC_DOUBLE, 0, nullptr, &place), NC_NOERR);
  }
  ASSERT_EQ(nc_enddef(id), NC_NOERR);
  if (place >= 0) {
    ASSERT_EQ(nc_put_var_double(id, place, &sectionPlace), NC_NOERR);
  }
  for (const int a : coordinates) {
    const char name[2] = {"xyz"[a], 0};
    int coordinate;
    nc_inq_varid(id, name, &coordinate);
    ASSERT_EQ(nc_put_var_double(id, coordinate, axisValues(a, n[a]).data()), NC_NOERR);
  }
  for (size_t t = 0; t < (untimed ? 1 : fileTimes); ++t) {
    const double at = 2.5 * double(t + 1);
    if (!untimed) {
      ASSERT_EQ(nc_put_var1_double(id, time, &t, &at), NC_NOERR);
    }
    const std::vector<float> values = stepValues(p, t);
    std::vector<size_t> start(dims.size(), 0), count;
    if (!untimed) {
      start[0] = t;
      count.push_back(1);
    }
    for (int a = 2; a >= 0; --a)
      if (a != p.normal)
        count.push_back(size_t(n[a]));
    ASSERT_EQ(nc_put_vara_float(id, var, start.data(), count.data(), values.data()), NC_NOERR);
  }
  ASSERT_EQ(nc_close(id), NC_NOERR);
}

inline void writeHdf5(const std::string& path, const Plane& p)
{
  const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(file, 0);
  const int n[3] = {p.shape.nx, p.shape.ny, p.shape.nz};
  const auto write = [&](const std::string& name, std::vector<hsize_t> dims, hid_t type, const void* values) {
    const hid_t space = H5Screate_simple(int(dims.size()), dims.data(), nullptr);
    const hid_t set = H5Dcreate2(file, name.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values), 0);
    H5Dclose(set);
    H5Sclose(space);
  };
  std::vector<hsize_t> dims{fileTimes};
  std::vector<float> values;
  for (size_t t = 0; t < fileTimes; ++t) {
    const std::vector<float> step = stepValues(p, t);
    values.insert(values.end(), step.begin(), step.end());
  }
  for (int a = 2; a >= 0; --a)
    if (a != p.normal) {
      dims.push_back(hsize_t(n[a]));
      write(std::string(1, "xyz"[a]), {hsize_t(n[a])}, H5T_NATIVE_DOUBLE, axisValues(a, n[a]).data());
    }
  write("speed", dims, H5T_NATIVE_FLOAT, values.data());
  if (p.normal == 0 || p.normal == 1) {
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const hid_t set = H5Dcreate2(file, std::string(1, "xy"[p.normal]).c_str(), H5T_NATIVE_DOUBLE, scalar,
                                 H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &sectionPlace), 0);
    H5Dclose(set);
    H5Sclose(scalar);
  }
  const double times[fileTimes] = {2.5, 5, 7.5};
  write("time", {fileTimes}, H5T_NATIVE_DOUBLE, times);
  ASSERT_GE(H5Fclose(file), 0);
}

inline const Plane volume{-1, "volume", {6, 4, 3}};

} // namespace plane_file_samples
