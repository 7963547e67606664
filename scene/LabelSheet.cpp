#include "LabelSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <vtkCellArray.h>
#include <vtkCoordinate.h>
#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkTextActor.h>
#include <vtkTexture.h>
#include <vtkTexturedActor2D.h>
#include <vtkViewport.h>
#include <vtkWindow.h>

namespace {
// A whole number held in a double, as an int.
bool whole(double value, int& out)
{
  if (value != std::floor(value) || std::abs(value) > 1 << 24)
    return false;
  out = int(value);
  return true;
}

// A texture coordinate times the texture's size: within a hundredth of a
// texel of a texel's edge (VTK's text actor puts its rectangle's far edge
// a thousandth of a texel beyond; sampling at pixel centres, half a texel
// away, finds the same texel either way).
bool texelEdge(double coordinate, int size, int& out)
{
  const double at = coordinate * size;
  out = int(std::lround(at));
  return std::abs(at - out) < 1e-2;
}

// What the texture's sampling and blending depend on, beside its texels.
bool plainTexture(vtkTexture* t)
{
  return t && !t->GetInterpolate() && !t->GetMipmap() && !t->GetPremultipliedAlpha() && !t->GetCubeMap() &&
    !t->GetUseSRGBColorSpace() && t->GetColorMode() != VTK_COLOR_MODE_MAP_SCALARS && !t->GetTransform() &&
    t->GetBlendingMode() == vtkTexture::VTK_TEXTURE_BLENDING_MODE_NONE;
}
}

bool LabelSheet::Piece::operator==(const Piece& o) const
{
  return actor == o.actor && image == o.image && rectangle == o.rectangle && imageTime == o.imageTime &&
    lookTime == o.lookTime && sourceTime == o.sourceTime && std::equal(texel, texel + 2, o.texel) && std::equal(size, size + 2, o.size) &&
    std::equal(pixel, pixel + 2, o.pixel) && std::equal(at, at + 2, o.at);
}

LabelSheet::LabelSheet() = default;
LabelSheet::~LabelSheet() = default;

bool LabelSheet::place(vtkViewport* viewport, vtkTextActor* text, Piece& piece) const
{
  const char* input = text->GetInput();
  auto* mapper = vtkPolyDataMapper2D::SafeDownCast(text->GetMapper());
  vtkTexture* texture = text->GetTexture();
  if (!input || !input[0] || !mapper || mapper->GetTransformCoordinate() || !plainTexture(texture))
    return false;
  auto* image = vtkImageData::SafeDownCast(texture->GetInput());
  vtkPolyData* rectangle = mapper->GetInput();
  vtkDataArray* texels = image ? image->GetPointData()->GetScalars() : nullptr;
  if (!texels || texels->GetDataType() != VTK_UNSIGNED_CHAR || texels->GetNumberOfComponents() != 4 ||
      image->GetDimensions()[2] != 1 || !rectangle || rectangle->GetNumberOfPoints() != 4)
    return false;
  vtkDataArray* coordinates = rectangle->GetPointData()->GetTCoords();
  if (!coordinates || coordinates->GetNumberOfComponents() != 2 || coordinates->GetNumberOfTuples() != 4 ||
      rectangle->GetNumberOfPolys() != 1 || rectangle->GetNumberOfCells() != 1)
    return false;

  // An axis-aligned rectangle whose texture coordinates rise with x and y.
  double bounds[6];
  rectangle->GetPoints()->GetBounds(bounds);
  double low[2] = {0, 0}, high[2] = {0, 0};
  for (vtkIdType i = 0; i < 4; ++i) {
    const double* p = rectangle->GetPoint(i);
    const double* t = coordinates->GetTuple2(i);
    for (int axis = 0; axis < 2; ++axis) {
      const bool atLow = p[axis] == bounds[2 * axis];
      if (!atLow && p[axis] != bounds[2 * axis + 1])
        return false;
      (atLow ? low : high)[axis] = t[axis];
    }
  }
  for (vtkIdType i = 0; i < 4; ++i) {
    const double* p = rectangle->GetPoint(i);
    const double* t = coordinates->GetTuple2(i);
    for (int axis = 0; axis < 2; ++axis)
      if (t[axis] != (p[axis] == bounds[2 * axis] ? low : high)[axis])
        return false;
  }

  // Whole pixels, one texel each.
  const int* at = text->GetActualPositionCoordinate()->GetComputedViewportValue(viewport);
  const int* dims = image->GetDimensions();
  for (int axis = 0; axis < 2; ++axis) {
    int first, last, texel, texelEnd;
    if (!whole(bounds[2 * axis], first) || !whole(bounds[2 * axis + 1], last) ||
        !texelEdge(low[axis], dims[axis], texel) || !texelEdge(high[axis], dims[axis], texelEnd) ||
        last <= first || texelEnd - texel != last - first || texel < 0 || texelEnd > dims[axis])
      return false;
    piece.texel[axis] = texel;
    piece.size[axis] = last - first;
    piece.pixel[axis] = at[axis] + first;
    piece.at[axis] = at[axis];
  }
  piece.actor = text;
  piece.image = image;
  piece.rectangle = rectangle;
  piece.imageTime = image->GetMTime();
  piece.lookTime = std::max(text->GetProperty()->GetMTime(), texture->GetMTime());
  piece.sourceTime = std::max({mapper->GetMTime(), rectangle->GetMTime(), text->GetMTime()});
  return true;
}

