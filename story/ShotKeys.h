// The keyed parts of a shot as a story file gives them: its camera keys,
// its layers' fades and turns, each at a time within the shot, with the places
// and longitudes and latitudes of the camera's focal points resolved to
// the run's metres.
#pragma once

#include "Story.h"
#include "StoryTable.h"

#include <memory>
#include <optional>
#include <string>

class LonLatProjection;
struct RunDescription;

// The run a story is told over, with its projection made once (for the
// first longitude and latitude) for all the story's keys.
struct StoryRun {
  explicit StoryRun(const RunDescription& run);
  ~StoryRun();
  const RunDescription& run;
  std::unique_ptr<LonLatProjection> projection;
  // The top of the grid, where a place or a longitude and latitude is.
  double surfaceZ() const;
  // The home view's focal point: the grid's centre at the surface.
  std::array<double, 3> centre() const;
};

// A time of the shot given in seconds (secondsKey) or in frames, none
// when neither is given (framesKey nullptr: seconds alone); at most
// `most` frames.
std::optional<int> frameOf(const StoryTable& t, const char* secondsKey, const char* framesKey, int most);

// The key's frame: required, within the shot's frames, after the key
// before's (previous, -1 for the first).
int keyFrame(const StoryTable& key, int frames, int previous);

// [[shots.camera]] of the shot table.
void readCamera(StoryRun& story, const StoryTable& shot, Shot& into);
// [[shots.fade]] of the shot table, each of a layer the shot shows (or of
// its text).
void readFades(const StoryTable& shot, Shot& into);

// [[shots.turn]] of the shot table: each of layers the shot shows that
// are drawn in the scene (not flat on the picture), about the layer's
// axis x, y or z, its angle keyed in degrees as a fade's opacity is.
void readTurns(const StoryTable& shot, Shot& into);

// Layers by their names in a story file ("depth-gauge").
std::optional<Layer> layerNamed(const std::string& name);
const char* layerName(Layer layer);
std::string layerNameList();
bool shows(const ShotLayers& layers, Layer layer);
