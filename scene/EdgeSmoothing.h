// Edge smoothing of a renderer's picture, the FXAA of VTK's renderer
// (vtkOpenGLFXAAFilter: the same tests, thresholds, endpoint search and
// blend, configured by the same vtkFXAAOptions) made cheap on a software
// rasteriser, whose cost follows the pixels a pass covers:
// - the pass covers only the window rectangles it is given (where the 3-D
//   props can have drawn): elsewhere the picture is the background, which
//   smoothing leaves as it is, and only the rectangle holding them is
//   copied for the pass to read;
// - a pixel whose neighbours do not differ enough to be smoothed is
//   discarded after its first five reads instead of written back unchanged,
//   so a group of such pixels skips the rest of the shader (the rasteriser
//   runs a shader's branches for every pixel of a group, but stops at a
//   group whose pixels are all discarded).
// Pixels left as drawn keep their alpha, where VTK's filter writes 1; the
// pictures are read as RGB.
#pragma once

#include <memory>
#include <vector>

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

  // Smooths the edges of what renderer drew in its viewport, inside the
  // rectangles (within the viewport, not overlapping), beyond whose
  // bounding rectangle all is background.
  void apply(vtkOpenGLRenderer* renderer, vtkFXAAOptions* options, const std::vector<PixelRect>& rects);
  void releaseGraphicsResources(vtkWindow* window);

private:
  vtkTextureObject* picture = nullptr; // the viewport as drawn, read by the pass
  std::unique_ptr<vtkOpenGLQuadHelper> quad;
};
