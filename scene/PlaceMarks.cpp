// The run's places drawn over the speed sheet: a star for the epicentre, a
// triangle for each station and a square for each city, white with a black
// edge, each named beside its mark. They are placed in the window's pixels
// before each picture of the main renderer, from where the sheet shown
// (the surface sheet or the peak map) puts the place, so that they follow
// the sheet through every turn and zoom; the marks and the text keep their
// size relative to the frame's height. A label goes to the first side of
// its mark (right, left, above, below) where it covers no label or mark
// placed before it, the epicentre's first.
#include "Places.h"
#include "Scene.h"

#include <array>
#include <cmath>

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkMatrix4x4.h>
#include <vtkPoints.h>
#include <vtkPolyDataMapper2D.h>
#include <vtkProperty2D.h>
#include <vtkTextProperty.h>
#include <vtkUnsignedCharArray.h>

namespace {

struct Box {
  double x0, y0, x1, y1;
  bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// The outline of a place's mark around (x, y), radius r, counter-clockwise.
std::vector<std::array<double, 2>> markOutline(Place::Kind kind, double x, double y, double r)
{
  std::vector<std::array<double, 2>> points;
  const double pi = 3.14159265358979323846;
  if (kind == Place::Kind::Epicentre) {
    for (int k = 0; k < 10; ++k) {
      const double a = pi / 2 + k * pi / 5, radius = k % 2 ? 0.42 * r : r;
      points.push_back({x + radius * std::cos(a), y + radius * std::sin(a)});
    }
  } else if (kind == Place::Kind::Station) {
    for (int k = 0; k < 3; ++k) {
      const double a = pi / 2 + k * 2 * pi / 3;
      points.push_back({x + 0.85 * r * std::cos(a), y + 0.85 * r * std::sin(a) - 0.15 * r});
    }
  } else {
    const double h = 0.5 * r;
    points = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}};
  }
  return points;
}

vtkActor* sheetShown(Scene& s)
{
  if (s.mainRenderer->HasViewProp(s.surfaceActor))
    return s.surfaceActor;
  if (s.peakActor && s.mainRenderer->HasViewProp(s.peakActor))
    return s.peakActor;
  return nullptr;
}

void showPlaces(Scene& s, bool shown)
{
  const auto show = [&s, shown](vtkActor2D* actor) {
    const bool there = s.mainRenderer->HasViewProp(actor);
    if (shown && !there)
      s.mainRenderer->AddActor2D(actor);
    else if (!shown && there)
      s.mainRenderer->RemoveActor2D(actor);
  };
  show(s.placeMarksActor);
  show(s.placeOutlinesActor);
  for (const Ptr<vtkActor2D>& label : s.placeLabels)
    show(label);
}

