#include "BasinSurface.h"

#include "RunDescription.h"

#include <algorithm>
#include <cmath>

#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkQuadricClustering.h>

BasinBins basinBins(const RunDescription& run, const FrameSize& frame)
{
  const double width = run.last(0) * run.spacing;
  const double across = basinBinPixels * width / (gridWidthInFrameHeights * frame.height);
  if (across <= run.spacing)
    return {};
  // Depth is drawn at the same scale, but the basins are shallow: half the
  // bin keeps their floors' steps.
  return {across, std::max(run.spacing, across / 2)};
}

namespace {
// Quadric clustering of the contour into the run's bins: linear in the
// triangles, so that the surface costs a fraction of the contour itself.
class vtkOndalumeBasinSurface : public vtkPolyDataAlgorithm {
public:
  static vtkOndalumeBasinSurface* New();
  vtkTypeMacro(vtkOndalumeBasinSurface, vtkPolyDataAlgorithm);
  BasinBins Bins;

protected:
  int RequestData(vtkInformation*, vtkInformationVector** inputVector, vtkInformationVector* outputVector) override
  {
    vtkPolyData* input = vtkPolyData::GetData(inputVector[0]);
    vtkPolyData* output = vtkPolyData::GetData(outputVector);
    if (this->Bins.across <= 0 || input->GetNumberOfPolys() == 0) {
      output->ShallowCopy(input);
      return 1;
    }
    double bounds[6];
    input->GetBounds(bounds);
    auto divisions = [&bounds](int axis, double bin) { return int(std::ceil((bounds[2 * axis + 1] - bounds[2 * axis]) / bin)) + 1; };
    auto clustering = vtkSmartPointer<vtkQuadricClustering>::New();
    clustering->SetInputData(input);
    clustering->AutoAdjustNumberOfDivisionsOff();
    clustering->SetNumberOfDivisions(divisions(0, this->Bins.across), divisions(1, this->Bins.across),
                                     divisions(2, this->Bins.depth));
    clustering->Update();
    output->ShallowCopy(clustering->GetOutput());
    return 1;
  }
};
vtkStandardNewMacro(vtkOndalumeBasinSurface);
}

vtkSmartPointer<vtkPolyDataAlgorithm> newBasinSurface(vtkAlgorithm* contour, const RunDescription& run,
                                                      const FrameSize& frame)
{
  auto surface = vtkSmartPointer<vtkOndalumeBasinSurface>::New();
  surface->Bins = basinBins(run, frame);
  surface->SetInputConnection(contour->GetOutputPort());
  return surface;
}
