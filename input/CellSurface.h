// A surface of cells that are not the run's grid, triangles or quads, as
// the codes that compute on unstructured or spectral-element meshes write
// it, sampled onto the grid's surface: each grid point takes the value
// interpolated in the cell that holds it, a point outside every cell NaN
// (no data: drawn as such, and skipped by the peak). A quad is taken as
// the two triangles (0, 1, 2) and (0, 2, 3) of its corners in order,
// each interpolated linearly (barycentric): exact for a field linear in
// the cell, and no harder than triangles to rasterise.
//
// Any reader of such a surface feeds this unit: it fills a CellSurface
// with the points and cells of its file, builds a CellSampling of it on
// the run's grid once for as long as the cells stay the same, and samples
// each time's values (one a point, or one a cell) through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The cells: point p at (x[p], y[p]) in metres, on the grid's axes; cell c
// the points corners[c * cornersPerCell + n], n from 0, around its edge in
// either sense.
struct CellSurface {
  int cornersPerCell = 3; // 3 or 4
  std::vector<double> x, y;
  std::vector<uint32_t> corners;
  size_t cells() const { return corners.size() / size_t(cornersPerCell); }
  size_t points() const { return x.size(); }
};

// The grid's surface: nx x ny points, x fastest, point (i, j) at (x0 + i
// spacing, y0 + j spacing).
struct SurfaceGrid {
  int nx = 0, ny = 0;
  double spacing = 0;
  double x0 = 0, y0 = 0;
  size_t points() const { return size_t(nx) * size_t(ny); }
};

// What a grid point is given: the corners of the triangle that holds it
// and the weights of the first two (the third's is what they leave), and
// the cell; none (cell noCell) outside every cell.
class CellSampling {
public:
  static constexpr uint32_t noCell = 0xffffffffu;
  // Rasterises every cell over the grid points of its bounding box. A
  // point on an edge two cells share takes the later's value (the same
  // there, but for rounding). The cells' corners must name the surface's
  // points (std::invalid_argument otherwise).
  CellSampling(const CellSurface& cells, const SurfaceGrid& grid);
  // The grid points some cell holds.
  size_t covered() const { return covered_; }
  const SurfaceGrid& grid() const { return grid_; }
  // The grid's values (grid().points() floats) from values at the
  // surface's points, or (perCell) one a cell; NaN where no cell is.
  void sample(const float* values, bool perCell, float* into) const;

private:
  struct Held {
    uint32_t cell = noCell;
    uint32_t corner[3] = {};
    float weight[2] = {};
  };
  SurfaceGrid grid_;
  std::vector<Held> held_;
  size_t covered_ = 0;
};
