// NetCDF and HDF5 files: a variable (a dataset) on the run's regular grid,
// with its dimensions, its axes' coordinates and its times read from the
// file. The variable's dimensions are (z, y, x), or (time, z, y, x) with
// the steps along the time dimension, x varying fastest; a plane's lack
// the axis it stands across: (y, x) or (time, y, x) a surface, (time, z,
// x) a section y = const, (time, z, y) a section x = const; the z axis's
// coordinates (or their "positive" attribute) tell whether the layers come
// from the surface down. The two formats' rows (formats/NetcdfFormat.cpp,
// formats/Hdf5Format.cpp) share all but the library calls
// (formats/GridFileFormat.h).
#pragma once

#include "VolumeLayout.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class InputFormat;

struct GridVariable {
  const InputFormat* format = nullptr; // the row that read it
  std::string file, variable;
  int samples[3] = {}; // x, y, z
  // A plane's variable lacks the axis it stands across, held as one
  // sample: 2 a surface (y, x), 1 a section y = const (z, x), 0 a section
  // x = const (z, y); -1 a volume.
  int normal = -1;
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
  // Where a section stands along the axis it is normal to, in metres,
  // where the file states it: a scalar coordinate of that axis (CF's, a
  // variable or dataset without dimensions), or else an attribute of the
  // variable named for the axis ("x" or "y").
  std::optional<double> place;
  // The value its writer leaves where it wrote nothing (NetCDF's
  // _FillValue, else its type's default; HDF5's fill value where one is
  // defined), as read into floats: a NaN fill matches every NaN.
  bool hasFill = false;
  float fill = 0;
  // No storage was ever given to the values (HDF5): they were never written.
  bool neverStored = false;
  // The values are stored compressed (HDF5's filters, NetCDF-4's deflate):
  // a range of layers would decompress every chunk it touches again.
  bool compressed = false;

  bool isFill(float value) const;

  // "NetCDF variable speed: 32-bit float (time 22, z 100, y 375, x 750),
  // spacing 800 m from the coordinates, surface last, times 10 to 220".
  std::string text() const;
};

// The NetCDF and HDF5 libraries are not made for threads: every call into
// them, the reading ahead's and the writers' too, holds this lock.
std::mutex& gridLibraryLock();
// Turns off HDF5's printing of its errors (the lock held).
void quietHdf5();

// What the two formats' readers share.
// The plane a shape one sample thick across stands for (normal above):
// nz 1 a surface, nx 1 a section x = const, ny 1 y = const; else -1.
int planeNormalOf(const int samples[3]);
// "a surface (time, y, x)", "a section y = const (time, z, x)", "a
// volume (time, z, y, x)".
std::string gridKindText(int normal);
// InputError naming the file and its variable when it holds a volume
// where the shape wants a plane, a plane where it wants a volume, or
// another plane.
void requireKind(const GridVariable& grid, const int samples[3]);
// The axis a dimension stands for, by its coordinate's "axis" attribute or
// else by its name: 'X', 'Y', 'Z', 'T', or 0.
char axisOf(const std::string& name, const std::string& axisAttribute);
// The unit of a CF time's "units" ("seconds since 2026-01-01" -> "s").
std::string timeUnitOf(const std::string& units);
// InputError naming the file and its variable when its dimensions (x, y, z)
// are more than a grid may be: as the run file's grid, at most
// maximumSamplesASide along an axis and maximumSamples in a volume.
void boundGrid(const std::string& file, const std::string& variable, const unsigned long long samples[3]);
// The steps a file may hold along its time dimension: far beyond any
// run's saved steps.
constexpr long long maximumTimes = 1000000;
// InputError naming the file and its variable when it declares more times
// than maximumTimes, or more than its size in bytes: each step it holds
// takes a byte of the file at least (as written, its values' size;
// compressed, no method takes a step's values and their place in the
// index below a byte), and a step never written holds only fill values.
void boundTimes(const std::string& file, const std::string& variable, unsigned long long times,
                long long fileBytes);
// What the axes' coordinates say, put into the grid: x, y, z values by
// axis, the z axis's "positive" attribute, the times. InputError naming
// the axis that is unevenly spaced, a time that is not finite, or the
// times that go backwards.
void takeCoordinates(GridVariable& g, const std::vector<double> coordinate[3], const std::string& positive,
                     const std::vector<double>& times);
// A section's place as its file states it (what names it: "scalar
// variable x"), put into the grid: InputError naming the file and what
// states it when it is not a position within a grid's bounds
// (GridBounds.h).
void takePlace(GridVariable& g, double metres, const std::string& statedBy);
