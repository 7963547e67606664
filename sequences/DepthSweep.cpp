// "Modification 1": the speed sheet sweeps down through every layer and
// back up, with a depth gauge darkening cell by cell at the right edge.
#include "Grid.h"
#include "vtkOndalumeLegendBar.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <vtkProperty2D.h>

namespace {
// One frame of the sweep: the sheet on layer k, its gauge cell painted.
void showLayer(Scene& s, vtkLookupTable* depthLut, int k, double shade)
{
  s.surfaceSlice->SetExtent(0, gridLastX, 0, gridLastY, k, k);
  depthLut->SetTableValue(gridLastZ - k, shade, shade, shade, 1);
  renderTheWindow(s);
  captureFrame(s);
}
}

void recordDepthSweep(Scene& s)
{
  auto depthLut = Ptr<vtkLookupTable>::New();
  depthLut->SetNumberOfTableValues(100);
  depthLut->SetRange(0, 80);
  for (int i = 0; i < 100; ++i)
    depthLut->SetTableValue(i, 1, 1, 1, 1);
  Ptr<vtkScalarBarActor> depthBar = Ptr<vtkOndalumeLegendBar>::New();
  depthBar->SetLookupTable(depthLut);
  depthBar->SetTitle("Depth (km.)");
  depthBar->SetOrientationToVertical();
  depthBar->SetNumberOfLabels(9);
  depthBar->SetMaximumNumberOfColors(100); // one cell per layer
  depthBar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  // At the right edge, as far from it and as wide as in the 768-pixel frame
  // relative to the height.
  depthBar->GetPositionCoordinate()->SetValue(1 - s.widthFraction(0.15), 0.2);
  depthBar->SetWidth(s.widthFraction(0.1));
  depthBar->SetHeight(0.7);
  depthBar->SetTextPad(s.scaled(depthBar->GetTextPad()));
  depthBar->GetProperty()->SetOpacity(0.5);
  s.mainRenderer->AddActor(depthBar);

  // The gauge leaves with the sweep, whether it ends or fails.
  struct RemoveGauge {
    vtkRenderer* renderer;
    vtkScalarBarActor* bar;
    ~RemoveGauge() { renderer->RemoveActor(bar); }
  } removeGauge{s.mainRenderer, depthBar};

  openGrabber(s);

  const int black = 0, white = 1;
  beginMovie(s, "part4-1.mpg");
  for (int k = gridLastZ; k > gridLastZ / 2; --k)
    showLayer(s, depthLut, k, black);
  endMovie(s);

  beginMovie(s, "part4-2.mpg");
  for (int k = gridLastZ / 2; k >= 0; --k)
    showLayer(s, depthLut, k, black);
  endMovie(s);

  beginMovie(s, "part4-3.mpg");
  for (int k = 0; k < gridLastZ / 2; ++k)
    showLayer(s, depthLut, k, white);
  endMovie(s);

  beginMovie(s, "part4-4.mpg");
  for (int k = gridLastZ / 2; k <= gridLastZ; ++k)
    showLayer(s, depthLut, k, white);
  endMovie(s);
}
