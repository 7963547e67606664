// How a set of volume files lays out its values, as the simulation codes
// write them: a header to skip, Fortran record markers, the order of the
// layers, 32- or 64-bit floats in either byte order, several values per
// grid point, several saved steps per file. The default is the plain
// layout: headerless big-endian 32-bit floats, x fastest, the surface
// layer last, one volume a file.
#pragma once

#include <string>
#include <vector>

// Grids larger than these are refused as a mistake, whether the run file or
// a file's own dimensions give them: samples along one axis, and in one
// volume.
constexpr long long maximumSamplesASide = 1000000;
constexpr long long maximumSamples = 2000000000LL;

// What a file set's files are, as a row of the table of formats
// (InputFormat.h): raw values, described by the run, or files that
// describe themselves.
class InputFormat;
// The raw format's row, the default.
const InputFormat* defaultInputFormat();

struct VolumeLayout {
  const InputFormat* format = defaultInputFormat();
  bool bigEndian = true;
  int valueBytes = 4;        // 4: 32-bit floats, 8: 64-bit
  long long headerBytes = 0; // skipped at the start of each file
  // Each volume is one Fortran unformatted record: its length in bytes, as
  // a 4-byte integer in the file's byte order, before and after it.
  bool recordMarkers = false;
  bool surfaceFirst = false; // the layers from the surface down (else up to it)
  int valuesPerPoint = 1;    // e.g. vp, vs and density at each point
  int value = 0;             // the one the file set means, from 0
  int stepsPerFile = 1;      // consecutive saved steps packed in a file
  std::string variable;      // NetCDF's variable or HDF5's dataset
  // The points of a face of a surface of faces (SPECFEM3D's moviedata):
  // its 4 corners, or all its n x n points, row by row (n = 2 to 10).
  int facePoints = 4;

  // The format's run-file name: "raw", "sw4", "netcdf", "hdf5".
  const char* formatName() const;

  // The bytes of one volume's values (a record), of the grid's samples.
  long long recordBytes(long long samples) const { return samples * valuesPerPoint * valueBytes; }
  // From one volume's first value to the next one's.
  long long volumeStride(long long samples) const { return recordBytes(samples) + (recordMarkers ? 8 : 0); }
  // Where the values of the volume-th volume of a file start.
  long long valuesOffset(long long samples, int volume) const
  {
    return headerBytes + volume * volumeStride(samples) + (recordMarkers ? 4 : 0);
  }
  // The size of a file of that many volumes.
  long long fileBytes(long long samples, int volumes) const
  {
    return headerBytes + volumes * volumeStride(samples);
  }
  // The values are the grid's own 32-bit floats, one a sample, in the
  // order the volume holds them in memory but for the byte order.
  bool plainValues() const { return valueBytes == 4 && valuesPerPoint == 1; }

  // As the format tells it: "64-bit little-endian, surface first, header
  // 1024 bytes, Fortran records, value 2 of 3 a point" (the defaults are
  // not named but the value size and byte order), "SW4 volume images",
  // "NetCDF variable speed".
  std::string text() const;
  bool operator==(const VolumeLayout& o) const;
  bool operator!=(const VolumeLayout& o) const { return !(*this == o); }
};

// How the speed of a step is made from its files.
enum class SpeedFrom {
  Magnitude,  // one file set holds the speed itself
  Components, // |v| = sqrt(vx^2 + vy^2 + vz^2) of three file sets
  Horizontal, // sqrt(vx^2 + vy^2) of the first two
};

struct SavedPlane;

// Where the grid's surface points stand, for files of cells of their own
// sampled onto it (CellSurface.h): the spacing and the first point's x, y.
struct GridPlacement {
  double spacing = 0;
  double x0 = 0, y0 = 0;
  bool operator==(const GridPlacement& o) const { return spacing == o.spacing && x0 == o.x0 && y0 == o.y0; }
};

// The bytes one volume is read from: one file, or one file per velocity
// component, each holding the volume as the volume-th of the file.
struct VolumeSource {
  std::vector<std::string> files;
  int volume = 0;
  VolumeLayout layout;
  SpeedFrom from = SpeedFrom::Magnitude;

  // The files read: all but the vertical component for the horizontal speed.
  // The horizontal speed reads x's and y's, or one file of every component.
  size_t filesRead() const { return from == SpeedFrom::Horizontal && files.size() > 2 ? 2 : files.size(); }
  std::vector<std::string> readFiles() const { return {files.begin(), files.begin() + long(filesRead())}; }
  // The volume as messages name it: "DIR/x.bin", "DIR/x.bin (volume 3)",
  // "DIR/vx.bin, DIR/vy.bin, DIR/vz.bin (volume 3)".
  std::string name() const;

  // Where the top layer comes from when files of the surface alone hold
  // it (none: from the volume's), and where walls (x = const) come from
  // when files of a section alone hold them (SavedPlane).
  std::vector<SavedPlane> surface; // at most one
  std::vector<SavedPlane> walls;
  // Why no more than the surface can be read, when the run did not save
  // the volume of this step: "step 30: the run saves the surface only".
  std::string unsaved;
  // The grid's placement, for a plane's files that are not on its points.
  GridPlacement placement;

  bool operator==(const VolumeSource& o) const;
  bool operator!=(const VolumeSource& o) const { return !(*this == o); }
};

// A plane saved as files of its own: a volume one sample thick of every
// decimation[0]-th point along the plane's first axis and [1]-th along its
// second, from the first (VolumeRead.h resamples it onto the grid); a
// wall's at x index column.
struct SavedPlane {
  VolumeSource source;
  int decimation[2] = {1, 1};
  int column = 0;
  bool operator==(const SavedPlane& o) const
  {
    return source == o.source && decimation[0] == o.decimation[0] && decimation[1] == o.decimation[1] &&
           column == o.column;
  }
};

inline bool VolumeSource::operator==(const VolumeSource& o) const
{
  return files == o.files && volume == o.volume && layout == o.layout && from == o.from && surface == o.surface &&
         walls == o.walls && unsaved == o.unsaved && placement == o.placement;
}

// Fortran splits records over 2 GiB into subrecords; those are not read.
constexpr long long maximumRecordBytes = 0x7fffffffLL;

// The grid's samples along x, y and z, and whether a layer's rows are
// kept in the file's order (lowerLeft) or reversed (the first row of the
// file becomes the layer's last).
struct VolumeShape {
  int nx = 0, ny = 0, nz = 0;
  bool lowerLeft = true;
  long long samples() const { return (long long)nx * ny * nz; }
};
