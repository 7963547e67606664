// Mirrors a volume along one axis like vtkImageFlip, for the whole-volume
// float case row by row into pooled volume memory; other cases go to
// vtkImageFlip itself.
#pragma once

#include <vtkImageFlip.h>

class vtkOndalumeVolumeFlip : public vtkImageFlip {
public:
  static vtkOndalumeVolumeFlip* New();
  vtkTypeMacro(vtkOndalumeVolumeFlip, vtkImageFlip);
  void PrintSelf(ostream& os, vtkIndent indent) override;

protected:
  vtkOndalumeVolumeFlip() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;
};
