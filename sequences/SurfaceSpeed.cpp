// "Speed Video" and "Speed Video 2": the speed at surface level, one time
// step after another, with the time bar filling up.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

void recordSurfaceSpeed()
{
  Scene& s = theScene();
  s.titleMapper->SetInput("Speed magnitude at surface level");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  s.mainRenderer->RemoveActor(s.basinActor);
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.speedBar);
  s.mainRenderer->AddActor(s.surfaceActor);
  openGrabber();

  beginMovie("part3-1.mpg");
  recordTimeSteps(10, 50);
  endMovie();

  beginMovie("part3-2.mpg");
  recordTimeSteps(60, 90);
  endMovie();
}

void recordSurfaceSpeedContinued()
{
  Scene& s = theScene();
  s.mainRenderer->RemoveActor(s.basinActor);
  s.titleMapper->SetInput("Speed magnitude at surface level");
  s.titleActor->GetPositionCoordinate()->SetValue(0.3, 0.93);
  openGrabber();

  beginMovie("part5-1.mpg");
  recordTimeSteps(100, 150);
  endMovie();

  beginMovie("part5-2.mpg");
  recordTimeSteps(160, 200);
  endMovie();

  beginMovie("part5-3.mpg");
  recordTimeSteps(210, 220);
  endMovie();
}
