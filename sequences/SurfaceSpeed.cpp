// "Speed Video" and "Speed Video 2": the speed at surface level, one time
// step after another, with the time bar filling up.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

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
  recordTimeSteps(s, 10, 50);
  endMovie(s);

  beginMovie(s, "part3-2.mpg");
  recordTimeSteps(s, 60, 90);
  endMovie(s);
}

void recordSurfaceSpeedContinued(Scene& s)
{
  s.mainRenderer->RemoveActor(s.basinActor);
  s.titleMapper->SetInput("Speed magnitude at surface level");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  openGrabber(s);

  beginMovie(s, "part5-1.mpg");
  recordTimeSteps(s, 100, 150);
  endMovie(s);

  beginMovie(s, "part5-2.mpg");
  recordTimeSteps(s, 160, 200);
  endMovie(s);

  beginMovie(s, "part5-3.mpg");
  recordTimeSteps(s, 210, 220);
  endMovie(s);
}
