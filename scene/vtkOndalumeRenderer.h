// The scene's main renderer: VTK's OpenGL renderer, drawing the same
// pictures with less work for a software rasteriser, on which every pass
// costs in proportion to the pixels it covers:
// - an actor at opacity 0 is left out: it adds nothing to any pixel;
// - the translucent props are blended into the picture only inside the
//   window rectangle they project to;
// - edges are smoothed by EdgeSmoothing (VTK's FXAA, configured by the
//   renderer's FXAA options), before the overlays as VTK smooths them, only
//   in the cells of the window the 3-D props can touch: along the lines of
//   an actor made of lines, over the projected box of any other actor.
// Selection, shadows, depth peeling and ambient occlusion are left to VTK's
// own passes.
#pragma once

#include <memory>

#include <vtkOpenGLRenderer.h>

class EdgeSmoothing;

class vtkOndalumeRenderer : public vtkOpenGLRenderer {
public:
  static vtkOndalumeRenderer* New();
  vtkTypeMacro(vtkOndalumeRenderer, vtkOpenGLRenderer);

  void ReleaseGraphicsResources(vtkWindow* window) override;

protected:
  vtkOndalumeRenderer();
  ~vtkOndalumeRenderer() override;
  int UpdateGeometry(vtkFrameBufferObjectBase* fbo = nullptr) override;

private:
  vtkOndalumeRenderer(const vtkOndalumeRenderer&) = delete;
  void operator=(const vtkOndalumeRenderer&) = delete;

  std::unique_ptr<EdgeSmoothing> Smoothing;
};
