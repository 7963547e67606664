// "Zoom-in Video": the vertical section pushed through the volume, then
// the five 3-D actors enlarged from 1.3 to 3.3 in the band viewport. The
// section goes to x index 300 of 750 in the same 76 frames whatever the
// grid: to the same place of the region (wallAt), or to the run's section
// (pushedWallEnd).
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

#include <vector>

void recordZoomIn(Scene& s)
{
  s.mainRenderer->AddActor(s.sectionActor);
  s.mainRenderer->AddActor(s.sectionOutlineActor);
  openGrabber(s);

  // The walls of the push, read together where the volume is too large
  // to hold whole.
  std::vector<int> walls;
  for (int i = 0; i <= 300; i += 4)
    walls.push_back(pushedWallAt(s.run, i));
  s.sectionReader->SetSweepWalls(walls);
  beginMovie(s, "part7-1.mpg");
  for (const int wall : walls) {
    s.sectionSlice->SetExtent(wall, wall, 0, s.run.last(1), 0, s.run.last(2));
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);
  s.sectionReader->SetSweepWalls({});

  // From here the main renderer draws only in the band. The strips above
  // and below it are not drawn again: they keep the title and the legends
  // of the last full-window picture, the one that ended part7-1.
  s.mainRenderer->RemoveActor(s.titleActor);
  s.mainRenderer->RemoveActor(s.speedBar);
  s.mainRenderer->RemoveActor(s.timeBar);
  setBandViewport(s);
  const double base = 0.3;
  scaleFiveActors(s, 1 + base);

  beginMovie(s, "part7-2.mpg");
  for (double scale = 1 + base; scale <= 3 + base; scale += 0.05) {
    scaleFiveActors(s, scale);
    s.mainRenderer->ResetCameraClippingRange();
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);
}