// The piece of the same text in the last sheet, when nothing it was found
// from has changed since: the text's mapper and rectangle, its image, its
// texture and property, and its place.
bool LabelSheet::placedAsBefore(vtkViewport* viewport, vtkTextActor* text, size_t index, Piece& piece) const
{
  if (index >= built_.size() || built_[index].actor != text)
    return false;
  const Piece& last = built_[index];
  auto* mapper = vtkPolyDataMapper2D::SafeDownCast(text->GetMapper());
  vtkTexture* texture = text->GetTexture();
  if (!mapper || !texture || last.image->GetMTime() != last.imageTime ||
      std::max(text->GetProperty()->GetMTime(), texture->GetMTime()) != last.lookTime ||
      std::max({mapper->GetMTime(), last.rectangle->GetMTime(), text->GetMTime()}) != last.sourceTime)
    return false;
  const int* at = text->GetActualPositionCoordinate()->GetComputedViewportValue(viewport);
  if (at[0] != last.at[0] || at[1] != last.at[1])
    return false;
  piece = last;
  return true;
}

bool LabelSheet::sameLook(vtkTextActor* a, vtkTextActor* b) const
{
  vtkProperty2D* p = a->GetProperty();
  vtkProperty2D* q = b->GetProperty();
  vtkTexture* s = a->GetTexture();
  vtkTexture* t = b->GetTexture();
  return std::equal(p->GetColor(), p->GetColor() + 3, q->GetColor()) && p->GetOpacity() == q->GetOpacity() &&
    p->GetDisplayLocation() == q->GetDisplayLocation() && a->GetLayerNumber() == b->GetLayerNumber() &&
    s->GetWrap() == t->GetWrap() && s->GetQuality() == t->GetQuality() && s->GetColorMode() == t->GetColorMode();
}

