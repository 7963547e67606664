// The formats a file set's files can be in, one row each (formats/*.cpp):
// the run file's name of the format and its keys, what its files say of
// themselves, how they are checked and described, and how a volume, a
// layer and a wall of a step are read from them. Whatever names, lists,
// checks or reads a format asks its row.
#pragma once

#include "VolumeLayout.h"

#include <optional>
#include <string>
#include <vector>

// The keys of a file set's table in the run file ([values], [mesh] or
// [speed]) as a format reads them. The run file's parser implements it, so
// that the formats need not know the parser. A read leaves into as it is
// when the table does not give the key.
class LayoutKeys {
public:
  virtual ~LayoutKeys() = default;
  virtual bool given(const char* key) const = 0;
  // A text or a whole number: RunError naming the field for another type.
  virtual void text(const char* key, std::string& into) = 0;
  virtual void whole(const char* key, long long& into) = 0;
  // Refuses the key: RunError naming the file, the line and the field.
  [[noreturn]] virtual void fail(const char* key, const std::string& problem) = 0;
};

// What a mesh's file says of the grid, for the run to take.
struct MeshFacts {
  bool gridKnown = false;
  int samples[3] = {};
  std::optional<double> spacing;
  std::optional<double> origin[3];
  std::optional<bool> surfaceFirst;
  // Who gives the grid, for the message that refuses the run's own:
  // "DIR/mesh.nc gives the grid (NetCDF variable vs: ...)".
  std::string gridGiven;
};

// The grid a step's file is on, as far as it tells it: the run compares
// it with the mesh's.
struct FileGrid {
  std::string file;
  int samples[3] = {};
  double spacing = 0;
  double top = 0; // the depth of the top layer, z down (SW4's zmin)
  // Where its first sample stands along x, y and z (z up, a section's
  // deepest), in metres, when the file says (a plane's coordinates): a
  // plane of points kept from the grid must start on one of the grid's.
  bool placed = false;
  double origin[3] = {};
  // Where a section stands across its plane, in metres, when the file
  // says: it must be where the run's section is. On the grid's axis (a
  // coordinate of a NetCDF or HDF5 file), or from the grid's first point
  // where placeFromFirst (as SW4's x and y are).
  std::optional<double> place{};
  bool placeFromFirst = false;
};

// What the files of a saved step (or of a file of several) say.
struct StepFacts {
  std::vector<double> times; // of the steps the file holds, as far as it tells them
  std::string timeUnit;
  std::optional<bool> surfaceFirst;
  std::vector<FileGrid> grids; // of the files that give their grid whole, for the run to compare
};

// How a run reads its speed, for a format to tell whether its files can
// hold it.
struct SpeedSetup {
  bool components = false; // the speed of velocity components
  int stepsPerFile = 1;
  std::string timesField; // "steps.times" or "steps.time" when the run gives its times
};

// A run-file field and what is wrong with it; no problem when all is well.
struct FieldProblem {
  std::string field, problem;
};

// A speed's files, for the line "check" prints of them.
struct SpeedFileSet {
  size_t files = 0;        // each once
  size_t filesAStep = 1;   // a step's files: one, or its components
  bool components = false; // the run names velocity components
  int stepsPerFile = 1;
  SpeedFrom from = SpeedFrom::Magnitude;
  std::string firstPath;  // the first step's first file
  double firstTime = 0, lastTime = 0;
};

class InputFormat {
public:
  virtual ~InputFormat() = default;

  // As the run file names it: "raw", "sw4", "netcdf", "hdf5"; and in
  // messages: "raw", "SW4", "NetCDF", "HDF5".
  virtual const char* name() const = 0;
  virtual const char* title() const = 0;
  // What the list of formats says after the name ("SW4 volume images"), or "".
  virtual const char* note() const { return ""; }

  // The run file's keys of a layout that are the format's own (beyond
  // format and variable), in the order check writes them.
  virtual std::vector<const char*> keys() const = 0;
  // How a message refusing another format's key calls the files: "SW4
  // volume images"; null when every layout key is its own.
  virtual const char* describedBy() const { return nullptr; }
  // The word for the variable a file set must name ("variable",
  // "dataset"); null when none is named.
  virtual const char* variableWord() const { return nullptr; }
  // Whether a file of it may hold every step, named without "{step}".
  virtual bool holdsEveryStep() const { return false; }
  // Whether the run names the quantity its mesh's file holds (mesh.quantity).
  virtual bool namesQuantity() const { return false; }
  // Its own keys read into layout, and written back where they differ from
  // base's (the byte order and the value type always when stated is set).
  virtual void readKeys(LayoutKeys& keys, VolumeLayout& layout) const = 0;
  virtual std::string keysText(const VolumeLayout& layout, const VolumeLayout& base, bool stated) const = 0;
  // The layout in words (VolumeLayout::text).
  virtual std::string layoutText(const VolumeLayout& layout) const = 0;

