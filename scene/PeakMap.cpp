#include "PeakMap.h"

#include "ColourMaps.h"
#include "RunDescription.h"
#include "Scene.h"
#include "SurfaceLayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <vtkFloatArray.h>
#include <vtkPointData.h>
#include <vtkProperty.h>

void PeakField::raise(const std::vector<float>& layer)
{
  // The first layer is copied whole and fixes the size that later layers must have.
  if (steps_ == 0)
    peak_ = layer;
  else if (layer.size() != peak_.size())
    throw std::invalid_argument("a surface layer of " + std::to_string(layer.size()) + " samples for a peak of " +
                                std::to_string(peak_.size()));
  else
    for (size_t i = 0; i < layer.size(); ++i)
      if (layer[i] > peak_[i] || std::isnan(peak_[i]))
        peak_[i] = layer[i];
  ++steps_;
}

PeakField peakUpTo(const RunDescription& run, size_t last)
{
  PeakField peak;
  // A last beyond the run's end stops at the final step; each call reads all the layers again from
  // the first.
  for (size_t i = 0; i <= last && i < run.steps.size(); ++i)
    peak.raise(readSurfaceLayer(run, i));
  return peak;
}

PeakField runPeak(const RunDescription& run)
{
  std::vector<float> saved = readSurfacePeak(run);
  if (saved.empty())
    return peakUpTo(run, run.steps.size() - 1);
  PeakField peak;
  peak.raise(saved);
  return peak;
}

std::string peakLegendTitle(const RunDescription& run)
{
  // The ShakeMap palette takes speeds of no named unit as m/s.
  const std::string named = run.speedUnit.empty() && run.colours == "shakemap" ? "m/s" : run.speedUnit;
  const std::string unit = named.empty() ? "" : named + ", ";
  return "Peak speed at the surface (" + unit + "log scale; at the saved steps)";
}

void peakRange(const RunDescription& run, double range[2])
{
  if (run.colours == "shakemap") {
    // Limits in cm/s are divided by the unit's size in cm/s: for m/s, a factor of 100, they become
    // 0.0002 and 3.
    const double cm = centimetresPerSecond(run.speedUnit);
    range[0] = 0.02 / cm;
    range[1] = 300 / cm;
    return;
  }
  // A speed scale of 0.001 to 10 starts at 0.01 here, while one of 1 to 10 keeps its own lower
  // end.
  range[0] = std::max(run.speedRange[0], run.speedRange[1] / 1000);
  range[1] = run.speedRange[1];
}

void buildPeakMap(Scene& s)
{
  if (s.peakField)
    return;
  const RunDescription& run = s.run;
  // The surface layer's samples at the surface's place in the volume.
  s.peakField = Ptr<vtkImageData>::New();
  s.peakField->SetExtent(0, run.last(0), 0, run.last(1), 0, 0);
  s.peakField->SetSpacing(run.spacing, run.spacing, run.spacing);
  s.peakField->SetOrigin(run.origin[0], run.origin[1], run.origin[2] + run.last(2) * run.spacing);
  s.peakField->AllocateScalars(VTK_FLOAT, 1);
  s.peakField->GetPointData()->GetScalars()->SetName("peak speed");
  s.peakField->GetPointData()->GetScalars()->Fill(0);
  s.peakSource = Ptr<vtkTrivialProducer>::New();
  s.peakSource->SetOutput(s.peakField);

  double range[2];
  peakRange(run, range);
  s.peakLut = Ptr<vtkLookupTable>::New();
  applyColourMap(s.peakLut, run.colours, range, centimetresPerSecond(run.speedUnit));
  s.peakLut->SetNanColor(s.peakLut->GetTableValue(0));

  s.peakActor = Ptr<vtkActor>::New();
  s.peakSlice = newSheet(s.peakSource, s.peakLut, s.peakActor);
  s.peakSlice->SetExtent(0, run.last(0), 0, run.last(1), 0, 0);
  s.peakMapper = Ptr<vtkOndalumeSliceMapper>::New();
  s.peakMapper->SetInputConnection(s.peakSlice->GetOutputPort());
  s.peakMapper->SetLookupTable(s.peakLut);
  s.peakMapper->SetScalarRange(range[0], range[1]);
  s.peakMapper->ScalarVisibilityOn();
  s.peakActor->SetMapper(s.peakMapper);

  s.peakBorderActor = Ptr<vtkActor>::New();
  s.peakBorderActor->SetMapper(s.borderMapper);
  placeBorder(s.peakBorderActor, run);
  s.peakBorderActor->GetProperty()->SetColor(1, 0, 0);
  s.peakBorderActor->GetProperty()->SetLineWidth(float(s.scale()));

  // Laid out as the speed legend is.
  s.peakBar = Ptr<vtkOndalumeLegendBar>::New();
  s.peakBar->SetLookupTable(s.peakLut);
  s.peakBar->SetTitle(peakLegendTitle(run).c_str());
  s.peakBar->SetOrientationToHorizontal();
  s.peakBar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  s.peakBar->GetPositionCoordinate()->SetValue(0.05, 0.11);
  s.peakBar->SetWidth(0.9);
  s.peakBar->SetHeight(0.07);
  s.peakBar->SetMaximumNumberOfColors(int(s.peakLut->GetNumberOfTableValues()));
  s.peakBar->SetTextPad(s.scaled(s.peakBar->GetTextPad()));
}

void showPeak(Scene& s, const PeakField& peak)
{
  buildPeakMap(s);
  auto* values = vtkFloatArray::SafeDownCast(s.peakField->GetPointData()->GetScalars());
  // The image has one value for each x and y sample, so a field with no layer taken in, or from
  // another grid, is refused before the copy.
  if (peak.values().size() != size_t(values->GetNumberOfValues()))
    throw std::invalid_argument("a peak field of the wrong size for the grid");
  std::copy(peak.values().begin(), peak.values().end(), values->GetPointer(0));
  // Writing through the raw pointer doesn't change the modification times, so without these two
  // calls the pipeline would go on showing the previous peak.
  values->Modified();
  s.peakField->Modified();
}
