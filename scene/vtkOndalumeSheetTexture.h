// The texture of a speed sheet. Its colours come from the colour tables,
// which are opaque, so it is never translucent: VTK's texture would look at
// the alpha of every texel each time the sheet shows another plane (two
// milliseconds a layer of the demo's, more than the colouring itself).
#pragma once

#include <vtkOpenGLTexture.h>

class vtkOndalumeSheetTexture : public vtkOpenGLTexture {
public:
  static vtkOndalumeSheetTexture* New();
  vtkTypeMacro(vtkOndalumeSheetTexture, vtkOpenGLTexture);

  int IsTranslucent() override { return 0; }

protected:
  vtkOndalumeSheetTexture() = default;
  ~vtkOndalumeSheetTexture() override = default;

private:
  vtkOndalumeSheetTexture(const vtkOndalumeSheetTexture&) = delete;
  void operator=(const vtkOndalumeSheetTexture&) = delete;
};
