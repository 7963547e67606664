// The mapper of a sheet cut from an image. Its bounds are the bounds of the
// sheet's points: every point of a geometry filter's output is a corner of
// one of its cells, so these are the cell bounds the base mapper would
// compute, found without walking 280,000 quads each time the sheet moves.
// Inputs from anything else (or a thresholding filter, which can leave
// points outside every cell) get the base mapper's bounds.
#pragma once

#include <vtkOpenGLPolyDataMapper.h>

class SliceMapper : public vtkOpenGLPolyDataMapper {
public:
  static SliceMapper* New();
  vtkTypeMacro(SliceMapper, vtkOpenGLPolyDataMapper);

protected:
  SliceMapper() = default;
  void ComputeBounds() override;
};
