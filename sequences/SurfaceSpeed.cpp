// "Speed Video" and "Speed Video 2": the speed at surface level, one time
// step after another, with the time bar filling up. Each movie plays its
// share of the run's steps (Sequences.h).
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

namespace {
void recordShare(Scene& s, StepShare share)
{
  const StepSpan steps = stepsOf(s.run, share);
  recordTimeSteps(s, steps.first, steps.last);
}
} // namespace

void recordSurfaceSpeed(Scene& s)
{
  s.titleMapper->SetInput("Speed magnitude at surface level");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  s.mainRenderer->RemoveActor(s.basinActor);
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.speedBar);
  s.mainRenderer->AddActor(s.surfaceActor);
  openGrabber(s);

  beginMovie(s, "part3-1.mpg");
  recordShare(s, shares::speed1);
  endMovie(s);

  beginMovie(s, "part3-2.mpg");
  recordShare(s, shares::speed2);
  endMovie(s);
}

void recordSurfaceSpeedContinued(Scene& s)
{
  s.mainRenderer->RemoveActor(s.basinActor);
  s.titleMapper->SetInput("Speed magnitude at surface level");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  openGrabber(s);

  beginMovie(s, "part5-1.mpg");
  recordShare(s, shares::continued1);
  endMovie(s);

  beginMovie(s, "part5-2.mpg");
  recordShare(s, shares::continued2);
  endMovie(s);

  beginMovie(s, "part5-3.mpg");
  recordShare(s, shares::continued3);
  endMovie(s);
}
