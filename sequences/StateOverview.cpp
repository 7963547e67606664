// "Prev. Video": the state border under its title, still, then turning,
// then the basin and the volume box fading in over it.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <vtkProperty.h>

void recordStateOverview(Scene& s)
{
  s.titleMapper->SetInput(s.run.title.c_str());
  s.volumeOutlineActor->GetProperty()->SetOpacity(0);
  s.basinActor->GetProperty()->SetOpacity(0);
  s.mainRenderer->AddActor(s.volumeOutlineActor);
  s.mainRenderer->AddActor(s.basinActor);
  openGrabber(s);

  // The still picture. Rendered once so that its frames show the new
  // title, not the picture of the previous command.
  beginMovie(s, "part0-1.mpg");
  renderTheWindow(s);
  holdFrames(s, 30);
  endMovie(s);

  beginMovie(s, "part0-2.mpg");
  for (double a = 0.0; a >= -39.5; a -= 0.5) {
    s.borderActor->RotateZ(-0.5);
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);

  beginMovie(s, "part0-3.mpg");
  for (double x = 30.0; x > 0; x -= 1.0) {
    s.volumeOutlineActor->GetProperty()->SetOpacity(1 / x);
    s.basinActor->GetProperty()->SetOpacity(1 / x);
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);
}
