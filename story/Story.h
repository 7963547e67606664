// A story: the movies of a talk told in a small file of the user's own
// (StoryFile.h), beside the run it is told over. Each shot is one movie
// file: the steps it plays, what it shows, where the camera is, what fades
// and what the caption says; or a title card of text alone.
//
// This is the story as read and checked: every place is resolved to the
// run's metres, every time to frames, every step to the run's saved steps.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

// Frames a second of every movie.
constexpr int storyFramesPerSecond = 25;

// How a keyed value moves from the key before to this one: evenly, or
// eased in and out (smoothstep, 3u^2 - 2u^3, of the segment's share u).
enum class Ease { Linear, Smooth };

// Where the camera is at a key frame: on a sphere about the focal point.
// The focal point is in the run's metres (x east, y north, z up, as the
// grid's origin is given; the surface at origin z + (samples z - 1)
// spacing). azimuth: the compass direction of the camera seen from the
// focal point, degrees clockwise from north; elevation: degrees above the
// horizontal (90 straight above with north up, negative below the
// surface; past 90 the camera goes on over the top to the other side,
// upside down, as a turn of the region would show it: 180 level on the
// far side, 270 straight below); distance in metres from the focal point.
// The picture's up is the vertical (z) while the camera is more than 10
// degrees from straight above; within them it turns, eased, to north up
// at 90 (no turn coming from the south, half a turn from the north).
// Between keys the focal point, the angles and the distance each move by
// the later key's ease; the azimuth the short way round; the distance in
// proportion (geometrically), so that a flight in covers each doubling of
// closeness in the same time.
struct CameraKey {
  int frame = 0; // of the shot, from 0
  std::array<double, 3> focal{};
  double azimuth = 0, elevation = 90, distance = 1;
  // Given instead of a distance: the home view's distance (the camera of
  // the region's first picture) divided by zoom.
  std::optional<double> zoom;
  Ease ease = Ease::Smooth;
};

// The layers a shot may show, and fade.
enum class Layer { Border, Box, Basins, Sheet, Wall, Places, Legends, TimeBar, DepthGauge, Peak, Axes, Text };

// One opacity key of a layer's fade (0 hidden, 1 as drawn).
struct FadeKey {
  int frame = 0;
  double opacity = 1;
  Ease ease = Ease::Linear;
};
struct Fade {
  Layer layer = Layer::Basins;
  std::vector<FadeKey> keys; // at increasing frames
};

// Layers turned about one of their own axes by an angle keyed over the
// shot's frames (one key: a fixed turn): as the border turns in the
// region's overview (its axes those of the border file, mirrored: z down),
// the grid's layers about the origin of the run's metres, the axes
// overlay's arrows and letters about their common origin. Degrees
// counterclockwise looking from the axis' positive end. Each frame a
// layer starts from as the scene built it and is turned by each turn that
// names it, in the shot's order, each about the layer's own axis as the
// turns before left it.
struct TurnKey {
  int frame = 0;
  double degrees = 0;
  Ease ease = Ease::Linear;
};
struct ShotTurn {
  std::vector<Layer> layers;
  char axis = 'z'; // 'x', 'y' or 'z'
  std::vector<TurnKey> keys; // at increasing frames
};

// What a shot shows. Layers left out are not drawn.
struct ShotLayers {
  bool border = false, box = false, places = false, legends = false, timeBar = false, depthGauge = false,
       peak = false, axes = false;
  // The basins: the iso-surface of the mesh at level m/s (the run's own
  // when not given).
  bool basins = false;
  std::optional<double> basinLevel;
  // The speed sheet at a layer of the grid (the surface: the last).
  bool sheet = false;
  int sheetLayer = -1; // grid index; -1: the surface
  // The wall: the plane x = const (axis 0) or y = const (axis 1) at a grid
  // index.
  bool wall = false;
  int wallAxis = 0;
  int wallIndex = 0;
};

// A title card: text alone on the background, faded in and out.
struct TitleCard {
  std::string title;
  std::vector<std::string> lines;
  int fadeInFrames = 0, fadeOutFrames = 0;
};

struct Shot {
  std::string name;        // of its movie file, without the format's ending
  std::string slideTitle;  // for the page and the deck
  std::string description; // a line for the page and the deck
  int line = 0;            // where the story file gives it
  int frames = 0;          // its length, at least 1
  // The saved steps it plays, in order, each held framesPerStep frames
  // from the first frame; after the last the last stays. One step held:
  // a single step. None: a shot that shows no speed (a title card, the
  // basins alone).
  std::vector<int> steps;
  int framesPerStep = 0;
  ShotLayers layers;
  std::vector<CameraKey> camera; // at increasing frames; none: the view of the region from above
  std::vector<Fade> fades;
  std::vector<ShotTurn> turns;
  // The title text drawn over the picture ("" none), with the time of the
  // step shown after it when showTime.
  std::string caption;
  bool showTime = false;
  std::optional<TitleCard> card; // a title card shows nothing else
};

struct Story {
  std::string file;  // the story file, as named
  std::string title; // of the talk: the page's and the deck's
  std::vector<Shot> shots;
};
