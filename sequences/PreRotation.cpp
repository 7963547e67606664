// "Pre-rotation V.": the basin, the speed sheet of step 30 (its share of
// another run's steps) and the volume
// box turn over about X, the basin fades to 0.4, then all three turn 45
// degrees about Y; the axes overlay follows every turn.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <cmath>

#include <vtkProperty.h>

void recordPreRotation(Scene& s)
{
  s.titleMapper->SetInput("Basin - Speed relation");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  s.mainRenderer->AddActor(s.basinActor);
  const int step = stepOf(s.run, shares::shownStep);
  loadTimeStep(s, step);
  setTimeBar(s, timeBarEnd(s, step));
  openGrabber(s);

  beginMovie(s, "part6-1.mpg");
  for (int k = 0; k < 180; k += 3) {
    s.basinActor->RotateX(3);
    s.surfaceActor->RotateX(3);
    s.volumeOutlineActor->RotateX(3);
    s.yArrowActor->RotateY(-3);
    s.yCaption->SetAttachmentPoint(0, 0.7 * std::cos(captionAngle(k)), 0);
    s.zArrowActor->RotateZ(-3);
    s.zCaption->SetAttachmentPoint(0, -0.7 * std::sin(captionAngle(k)), 0);
    s.mainRenderer->ResetCameraClippingRange();
    renderTheWindow(s);
    captureFrame(s);
  }
  // Six frames: 0.9 down to a value a little above 0.4.
  for (double x = 0.9; x >= 0.4; x -= 0.1) {
    s.basinActor->GetProperty()->SetOpacity(x);
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);

  beginMovie(s, "part6-2.mpg");
  for (int k = 0; k < 45; k += 3) {
    s.basinActor->RotateY(3);
    s.surfaceActor->RotateY(3);
    s.volumeOutlineActor->RotateY(3);
    s.xArrowActor->RotateY(-3);
    s.xCaption->SetAttachmentPoint(0.8 * std::cos(captionAngle(k)), 0, 0);
    s.zArrowActor->RotateY(3);
    s.zCaption->SetAttachmentPoint(1.2 * std::sin(captionAngle(k)), 0, 0);
    s.mainRenderer->ResetCameraClippingRange();
    renderTheWindow(s);
    holdFrames(s, 2);
  }
  endMovie(s);
}
