// The texture of a speed sheet. Its colours come from the colour tables,
// which are opaque, so it is never translucent: VTK's texture would look at
// the alpha of every texel each time the sheet shows another plane (two
// milliseconds a layer of the demo's, more than the colouring itself).
//
// A new plane of the same size is written into the texture's storage as it
// is, where VTK's texture makes the texture anew for it: new storage for
// each layer of a depth sweep, whose first writing costs the rasteriser
// more than the copy of its texels. The texels are the same.
#pragma once

#include <vtkOpenGLTexture.h>

class vtkOndalumeSheetTexture : public vtkOpenGLTexture {
public:
  static vtkOndalumeSheetTexture* New();
  vtkTypeMacro(vtkOndalumeSheetTexture, vtkOpenGLTexture);

  int IsTranslucent() override { return 0; }
  void Load(vtkRenderer* renderer) override;

  // How many planes went into storage made before them (for the tests).
  int Rewrites() const { return this->RewriteCount; }

protected:
  vtkOndalumeSheetTexture() = default;
  ~vtkOndalumeSheetTexture() override = default;

private:
  vtkOndalumeSheetTexture(const vtkOndalumeSheetTexture&) = delete;
  void operator=(const vtkOndalumeSheetTexture&) = delete;

  bool RewriteTexels(vtkRenderer* renderer);
  int RewriteCount = 0;
};
