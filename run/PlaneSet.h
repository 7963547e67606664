// What a run saved of the speed, beside the mesh: the whole volume at its
// saved steps (the speed's files, RunDescription), and file sets of a plane
// alone, the surface layer or a vertical section, each with its own files,
// layout and steps. The codes save planes for movies because a volume at
// every step does not scale: a 3000 x 1500 x 400 grid is 7.2 GB a step, its
// surface 18 MB.
#pragma once

#include "VolumeLayout.h"

#include <string>
#include <vector>

// What the files of a plane set hold.
enum class PlaneHolds {
  Surface, // the top layer, (x, y)
  Section, // a vertical plane: x = const (y, z) or y = const (x, z)
};

// A file set of one plane of the speed at some of the run's saved steps.
// Its files are named as the speed's are (FilePattern.h), and laid out as
// a volume one sample thick across the plane (VolumeLayout.h), so that
// every layout the speed's files may have is a plane set's too.
struct PlaneSet {
  PlaneHolds holds = PlaneHolds::Surface;
  // A section's plane: the axis it is normal to (0: x = const, 1: y =
  // const) and the grid index it stands at.
  int axis = 0;
  int index = 0;

  // Its files: the pattern, or one pattern a component (x, y, z) with
  // from telling how the speed is made of them; with several steps a file
  // (layout.stepsPerFile), numbered from firstFileNumber by "{file}".
  std::string pattern;
  std::vector<std::string> velocityPatterns;
  SpeedFrom from = SpeedFrom::Magnitude;
  int firstFileNumber = 0;
  VolumeLayout layout;

  // A surface's running maximum of the speed over the whole simulation,
  // as SW4 writes it (hmaxdudt): the peak map from it, not from the saved
  // steps alone; "" when none is named.
  std::string peakFile;

  // The saved steps it holds, of the run's: all of them when empty.
  std::vector<int> steps;
  bool holdsStep(int step) const;

  // Every decimation[0]-th point along the plane's first axis and every
  // decimation[1]-th along its second, from the first: a grid of 750
  // decimated by 2 keeps 375 points, reaching index 748.
  int decimation[2] = {1, 1};

  // The samples it holds along the plane's axis (0 or 1) of a grid of
  // gridSamples along it.
  int samplesAlong(int axis, int gridSamples) const { return (gridSamples - 1) / decimation[axis] + 1; }
};

