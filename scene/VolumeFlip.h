// Mirrors a volume along one axis like vtkImageFlip, for the whole-volume
// float case row by row into pooled volume memory; other cases go to
// vtkImageFlip itself.
#pragma once

#include <vtkImageFlip.h>

class VolumeFlip : public vtkImageFlip {
public:
  static VolumeFlip* New();
  vtkTypeMacro(VolumeFlip, vtkImageFlip);

protected:
  VolumeFlip() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;
};
