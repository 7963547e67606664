// The demo world's surface as SeisSol writes its free-surface output: one
// XDMF of every saved step naming arrays of triangles, their points and
// the velocity's components a cell, in HDF5 files (NAME_cell.h5 and
// NAME_vertex.h5) or raw binary files (NAME_cell/mesh0/v1.bin ...,
// zero-padded past their true length as SeisSol's default writer pads
// them), NAME the XDMF's path without ".xdmf".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// The XDMF's arrays are raw binary files where its name (without
// ".xdmf") says "binary", else HDF5 datasets.
bool seissolBinary(const std::string& xdmfPath);

// The grid's surfaces of speeds at the times (each nx x ny, x fastest,
// point (i, j) at (x0 + i spacing, y0 + j spacing)) as triangles, two a
// face of demo::specfemFaces (corners jittered off the grid's points),
// each cell's v1, v2, v3 the speed at its centre split along a direction
// that turns from cell to cell.
void writeSeisSolSurface(const std::string& xdmfPath, const std::vector<std::vector<float>>& surfaces,
                         const std::vector<double>& times, int nx, int ny, double spacing, double x0, double y0);

// Triangles and their velocity as SeisSol writes them: points x, y, z
// (geometry, 3 a point), corners (connect, 3 a cell), and v1, v2, v3 as
// arrays of rows x cells, time t's the row rowOf[t].
struct SeisSolCells {
  std::vector<double> geometry;
  std::vector<uint64_t> connect;
  std::vector<double> velocity[3];
  size_t rows = 0;
  std::vector<size_t> rowOf;
  std::vector<double> times;
};
void writeSeisSolCells(const std::string& xdmfPath, const SeisSolCells& cells);

} // namespace demo
