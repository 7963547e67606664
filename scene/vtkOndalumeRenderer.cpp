#include "vtkOndalumeRenderer.h"

#include "EdgeSmoothing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkCamera.h>
#include <vtkCellArray.h>
#include <vtkMath.h>
#include <vtkMatrix4x4.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLState.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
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

// 2-D actors in front are drawn with the overlays, after smoothing.
bool overlayOnly(vtkProp* prop)
{
  auto* actor = vtkActor2D::SafeDownCast(prop);
  return actor && actor->GetProperty()->GetDisplayLocation() == VTK_FOREGROUND_LOCATION &&
    !prop->HasTranslucentPolygonalGeometry();
}

// The cells, 32 pixels square, of a viewport that props can touch.
class Coverage {
public:
  explicit Coverage(const PixelRect& viewport)
    : viewport_(viewport), columns_((viewport.x1 - viewport.x0 + size - 1) / size),
      rows_((viewport.y1 - viewport.y0 + size - 1) / size), touched_(size_t(columns_) * rows_, false)
  {
  }

  void add(const PixelRect& r)
  {
    const int i0 = std::max(0, floorDiv(r.x0 - viewport_.x0)), i1 = std::min(columns_, floorDiv(r.x1 - 1 - viewport_.x0) + 1);
    const int j0 = std::max(0, floorDiv(r.y0 - viewport_.y0)), j1 = std::min(rows_, floorDiv(r.y1 - 1 - viewport_.y0) + 1);
    for (int j = j0; j < j1; ++j)
      for (int i = i0; i < i1; ++i)
        touched_[size_t(j) * columns_ + i] = true;
  }

  // A prop whose footprint is not known.
  void addEverything() { everything_ = true; }

  // The touched cells, as runs along each row, within the viewport.
  std::vector<PixelRect> runs() const
  {
    if (everything_)
      return {viewport_};
    std::vector<PixelRect> runs;
    for (int j = 0; j < rows_; ++j)
      for (int i = 0; i < columns_;) {
        if (!touched_[size_t(j) * columns_ + i]) {
          ++i;
          continue;
        }
        int end = i;
        while (end < columns_ && touched_[size_t(j) * columns_ + end])
          ++end;
        runs.push_back({viewport_.x0 + i * size, viewport_.y0 + j * size,
                        std::min(viewport_.x1, viewport_.x0 + end * size),
                        std::min(viewport_.y1, viewport_.y0 + (j + 1) * size)});
        i = end;
      }
    return runs;
  }

private:
  static constexpr int size = 32;
  static int floorDiv(int v) { return v >= 0 ? v / size : -((-v + size - 1) / size); }

  PixelRect viewport_;
  int columns_, rows_;
  std::vector<bool> touched_;
  bool everything_ = false;
};

// Window pixel positions of points through a renderer's camera (and an
// actor's matrix for its own points).
class WindowProjection {
public:
  WindowProjection(vtkRenderer* renderer, vtkMatrix4x4* model = nullptr)
  {
    vtkMatrix4x4* camera =
      renderer->GetActiveCamera()->GetCompositeProjectionTransformMatrix(renderer->GetTiledAspectRatio(), -1, 1);
    if (model)
      vtkMatrix4x4::Multiply4x4(camera->GetData(), model->GetData(), m_);
    else
      std::copy(camera->GetData(), camera->GetData() + 16, m_);
    renderer->GetTiledSizeAndOrigin(&width_, &height_, &x_, &y_);
  }

  // False for a point at or behind the camera.
  bool toWindow(const double p[3], double& x, double& y) const
  {
    const double w = m_[12] * p[0] + m_[13] * p[1] + m_[14] * p[2] + m_[15];
    if (w < 1e-6)
      return false;
    x = x_ + ((m_[0] * p[0] + m_[1] * p[1] + m_[2] * p[2] + m_[3]) / w + 1) / 2 * width_;
    y = y_ + ((m_[4] * p[0] + m_[5] * p[1] + m_[6] * p[2] + m_[7]) / w + 1) / 2 * height_;
    return true;
  }

private:
  double m_[16];
  int width_, height_, x_, y_;
};

// A pixel is drawn when its centre lies within half a line width of the
// geometry; smoothing changes it and its four neighbours.
int marginOf(vtkActor* actor)
{
  vtkProperty* property = actor->GetProperty();
  return 2 + int(std::ceil(std::max(property->GetLineWidth(), property->GetPointSize())));
}

// The pixels around a window position.
PixelRect around(double x, double y, int margin)
{
  return {int(std::floor(x)) - margin, int(std::floor(y)) - margin, int(std::ceil(x)) + margin,
          int(std::ceil(y)) + margin};
}

// Covers the projected box of an actor's bounds; false when the box
// reaches behind the camera.
bool addBox(vtkRenderer* renderer, vtkActor* actor, Coverage& coverage)
{
  const double* bounds = actor->GetBounds();
  if (!bounds || !vtkMath::AreBoundsInitialized(bounds))
    return true;
  const WindowProjection projection(renderer);
  double low[2] = {VTK_DOUBLE_MAX, VTK_DOUBLE_MAX}, high[2] = {VTK_DOUBLE_MIN, VTK_DOUBLE_MIN};
  for (int corner = 0; corner < 8; ++corner) {
    const double p[3] = {bounds[corner & 1], bounds[2 + ((corner >> 1) & 1)], bounds[4 + ((corner >> 2) & 1)]};
    double x, y;
    if (!projection.toWindow(p, x, y))
      return false;
    low[0] = std::min(low[0], x);
    low[1] = std::min(low[1], y);
    high[0] = std::max(high[0], x);
    high[1] = std::max(high[1], y);
  }
  const int margin = marginOf(actor);
  coverage.add({int(std::floor(low[0])) - margin, int(std::floor(low[1])) - margin, int(std::ceil(high[0])) + margin,
                int(std::ceil(high[1])) + margin});
  return true;
}

