// The depth sweep's gauge: a cell a layer of the run, labelled in km.
#pragma once

#include <vtkLookupTable.h>
#include <vtkScalarBarActor.h>
#include <vtkSmartPointer.h>

struct RunDescription;
struct Scene;

// The gauge's table: a white cell a layer, the top layer's first, over the
// depths from 0 to the layers' count times the spacing, in km.
vtkSmartPointer<vtkLookupTable> newDepthTable(const RunDescription& run);

// The gauge's own opacity: its cells and labels drawn at half, so that the
// gauge stays beside the picture rather than in it.
constexpr double depthGaugeOpacity = 0.5;

// The gauge of a table at the right edge of the frame, vertical, its nine
// labels scaled to the frame, at the gauge's opacity; added to the main
// renderer.
vtkSmartPointer<vtkScalarBarActor> addDepthGauge(Scene& s, vtkLookupTable* table);
