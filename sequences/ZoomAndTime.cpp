// "Zoom+time V.": the enlarged, turned-over scene in the band while time
// runs from step 130 to 220 (their share of another run's steps); each
// step drawn in two passes, the title and legends over the whole window,
// then the 3-D actors in the band.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <cmath>

#include <vtkProperty.h>

namespace {
void recordTwoPassStep(Scene& s, int t, int next)
{
  loadTimeStep(s, t, next);
  markTimeBar(s, t);

  s.mainRenderer->SetViewport(0, 0, 1, 1);
  s.mainRenderer->RemoveActor(s.basinActor);
  s.mainRenderer->RemoveActor(s.sectionActor);
  s.mainRenderer->RemoveActor(s.surfaceActor);
  s.mainRenderer->RemoveActor(s.volumeOutlineActor);
  s.mainRenderer->RemoveActor(s.sectionOutlineActor);
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.titleActor);
  s.mainRenderer->AddActor(s.speedBar);
  renderTheWindow(s);

  // The band pass draws inside the band only, so the title and legends of
  // the first pass stay in the strips of the captured picture.
  setBandViewport(s);
  s.mainRenderer->RemoveActor(s.timeBar);
  s.mainRenderer->RemoveActor(s.titleActor);
  s.mainRenderer->RemoveActor(s.speedBar);
  s.mainRenderer->AddActor(s.basinActor);
  s.mainRenderer->AddActor(s.sectionActor);
  s.mainRenderer->AddActor(s.surfaceActor);
  s.mainRenderer->AddActor(s.volumeOutlineActor);
  s.mainRenderer->AddActor(s.sectionOutlineActor);
  renderTheWindow(s);

  holdFrames(s, 15);
}
}

void recordZoomAndTime(Scene& s)
{
  const StepSpan first = stepsOf(s.run, shares::zoomTime1), second = stepsOf(s.run, shares::zoomTime2);
  loadTimeStep(s, stepOf(s.run, shares::shownStep));
  setTimeBar(s, timeBarEnd(s, first.first));
  for (vtkActor* actor : fiveActors(s))
    actor->RotateX(180);
  for (vtkActor* actor : fiveActors(s))
    actor->RotateY(44);
  s.yArrowActor->RotateY(-180);
  s.zArrowActor->RotateZ(-180);
  s.xArrowActor->RotateY(-44);
  s.zArrowActor->RotateY(44);
  s.xCaption->SetAttachmentPoint(0.8 * std::cos(captionAngle(44)), 0, 0);
  s.yCaption->SetAttachmentPoint(0, -0.7, 0);
  s.zCaption->SetAttachmentPoint(1.2 * std::sin(captionAngle(44)), 0, 0);
  s.titleMapper->SetInput("Basin - Speed relation");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  s.basinActor->GetProperty()->SetOpacity(0.4);
  s.mainRenderer->RemoveActor(s.borderActor);
  s.mainRenderer->AddActor(s.basinActor);
  s.mainRenderer->AddActor(s.volumeOutlineActor);
  s.mainRenderer->AddActor(s.sectionActor);
  s.mainRenderer->AddActor(s.surfaceActor);
  s.mainRenderer->AddActor(s.sectionOutlineActor);
  s.mainRenderer->AddActor(s.speedBar);
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.titleActor);
  s.mainRenderer->ResetCamera();
  s.mainRenderer->ResetCameraClippingRange();
  s.renderWindow->AddRenderer(s.axesRenderer);
  renderTheWindow(s);
  s.mainRenderer->RemoveActor(s.titleActor);
  s.mainRenderer->RemoveActor(s.speedBar);
  s.mainRenderer->RemoveActor(s.timeBar);
  s.mainRenderer->ResetCamera();
  renderTheWindow(s);
  setBandViewport(s);
  scaleFiveActors(s, 3 + 0.3);
  const int wall = pushedWallEnd(s.run);
  s.sectionSlice->SetExtent(wall, wall, 0, s.run.last(1), 0, s.run.last(2));
  s.mainRenderer->ResetCameraClippingRange();
  renderTheWindow(s);
  openGrabber(s);

  // Each step's planes are read while the step before it is drawn: the
  // second movie's first step while the first movie's last.
  const std::vector<int> steps1 = savedStepsBetween(s.run, first.first, first.last),
                         steps2 = savedStepsBetween(s.run, second.first, second.last);
  beginMovie(s, "part8-3.mpg");
  for (size_t i = 0; i < steps1.size(); ++i)
    recordTwoPassStep(s, steps1[i], i + 1 < steps1.size() ? steps1[i + 1] : steps2.empty() ? -1 : steps2[0]);
  endMovie(s);

  beginMovie(s, "part8-4.mpg");
  for (size_t i = 0; i < steps2.size(); ++i)
    recordTwoPassStep(s, steps2[i], i + 1 < steps2.size() ? steps2[i + 1] : -1);
  endMovie(s);
}