void placePlaces(vtkObject*, unsigned long, void* clientData, void*)
{
  Scene& s = *static_cast<Scene*>(clientData);
  vtkActor* sheet = sheetShown(s);
  showPlaces(s, sheet != nullptr);
  if (!sheet)
    return;
  const RunDescription& run = s.run;
  vtkRenderer* renderer = s.mainRenderer;
  const double top = run.origin[2] + run.last(2) * run.spacing;
  const double radius = 9 * s.scale();
  const int* size = renderer->GetSize();
  const int* origin = renderer->GetOrigin();
  vtkMatrix4x4* matrix = sheet->GetMatrix();

  auto points = Ptr<vtkPoints>::New();
  auto polys = Ptr<vtkCellArray>::New();
  auto lines = Ptr<vtkCellArray>::New();
  std::vector<Box> taken;
  std::vector<std::array<double, 2>> at(run.places.size());
  std::vector<bool> drawn(run.places.size(), false);
  for (size_t i = 0; i < run.places.size(); ++i) {
    const Place& place = run.places[i];
    if (!insideGrid(run, place))
      continue;
    const double local[4] = {place.x, place.y, top, 1};
    double world[4];
    matrix->MultiplyPoint(local, world);
    renderer->SetWorldPoint(world);
    renderer->WorldToDisplay();
    double display[3];
    renderer->GetDisplayPoint(display);
    // Only within the renderer's part of the window, in front of the camera.
    if (display[0] < origin[0] || display[0] > origin[0] + size[0] || display[1] < origin[1] ||
        display[1] > origin[1] + size[1] || display[2] < 0 || display[2] > 1)
      continue;
    at[i] = {display[0], display[1]};
    drawn[i] = true;
    const auto outline = markOutline(place.kind, display[0], display[1], radius);
    const vtkIdType first = points->GetNumberOfPoints();
    for (const auto& p : outline)
      points->InsertNextPoint(p[0], p[1], 0);
    polys->InsertNextCell(vtkIdType(outline.size()));
    lines->InsertNextCell(vtkIdType(outline.size() + 1));
    for (vtkIdType k = 0; k < vtkIdType(outline.size()); ++k) {
      polys->InsertCellPoint(first + k);
      lines->InsertCellPoint(first + k);
    }
    lines->InsertCellPoint(first);
    taken.push_back({display[0] - radius, display[1] - radius, display[0] + radius, display[1] + radius});
  }
  auto fill = Ptr<vtkPolyData>::New();
  fill->SetPoints(points);
  fill->SetPolys(polys);
  vtkPolyDataMapper2D::SafeDownCast(s.placeMarksActor->GetMapper())->SetInputData(fill);
  auto edge = Ptr<vtkPolyData>::New();
  edge->SetPoints(points);
  edge->SetLines(lines);
  vtkPolyDataMapper2D::SafeDownCast(s.placeOutlinesActor->GetMapper())->SetInputData(edge);

  // Labels, the epicentre's first, then in the run file's order.
  std::vector<size_t> order;
  for (const Place::Kind kind : {Place::Kind::Epicentre, Place::Kind::Station, Place::Kind::City})
    for (size_t i = 0; i < run.places.size(); ++i)
      if (run.places[i].kind == kind)
        order.push_back(i);
  for (const size_t i : order) {
    vtkActor2D* label = s.placeLabels[i];
    label->SetVisibility(drawn[i]);
    if (!drawn[i])
      continue;
    auto* mapper = vtkTextMapper::SafeDownCast(label->GetMapper());
    int extent[2];
    mapper->GetSize(renderer, extent);
    const double w = extent[0], h = extent[1], gap = radius + 2 * s.scale();
    const double x = at[i][0], y = at[i][1];
    const std::array<Box, 4> sides = {{{x + gap, y - h / 2, x + gap + w, y + h / 2},
                                       {x - gap - w, y - h / 2, x - gap, y + h / 2},
                                       {x - w / 2, y + gap, x + w / 2, y + gap + h},
                                       {x - w / 2, y - gap - h, x + w / 2, y - gap}}};
    Box chosen = sides[0];
    for (const Box& side : sides) {
      bool free = side.x0 >= origin[0] && side.x1 <= origin[0] + size[0] && side.y0 >= origin[1] &&
                  side.y1 <= origin[1] + size[1];
      for (const Box& other : taken)
        free = free && !side.overlaps(other);
      if (free) {
        chosen = side;
        break;
      }
    }
    taken.push_back(chosen);
    label->GetPositionCoordinate()->SetValue(chosen.x0, chosen.y0);
  }
}

} // namespace

void addPlaceMarks(Scene& s)
{
  const auto actor2D = [](double r, double g, double b) {
    auto mapper = Ptr<vtkPolyDataMapper2D>::New();
    auto coordinate = Ptr<vtkCoordinate>::New();
    coordinate->SetCoordinateSystemToDisplay();
    mapper->SetTransformCoordinate(coordinate);
    mapper->SetInputData(Ptr<vtkPolyData>::New());
    auto actor = Ptr<vtkActor2D>::New();
    actor->SetMapper(mapper);
    actor->GetProperty()->SetColor(r, g, b);
    return actor;
  };
  s.placeMarksActor = actor2D(1, 1, 1);
  s.placeOutlinesActor = actor2D(0, 0, 0);
  s.placeOutlinesActor->GetProperty()->SetLineWidth(float(1.5 * s.scale()));
  for (const Place& place : s.run.places) {
    auto mapper = Ptr<vtkTextMapper>::New();
    mapper->SetInput(place.name.c_str());
    mapper->GetTextProperty()->SetFontSize(s.scaled(14));
    mapper->GetTextProperty()->SetColor(1, 1, 1);
    mapper->GetTextProperty()->ShadowOn();
    mapper->GetTextProperty()->BoldOn();
    auto label = Ptr<vtkActor2D>::New();
    label->SetMapper(mapper);
    label->GetPositionCoordinate()->SetCoordinateSystemToDisplay();
    s.placeLabels.push_back(label);
  }
  s.placesCommand = Ptr<vtkCallbackCommand>::New();
  s.placesCommand->SetCallback(placePlaces);
  s.placesCommand->SetClientData(&s);
  s.mainRenderer->AddObserver(vtkCommand::StartEvent, s.placesCommand);
}
