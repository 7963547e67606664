// The simulation run the movies are made of: its grid, the layout and names
// of its files, its saved steps, where its border lies and what the region
// is called. It is read from a small TOML file, "run.toml" in the data
// directory or one named on the command line; every field has a default,
// and the defaults are the run the program was first made for, so that
// without a run file nothing changes. It is plain data: the files it names
// are checked by InputCheck.h, and read by the scene.
#pragma once

#include "Place.h"
#include "PlaneSet.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VolumeLayout.h"

// A run file that cannot be used; the message names the file, the line and
// the field ("run.toml:4: grid.samples: ...").
class RunError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct RunDescription {
  std::string file;          // the run file; empty when the defaults are in use
  std::string dataDirectory; // where the run's files are (relative names)

  // The grid: samples per axis (the last layer is the surface), the
  // spacing and the position of sample (0, 0, 0), in metres.
  int samples[3] = {750, 375, 100};
  double spacing = 800;
  double origin[3] = {-300000, -150000, -40000};

  // How the mesh's and the speed's files lay out their values
  // (VolumeLayout.h): raw big-endian 32-bit floats by default. Several
  // steps a file is for the speed only.
  VolumeLayout meshLayout, speedLayout;

  // The velocity mesh, whose basins are drawn; empty (mesh = "" in the
  // run file) for a run that has none: the grid is then the run file's and
  // no basin is drawn.
  std::string meshFile = "MZ47VelocityMesh_VS_R2.bin";
  bool hasMesh() const { return !meshFile.empty(); }
  // The speed files: the pattern with "{step}" (or "{step:0N}", zero-padded
  // to N digits) replaced by the step number, or "{file}" by the file's
  // number; or one name a file when speedFiles is given. With several
  // steps a file, a file is named by its first step, by its last
  // ("{last}"), or numbered from firstFileNumber.
  std::string speedPattern = "MZ47z_VEL_R2_{step:04}00.bin";
  std::vector<std::string> speedFiles;
  int firstFileNumber = 0;
  // The speed made of velocity components instead (speedFrom tells how),
  // one pattern a component: x, y and z.
  std::vector<std::string> velocityPatterns;
  SpeedFrom speedFrom = SpeedFrom::Magnitude;
  std::vector<int> steps; // the saved steps, increasing; 10, 20, ..., 220
  // The steps whose whole volume the speed's files hold: every saved step,
  // unless volumeEveryStep is false, then volumeSteps alone (maybe none).
  // Planes saved as file sets of their own (PlaneSet.h, SavedData.h).
  bool volumeEveryStep = true;
  std::vector<int> volumeSteps;
  std::vector<PlaneSet> planeSets;
  // The time of each saved step, for the time bar: stepTimes when given
  // (one a step, increasing), else the step number times stepTime; in
  // timeUnit ("" and 1: the step numbers themselves).
  double stepTime = 1;
  std::vector<double> stepTimes;
  // The time of step 0 where the run gives it (steps.start): then each
  // step's time is stepStart + step * stepTime, held in stepTimes. A code
  // whose files carry no time has its first at another step than 0
  // (SPECFEM3D's t = (it - 1) DT - t0: start = -(DT + t0)).
  std::optional<double> stepStart;
  std::string timeUnit;

  // The border: a point (x, y, z) of the file is drawn at
  // (borderScale[1] y + borderOffset[0], borderScale[0] x + borderOffset[1], -z).
  std::string borderFile = "ca_border_flipped.vtk";
  double borderScale[2] = {0.8461, 0.817};
  double borderOffset[2] = {-209000, 92000};

  std::string title = "State of California"; // the region, as the first movie names it
  // The presentation's title on its page, deck and window (empty: the
  // region's), and slide titles of one's own, by movie ("part4-2").
  std::string presentationTitle;
  std::map<std::string, std::string> slideTitles;
  std::string speedUnit; // the speed's unit, for its legend ("" : none named)
  double basinLevel = 2500;                   // the mesh value whose surface is the basins' floor
  std::string meshQuantity = "s";             // what SW4 mesh images must hold (their mode's name)
  double speedRange[2] = {1e-07, 3.1192195};  // the speed colour scale, logarithmic
  std::string colours = "default";            // its colour map (ColourMaps.h)
  // Places marked on the map, and the PROJ definition of the grid's x, y
  // that takes longitudes and latitudes into it (Places.h).
  std::vector<Place> places;
  std::string projection;

  // The line of each field given in the file ("grid.samples").
  std::map<std::string, int> lines;

  int last(int axis) const { return samples[axis] - 1; }
  const std::string& talkTitle() const { return presentationTitle.empty() ? title : presentationTitle; }
  long long samplesPerVolume() const { return (long long)samples[0] * samples[1] * samples[2]; }
  long long volumeBytes() const { return 4 * samplesPerVolume(); } // held in memory
  std::string path(const std::string& name) const; // in the data directory
  // The steps whose whole volume the speed's files hold, in order: its
  // files are named and grouped by these alone.
  const std::vector<int>& volumeStepList() const { return volumeEveryStep ? steps : volumeSteps; }
  // The speed of steps[index]: its first file's name and path, and every
  // file it is read from; std::invalid_argument for a step whose volume the
  // run does not save.
  std::vector<std::string> speedNames(size_t index) const;
  std::string speedName(size_t index) const;
  std::string speedPath(size_t index) const { return path(speedName(index)); }
  VolumeSource speedSource(size_t index) const;
  VolumeSource meshSource() const;
  // The speed's files, each once, by the names the run gives them, in the
  // order of the steps they hold (a file's components together).
  std::vector<std::string> speedFileNames() const;
  // The speed's files of volumeStepList()[position].
  std::vector<std::string> volumeNames(size_t position) const;
  // The time of steps[index], in timeUnit.
  double timeOf(size_t index) const { return stepTimes.empty() ? steps.at(index) * stepTime : stepTimes.at(index); }
  // Where steps holds that step; -1 when it holds none.
  int stepIndex(int step) const;
  // The same for a step the run must hold: std::invalid_argument otherwise.
  size_t savedStepIndex(int step) const;
  // "FILE:LINE: field" (no line for a field not in the file); just the
  // field without a run file.
  std::string where(const std::string& field) const;
  // The run as a run file would state it, with where it came from
  // (written by its sections, RunSections.cpp).
  std::string text() const;
};

// The presentation's movies that play time need one step each at least.
constexpr int minimumSteps = 6;

// What a run file may hold, far beyond any real run, so that a mistaken or
// hostile file is refused before it can exhaust the program. A run file is
// a few KB; 100,000 steps each with its own file name take about 3.7 MB
// (7.8 MB with 66-byte paths).
constexpr long long maximumRunFileBytes = 16LL << 20;
constexpr int maximumSavedSteps = 100000;
// The parts of a dotted key or table name: the run's own have two
// ("grid.samples"); the parser nests a table per part.
constexpr int maximumKeyParts = 16;
// The title is drawn at 24 pt across a 768-pixel frame.
constexpr size_t maximumTitleCharacters = 200;
constexpr size_t maximumFileNameBytes = 4096; // PATH_MAX
constexpr size_t maximumUnitCharacters = 32;

// The characters of a UTF-8 text, as the limits count them: its bytes but
// those that continue one.
size_t utf8Characters(const std::string& text);

// The defaults, for the files of a data directory.
RunDescription defaultRun(const std::string& dataDirectory);

// The name of the run file a data directory may hold.
constexpr const char* runFileName = "run.toml";
