// The samples of the plane a slice geometry filter cuts from a volume, as a
// 2-D image: the plane's first varying axis is the image's x, the second its
// y. The extent is the filter's, clipped as the filter clips it, so a new
// extent on the filter gives a new image at the next update. The sheet's
// texture is made from it.
//
// The whole volume is asked of upstream, as the geometry filter asks it: a
// narrower request first would make the reader read the volume twice.
#pragma once

#include <vtkImageAlgorithm.h>
#include <vtkSmartPointer.h>

class vtkImageDataGeometryFilter;

class vtkOndalumeSliceImage : public vtkImageAlgorithm {
public:
  static vtkOndalumeSliceImage* New();
  vtkTypeMacro(vtkOndalumeSliceImage, vtkImageAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The filter whose extent names the plane.
  void SetSlice(vtkImageDataGeometryFilter* slice);
  vtkImageDataGeometryFilter* GetSlice();

  // Changed when the slice's extent changes, too.
  vtkMTimeType GetMTime() override;

protected:
  vtkOndalumeSliceImage() = default;
  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  int RequestUpdateExtent(vtkInformation* request, vtkInformationVector** inputVector,
                          vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

private:
  // The plane in the volume's whole extent; false unless exactly two axes vary.
  bool Plane(const int wholeExtent[6], int extent[6], int axes[3]);
  vtkSmartPointer<vtkImageDataGeometryFilter> Slice;
};
