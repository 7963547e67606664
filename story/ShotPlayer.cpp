// A shot played on the scene: everything it shows set from whatever the
// scene showed before, then frame by frame the step, the camera and the
// opacities; a picture is drawn only for a frame that shows something new.
#include "ShotPlayer.h"

#include "DepthGauge.h"
#include "PeakMap.h"
#include "Recording.h"
#include "Scene.h"
#include "ShotTimeline.h"
#include "vtkOndalumeLegendBar.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkRendererCollection.h>
#include <vtkTextProperty.h>

namespace {
constexpr double titleAt[2] = {0.3, 0.93};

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

// Every actor as the scene was built: no turn, no scale, no shift; then
// the shot's turns.
void unturnActors(Scene& s, const std::vector<ShotLayers::Turn>& turns)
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
  for (const ShotLayers::Turn& turn : turns)
    for (vtkActor* actor : actorsOf(s, turn.layer)) {
      if (!actor)
        continue; // the peak map, not made for a shot without it
      if (turn.axis == 'x')
        actor->RotateX(turn.degrees);
      else if (turn.axis == 'y')
        actor->RotateY(turn.degrees);
      else
        actor->RotateZ(turn.degrees);
    }
  s.xArrowActor->SetOrientation(0, 0, 0);
  s.yArrowActor->SetOrientation(0, 0, 0);
  s.yArrowActor->RotateZ(90);
  s.zArrowActor->SetOrientation(0, 0, 0);
  s.zArrowActor->RotateY(-90);
  s.xCaption->SetAttachmentPoint(0.8, 0, 0);
  s.yCaption->SetAttachmentPoint(0, 0.7, 0);
  s.zCaption->SetAttachmentPoint(0, 0, 1);
}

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

// What the player adds to the scene for one shot, and takes away after it.
struct ShotProps {
  Ptr<vtkScalarBarActor> depthGauge;
  Ptr<vtkLookupTable> depthTable;
  Ptr<vtkActor2D> cardTitle, cardLines;
};

// Each layer's props at the frame's opacity (1 for those not faded).
void applyOpacities(Scene& s, const Shot& shot, const ShotProps& props, int frame)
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
  if (props.depthGauge)
    setOpacity(props.depthGauge, at(Layer::DepthGauge));
  for (vtkActor* arrow : {s.xArrowActor.Get(), s.yArrowActor.Get(), s.zArrowActor.Get()})
    arrow->GetProperty()->SetOpacity(at(Layer::Axes));
  for (vtkCaptionActor2D* caption : {s.xCaption.Get(), s.yCaption.Get(), s.zCaption.Get()})
    caption->GetCaptionTextProperty()->SetOpacity(at(Layer::Axes));
  s.titleMapper->GetTextProperty()->SetOpacity(at(Layer::Text));
  if (props.cardTitle) {
    const double card = cardOpacityAt(shot, frame);
    setTextOpacity(props.cardTitle, card);
    setTextOpacity(props.cardLines, card);
  }
}

// Every opacity back to as drawn, for the built-in movies after a shot.
void restoreOpacities(Scene& s)
{
  applyOpacities(s, Shot(), ShotProps(), 0);
}

