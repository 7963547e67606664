// The scene set for a shot, from whatever it showed before.
#include "ShotStage.h"

#include "DepthGauge.h"
#include "PeakMap.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "ShotTimeline.h"
#include "vtkOndalumeLegendBar.h"

#include <algorithm>
#include <cstdio>

#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkTextProperty.h>
#include <vtkTransform.h>

namespace {
constexpr double titleAt[2] = {0.3, 0.93};
} // namespace

// The camera of the region's first picture: the border seen from above,
// north up, framed as the scene frames it when it is built (by a renderer
// of no window, as then).
CameraPose homePose(Scene& s)
{
  auto border = Ptr<vtkActor>::New();
  border->SetMapper(s.borderMapper);
  placeBorder(border, s.run);
  auto camera = Ptr<vtkCamera>::New();
  camera->SetPosition(300000, 150000, 300000);
  camera->SetFocalPoint(300000, 150000, 40000);
  auto renderer = Ptr<vtkRenderer>::New();
  renderer->SetActiveCamera(camera);
  renderer->AddActor(border);
  renderer->ResetCamera();
  CameraPose home;
  camera->GetPosition(home.position.data());
  camera->GetFocalPoint(home.focal.data());
  camera->GetViewUp(home.viewUp.data());
  return home;
}

namespace {
std::vector<vtkActor*> actorsOf(Scene& s, Layer layer)
{
  switch (layer) {
  case Layer::Border:
    return {s.borderActor};
  case Layer::Box:
    return {s.volumeOutlineActor};
  case Layer::Basins:
    return {s.basinActor};
  case Layer::Sheet:
    return {s.surfaceActor};
  case Layer::Wall:
    return {s.sectionActor, s.sectionOutlineActor};
  case Layer::Peak:
    return {s.peakActor, s.peakBorderActor};
  default:
    return {};
  }
}
} // namespace

namespace {
void turn(vtkProp3D* prop, char axis, double degrees)
{
  if (axis == 'x')
    prop->RotateX(degrees);
  else if (axis == 'y')
    prop->RotateY(degrees);
  else
    prop->RotateZ(degrees);
}

// Each turn of the layer at the frame, in order, each about the layer's
// own axis as the turns before left it (the prop's own frame).
void turnLayer(vtkProp3D* prop, const Shot& shot, Layer layer, int frame)
{
  for (const ShotTurn& t : shot.turns)
    if (std::find(t.layers.begin(), t.layers.end(), layer) != t.layers.end())
      turn(prop, t.axis, degreesAt(t, frame));
}

// The overlay's arrows and letters turned about their common origin: each
// arrow turned, then laid along its axis as the overlay is built; each
// letter's point carried by the same turns.
void turnAxes(Scene& s, const Shot& shot, int frame)
{
  const struct {
    vtkActor* arrow;
    char layAxis;
    double layDegrees;
    vtkCaptionActor2D* letter;
    double at[3];
  } axes[] = {
    {s.xArrowActor, 'z', 0, s.xCaption, {0.8, 0, 0}},
    {s.yArrowActor, 'z', 90, s.yCaption, {0, 0.7, 0}},
    {s.zArrowActor, 'y', -90, s.zCaption, {0, 0, 1}},
  };
  auto turns = Ptr<vtkTransform>::New();
  turns->PreMultiply();
  for (const ShotTurn& t : shot.turns)
    if (std::find(t.layers.begin(), t.layers.end(), Layer::Axes) != t.layers.end())
      turns->RotateWXYZ(degreesAt(t, frame), t.axis == 'x', t.axis == 'y', t.axis == 'z');
  for (const auto& a : axes) {
    a.arrow->SetOrientation(0, 0, 0);
    turnLayer(a.arrow, shot, Layer::Axes, frame);
    if (a.layDegrees != 0)
      turn(a.arrow, a.layAxis, a.layDegrees);
    double at[3];
    turns->TransformPoint(a.at, at);
    a.letter->SetAttachmentPoint(at);
  }
}
} // namespace

// Every actor as the scene was built: no turn, no scale, no shift; then
// the shot's turns at the frame.
void turnLayers(Scene& s, const Shot& shot, int frame)
{
  for (vtkActor* actor : {s.basinActor.Get(), s.surfaceActor.Get(), s.sectionActor.Get(),
                          s.volumeOutlineActor.Get(), s.sectionOutlineActor.Get()}) {
    actor->SetOrientation(0, 0, 0);
    actor->SetScale(1, 1, 1);
    actor->SetPosition(0, 0, 0);
  }
  s.borderActor->SetOrientation(0, 0, 0);
  s.borderActor->SetScale(1, 1, 1);
  s.borderActor->SetPosition(0, 0, 0);
  placeBorder(s.borderActor, s.run);
  for (const Layer layer : {Layer::Border, Layer::Box, Layer::Basins, Layer::Sheet, Layer::Wall, Layer::Peak})
    for (vtkActor* actor : actorsOf(s, layer))
      if (actor) // the peak map, not made for a shot without it
        turnLayer(actor, shot, layer, frame);
  turnAxes(s, shot, frame);
}

