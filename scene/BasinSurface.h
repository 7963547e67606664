// The basin surface drawn: the iso-surface of the mesh with about as many
// triangles as the frame can show. The contour gives triangles smaller than
// a grid cell, which is about a pixel of the first pictures: they add vertex
// work to every picture and nothing to it, and a finer grid gives ever more
// of them. Their corners are merged into bins a few pixels wide, where the
// enlarged views still show them smaller than the lighting's shading.
#pragma once

#include "FrameSize.h"

#include <vtkPolyDataAlgorithm.h>
#include <vtkSmartPointer.h>

class vtkAlgorithm;
struct RunDescription;

// The width of a bin in pixels of the whole grid's width across the frame.
constexpr double basinBinPixels = 2.0;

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