// The depth gauge as the depth sweep draws it, dark from the surface down
// to the layer the sheet shows.
void addDepthGauge(Scene& s, ShotProps& props, int sheetLayer)
{
  props.depthTable = newDepthTable(s.run);
  const int layers = s.run.samples[2];
  for (int cell = 0; cell <= s.run.last(2) - sheetLayer; ++cell)
    props.depthTable->SetTableValue(cell, 0, 0, 0, 1);
  props.depthGauge = Ptr<vtkOndalumeLegendBar>::New();
  vtkScalarBarActor* bar = props.depthGauge;
  bar->SetLookupTable(props.depthTable);
  bar->SetTitle("Depth (km.)");
  bar->SetOrientationToVertical();
  bar->SetNumberOfLabels(9);
  bar->SetMaximumNumberOfColors(layers);
  bar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  bar->GetPositionCoordinate()->SetValue(1 - s.widthFraction(0.15), 0.2);
  bar->SetWidth(s.widthFraction(0.1));
  bar->SetHeight(0.7);
  bar->SetTextPad(s.scaled(bar->GetTextPad()));
  s.mainRenderer->AddActor(bar);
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

void addTitleCard(Scene& s, const TitleCard& card, ShotProps& props)
{
  props.cardTitle = newCardText(s, card.title, 40, 0.6, false);
  std::string lines;
  for (const std::string& line : card.lines)
    lines += (lines.empty() ? "" : "\n") + line;
  props.cardLines = newCardText(s, lines, 20, 0.5, true);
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

void setCaption(Scene& s, const Shot& shot, int step)
{
  std::string text = shot.caption;
  if (shot.showTime && step >= 0)
    text += (text.empty() ? "" : "   ") + timeText(s.run, step);
  s.titleMapper->SetInput(text.c_str());
}


// The layers' props in the main renderer, and the renderers of the window.
void showLayers(Scene& s, const Shot& shot, ShotProps& props)
{
  s.mainRenderer->RemoveAllViewProps();
  std::vector<vtkRenderer*> others;
  vtkRendererCollection* renderers = s.renderWindow->GetRenderers();
  renderers->InitTraversal();
  while (vtkRenderer* renderer = renderers->GetNextItem())
    if (renderer != s.mainRenderer)
      others.push_back(renderer);
  for (vtkRenderer* renderer : others)
    s.renderWindow->RemoveRenderer(renderer);
  s.mainRenderer->SetViewport(0, 0, 1, 1);
  if (shot.card) {
    addTitleCard(s, *shot.card, props);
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
    addDepthGauge(s, props, sheetLayer);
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

// The overlay's arrows seen along the main camera's direction, from where
// its camera is (its scale kept, as the built-in movies keep it).
void pointAxes(Scene& s)
{
  double direction[3], focal[3], position[3];
  s.mainCamera->GetDirectionOfProjection(direction);
  s.axesCamera->GetFocalPoint(focal);
  s.axesCamera->GetPosition(position);
  const double r = std::sqrt((position[0] - focal[0]) * (position[0] - focal[0]) +
                             (position[1] - focal[1]) * (position[1] - focal[1]) +
                             (position[2] - focal[2]) * (position[2] - focal[2]));
  s.axesCamera->SetPosition(focal[0] - r * direction[0], focal[1] - r * direction[1], focal[2] - r * direction[2]);
  s.axesCamera->SetViewUp(s.mainCamera->GetViewUp());
  s.axesRenderer->ResetCameraClippingRange();
}

void placeCamera(Scene& s, const CameraPose& pose)
{
  s.mainCamera->SetFocalPoint(pose.focal.data());
  s.mainCamera->SetPosition(pose.position.data());
  s.mainCamera->SetViewUp(pose.viewUp.data());
  s.mainRenderer->ResetCameraClippingRange();
}

void playFrames(Scene& s, const Shot& shot, const ShotProps& props, const CameraPose& home)
{
  for (int frame = 0; frame < shot.frames; ++frame) {
    if (!frameChanges(shot, frame)) {
      captureFrame(s);
      continue;
    }
    const int index = stepIndexAt(shot, frame);
    if (index >= 0 && (frame == 0 || index != stepIndexAt(shot, frame - 1))) {
      const int step = shot.steps[size_t(index)];
      const int next = size_t(index + 1) < shot.steps.size() ? shot.steps[size_t(index + 1)] : -1;
      loadTimeStep(s, step, next);
      if (shot.layers.timeBar)
        setTimeBar(s, timeBarEnd(s, step));
      setCaption(s, shot, step);
    }
    applyOpacities(s, shot, props, frame);
    placeCamera(s, cameraAt(shot, frame, home));
    if (shot.layers.axes)
      pointAxes(s);
    renderTheWindow(s);
    captureFrame(s);
  }
}
} // namespace

int picturesOf(const Shot& shot)
{
  int pictures = 0;
  for (int frame = 0; frame < shot.frames; ++frame)
    pictures += frameChanges(shot, frame) ? 1 : 0;
  return pictures;
}

void playShot(Scene& s, const Shot& shot)
{
  const CameraPose home = homePose(s);
  // A camera as made: no window centre or view angle of an earlier movie.
  s.mainCamera->DeepCopy(Ptr<vtkCamera>::New());
  ShotProps props;
  showLayers(s, shot, props);
  unturnActors(s, shot.layers.turns);
  const bool placesWatched = s.placesCommand && s.mainRenderer->HasObserver(vtkCommand::StartEvent, s.placesCommand);
  markPlaces(s, shot.layers.places && !shot.card);
  openGrabber(s);
  try {
    beginMovie(s, shot.name + ".mpg");
    playFrames(s, shot, props, home);
    endMovie(s);
  } catch (...) {
    abandonMovie(s);
    throw;
  }
  // The built-in movies after a shot find the scene's own drawing state.
  if (props.depthGauge)
    s.mainRenderer->RemoveActor(props.depthGauge);
  if (props.cardTitle) {
    s.mainRenderer->RemoveActor2D(props.cardTitle);
    s.mainRenderer->RemoveActor2D(props.cardLines);
  }
  restoreOpacities(s);
  markPlaces(s, placesWatched);
  if (s.basinContour->GetValue(0) != s.run.basinLevel)
    s.basinContour->SetValue(0, s.run.basinLevel);
}
