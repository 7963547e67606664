// The settings of a recording that the command line, the desktop and the
// workers share.
#pragma once

#include "FrameSize.h"
#include "MovieFormat.h"

#include <string>

// What the command line, the desktop and the recording share: where the
// simulation is, how it is described, and how the movies are written.
struct RecordSettings {
  std::string dataDirectory; // --data (absolute) or the build's default
  std::string runFile;       // --run; empty: the data directory's run.toml, else the built-in run
  std::string storyFile;     // --story: its shots in place of the presentation's movies; empty: none
  MovieFormat format = defaultMovieFormat();
  FrameSize frame = defaultFrameSize;
  // Whether the format and the size were chosen (by --format and --size,
  // or by the desktop's saved settings) rather than left at the defaults:
  // the desktop's settings apply to those that were not given.
  bool formatGiven = false;
  bool frameGiven = false;
};
