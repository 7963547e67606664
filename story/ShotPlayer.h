// Playing a shot of a story on the scene: its layers set, its steps
// loaded, the camera and the fades keyed frame by frame, into its movie.
#pragma once

#include "CameraPath.h"
#include "Story.h"

struct Scene;

// Plays the shot from whatever the scene shows (each shot sets all it
// shows), writing the movie file shot.name + ".mpg" (in the recording's
// format). A shot played dry changes the scene alone.
void playShot(Scene& s, const Shot& shot);

// The pictures a shot draws (a held picture is drawn once), for progress.
int picturesOf(const Shot& shot);
