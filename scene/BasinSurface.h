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
