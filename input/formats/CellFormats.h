// What the formats of cells that are not the grid's share (SeisSol's
// triangles, SPECFEM3D's faces): the grid's surface their values are
// sampled onto, and one sampling of the cells kept while they stay where
// they are, as a run writes them, so that they are rasterised once.
#pragma once

#include "CellSurface.h"
#include "VolumeLayout.h"

#include <functional>
#include <memory>
#include <string>

// The grid's surface of nx x ny points at the source's placement.
SurfaceGrid surfaceGridOf(const VolumeSource& source, int nx, int ny);

// The sampling of cells onto grid, the last one made again only when the
// cells or the grid change. InputError when a cell names no point, or
// when none lies over the grid: where names the file and its field,
// cellsWord what its cells are ("triangles").
std::shared_ptr<const CellSampling> coveringSampling(const CellSurface& cells, const SurfaceGrid& grid,
                                                     const std::string& where, const char* cellsWord);

// A step's surface read onto the grid's nx x ny points of shape: read
// (the file read and its cells sampled into into, returning how many
// points they cover) run with its error kept as error (false), and the
// samples not finite added to nonFinite, but for those no cell covers (no
// data by design, not a file's damage).
bool readCellsOnto(const VolumeShape& shape, float* into, std::string& error, size_t& nonFinite,
                   const std::function<size_t()>& read);
