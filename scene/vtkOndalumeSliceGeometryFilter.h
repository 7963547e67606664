// The geometry of one slice of an image: the same quads, points and point
// data as vtkImageDataGeometryFilter gives for a plane, built with bulk
// copies instead of one virtual call per point. Other extents (lines,
// points, blocks) and the thresholding options go to the base class.
//
// Moving the plane through the image (a depth sweep) keeps the shape of the
// sheet: the quads are then kept as they are, so that the mapper need not
// rebuild its index buffer, and the points and values are rewritten in
// place. An output taken from an earlier update therefore changes with the
// next one; deep-copy it to keep it.
//
// With OutputTexturedQuad on, a plane is given as one quad instead, from
// the first sample to the last, with texture coordinates on the centres of
// the corner samples: an image of the plane's samples (vtkOndalumeSliceImage)
// as a linearly interpolated texture then shows the colours the sample quads
// show, for a fraction of the drawing.
#pragma once

#include <vtkImageDataGeometryFilter.h>
#include <vtkSmartPointer.h>

class vtkCellArray;
class vtkFloatArray;
class vtkPoints;

class vtkOndalumeSliceGeometryFilter : public vtkImageDataGeometryFilter {
public:
  static vtkOndalumeSliceGeometryFilter* New();
  vtkTypeMacro(vtkOndalumeSliceGeometryFilter, vtkImageDataGeometryFilter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  vtkSetMacro(OutputTexturedQuad, vtkTypeBool);
  vtkGetMacro(OutputTexturedQuad, vtkTypeBool);
  vtkBooleanMacro(OutputTexturedQuad, vtkTypeBool);

  // The extent requested of an image of the given dimensions, clipped as
  // vtkImageDataGeometryFilter clips it. True when it is a plane: exactly
  // two axes vary; axes then holds the first varying axis, the second, and
  // the flat one.
  static bool ClipToPlane(const int requested[6], const int dims[3], int extent[6], int axes[3]);

protected:
  vtkOndalumeSliceGeometryFilter() = default;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

private:
  vtkTypeBool OutputTexturedQuad = 0;
  vtkSmartPointer<vtkPoints> Points;
  vtkSmartPointer<vtkFloatArray> Values; // the single float array of the input
  vtkSmartPointer<vtkCellArray> Quads;
  int QuadsShape[2] = {0, 0}; // the points along the two axes of Quads
};
