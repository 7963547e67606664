// The basin surface drawn: the iso-surface of the mesh with about as many
// triangles as the frame can show. The contour gives triangles smaller than
// a grid cell, which the pictures that show the grid whole draw a third of
// a pixel wide (the demo at 768 x 624): they add vertex work to every
// picture and nothing to it, and a finer grid gives ever more of them.
// Their corners are merged into bins a pixel or two wide, where the
// enlarged views still show them smaller than the lighting's shading.
#pragma once

#include "FrameSize.h"

#include <vtkPolyDataAlgorithm.h>
#include <vtkSmartPointer.h>

class vtkAlgorithm;
class vtkFlyingEdges3D;
class vtkOndalumeVolumeFileReader;
struct RunDescription;

// The grid's width as the views that show it whole draw it, in frame
// heights: the camera keeps its vertical angle, so the height sets it.
constexpr double gridWidthInFrameHeights = 0.44;

// The width of a bin in pixels of the grid drawn whole. The basins' edges
// keep within a pixel of the contour's, and the closest view (the zoom to
// 3.3) shows bins about four pixels wide, finer than the lighting's shading.
constexpr double basinBinPixels = 1.5;

// The bins' size in metres across (x and y) and in depth for a run drawn
// at that frame size: never below the grid's spacing (0: no merging).
struct BasinBins {
  double across = 0, depth = 0;
};
BasinBins basinBins(const RunDescription& run, const FrameSize& frame);

// The surface drawn from contour's output, made once when first drawn (the
// mesh does not change while the scene lasts).
vtkSmartPointer<vtkPolyDataAlgorithm> newBasinSurface(vtkAlgorithm* contour, const RunDescription& run,
                                                      const FrameSize& frame);

// The memory the mesh may take while the surface is made from it: a mesh
// up to this size is read and contoured whole, as it always was; a larger
// one in slabs of layers, two slabs of half of it at a time (one read
// while the other is contoured), so that the surface costs a slab, its
// contour and the surface drawn, whatever the model's size.
constexpr long long meshMemoryBudget = 256LL << 20;

// The layers of cells of a slab when the run's mesh is read in slabs, or
// 0 when it is read whole: a mesh within the budget, a frame that merges
// nothing (the contour is the surface drawn), or files whose format reads
// no range of layers alone (VolumeRead.h).
int meshSlabCells(const RunDescription& run, const FrameSize& frame);
// The bytes of the mesh held while the surface is made: the whole mesh's,
// or its two slabs' (for an estimate of a recording's peak memory).
long long meshReadBytes(const RunDescription& run, const FrameSize& frame);

// The surface drawn made from reader's volume read in slabs of
// cellsPerSlab layers of cells (vtkOndalumeVolumeFileReader::ReadInSlabs),
// each contoured by contour and its triangles merged into the run's bins
// as they come: the bins laid over the grid's bounds, a slab's triangles
// those of its cells, so that slabs meet without seams or triangles twice.
// Bounds, when given, lay the bins over those instead (over the whole
// contour's, the bins and surface of the mesh contoured whole).
vtkSmartPointer<vtkPolyDataAlgorithm> newSlabbedBasinSurface(vtkOndalumeVolumeFileReader* reader,
                                                             vtkFlyingEdges3D* contour, const RunDescription& run,
                                                             const FrameSize& frame, int cellsPerSlab,
                                                             const double* bounds = nullptr);
