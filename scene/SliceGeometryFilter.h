// The geometry of one slice of an image: the same quads, points and point
// data as vtkImageDataGeometryFilter gives for a plane, built with bulk
// copies instead of one virtual call per point. Other extents (lines,
// points, blocks) and the thresholding options go to the base class.
#pragma once

#include <vtkImageDataGeometryFilter.h>

class SliceGeometryFilter : public vtkImageDataGeometryFilter {
public:
  static SliceGeometryFilter* New();
  vtkTypeMacro(SliceGeometryFilter, vtkImageDataGeometryFilter);

protected:
  SliceGeometryFilter() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;
};
