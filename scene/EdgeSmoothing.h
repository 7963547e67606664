// Edge smoothing of a renderer's picture, the FXAA of VTK's renderer
// (vtkOpenGLFXAAFilter: the same tests, thresholds, endpoint search and
// blend, configured by the same vtkFXAAOptions) made cheap on a software
// rasteriser:
// - a pixel whose neighbours do not differ enough to be smoothed is
//   discarded after its first five reads instead of written back unchanged,
//   so a group of such pixels skips the rest of the shader (the rasteriser
//   runs a shader's branches for every pixel of a group, but stops at a
//   group whose pixels are all discarded);
// - the pass covers only the window rectangle it is given (where the 3-D
//   props were drawn): outside it the picture is the background, which
//   smoothing leaves as it is.
#pragma once

#include <memory>

class vtkFXAAOptions;
class vtkOpenGLQuadHelper;
class vtkOpenGLRenderer;
class vtkTextureObject;
class vtkWindow;

// A rectangle of window pixels, x1 and y1 past its last column and row.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

class EdgeSmoothing {
public:
  EdgeSmoothing();
  ~EdgeSmoothing();
  EdgeSmoothing(const EdgeSmoothing&) = delete;
  EdgeSmoothing& operator=(const EdgeSmoothing&) = delete;

  // Smooths the edges of what renderer drew in its viewport, inside area.
  void apply(vtkOpenGLRenderer* renderer, vtkFXAAOptions* options, const PixelRect& area);
  void releaseGraphicsResources(vtkWindow* window);

private:
  vtkTextureObject* picture = nullptr; // the viewport as drawn, read by the pass
  std::unique_ptr<vtkOpenGLQuadHelper> quad;
};
