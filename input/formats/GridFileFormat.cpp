#include "GridFileFormat.h"

#include "Formats.h"
#include "InputError.h"
#include "InputFile.h"
#include "MessageText.h"
#include "RawVolume.h"
#include "TomlText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// A file's line for "check": what it says of its variable, or what is wrong.
std::string variableText(const GridFileFormat& format, const std::string& path, const std::string& variable)
{
  try {
    return format.variableOf(path, variable).text();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}
} // namespace

GridVariable GridFileFormat::variableOf(const std::string& path, const std::string& variable) const
{
  const long long bytes = regularInputSize(path);
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  GridVariable grid = describe(path, variable, bytes);
  grid.format = this;
  return grid;
}

bool GridFileFormat::blockOf(const GridVariable& grid, const Block& block, float* into, std::string& error) const
{
  // The file was found regular as its variable was described (variableOf).
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  return readBlock(grid, block, into, error);
}

void GridFileFormat::requireWritten(const GridVariable& grid, size_t time) const
{
  const std::string what = grid.file + ": " + variableWord() + " " + grid.variable +
                           (grid.times > 1 ? ": time " + std::to_string(time + 1) : std::string());
  bool stored;
  {
    const std::lock_guard<std::mutex> hold(gridLibraryLock());
    quietHdf5();
    stored = !neverStored(grid, time);
  }
  if (!stored)
    throw InputError(what + ": no value was ever stored: it was never written");
  if (!grid.hasFill || grid.samples[0] <= 0 || grid.samples[1] <= 0 || grid.samples[2] <= 0)
    return;
  // A piece of about a million values at most, whole rows.
  const int rows = int(std::max<long long>(1, std::min<long long>(grid.samples[1], (1 << 20) / grid.samples[0])));
  std::vector<float> values(size_t(rows) * size_t(grid.samples[0]));
  for (int layer = 0; layer < grid.samples[2]; ++layer)
    for (int row = 0; row < grid.samples[1]; row += rows) {
      const Block block{time, layer, 1, row, std::min(rows, grid.samples[1] - row)};
      std::string error;
      if (!blockOf(grid, block, values.data(), error))
        throw InputError(error);
      const auto end = values.begin() + ptrdiff_t(size_t(block.rows) * size_t(grid.samples[0]));
      if (std::any_of(values.begin(), end, [&](float v) { return !grid.isFill(v); }))
        return;
    }
  throw InputError(what + ": holds only fill values (" + shortNumber(grid.fill) + "): it was never written");
}

// Files that do not tell the order of their layers may be told it.
void GridFileFormat::readKeys(LayoutKeys& keys, VolumeLayout& layout) const
{
  readLayerOrder(keys, layout);
}

std::string GridFileFormat::keysText(const VolumeLayout& layout, const VolumeLayout& base, bool) const
{
  return layerOrderText(layout, base);
}

std::string GridFileFormat::layoutText(const VolumeLayout& layout) const
{
  return std::string(title()) + " " + variableWord() + " " + layout.variable;
}

// The grid from the mesh's variable, its spacing and origin where its file
// has coordinates, the order of its layers where the file tells it.
MeshFacts GridFileFormat::describeMesh(const std::string& path, const VolumeLayout& layout, const std::string&) const
{
  const GridVariable mesh = variableOf(path, layout.variable);
  const int volume[3] = {2, 2, 2}; // any volume's shape: the mesh is one
  requireKind(mesh, volume);
  MeshFacts facts;
  facts.gridKnown = true;
  std::copy(mesh.samples, mesh.samples + 3, facts.samples);
  if (mesh.coordinates) {
    facts.spacing = mesh.spacing;
    for (int a = 0; a < 3; ++a)
      facts.origin[a] = mesh.origin[a];
  }
  if (mesh.layerOrderKnown)
    facts.surfaceFirst = mesh.surfaceFirst;
  facts.gridGiven = mesh.file + " gives the grid (" + mesh.text() + ")";
  return facts;
}

FieldProblem GridFileFormat::speedProblem(const SpeedSetup& setup) const
{
  if (setup.components)
    return {"files.velocity", "the speed of NetCDF and HDF5 files is read from one variable: name its files in "
                              "files.speed and the variable in speed.variable"};
  return {};
}

StepFacts GridFileFormat::describeStep(const VolumeSource& source, const std::string& step, const int grid[3],
                                       size_t held) const
{
  const GridVariable speed = variableOf(source.files[0], source.layout.variable);
  requireKind(speed, grid);
  if (const std::string problem = gridMismatch(step, speed.file, speed.samples, grid); !problem.empty())
    throw InputError(problem);
  if (speed.times < held)
    throw InputError(step + ": " + speed.file + ": " + std::to_string(speed.times) + " times, for " +
                     std::to_string(held) + " saved steps");
  StepFacts facts;
  facts.times = speed.timeValues;
  facts.timeUnit = speed.timeUnit;
  if (speed.layerOrderKnown)
    facts.surfaceFirst = speed.surfaceFirst;
  return facts;
}

