#include "BasinSurface.h"

#include "RunDescription.h"
#include "VolumeRead.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <cmath>

#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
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
// The divisions of the bins over bounds: a bin's size at most, and a
// division more to hold the last points.
int divisionsOf(const double bounds[6], int axis, double bin)
{
  return int(std::ceil((bounds[2 * axis + 1] - bounds[2 * axis]) / bin)) + 1;
}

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
    auto divisions = [&bounds](int axis, double bin) { return divisionsOf(bounds, axis, bin); };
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

// The same clustering fed slab by slab: the reader's slabs contoured one
// after another, each slab's triangles added to the bins and let go. The
// bins' bounds are set before the first (the grid's); the clustering's
// own pipeline run would take them from a whole contour.
class vtkOndalumeSlabClustering : public vtkQuadricClustering {
public:
  static vtkOndalumeSlabClustering* New();
  vtkTypeMacro(vtkOndalumeSlabClustering, vtkQuadricClustering);
  vtkSmartPointer<vtkOndalumeVolumeFileReader> Reader;
  vtkSmartPointer<vtkFlyingEdges3D> Contour;
  int CellsPerSlab = 1;
  BasinBins Bins;
  double BinBounds[6] = {};

protected:
  vtkOndalumeSlabClustering()
  {
    // The end of the appending reads the vertices of the pipeline's
    // input: an empty one, the triangles coming from the slabs.
    this->SetInputData(vtkSmartPointer<vtkPolyData>::New());
  }

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector) override
  {
    vtkPolyData* output = vtkPolyData::GetData(outputVector);
    for (int axis = 0; axis < 3; ++axis)
      this->NumberOfDivisions[axis] = divisionsOf(this->BinBounds, axis, axis < 2 ? this->Bins.across : this->Bins.depth);
    this->StartAppend(this->BinBounds);
    this->SliceSize = vtkIdType(this->NumberOfDivisions[0]) * this->NumberOfDivisions[1];
    const bool read = this->Reader->ReadInSlabs(this->CellsPerSlab, [this](vtkImageData* slab) {
      this->Contour->SetInputData(slab);
      this->Contour->Update();
      this->Append(this->Contour->GetOutput());
      this->Contour->GetOutput()->ReleaseData();
    });
    this->Contour->RemoveAllInputConnections(0);
    this->EndAppend();
    if (!read)
      output->Initialize(); // the failure is the reader's to report
    return 1;
  }
};
vtkStandardNewMacro(vtkOndalumeSlabClustering);
}

int meshSlabCells(const RunDescription& run, const FrameSize& frame)
{
  const long long layerBytes = 4LL * run.samples[0] * run.samples[1];
  if (!run.hasMesh() || basinBins(run, frame).across <= 0 || layerBytes * run.samples[2] <= meshMemoryBudget ||
      !volumeLayersReadAlone(run.meshSource()))
    return 0;
  return int(std::max(1LL, meshMemoryBudget / 2 / layerBytes - 1));
}

long long meshReadBytes(const RunDescription& run, const FrameSize& frame)
{
  if (!run.hasMesh())
    return 0;
  const long long layerBytes = 4LL * run.samples[0] * run.samples[1];
  const int cells = meshSlabCells(run, frame);
  return cells > 0 ? 2 * layerBytes * std::min(cells + 1, run.samples[2]) : layerBytes * run.samples[2];
}

vtkSmartPointer<vtkPolyDataAlgorithm> newSlabbedBasinSurface(vtkOndalumeVolumeFileReader* reader,
                                                             vtkFlyingEdges3D* contour, const RunDescription& run,
                                                             const FrameSize& frame, int cellsPerSlab,
                                                             const double* bounds)
{
  auto surface = vtkSmartPointer<vtkOndalumeSlabClustering>::New();
  surface->Reader = reader;
  surface->Contour = contour;
  surface->CellsPerSlab = cellsPerSlab;
  surface->Bins = basinBins(run, frame);
  const double grid[6] = {run.origin[0], run.origin[0] + run.last(0) * run.spacing,
                          run.origin[1], run.origin[1] + run.last(1) * run.spacing,
                          run.origin[2], run.origin[2] + run.last(2) * run.spacing};
  std::copy(bounds ? bounds : grid, (bounds ? bounds : grid) + 6, surface->BinBounds);
  surface->AutoAdjustNumberOfDivisionsOff();
  // The bins take the contour's points alone.
  contour->ComputeNormalsOff();
  contour->ComputeScalarsOff();
  return surface;
}

vtkSmartPointer<vtkPolyDataAlgorithm> newBasinSurface(vtkAlgorithm* contour, const RunDescription& run,
                                                      const FrameSize& frame)
{
  auto surface = vtkSmartPointer<vtkOndalumeBasinSurface>::New();
  surface->Bins = basinBins(run, frame);
  surface->SetInputConnection(contour->GetOutputPort());
  return surface;
}
