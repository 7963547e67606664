#include "CellSurface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace {
// A triangle's corners in grid units from the grid's first point.
struct Triangle {
  double ax, ay, bx, by, cx, cy;
};
} // namespace

CellSampling::CellSampling(const CellSurface& cells, const SurfaceGrid& grid) : grid_(grid), held_(grid.points())
{
  const int per = cells.cornersPerCell;
  if (per != 3 && per != 4)
    throw std::invalid_argument("cells of " + std::to_string(per) + " corners: expected 3 or 4");
  if (!(grid.spacing > 0) || grid.nx < 1 || grid.ny < 1)
    throw std::invalid_argument("a surface grid of no points");
  const size_t points = cells.points();
  for (uint32_t corner : cells.corners)
    if (corner >= points)
      throw std::invalid_argument("a cell's corner " + std::to_string(corner) + " of " + std::to_string(points) +
                                  " points");
  const double h = grid.spacing;
  // An edge's test is widened by a little of the grid's spacing: a grid
  // point on the edge of the surface is inside, whatever the rounding.
  const double slack = 1e-9;
  const auto rasterise = [&](uint32_t cell, uint32_t a, uint32_t b, uint32_t c) {
    const Triangle t{(cells.x[a] - grid.x0) / h, (cells.y[a] - grid.y0) / h, (cells.x[b] - grid.x0) / h,
                     (cells.y[b] - grid.y0) / h, (cells.x[c] - grid.x0) / h, (cells.y[c] - grid.y0) / h};
    const double area = (t.bx - t.ax) * (t.cy - t.ay) - (t.cx - t.ax) * (t.by - t.ay);
    if (!(std::fabs(area) > 0))
      return; // degenerate (or not finite): holds no point of its own
    const double lowX = std::min({t.ax, t.bx, t.cx}), highX = std::max({t.ax, t.bx, t.cx});
    const double lowY = std::min({t.ay, t.by, t.cy}), highY = std::max({t.ay, t.by, t.cy});
    if (!(highX >= -slack && lowX <= grid.nx - 1 + slack && highY >= -slack && lowY <= grid.ny - 1 + slack))
      return; // off the grid
    const double i0 = std::max(0.0, std::ceil(lowX - slack)), i1 = std::min(double(grid.nx - 1), std::floor(highX + slack));
    const double j0 = std::max(0.0, std::ceil(lowY - slack)), j1 = std::min(double(grid.ny - 1), std::floor(highY + slack));
    const double inverse = 1 / area;
    for (int j = int(j0); j <= int(j1) && j0 <= j1; ++j)
      for (int i = int(i0); i <= int(i1) && i0 <= i1; ++i) {
        // Barycentric weights of a and b; c takes the rest.
        const double wa = ((t.bx - i) * (t.cy - j) - (t.cx - i) * (t.by - j)) * inverse;
        const double wb = ((t.cx - i) * (t.ay - j) - (t.ax - i) * (t.cy - j)) * inverse;
        const double wc = 1 - wa - wb;
        if (wa < -slack || wb < -slack || wc < -slack)
          continue;
        Held& at = held_[size_t(j) * size_t(grid.nx) + size_t(i)];
        at.cell = cell;
        at.corner[0] = a;
        at.corner[1] = b;
        at.corner[2] = c;
        at.weight[0] = float(wa);
        at.weight[1] = float(wb);
      }
  };
  const size_t count = cells.cells();
  for (size_t cell = 0; cell < count; ++cell) {
    const uint32_t* k = cells.corners.data() + cell * size_t(per);
    rasterise(uint32_t(cell), k[0], k[1], k[2]);
    if (per == 4)
      rasterise(uint32_t(cell), k[0], k[2], k[3]);
  }
  covered_ = size_t(std::count_if(held_.begin(), held_.end(), [](const Held& h) { return h.cell != noCell; }));
}

void CellSampling::sample(const float* values, bool perCell, float* into) const
{
  const float none = std::numeric_limits<float>::quiet_NaN();
  const size_t count = held_.size();
  for (size_t n = 0; n < count; ++n) {
    const Held& at = held_[n];
    if (at.cell == noCell)
      into[n] = none;
    else if (perCell)
      into[n] = values[at.cell];
    else {
      // A weight of 1 gives the corner's value as it is.
      const float a = values[at.corner[0]], b = values[at.corner[1]], c = values[at.corner[2]];
      const float wc = 1 - at.weight[0] - at.weight[1];
      into[n] = at.weight[0] == 1 ? a : at.weight[1] == 1 ? b : wc == 1 ? c : at.weight[0] * a + at.weight[1] * b + wc * c;
    }
  }
}
