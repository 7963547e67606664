#include "CellFormats.h"

#include "InputError.h"
#include "MessageText.h"

#include <cmath>
#include <mutex>
#include <stdexcept>

SurfaceGrid surfaceGridOf(const VolumeSource& source, int nx, int ny)
{
  return {nx, ny, source.placement.spacing, source.placement.x0, source.placement.y0};
}

namespace {

bool sameGrid(const SurfaceGrid& a, const SurfaceGrid& b)
{
  return a.nx == b.nx && a.ny == b.ny && a.spacing == b.spacing && a.x0 == b.x0 && a.y0 == b.y0;
}

std::shared_ptr<const CellSampling> samplingOf(const CellSurface& cells, const SurfaceGrid& grid)
{
  static std::mutex lock;
  static CellSurface lastCells;
  static SurfaceGrid lastGrid;
  static std::shared_ptr<const CellSampling> last;
  {
    std::lock_guard<std::mutex> held(lock);
    if (last && sameGrid(lastGrid, grid) && lastCells.cornersPerCell == cells.cornersPerCell &&
        lastCells.x == cells.x && lastCells.y == cells.y && lastCells.corners == cells.corners)
      return last;
  }
  std::shared_ptr<const CellSampling> made;
  try {
    made = std::make_shared<const CellSampling>(cells, grid);
  } catch (const std::invalid_argument& e) {
    throw InputError(e.what());
  }
  std::lock_guard<std::mutex> held(lock);
  lastCells = cells;
  lastGrid = grid;
  last = made;
  return made;
}

} // namespace

std::shared_ptr<const CellSampling> coveringSampling(const CellSurface& cells, const SurfaceGrid& grid,
                                                     const std::string& where, const char* cellsWord)
{
  std::shared_ptr<const CellSampling> sampling = samplingOf(cells, grid);
  if (sampling->covered() == 0)
    throw InputError(where + ": none of its " + std::to_string(cells.cells()) + " " + cellsWord +
                     " lies over the grid's surface (x from " + shortNumber(grid.x0) + " m, y from " +
                     shortNumber(grid.y0) + " m, " + std::to_string(grid.nx) + " x " + std::to_string(grid.ny) +
                     " points " + shortNumber(grid.spacing) + " m apart)");
  return sampling;
}

bool readCellsOnto(const VolumeShape& shape, float* into, std::string& error, size_t& nonFinite,
                   const std::function<size_t()>& read)
{
  size_t covered = 0;
  try {
    covered = read();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  const size_t count = size_t(shape.nx) * size_t(shape.ny);
  size_t notFinite = 0;
  for (size_t n = 0; n < count; ++n)
    notFinite += !std::isfinite(into[n]);
  nonFinite += notFinite - (count - covered);
  return true;
}
