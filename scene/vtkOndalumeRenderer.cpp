#include "vtkOndalumeRenderer.h"

#include "EdgeSmoothing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLState.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtk_glew.h>

vtkStandardNewMacro(vtkOndalumeRenderer);

namespace {
// An actor that leaves no trace: fully transparent, not drawn as opaque
// regardless, and with no back faces of their own opacity.
bool invisible(vtkProp* prop)
{
  auto* actor = vtkActor::SafeDownCast(prop);
  return actor && actor->GetProperty()->GetOpacity() == 0.0 && !actor->GetForceOpaque() &&
    !actor->GetBackfaceProperty();
}

// The window pixels an actor can touch, with the neighbours whose
// smoothing reads them; none when its box reaches behind the camera.
std::optional<PixelRect> footprint(vtkRenderer* renderer, vtkActor* actor)
{
  const double* bounds = actor->GetBounds();
  if (!bounds || !vtkMath::AreBoundsInitialized(bounds))
    return PixelRect{};
  vtkMatrix4x4* toScreen =
    renderer->GetActiveCamera()->GetCompositeProjectionTransformMatrix(renderer->GetTiledAspectRatio(), -1, 1);
  double low[2] = {VTK_DOUBLE_MAX, VTK_DOUBLE_MAX}, high[2] = {VTK_DOUBLE_MIN, VTK_DOUBLE_MIN};
  for (int corner = 0; corner < 8; ++corner) {
    const double world[4] = {bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)], 1};
    double clip[4];
    toScreen->MultiplyPoint(world, clip);
    if (clip[3] < 1e-6)
      return std::nullopt;
    for (int axis = 0; axis < 2; ++axis) {
      low[axis] = std::min(low[axis], clip[axis] / clip[3]);
      high[axis] = std::max(high[axis], clip[axis] / clip[3]);
    }
  }
  int width, height, x, y;
  renderer->GetTiledSizeAndOrigin(&width, &height, &x, &y);
  // A pixel is drawn when its centre lies within half a line width of the
  // geometry; smoothing changes it and its four neighbours.
  vtkProperty* property = actor->GetProperty();
  const int margin = 2 + int(std::ceil(std::max(property->GetLineWidth(), property->GetPointSize())));
  return PixelRect{int(std::floor(x + (low[0] + 1) / 2 * width)) - margin,
                   int(std::floor(y + (low[1] + 1) / 2 * height)) - margin,
                   int(std::ceil(x + (high[0] + 1) / 2 * width)) + margin,
                   int(std::ceil(y + (high[1] + 1) / 2 * height)) + margin};
}

// The union of the footprints of the props of one pass.
struct Extent {
  PixelRect rect;
  bool whole = false; // a prop's footprint was unknown

  void add(const std::optional<PixelRect>& footprint)
  {
    if (!footprint) {
      whole = true;
      return;
    }
    if (footprint->empty())
      return;
    if (rect.empty()) {
      rect = *footprint;
      return;
    }
    rect = {std::min(rect.x0, footprint->x0), std::min(rect.y0, footprint->y0), std::max(rect.x1, footprint->x1),
            std::max(rect.y1, footprint->y1)};
  }

  // Within the viewport; all of it when unknown.
  PixelRect within(const PixelRect& viewport) const
  {
    if (whole)
      return viewport;
    PixelRect r{std::max(rect.x0, viewport.x0), std::max(rect.y0, viewport.y0), std::min(rect.x1, viewport.x1),
                std::min(rect.y1, viewport.y1)};
    return r.empty() ? PixelRect{} : r;
  }
};
}

vtkOndalumeRenderer::vtkOndalumeRenderer() : Smoothing(std::make_unique<EdgeSmoothing>()) {}

vtkOndalumeRenderer::~vtkOndalumeRenderer() = default;

void vtkOndalumeRenderer::ReleaseGraphicsResources(vtkWindow* window)
{
  if (window)
    this->Smoothing->releaseGraphicsResources(window);
  this->Superclass::ReleaseGraphicsResources(window);
}

// VTK's steps (opaque, translucent, smoothing, volumes, overlays) on the
// props that leave a trace, each full-window pass confined to where its
// props are.
int vtkOndalumeRenderer::UpdateGeometry(vtkFrameBufferObjectBase* fbo)
{
  if (this->Selector || this->UseShadows || this->UseDepthPeeling || this->UseSSAO || this->PropArrayCount == 0)
    return this->Superclass::UpdateGeometry(fbo);

  // The array is VTK's, rebuilt for every render: restored after, for
  // whatever VTK does with it once the picture is drawn.
  const std::vector<vtkProp*> allProps(this->PropArray, this->PropArray + this->PropArrayCount);
  this->PropArrayCount = int(std::remove_if(this->PropArray, this->PropArray + this->PropArrayCount, invisible) -
                             this->PropArray);

  Extent drawn, translucent;
  bool anyTranslucent = false;
  for (int i = 0; i < this->PropArrayCount; ++i) {
    vtkProp* prop = this->PropArray[i];
    const bool isTranslucent = prop->HasTranslucentPolygonalGeometry();
    anyTranslucent = anyTranslucent || isTranslucent;
    // 2-D actors in front are drawn with the overlays, after smoothing.
    auto* actor2D = vtkActor2D::SafeDownCast(prop);
    if (actor2D && actor2D->GetProperty()->GetDisplayLocation() == VTK_FOREGROUND_LOCATION && !isTranslucent)
      continue;
    auto* actor = vtkActor::SafeDownCast(prop);
    const std::optional<PixelRect> touched = actor ? footprint(this, actor) : std::nullopt;
    drawn.add(touched);
    if (isTranslucent)
      translucent.add(touched);
  }
  int width, height, x, y;
  this->GetTiledSizeAndOrigin(&width, &height, &x, &y);
  const PixelRect viewport{x, y, x + width, y + height};
  vtkOpenGLState* state = this->GetState();

  this->NumberOfPropsRendered = 0;
  this->DeviceRenderOpaqueGeometry(fbo);
  if (anyTranslucent) {
    vtkOpenGLState::ScopedglScissor scissor(state);
    vtkOpenGLState::ScopedglEnableDisable scissorTest(state, GL_SCISSOR_TEST);
    if (!translucent.whole) {
      const PixelRect area = translucent.within(viewport);
      state->vtkglEnable(GL_SCISSOR_TEST);
      state->vtkglScissor(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    }
    this->DeviceRenderTranslucentPolygonalGeometry(fbo);
  }
  if (this->UseFXAA && this->FXAAOptions)
    this->Smoothing->apply(this, this->FXAAOptions, drawn.within(viewport));
  for (int i = 0; i < this->PropArrayCount; ++i)
    this->NumberOfPropsRendered += this->PropArray[i]->RenderVolumetricGeometry(this);
  for (int i = 0; i < this->PropArrayCount; ++i)
    this->NumberOfPropsRendered += this->PropArray[i]->RenderOverlay(this);

  std::copy(allProps.begin(), allProps.end(), this->PropArray);
  this->PropArrayCount = int(allProps.size());
  this->RenderTime.Modified();
  return this->NumberOfPropsRendered;
}
