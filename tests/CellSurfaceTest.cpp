// Cells of a surface of their own sampled onto the grid's points: each
// point the value interpolated in the triangle (or the half of a quad)
// that holds it, NaN outside every cell; a field linear over the cells is
// the same at every point whatever the cells.
#include "CellSurface.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {
// 5 x 4 points 10 m apart from (100, 200).
const SurfaceGrid grid{5, 4, 10, 100, 200};

// Cells of corners given in grid units.
CellSurface cellsOf(int per, const std::vector<std::pair<double, double>>& corners)
{
  CellSurface cells;
  cells.cornersPerCell = per;
  for (const auto& [u, v] : corners) {
    cells.corners.push_back(uint32_t(cells.x.size()));
    cells.x.push_back(grid.x0 + u * grid.spacing);
    cells.y.push_back(grid.y0 + v * grid.spacing);
  }
  return cells;
}

constexpr float none = NAN;

float linear(double u, double v)
{
  return float(1 + 2 * u + 3 * v);
}
} // namespace

TEST(CellSurface, EachPointTakesTheValueOfTheCellThatHoldsIt)
{
  const struct {
    const char* name;
    CellSurface cells;
    bool perCell;
    std::vector<float> values;
    // What point (i, j) may be: one of these values (NaN: no data).
    std::function<std::vector<float>(int, int)> expected;
  } rows[] = {
    // Its corners on grid points take their values as they are.
    {"a triangle over part of the grid", cellsOf(3, {{0, 0}, {4, 0}, {0, 3}}), false,
     {linear(0, 0), linear(4, 0), linear(0, 3)},
     [](int i, int j) { return std::vector<float>{3 * i + 4 * j <= 12 ? linear(i, j) : none}; }},
    {"the same turning the other way", cellsOf(3, {{0, 3}, {4, 0}, {0, 0}}), false,
     {linear(0, 3), linear(4, 0), linear(0, 0)},
     [](int i, int j) { return std::vector<float>{3 * i + 4 * j <= 12 ? linear(i, j) : none}; }},
    // A quad past the grid's edges, off its points: a linear field whole.
    {"a quad over the whole grid", cellsOf(4, {{-0.5, -0.5}, {4.5, -0.2}, {4.3, 3.4}, {-0.2, 3.1}}), false,
     {linear(-0.5, -0.5), linear(4.5, -0.2), linear(4.3, 3.4), linear(-0.2, 3.1)},
     [](int i, int j) { return std::vector<float>{linear(i, j)}; }},
    // Its halves (0, 1, 2) and (0, 2, 3): the second holds (0, 3).
    {"a quad's halves", cellsOf(4, {{0, 0}, {4, 0}, {4, 3}, {0, 3}}), false, {0, 0, 0, 6},
     [](int i, int j) { return std::vector<float>{i == 0 && j == 3 ? 6.0f : i * 3 <= j * 4 ? 2.0f * (j - 3 * i / 4.0f) : 0.0f}; }},
    // One value a cell; on the diagonal both share, either.
    {"values a cell", cellsOf(3, {{0, 0}, {4, 0}, {4, 3}, {0, 0}, {4, 3}, {0, 3}}), true, {7, 9},
     [](int i, int j) {
       return 3 * i == 4 * j ? std::vector<float>{7, 9} : std::vector<float>{3 * i > 4 * j ? 7.0f : 9.0f};
     }},
    // Exactly the grid's rectangle: its edges' points are inside.
    {"the grid's edges", cellsOf(3, {{0, 0}, {4, 0}, {4, 3}, {0, 0}, {4, 3}, {0, 3}}), false,
     {linear(0, 0), linear(4, 0), linear(4, 3), linear(0, 0), linear(4, 3), linear(0, 3)},
     [](int i, int j) { return std::vector<float>{linear(i, j)}; }},
    {"cells off the grid", cellsOf(4, {{10, 0}, {14, 0}, {14, 3}, {10, 3}}), false, {1, 1, 1, 1},
     [](int, int) { return std::vector<float>{none}; }},
    // Points on a line hold nothing.
    {"a flat triangle", cellsOf(3, {{0, 0}, {2, 0}, {4, 0}}), false, {1, 1, 1},
     [](int, int) { return std::vector<float>{none}; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const CellSampling sampling(row.cells, grid);
    std::vector<float> got(grid.points(), -1.0f);
    sampling.sample(row.values.data(), row.perCell, got.data());
    size_t covered = 0;
    for (int j = 0; j < grid.ny; ++j)
      for (int i = 0; i < grid.nx; ++i) {
        const float value = got[size_t(j) * size_t(grid.nx) + size_t(i)];
        const std::vector<float> may = row.expected(i, j);
        covered += !std::isnan(may.front());
        bool matches = false;
        for (float m : may)
          matches = matches || (std::isnan(m) ? std::isnan(value) : std::fabs(value - m) <= 1e-5f * std::fabs(m) + 1e-6f);
        EXPECT_TRUE(matches) << "at (" << i << ", " << j << "): " << value << ", expected " << may.front();
      }
    EXPECT_EQ(sampling.covered(), covered);
  }
}

// A field linear in x and y over many cells that do not line up with the
// grid: every point the field's, none left out.
TEST(CellSurface, ALinearFieldOverCellsOffTheGridIsTheFieldAtEveryPoint)
{
  const SurfaceGrid fine{41, 23, 25, -500, 300};
  CellSurface cells;
  cells.cornersPerCell = 4;
  // A lattice of 7 x 5 nodes over the grid, its inner nodes moved about.
  const int na = 7, nb = 5;
  const auto node = [&](int a, int b, int axis) {
    const double along = axis == 0 ? 40.0 / na * a : 22.0 / nb * b;
    const bool inner = a > 0 && a < na && b > 0 && b < nb;
    return along + (inner ? 0.35 * std::sin(3.0 * a + 7.0 * b + axis) : 0.0);
  };
  std::vector<float> values;
  for (int b = 0; b < nb; ++b)
    for (int a = 0; a < na; ++a)
      for (const auto& c : {std::pair{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}}) {
        const double u = node(c.first, c.second, 0), v = node(c.first, c.second, 1);
        cells.corners.push_back(uint32_t(cells.x.size()));
        cells.x.push_back(fine.x0 + u * fine.spacing);
        cells.y.push_back(fine.y0 + v * fine.spacing);
        values.push_back(linear(u, v));
      }
  const CellSampling sampling(cells, fine);
  EXPECT_EQ(sampling.covered(), fine.points());
  std::vector<float> got(fine.points());
  sampling.sample(values.data(), false, got.data());
  for (int j = 0; j < fine.ny; ++j)
    for (int i = 0; i < fine.nx; ++i)
      ASSERT_NEAR(got[size_t(j) * size_t(fine.nx) + size_t(i)], linear(i, j), 2e-5 * linear(i, j))
        << "at (" << i << ", " << j << ")";
}

TEST(CellSurface, CornersOfNoPointAreRefused)
{
  CellSurface cells = cellsOf(3, {{0, 0}, {4, 0}, {0, 3}});
  cells.corners[2] = 3;
  EXPECT_THROW(CellSampling(cells, grid), std::invalid_argument);
  cells = cellsOf(3, {{0, 0}, {4, 0}, {0, 3}});
  cells.cornersPerCell = 5;
  EXPECT_THROW(CellSampling(cells, grid), std::invalid_argument);
}
