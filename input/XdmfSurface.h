// SeisSol's free-surface output: an XDMF file (XML) of a Temporal
// collection of Uniform grids, one a time, each of triangles (Topology),
// their points (Geometry, XYZ) and the velocity's components v1, v2, v3
// one a cell (Attributes), each attribute a HyperSlab selecting the
// time's row of a (times x cells) array. The arrays are HDF5 datasets
// ("file.h5:/mesh0/v1") or raw binary files, of the precision, number
// type and dimensions the XDMF states; a raw file may be zero-padded past
// them, and is read only as far as they go. The files it names are
// opened where it names them, a relative name from the XDMF's directory:
// they are the user's own.
//
// A run still going writes the XDMF as it goes: a file that ends inside
// the collection is read up to its last complete grid.
#pragma once

#include "CellSurface.h"

#include <string>
#include <vector>

// An array the XDMF names: an HDF5 dataset, or a raw file (dataset
// empty), of the stated dimensions, each value of bytes bytes.
struct XdmfArray {
  std::string field; // where the XDMF names it: "Grid 3, Attribute v1"
  std::string file, dataset;
  std::vector<unsigned long long> dimensions;
  enum class Type { Float, Int, UInt } type = Type::Float;
  int bytes = 4;
  bool bigEndian = false;
  unsigned long long values() const;
};

// The cells' values of one time: count values from row's column first,
// every stride-th, of a 2-D array.
struct XdmfSlab {
  XdmfArray array;
  unsigned long long row = 0, first = 0, stride = 1, count = 0;
};

struct XdmfGrid {
  double time = 0;
  unsigned long long cells = 0, points = 0;
  XdmfArray topology, geometry;
  XdmfSlab velocity[3];
};

struct XdmfSurface {
  std::string file;
  std::vector<XdmfGrid> grids;
  bool complete = true; // the collection closed, not cut short by a run still going
};

// Reads and checks the XDMF alone (not the arrays it names): InputError
// naming the file and the field otherwise (not XML, no collection, a
// topology other than triangles, an attribute missing or not a slab of one
// row, times that do not increase).
XdmfSurface readXdmfSurface(const std::string& path);

// Checks that every array a grid names is there and holds its stated
// dimensions (an HDF5 dataset of them, a raw file long enough for them):
// InputError naming the file, the field and the array otherwise.
void checkXdmfArrays(const XdmfSurface& surface, const XdmfGrid& grid);

// A grid's triangles and points (x and y).
CellSurface xdmfCells(const XdmfSurface& surface, const XdmfGrid& grid);

// A grid's speed a cell: |(v1, v2, v3)|, or |(v1, v2)| where horizontal.
std::vector<float> xdmfSpeed(const XdmfSurface& surface, const XdmfGrid& grid, bool horizontal);
