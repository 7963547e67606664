// Playing a shot of a story on the scene: its layers set, its steps
// loaded, the camera and the fades keyed frame by frame, into its movie.
#pragma once

#include "Story.h"

#include <array>

struct Scene;

// Plays the shot from whatever the scene shows (each shot sets all it
// shows), writing the movie file shot.name + ".mpg" (in the recording's
// format). A shot played dry changes the scene alone.
void playShot(Scene& s, const Shot& shot);

// The pictures a shot draws (a held picture is drawn once), for progress.
int picturesOf(const Shot& shot);

// Where the camera is at a frame of the shot, in the run's metres: the keys
// interpolated (Story.h), the first key's before it, the last's after it.
// home: the camera of the region's first picture, which a shot without
// keys keeps and a zoom is measured from.
struct CameraPose {
  std::array<double, 3> position, focal, viewUp;
};
CameraPose cameraAt(const Shot& shot, int frame, const CameraPose& home);
