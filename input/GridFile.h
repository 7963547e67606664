// NetCDF and HDF5 files: a variable (a dataset) on the run's regular grid,
// with its dimensions, its axes' coordinates and its times read from the
// file. The variable's dimensions are (z, y, x), or (time, z, y, x) with
// the steps along the time dimension, x varying fastest; the z axis's
// coordinates (or their "positive" attribute) tell whether the layers come
// from the surface down.
#pragma once

#include "VolumeLayout.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct GridVariable {
  FileFormat format = FileFormat::Netcdf;
  std::string file, variable;
  int samples[3] = {}; // x, y, z
  size_t times = 1;    // along the time dimension (1 without one)
  std::string type;    // "32-bit float"
  // From the coordinate variables x, y and z when the file has them,
  // evenly spaced: the spacing and the grid's origin (z up, the deepest
  // sample's), and whether the layers come surface first.
  bool coordinates = false;
  double spacing = 0, origin[3] = {};
  bool surfaceFirst = false;
  bool layerOrderKnown = false;
  // The times of the time coordinate (or of a "time" attribute), and the
  // unit its "units" name ("s" for "seconds since ...").
  std::vector<double> timeValues;
  std::string timeUnit;

  // "NetCDF variable speed: 32-bit float (time 22, z 100, y 375, x 750),
  // spacing 800 m from the coordinates, surface last, times 10 to 220".
  std::string text() const;
};

// The format's name: "NetCDF", "HDF5".
const char* formatName(FileFormat format);

// Reads what a file says of its variable (InputError naming the file and
// what is wrong: not such a file, no such variable, dimensions in another
// order, an axis unevenly spaced, axes of different spacings, times that go
// backwards).
GridVariable describeGridVariable(FileFormat format, const std::string& path, const std::string& variable);

// Reads layers [firstLayer, firstLayer + layers) of the time-th step (in
// the file's order of layers) as 32-bit floats into into, x fastest. false
// with error naming the file when it cannot.
bool readGridLayers(const GridVariable& grid, size_t time, int firstLayer, int layers, float* into,
                    std::string& error);

// The NetCDF and HDF5 libraries are not made for threads: every call into
// them, the reading ahead's and the writers' too, holds this lock.
std::mutex& gridLibraryLock();
// Turns off HDF5's printing of its errors (the lock held).
void quietHdf5();
