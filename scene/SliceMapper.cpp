/*
 * Takes the bounds straight from the input's points when a geometry filter without thresholding
 * made them, and leaves an empty or other input to the superclass.
 */
#include "SliceMapper.h"

#include <vtkImageDataGeometryFilter.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

vtkStandardNewMacro(SliceMapper);

void SliceMapper::ComputeBounds()
{
  vtkPolyData* input = this->GetInput();
  auto* slice = vtkImageDataGeometryFilter::SafeDownCast(this->GetInputAlgorithm());
  if (!input || !input->GetPoints() || input->GetNumberOfCells() == 0 || !slice || slice->GetThresholdCells()) {
    Superclass::ComputeBounds();
    return;
  }
  input->GetPoints()->GetBounds(this->Bounds);
}
