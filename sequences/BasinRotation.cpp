// "Basin Video": the basin and the volume box turn a full turn and a step
// about their y axis, with the axes overlay turning along.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <cmath>

void recordBasinRotation(Scene& s)
{
  s.titleMapper->SetInput("Basins are close to the surface");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  s.renderWindow->AddRenderer(s.axesRenderer);
  openGrabber(s);

  beginMovie(s, "part2-1.mpg");
  for (int a = 0; a <= 360; a += 4) {
    s.basinActor->RotateY(4);
    s.volumeOutlineActor->RotateY(4);
    s.xArrowActor->RotateY(4);
    s.xCaption->SetAttachmentPoint(0.8 * std::cos(captionAngle(a)), 0, 0);
    s.zArrowActor->RotateY(4);
    s.zCaption->SetAttachmentPoint(0.8 * std::sin(captionAngle(a)), 0, 0);
    s.mainRenderer->ResetCameraClippingRange();
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);
}