// Covers an actor made only of lines along its lines, in steps shorter
// than the margin; false for any other actor, or when a point lies behind
// the camera.
bool addLines(vtkRenderer* renderer, vtkActor* actor, Coverage& coverage)
{
  auto* mapper = vtkPolyDataMapper::SafeDownCast(actor->GetMapper());
  if (!mapper || !mapper->GetInputAlgorithm())
    return false;
  // Brought up to date as drawing it will (a translucent prop is not yet).
  mapper->GetInputAlgorithm()->Update();
  vtkPolyData* lines = mapper->GetInput();
  if (!lines || lines->GetNumberOfLines() == 0 || lines->GetNumberOfPolys() || lines->GetNumberOfStrips() ||
      lines->GetNumberOfVerts())
    return false;
  const WindowProjection projection(renderer, actor->GetMatrix());
  std::vector<double> xs(lines->GetNumberOfPoints()), ys(xs.size());
  for (vtkIdType i = 0; i < lines->GetNumberOfPoints(); ++i)
    if (!projection.toWindow(lines->GetPoint(i), xs[i], ys[i]))
      return false;
  const int margin = marginOf(actor);
  vtkIdType count;
  const vtkIdType* ids;
  vtkCellArray* cells = lines->GetLines();
  for (cells->InitTraversal(); cells->GetNextCell(count, ids);)
    for (vtkIdType k = 0; k + 1 < count; ++k) {
      const double ax = xs[ids[k]], ay = ys[ids[k]], bx = xs[ids[k + 1]], by = ys[ids[k + 1]];
      const int steps = 1 + int(std::hypot(bx - ax, by - ay) / margin);
      for (int t = 0; t <= steps; ++t)
        coverage.add(around(ax + (bx - ax) * t / steps, ay + (by - ay) * t / steps, margin));
    }
  return true;
}

// Covers whatever a prop drawn before the overlays can touch.
void addProp(vtkRenderer* renderer, vtkProp* prop, Coverage& coverage)
{
  auto* actor = vtkActor::SafeDownCast(prop);
  if (!actor || !(addLines(renderer, actor, coverage) || addBox(renderer, actor, coverage)))
    coverage.addEverything();
}

// The smallest rectangle holding all the rectangles.
PixelRect enclosing(const std::vector<PixelRect>& rects)
{
  if (rects.empty())
    return {};
  PixelRect all = rects.front();
  for (const PixelRect& r : rects)
    all = {std::min(all.x0, r.x0), std::min(all.y0, r.y0), std::max(all.x1, r.x1), std::max(all.y1, r.y1)};
  return all;
}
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
// props that leave a trace, the translucent blend and the smoothing
// confined to where their props are.
int vtkOndalumeRenderer::UpdateGeometry(vtkFrameBufferObjectBase* fbo)
{
  if (this->Selector || this->UseShadows || this->UseDepthPeeling || this->UseSSAO || this->PropArrayCount == 0)
    return this->Superclass::UpdateGeometry(fbo);

  // The array is VTK's, rebuilt for every render: restored after, for
  // whatever VTK does with it once the picture is drawn.
  const std::vector<vtkProp*> allProps(this->PropArray, this->PropArray + this->PropArrayCount);
  this->PropArrayCount =
    int(std::remove_if(this->PropArray, this->PropArray + this->PropArrayCount, invisible) - this->PropArray);
  vtkProp** const props = this->PropArray;
  const int count = this->PropArrayCount;

  int width, height, x, y;
  this->GetTiledSizeAndOrigin(&width, &height, &x, &y);
  const PixelRect viewport{x, y, x + width, y + height};
  vtkOpenGLState* state = this->GetState();

  this->NumberOfPropsRendered = 0;
  this->DeviceRenderOpaqueGeometry(fbo);
  Coverage translucent(viewport);
  bool anyTranslucent = false;
  for (int i = 0; i < count; ++i)
    if (props[i]->HasTranslucentPolygonalGeometry()) {
      anyTranslucent = true;
      addProp(this, props[i], translucent);
    }
  if (anyTranslucent) {
    vtkOpenGLState::ScopedglScissor scissor(state);
    vtkOpenGLState::ScopedglEnableDisable scissorTest(state, GL_SCISSOR_TEST);
    const PixelRect area = enclosing(translucent.runs());
    state->vtkglEnable(GL_SCISSOR_TEST);
    state->vtkglScissor(area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);
    this->DeviceRenderTranslucentPolygonalGeometry(fbo);
  }
  if (this->UseFXAA && this->FXAAOptions) {
    Coverage drawn(viewport);
    for (int i = 0; i < count; ++i)
      if (!overlayOnly(props[i]))
        addProp(this, props[i], drawn);
    this->Smoothing->apply(this, this->FXAAOptions, drawn.runs());
  }
  for (int i = 0; i < count; ++i)
    this->NumberOfPropsRendered += props[i]->RenderVolumetricGeometry(this);
  for (int i = 0; i < count; ++i)
    this->NumberOfPropsRendered += props[i]->RenderOverlay(this);

  std::copy(allProps.begin(), allProps.end(), this->PropArray);
  this->PropArrayCount = int(allProps.size());
  this->RenderTime.Modified();
  return this->NumberOfPropsRendered;
}