void LabelSheet::build(const std::vector<Piece>& pieces, vtkTextActor* model,
                       const std::vector<vtkTextActor*>& texts)
{
  int low[2] = {pieces[0].pixel[0], pieces[0].pixel[1]};
  int high[2] = {low[0], low[1]};
  for (const Piece& p : pieces)
    for (int axis = 0; axis < 2; ++axis) {
      low[axis] = std::min(low[axis], p.pixel[axis]);
      high[axis] = std::max(high[axis], p.pixel[axis] + p.size[axis]);
    }
  const int width = high[0] - low[0], height = high[1] - low[1];

  if (!actor_) {
    actor_ = vtkSmartPointer<vtkTexturedActor2D>::New();
    auto mapper = vtkSmartPointer<vtkPolyDataMapper2D>::New();
    auto rectangle = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    points->SetNumberOfPoints(4);
    rectangle->SetPoints(points);
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    const vtkIdType corners[4] = {0, 1, 2, 3};
    polys->InsertNextCell(4, corners);
    rectangle->SetPolys(polys);
    auto coordinates = vtkSmartPointer<vtkFloatArray>::New();
    coordinates->SetNumberOfComponents(2);
    const float tc[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& c : tc)
      coordinates->InsertNextTuple2(c[0], c[1]);
    rectangle->GetPointData()->SetTCoords(coordinates);
    mapper->SetInputData(rectangle);
    actor_->SetMapper(mapper);
    actor_->GetPositionCoordinate()->SetCoordinateSystemToViewport();
    actor_->GetPositionCoordinate()->SetValue(0, 0);
    image_ = vtkSmartPointer<vtkImageData>::New();
    auto texture = vtkSmartPointer<vtkTexture>::New();
    texture->SetInputData(image_);
    actor_->SetTexture(texture);
  }

  // The texels, transparent between the texts.
  image_->SetDimensions(width, height, 1);
  image_->AllocateScalars(VTK_UNSIGNED_CHAR, 4);
  auto* out = static_cast<unsigned char*>(image_->GetScalarPointer());
  std::fill(out, out + size_t(width) * height * 4, 0);
  for (const Piece& p : pieces) {
    const int* extent = p.image->GetExtent();
    for (int row = 0; row < p.size[1]; ++row) {
      const auto* from = static_cast<const unsigned char*>(
        p.image->GetScalarPointer(extent[0] + p.texel[0], extent[2] + p.texel[1] + row, extent[4]));
      unsigned char* to = out + (size_t(p.pixel[1] - low[1] + row) * width + (p.pixel[0] - low[0])) * 4;
      std::memcpy(to, from, size_t(p.size[0]) * 4);
    }
  }
  image_->Modified();

  vtkPolyData* rectangle = vtkPolyDataMapper2D::SafeDownCast(actor_->GetMapper())->GetInput();
  vtkPoints* points = rectangle->GetPoints();
  points->SetPoint(0, low[0], low[1], 0);
  points->SetPoint(1, low[0], high[1], 0);
  points->SetPoint(2, high[0], high[1], 0);
  points->SetPoint(3, high[0], low[1], 0);
  points->Modified();
  rectangle->Modified();

  vtkTexture* texture = actor_->GetTexture();
  vtkTexture* like = model->GetTexture();
  texture->SetWrap(like->GetWrap());
  texture->SetQuality(like->GetQuality());
  texture->SetColorMode(like->GetColorMode());
  texture->InterpolateOff();
  actor_->GetProperty()->DeepCopy(model->GetProperty());
  actor_->SetLayerNumber(model->GetLayerNumber());
  built_ = pieces;
  builtTexts_.assign(texts.begin(), texts.end());
  ++builds_;
}

bool LabelSheet::draw(vtkViewport* viewport, const std::vector<vtkTextActor*>& texts)
{
  // A tile of a larger picture places each 2-D actor by its own rounding.
  vtkWindow* window = viewport->GetVTKWindow();
  const double* tile = window ? window->GetTileViewport() : nullptr;
  const int* tileScale = window ? window->GetTileScale() : nullptr;
  if (!tile || tile[0] != 0 || tile[1] != 0 || tile[2] != 1 || tile[3] != 1 || tileScale[0] != 1 ||
      tileScale[1] != 1)
    return false;
  std::vector<Piece> pieces;
  vtkTextActor* model = nullptr;
  for (vtkTextActor* text : texts) {
    if (!text->GetVisibility())
      continue;
    Piece piece;
    if (!placedAsBefore(viewport, text, pieces.size(), piece) && !place(viewport, text, piece))
      return false;
    if (model && !sameLook(model, text))
      return false;
    model = model ? model : text;
    pieces.push_back(piece);
  }
  for (size_t i = 0; i < pieces.size(); ++i)
    for (size_t k = i + 1; k < pieces.size(); ++k) {
      const Piece& a = pieces[i];
      const Piece& b = pieces[k];
      if (a.pixel[0] < b.pixel[0] + b.size[0] && b.pixel[0] < a.pixel[0] + a.size[0] &&
          a.pixel[1] < b.pixel[1] + b.size[1] && b.pixel[1] < a.pixel[1] + a.size[1])
        return false; // overlapping texts blend in VTK's order
    }
  if (pieces.empty())
    return true;
  if (!(pieces == built_))
    build(pieces, model, texts);
  actor_->RenderOverlay(viewport);
  return true;
}

void LabelSheet::releaseGraphicsResources(vtkWindow* window)
{
  if (actor_)
    actor_->ReleaseGraphicsResources(window);
}