// Without coordinates a plane's file says its points alone (spacing 0).
FileGrid GridFileFormat::planeGrid(const std::string& path, const VolumeLayout& layout, int across) const
{
  const GridVariable plane = variableOf(path, layout.variable);
  // Any shape of the plane's kind: its own sizes may be 1 along another axis.
  int kind[3] = {2, 2, 2};
  kind[across] = 1;
  requireKind(plane, kind);
  FileGrid grid{plane.file, {plane.samples[0], plane.samples[1], plane.samples[2]}, 0, 0};
  grid.samples[across] = 1;
  if (plane.coordinates) {
    grid.spacing = plane.spacing;
    grid.placed = true;
    for (int a = 0; a < 3; ++a)
      grid.origin[a] = plane.origin[a];
  }
  grid.place = plane.place;
  return grid;
}

std::string GridFileFormat::planeText(const std::string& path, const VolumeLayout& layout, int) const
{
  const GridVariable plane = variableOf(path, layout.variable);
  std::string out = std::string(title()) + " " + variableWord() + " " + layout.variable + " (";
  if (plane.times > 1 || !plane.timeValues.empty())
    out += "time, ";
  out += plane.normal == 0 ? "z, y)" : plane.normal == 1 ? "z, x)" : "y, x)";
  if (plane.place)
    out += std::string(", at ") + "xyz"[plane.normal] + " = " + shortNumber(*plane.place) + " m";
  return out;
}

// The run's grid, and the step's time.
void GridFileFormat::checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const
{
  const GridVariable variable = variableOf(path, source.layout.variable);
  requireKind(variable, grid);
  if (variable.samples[0] != grid[0] || variable.samples[1] != grid[1] || variable.samples[2] != grid[2])
    throw InputError(path + ": " + variable.text() + ": not the run's grid of " + gridText(grid[0], grid[1], grid[2]));
  if (size_t(source.volume) >= variable.times)
    throw InputError(path + ": " + variable.text() + ": no time " + std::to_string(source.volume + 1));
  requireWritten(variable, size_t(source.volume));
}

std::string GridFileFormat::meshLine(const std::string& path, const VolumeLayout& layout, const std::string&) const
{
  return "mesh: 1 file, " + variableText(*this, path, layout.variable);
}

std::string GridFileFormat::speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const
{
  return "speed: " + plural(set.files, "file", "files") + ", " +
         plural(size_t(set.stepsPerFile), "step a file", "steps a file") + ", the first " +
         variableText(*this, set.firstPath, layout.variable);
}

bool GridFileFormat::readGridFile(const VolumeSource& source, const VolumeShape& shape, int firstLayer, int layers,
                                  float* into, std::string& error, size_t& nonFinite) const
{
  GridVariable grid;
  try {
    grid = variableOf(source.files[0], source.layout.variable);
    const int samples[3] = {shape.nx, shape.ny, shape.nz};
    requireKind(grid, samples);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  if (grid.samples[0] != shape.nx || grid.samples[1] != shape.ny || grid.samples[2] != shape.nz ||
      size_t(source.volume) >= grid.times) {
    error = grid.file + ": " + grid.text() + ": not the run's grid of " + gridText(shape.nx, shape.ny, shape.nz) +
            " at time " + std::to_string(source.volume + 1);
    return false;
  }
  // The file's layers for the grid's: reversed when they come surface first.
  const bool reversed = source.layout.surfaceFirst;
  const int fileFirst = reversed ? shape.nz - firstLayer - layers : firstLayer;
  if (!blockOf(grid, {size_t(source.volume), fileFirst, layers, 0, shape.ny}, into, error))
    return false;
  const size_t plane = size_t(shape.nx) * shape.ny;
  // Among written values, a fill value marks a point with no data (a
  // step of nothing else is refused by the check, requireWritten).
  if (grid.hasFill)
    for (size_t n = 0; n < plane * size_t(layers); ++n)
      if (grid.isFill(into[n]))
        into[n] = std::nanf("");
  if (reversed)
    nonFinite = reverseLayers(into, plane, size_t(layers));
  else
    for (size_t n = 0; n < plane * size_t(layers); ++n)
      nonFinite += !std::isfinite(into[n]);
  return true;
}

bool GridFileFormat::readVolume(const VolumeSource& source, const VolumeShape& shape, float* into,
                                std::string& error, size_t& nonFinite) const
{
  return readGridFile(source, shape, 0, shape.nz, into, error, nonFinite);
}

bool GridFileFormat::readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into,
                               std::string& error, size_t& nonFinite) const
{
  return readGridFile(source, shape, layer, 1, into, error, nonFinite);
}

bool GridFileFormat::readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers,
                                float* into, std::string& error, size_t& nonFinite) const
{
  return readGridFile(source, shape, first, layers, into, error, nonFinite);
}

bool GridFileFormat::layersReadAlone(const VolumeSource& source) const
{
  try {
    return !variableOf(source.files[0], source.layout.variable).compressed;
  } catch (const std::exception&) {
    return false; // read whole, where the read tells what is wrong
  }
}

GridVariable describeGridVariable(const VolumeLayout& layout, const std::string& path)
{
  const auto* format = dynamic_cast<const GridFileFormat*>(layout.format);
  if (!format)
    throw InputError(path + ": " + layout.format->title() + " files hold no variable");
  return format->variableOf(path, layout.variable);
}
