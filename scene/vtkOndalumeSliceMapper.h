// The mapper of a sheet cut from an image, made for a sheet that moves
// through the image (a depth sweep) without changing shape:
// - its bounds are the bounds of the sheet's points: every point of a
//   geometry filter's output is a corner of one of its cells, so these are
//   the cell bounds the base mapper would compute, found without walking
//   280,000 quads each time the sheet moves;
// - its index buffer is kept while the quads are the same: the corners of
//   a sheet's quad are four distinct samples, so no triangle is ever dropped
//   as degenerate and the triangles do not depend on where the points lie.
// Inputs from anything else (or a thresholding filter, which can leave
// points outside every cell) get the base mapper's behaviour.
#pragma once

#include <vtkOpenGLPolyDataMapper.h>
#include <vtkSmartPointer.h>

class vtkCellArray;

class vtkOndalumeSliceMapper : public vtkOpenGLPolyDataMapper {
public:
  static vtkOndalumeSliceMapper* New();
  vtkTypeMacro(vtkOndalumeSliceMapper, vtkOpenGLPolyDataMapper);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Forgets the index buffer with the other graphics resources (the prop
  // left its renderer, or the window went away).
  void ReleaseGraphicsResources(vtkWindow* window) override;

protected:
  vtkOndalumeSliceMapper() = default;
  void ComputeBounds() override;
  void BuildIBO(vtkRenderer* ren, vtkActor* act, vtkPolyData* poly) override;

private:
  bool SheetInput();
  vtkSmartPointer<vtkCellArray> BuiltQuads; // the quads the index buffer was built from,
  vtkMTimeType BuiltTime = 0;               // when they and the actor's property last changed
};
