// "Peak speed": the map of the largest speed each place of the surface has
// had so far, growing step by step with the time bar, then held. Seen from
// straight above whatever the sequences before it left: the movie is the
// same after any of them, and the scene is given back as it was.
#include "PeakMap.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "SurfaceLayer.h"

#include <vector>

#include <vtkProp.h>
#include <vtkPropCollection.h>
#include <vtkRendererCollection.h>

namespace {

// What the peak pictures change of the scene, to be given back.
class SceneKept {
public:
  explicit SceneKept(Scene& s) : s(s)
  {
    vtkPropCollection* props = s.mainRenderer->GetViewProps();
    props->InitTraversal();
    while (vtkProp* prop = props->GetNextProp())
      this->props.push_back(prop);
    vtkRendererCollection* renderers = s.renderWindow->GetRenderers();
    renderers->InitTraversal();
    while (vtkRenderer* renderer = renderers->GetNextItem())
      this->renderers.push_back(renderer);
    camera->DeepCopy(s.mainCamera);
    s.mainRenderer->GetViewport(viewport);
    title = s.titleMapper->GetInput() ? s.titleMapper->GetInput() : "";
    s.titleActor->GetPositionCoordinate()->GetValue(titleAt);
    timeBar->DeepCopy(s.timeLut);
  }
  ~SceneKept()
  {
    s.mainRenderer->RemoveAllViewProps();
    for (vtkProp* prop : props)
      s.mainRenderer->AddViewProp(prop);
    for (vtkRenderer* renderer : renderers)
      if (!s.renderWindow->HasRenderer(renderer))
        s.renderWindow->AddRenderer(renderer);
    s.mainCamera->DeepCopy(camera);
    s.mainRenderer->SetViewport(viewport);
    s.titleMapper->SetInput(title.c_str());
    s.titleActor->GetPositionCoordinate()->SetValue(titleAt[0], titleAt[1]);
    s.timeLut->DeepCopy(timeBar);
  }

private:
  Scene& s;
  std::vector<Ptr<vtkProp>> props;
  std::vector<Ptr<vtkRenderer>> renderers;
  Ptr<vtkCamera> camera = Ptr<vtkCamera>::New();
  double viewport[4];
  std::string title;
  double titleAt[3];
  Ptr<vtkLookupTable> timeBar = Ptr<vtkLookupTable>::New();
};

// The peak map alone in the window, from straight above, with its title,
// its legend and the time bar: every pixel drawn by the main renderer.
void showPeakMapOnly(Scene& s)
{
  buildPeakMap(s);
  removeOtherRenderers(s);

  s.mainRenderer->RemoveAllViewProps();
  s.mainRenderer->SetViewport(0, 0, 1, 1);
  s.mainRenderer->AddActor(s.peakBorderActor);
  s.mainRenderer->AddActor(s.peakActor);
  s.mainRenderer->AddActor(s.titleActor);
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.peakBar);
  s.titleMapper->SetInput("Peak speed at the surface");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);

  // Framed on the sheet, which sits between the legends and the title.
  const RunDescription& run = s.run;
  const double centre[2] = {run.origin[0] + run.last(0) * run.spacing / 2,
                            run.origin[1] + run.last(1) * run.spacing / 2};
  const double top = run.origin[2] + run.last(2) * run.spacing;
  const Ptr<vtkCamera> fresh = Ptr<vtkCamera>::New();
  fresh->SetFocalPoint(centre[0], centre[1], top);
  fresh->SetPosition(centre[0], centre[1], top + 1);
  fresh->SetViewUp(0, 1, 0);
  fresh->SetWindowCenter(0, -0.12);
  s.mainCamera->DeepCopy(fresh);
  s.mainRenderer->RemoveActor(s.peakBorderActor);
  s.mainRenderer->ResetCamera();
  s.mainRenderer->AddActor(s.peakBorderActor);
  s.mainRenderer->ResetCameraClippingRange();
}

} // namespace

void recordPeakSpeed(Scene& s)
{
  const SceneKept kept(s);
  showPeakMapOnly(s);
  setTimeBar(s, -1);
  openGrabber(s);

  beginMovie(s, "part9-1.mpg");
  PeakField peak;
  for (size_t i = 0; i < s.run.steps.size(); ++i) {
    // Only the surface is read: a small part of each step's volume.
    peak.raise(readSurfaceLayer(s.run, i));
    showPeak(s, peak);
    markTimeBar(s, s.run.steps[i]);
    renderTheWindow(s);
    holdFrames(s, peakFramesPerStep);
  }
  holdFrames(s, peakHoldFrames);
  endMovie(s);
}

void drawPeakMap(Scene& s)
{
  showPeakMapOnly(s);
  showPeak(s, runPeak(s.run));
  setTimeBar(s, -1);
  for (int step : s.run.steps)
    markTimeBar(s, step);
  renderTheWindow(s);
}
