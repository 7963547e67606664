// A shot played on the scene: everything it shows set from whatever the
// scene showed before (ShotStage.h), then frame by frame the step, the
// camera and the opacities; a picture is drawn only for a frame that shows
// something new.
#include "ShotPlayer.h"

#include "Recording.h"
#include "Scene.h"
#include "ShotStage.h"
#include "ShotTimeline.h"

#include <cmath>

namespace {
// The overlay's arrows seen along the main camera's direction, from where
// its camera is (its scale kept, as the built-in movies keep it).
void pointAxes(Scene& s)
{
  double direction[3], focal[3], position[3];
  s.mainCamera->GetDirectionOfProjection(direction);
  s.axesCamera->GetFocalPoint(focal);
  s.axesCamera->GetPosition(position);
  const double r = std::sqrt((position[0] - focal[0]) * (position[0] - focal[0]) +
                             (position[1] - focal[1]) * (position[1] - focal[1]) +
                             (position[2] - focal[2]) * (position[2] - focal[2]));
  s.axesCamera->SetPosition(focal[0] - r * direction[0], focal[1] - r * direction[1], focal[2] - r * direction[2]);
  s.axesCamera->SetViewUp(s.mainCamera->GetViewUp());
  s.axesRenderer->ResetCameraClippingRange();
}

void placeCamera(Scene& s, const CameraPose& pose)
{
  s.mainCamera->SetFocalPoint(pose.focal.data());
  s.mainCamera->SetPosition(pose.position.data());
  s.mainCamera->SetViewUp(pose.viewUp.data());
  s.mainRenderer->ResetCameraClippingRange();
}

void playFrames(Scene& s, const Shot& shot, const ShotStage& stage, const CameraPose& home)
{
  for (int frame = 0; frame < shot.frames; ++frame) {
    if (!frameChanges(shot, frame)) {
      captureFrame(s);
      continue;
    }
    const int index = stepIndexAt(shot, frame);
    if (index >= 0 && (frame == 0 || index != stepIndexAt(shot, frame - 1))) {
      const int step = shot.steps[size_t(index)];
      const int next = size_t(index + 1) < shot.steps.size() ? shot.steps[size_t(index + 1)] : -1;
      loadTimeStep(s, step, next);
      if (shot.layers.timeBar)
        setTimeBar(s, timeBarEnd(s, step));
      setCaption(s, shot, step);
    }
    applyOpacities(s, shot, stage, frame);
    turnLayers(s, shot, frame);
    placeCamera(s, cameraAt(shot, frame, home));
    if (shot.layers.axes)
      pointAxes(s);
    renderTheWindow(s);
    captureFrame(s);
  }
}
} // namespace

int picturesOf(const Shot& shot)
{
  int pictures = 0;
  for (int frame = 0; frame < shot.frames; ++frame)
    pictures += frameChanges(shot, frame) ? 1 : 0;
  return pictures;
}

void playShot(Scene& s, const Shot& shot)
{
  const CameraPose home = homePose(s);
  // A camera as made: no window centre or view angle of an earlier movie.
  s.mainCamera->DeepCopy(Ptr<vtkCamera>::New());
  ShotStage stage;
  showLayers(s, shot, stage);
  turnLayers(s, shot, 0);
  const bool placesWatched = s.placesCommand && s.mainRenderer->HasObserver(vtkCommand::StartEvent, s.placesCommand);
  markPlaces(s, shot.layers.places && !shot.card);
  openGrabber(s);
  try {
    beginMovie(s, shot.name + ".mpg");
    playFrames(s, shot, stage, home);
    endMovie(s);
  } catch (...) {
    abandonMovie(s);
    throw;
  }
  // The built-in movies after a shot find the scene's own drawing state.
  clearStage(s, stage);
  markPlaces(s, placesWatched);
  if (s.basinContour->GetValue(0) != s.run.basinLevel)
    s.basinContour->SetValue(0, s.run.basinLevel);
}