  // Whether its files hold a surface of cells of their own, sampled onto
  // the grid's every point (CellSurface.h), not points kept of the grid:
  // a surface alone, never decimated.
  virtual bool sampledOntoGrid() const { return false; }
  // A surface's peak map the format's files hold, read onto the grid's
  // surface (shape nx x ny x 1) where the run names one (surface.peak).
  // InputError naming the file when it is not one; the base refuses.
  virtual std::vector<float> readPeak(const std::string& path, const VolumeSource& source,
                                      const VolumeShape& shape) const;

  // Whether its files describe themselves: then the run takes the grid of
  // the mesh's file and the times of the speed's (FilesDescribe.h).
  virtual bool describesItself() const { return false; }
  // What the mesh's file says; InputError naming the file when it cannot
  // be read or holds another quantity.
  virtual MeshFacts describeMesh(const std::string& path, const VolumeLayout& layout,
                                 const std::string& quantity) const;
  // Why the run's speed cannot be read from files of this format.
  virtual FieldProblem speedProblem(const SpeedSetup& setup) const;
  // What a step's files say; step is "step 20", grid the run's samples
  // and held the steps the file holds. InputError naming the file when
  // they cannot be read or do not hold the step.
  virtual StepFacts describeStep(const VolumeSource& source, const std::string& step, const int grid[3],
                                 size_t held) const;

  // The grid a plane's file stands on, where its files describe
  // themselves: across 2 the surface, 0 a section x = const, 1 y = const.
  // Its points, spacing and (where it says) place, for the run to tell
  // which of the grid's points it kept. InputError naming the file when it
  // holds no such plane, or its files do not give their grid.
  virtual FileGrid planeGrid(const std::string& path, const VolumeLayout& layout, int across) const;
  // What a plane's files are, for check's line of them: "SW4 plane images
  // (z = 0), magdudt", "SW4 plane images (x = 240000), magdudt", "NetCDF
  // variable speed (time, y, x)"; "" where the layout says it (speedLine).
  virtual std::string planeText(const std::string&, const VolumeLayout&, int) const { return ""; }

  // Checks one of a source's files against the run's grid: InputError
  // naming the file and the problem.
  virtual void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const = 0;
  // The lines "check" prints of a mesh's file and of a speed's files.
  virtual std::string meshLine(const std::string& path, const VolumeLayout& layout,
                               const std::string& quantity) const = 0;
  virtual std::string speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const = 0;

  // Reads the source's volume, one of its layers or one of its walls
  // (VolumeRead.h); nonFinite starts at 0. A format that has no cheaper
  // way takes a layer and a wall from the whole volume.
  virtual bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                          size_t& nonFinite) const = 0;
  virtual bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into,
                         std::string& error, size_t& nonFinite) const;
  // Layers [first, first + layers) of the volume, nx x ny x layers floats:
  // without the rest of it where layersReadAlone says so, else taken from
  // the whole volume.
  virtual bool readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                          std::string& error, size_t& nonFinite) const;
  // Whether readLayers reads a range of layers without the rest of the
  // volume (false where a layer needs the whole, as SW4 images of several
  // patches do).
  virtual bool layersReadAlone(const VolumeSource&) const { return false; }
  virtual bool readWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                        std::string& error, size_t& nonFinite) const;
};

// Every format, the default (raw) first.
const std::vector<const InputFormat*>& inputFormats();
// The format the run file calls name; null when none is.
const InputFormat* findInputFormat(const std::string& name);
// The names as a message lists them: "\"raw\", \"sw4\" (SW4 volume
// images), \"netcdf\" or \"hdf5\"".
std::string inputFormatList();
// Every layout key a run file's table may give: format, variable, then
// the formats' own.
std::vector<std::string> layoutKeyNames();

// "step 20: DIR/x.h5: a grid of 6 x 8 x 5, not the mesh's 12 x 8 x 5", for
// the formats whose files give their grid; "" when the grids agree.
std::string gridMismatch(const std::string& step, const std::string& file, const int samples[3], const int grid[3]);
