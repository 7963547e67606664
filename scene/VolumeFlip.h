// Mirrors a volume along one axis like vtkImageFlip, for the whole-volume
// float case row by row into an output buffer that is kept from one update
// to the next; other cases go to vtkImageFlip itself.
#pragma once

#include <vtkFloatArray.h>
#include <vtkImageFlip.h>
#include <vtkSmartPointer.h>

class vtkImageData;

class VolumeFlip : public vtkImageFlip {
public:
  static VolumeFlip* New();
  vtkTypeMacro(VolumeFlip, vtkImageFlip);

protected:
  VolumeFlip() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

private:
  vtkSmartPointer<vtkFloatArray> Volume;
};

// Gives an image the extent and a float scalar array of its size, reusing
// buffer when it already has that size. A 112 MB volume allocated afresh
// costs a page fault per page on first touch; a kept one does not.
float* attachKeptScalars(vtkImageData* image, const int extent[6], vtkSmartPointer<vtkFloatArray>& buffer,
                         const char* name);