namespace {
void setOpacity(vtkScalarBarActor* bar, double opacity)
{
  bar->GetProperty()->SetOpacity(opacity);
  bar->GetTitleTextProperty()->SetOpacity(opacity);
  bar->GetLabelTextProperty()->SetOpacity(opacity);
}

void setTextOpacity(vtkActor2D* actor, double opacity)
{
  actor->GetProperty()->SetOpacity(opacity);
  if (auto* text = vtkTextMapper::SafeDownCast(actor->GetMapper()))
    text->GetTextProperty()->SetOpacity(opacity);
}
} // namespace

// Each layer's props at the frame's opacity (1 for those not faded).
void applyOpacities(Scene& s, const Shot& shot, const ShotStage& stage, int frame)
{
  const auto at = [&](Layer layer) { return opacityAt(shot, layer, frame); };
  s.borderActor->GetProperty()->SetOpacity(at(Layer::Border));
  s.volumeOutlineActor->GetProperty()->SetOpacity(at(Layer::Box));
  s.basinActor->GetProperty()->SetOpacity(at(Layer::Basins));
  s.surfaceActor->GetProperty()->SetOpacity(at(Layer::Sheet));
  s.sectionActor->GetProperty()->SetOpacity(at(Layer::Wall));
  s.sectionOutlineActor->GetProperty()->SetOpacity(at(Layer::Wall));
  if (s.peakActor) {
    s.peakActor->GetProperty()->SetOpacity(at(Layer::Peak));
    s.peakBorderActor->GetProperty()->SetOpacity(at(Layer::Peak));
    setOpacity(s.peakBar, at(Layer::Legends));
  }
  if (s.placeMarksActor) {
    setTextOpacity(s.placeMarksActor, at(Layer::Places));
    setTextOpacity(s.placeOutlinesActor, at(Layer::Places));
    for (const Ptr<vtkActor2D>& label : s.placeLabels)
      setTextOpacity(label, at(Layer::Places));
  }
  setOpacity(s.speedBar, at(Layer::Legends));
  setOpacity(s.timeBar, at(Layer::TimeBar));
  if (stage.depthGauge) {
    // Drawn as the depth sweep draws it, at its own opacity, times the fade.
    setOpacity(stage.depthGauge, at(Layer::DepthGauge));
    stage.depthGauge->GetProperty()->SetOpacity(depthGaugeOpacity * at(Layer::DepthGauge));
  }
  for (vtkActor* arrow : {s.xArrowActor.Get(), s.yArrowActor.Get(), s.zArrowActor.Get()})
    arrow->GetProperty()->SetOpacity(at(Layer::Axes));
  for (vtkCaptionActor2D* caption : {s.xCaption.Get(), s.yCaption.Get(), s.zCaption.Get()})
    caption->GetCaptionTextProperty()->SetOpacity(at(Layer::Axes));
  s.titleMapper->GetTextProperty()->SetOpacity(at(Layer::Text));
  if (stage.cardTitle) {
    const double card = cardOpacityAt(shot, frame);
    setTextOpacity(stage.cardTitle, card);
    setTextOpacity(stage.cardLines, card);
  }
}

void clearStage(Scene& s, const ShotStage& stage)
{
  applyOpacities(s, Shot(), ShotStage(), 0);
  if (stage.depthGauge)
    s.mainRenderer->RemoveActor(stage.depthGauge);
  if (stage.cardTitle) {
    s.mainRenderer->RemoveActor2D(stage.cardTitle);
    s.mainRenderer->RemoveActor2D(stage.cardLines);
  }
}

