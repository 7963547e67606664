// A shot's camera between its keys.
#pragma once

#include "Story.h"

#include <array>

// Where the camera is at a frame of the shot, in the run's metres: the keys
// interpolated (Story.h), the first key's before it, the last's after it.
// home: the camera of the region's first picture, which a shot without
// keys keeps and a zoom is measured from.
struct CameraPose {
  std::array<double, 3> position, focal, viewUp;
};
CameraPose cameraAt(const Shot& shot, int frame, const CameraPose& home);
