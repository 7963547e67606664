// "Modification 1": the speed sheet sweeps down through every layer and
// back up, with a depth gauge darkening cell by cell at the right edge.
#include "DepthGauge.h"
#include "vtkOndalumeLegendBar.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <vtkProperty2D.h>

namespace {
// The sweep through the run's layers: frame by frame the sheet on the layer
// that layer k of 100 stands for (layerAt), the gauge's cells of the
// layers passed since the last frame painted.
struct Sweep {
  Scene& s;
  vtkLookupTable* depthLut;
  int previous = -1; // the layer of the last frame

  void show(int k, double shade)
  {
    const int layer = layerAt(s.run, k);
    s.surfaceSlice->SetExtent(0, s.run.last(0), 0, s.run.last(1), layer, layer);
    const int step = previous < 0 || previous == layer ? 0 : layer > previous ? 1 : -1;
    for (int l = step == 0 ? layer : previous + step;; l += step) {
      depthLut->SetTableValue(s.run.last(2) - l, shade, shade, shade, 1);
      if (l == layer)
        break;
    }
    previous = layer;
    renderTheWindow(s);
    captureFrame(s);
  }
};
}

Ptr<vtkLookupTable> newDepthTable(const RunDescription& run)
{
  // One cell per layer, labelled in km from the surface down: cell i covers
  // the depths from i to i + 1 spacings.
  const int layers = run.samples[2];
  auto depthLut = Ptr<vtkLookupTable>::New();
  depthLut->SetNumberOfTableValues(layers);
  depthLut->SetRange(0, layers * run.spacing / 1000);
  for (int i = 0; i < layers; ++i)
    depthLut->SetTableValue(i, 1, 1, 1, 1);
  return depthLut;
}

Ptr<vtkScalarBarActor> addDepthGauge(Scene& s, vtkLookupTable* table)
{
  Ptr<vtkScalarBarActor> bar = Ptr<vtkOndalumeLegendBar>::New();
  bar->SetLookupTable(table);
  bar->SetTitle("Depth (km.)");
  bar->SetOrientationToVertical();
  bar->SetNumberOfLabels(9);
  bar->SetMaximumNumberOfColors(table->GetNumberOfTableValues());
  bar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  // At the right edge, as far from it and as wide as in the 768-pixel frame
  // relative to the height.
  bar->GetPositionCoordinate()->SetValue(1 - s.widthFraction(0.15), 0.2);
  bar->SetWidth(s.widthFraction(0.1));
  bar->SetHeight(0.7);
  bar->SetTextPad(s.scaled(bar->GetTextPad()));
  bar->GetProperty()->SetOpacity(depthGaugeOpacity);
  s.mainRenderer->AddActor(bar);
  return bar;
}

void recordDepthSweep(Scene& s)
{
  const Ptr<vtkLookupTable> depthLut = newDepthTable(s.run);
  const Ptr<vtkScalarBarActor> depthBar = addDepthGauge(s, depthLut);

  // The gauge leaves with the sweep, whether it ends or fails.
  struct RemoveGauge {
    vtkRenderer* renderer;
    vtkScalarBarActor* bar;
    ~RemoveGauge() { renderer->RemoveActor(bar); }
  } removeGauge{s.mainRenderer, depthBar};

  openGrabber(s);

  // Down through the 100 layers of the default grid and back up, in the
  // same frames on any grid.
  const int black = 0, white = 1, top = layoutGrid().last(2);
  Sweep sweep{s, depthLut};
  beginMovie(s, "part4-1.mpg");
  for (int k = top; k > top / 2; --k)
    sweep.show(k, black);
  endMovie(s);

  beginMovie(s, "part4-2.mpg");
  for (int k = top / 2; k >= 0; --k)
    sweep.show(k, black);
  endMovie(s);

  beginMovie(s, "part4-3.mpg");
  for (int k = 0; k < top / 2; ++k)
    sweep.show(k, white);
  endMovie(s);

  beginMovie(s, "part4-4.mpg");
  for (int k = top / 2; k <= top; ++k)
    sweep.show(k, white);
  endMovie(s);
}