namespace {
// The depth gauge as the depth sweep draws it, dark from the surface down
// to the layer the sheet shows.
void showDepthGauge(Scene& s, ShotStage& stage, int sheetLayer)
{
  stage.depthTable = newDepthTable(s.run);
  for (int cell = 0; cell <= s.run.last(2) - sheetLayer; ++cell)
    stage.depthTable->SetTableValue(cell, 0, 0, 0, 1);
  stage.depthGauge = addDepthGauge(s, stage.depthTable);
}

Ptr<vtkActor2D> newCardText(Scene& s, const std::string& text, int size, double y, bool top)
{
  auto mapper = Ptr<vtkTextMapper>::New();
  mapper->SetInput(text.c_str());
  vtkTextProperty* property = mapper->GetTextProperty();
  property->SetFontSize(s.scaled(size));
  property->SetColor(1, 1, 1);
  property->SetJustificationToCentered();
  if (top)
    property->SetVerticalJustificationToTop();
  else
    property->SetVerticalJustificationToCentered();
  auto actor = Ptr<vtkActor2D>::New();
  actor->SetMapper(mapper);
  actor->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  actor->GetPositionCoordinate()->SetValue(0.5, y);
  s.mainRenderer->AddActor2D(actor);
  return actor;
}

void addTitleCard(Scene& s, const TitleCard& card, ShotStage& stage)
{
  stage.cardTitle = newCardText(s, card.title, 40, 0.6, false);
  std::string lines;
  for (const std::string& line : card.lines)
    lines += (lines.empty() ? "" : "\n") + line;
  stage.cardLines = newCardText(s, lines, 20, 0.5, true);
}

// The time of a saved step as the time bar labels it.
std::string timeText(const RunDescription& run, int step)
{
  const size_t index = run.savedStepIndex(step);
  if (run.timeUnit.empty())
    return "step " + std::to_string(step);
  char text[64];
  std::snprintf(text, sizeof text, "t = %g %s", run.timeOf(index), run.timeUnit.c_str());
  return text;
}
} // namespace

void setCaption(Scene& s, const Shot& shot, int step)
{
  std::string text = shot.caption;
  if (shot.showTime && step >= 0)
    text += (text.empty() ? "" : "   ") + timeText(s.run, step);
  s.titleMapper->SetInput(text.c_str());
}

// The layers' props in the main renderer, and the renderers of the window.
void showLayers(Scene& s, const Shot& shot, ShotStage& stage)
{
  s.mainRenderer->RemoveAllViewProps();
  removeOtherRenderers(s);
  s.mainRenderer->SetViewport(0, 0, 1, 1);
  if (shot.card) {
    addTitleCard(s, *shot.card, stage);
    return;
  }

  const ShotLayers& l = shot.layers;
  const RunDescription& run = s.run;
  if (l.border)
    s.mainRenderer->AddActor(s.borderActor);
  if (l.box)
    s.mainRenderer->AddActor(s.volumeOutlineActor);
  if (l.basins) {
    // Another level contours the mesh again: its volume is read anew.
    const double level = l.basinLevel.value_or(run.basinLevel);
    if (s.basinContour->GetValue(0) != level)
      s.basinContour->SetValue(0, level);
    s.mainRenderer->AddActor(s.basinActor);
  }
  const int sheetLayer = l.sheetLayer < 0 ? run.last(2) : l.sheetLayer;
  if (l.sheet) {
    s.surfaceSlice->SetExtent(0, run.last(0), 0, run.last(1), sheetLayer, sheetLayer);
    s.mainRenderer->AddActor(s.surfaceActor);
  }
  if (l.wall) {
    if (l.wallAxis == 0)
      s.sectionSlice->SetExtent(l.wallIndex, l.wallIndex, 0, run.last(1), 0, run.last(2));
    else
      s.sectionSlice->SetExtent(0, run.last(0), l.wallIndex, l.wallIndex, 0, run.last(2));
    s.mainRenderer->AddActor(s.sectionActor);
    s.mainRenderer->AddActor(s.sectionOutlineActor);
  }
  if (l.peak) {
    buildPeakMap(s);
    showPeak(s, runPeak(run));
    s.mainRenderer->AddActor(s.peakActor);
    if (l.legends)
      s.mainRenderer->AddActor(s.peakBar);
  }
  if (l.legends && (l.sheet || l.wall))
    s.mainRenderer->AddActor(s.speedBar);
  if (l.timeBar) {
    s.mainRenderer->AddActor(s.timeBar);
    setTimeBar(s, -1);
    if (shot.steps.empty() && l.peak)
      setTimeBar(s, timeBarEnd(s, run.steps.back()));
  }
  if (l.depthGauge)
    showDepthGauge(s, stage, sheetLayer);
  if (!shot.caption.empty() || shot.showTime) {
    s.mainRenderer->AddActor(s.titleActor);
    s.titleActor->GetPositionCoordinate()->SetValue(titleAt[0], titleAt[1]);
  }
  if (l.axes)
    s.renderWindow->AddRenderer(s.axesRenderer);
  setCaption(s, shot, -1);
}

// The places are marked on the sheet shown before each picture while the
// scene's observer is attached: attached for a shot that shows them.
void markPlaces(Scene& s, bool shown)
{
  if (!s.placesCommand)
    return;
  const bool attached = s.mainRenderer->HasObserver(vtkCommand::StartEvent, s.placesCommand);
  if (shown && !attached)
    s.mainRenderer->AddObserver(vtkCommand::StartEvent, s.placesCommand);
  else if (!shown && attached)
    s.mainRenderer->RemoveObserver(s.placesCommand);
}
