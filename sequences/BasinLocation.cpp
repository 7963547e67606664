// "Prev. Video 2": the camera flies from the whole state onto the region
// that the other 3-D props take up, with the border out of the picture.
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"

void recordBasinLocation(Scene& s)
{
  s.titleMapper->SetInput("Basin Location");

  double f0[3], p0[3], f1[3], p1[3];
  s.mainRenderer->GetActiveCamera()->GetFocalPoint(f0);
  s.mainRenderer->GetActiveCamera()->GetPosition(p0);

  // The target view: what a reset frames without the border.
  s.mainRenderer->RemoveActor(s.borderActor);
  s.mainRenderer->ResetCamera();
  s.mainRenderer->ResetCameraClippingRange();
  s.mainRenderer->GetActiveCamera()->GetFocalPoint(f1);
  s.mainRenderer->GetActiveCamera()->GetPosition(p1);
  renderTheWindow(s);

  s.mainRenderer->AddActor(s.borderActor);
  s.mainRenderer->ResetCamera();
  s.mainRenderer->ResetCameraClippingRange();
  s.mainRenderer->GetActiveCamera()->SetFocalPoint(f0);
  s.mainRenderer->GetActiveCamera()->SetPosition(p0);
  renderTheWindow(s);

  double dp[3], df[3];
  for (int c = 0; c < 3; ++c) {
    dp[c] = (p1[c] - p0[c]) / 45.0;
    df[c] = (f1[c] - f0[c]) / 45.0;
  }

  openGrabber(s);
  beginMovie(s, "part1-1.mpg");
  s.mainRenderer->RemoveActor(s.borderActor);
  double f[3] = {f0[0], f0[1], f0[2]};
  double p[3] = {p0[0], p0[1], p0[2]};
  for (int i = 1; i <= 45; ++i) {
    for (int c = 0; c < 3; ++c) {
      p[c] += dp[c];
      f[c] += df[c];
    }
    s.mainRenderer->GetActiveCamera()->SetFocalPoint(f);
    s.mainRenderer->GetActiveCamera()->SetPosition(p);
    s.mainRenderer->ResetCameraClippingRange();
    renderTheWindow(s);
    captureFrame(s);
  }
  endMovie(s);
}
