// SeisSol's free-surface output (XdmfSurface.h): one XDMF of every time,
// its triangles' speed sampled onto the grid's surface a cell at a time
// (CellSurface.h). The times are the XDMF's; the files hold a surface
// alone: neither a mesh nor a volume is read from them.
#include "Formats.h"

#include "CellFormats.h"
#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "XdmfSurface.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

std::shared_ptr<const CellSampling> samplingOnto(const XdmfSurface& surface, const XdmfGrid& at,
                                                 const SurfaceGrid& grid)
{
  return coveringSampling(xdmfCells(surface, at), grid, surface.file + ": " + at.geometry.field, "triangles");
}

void refuseVolume(const std::string& path, const int grid[3])
{
  if (grid[2] != 1)
    throw InputError(path + ": SeisSol's free-surface XDMF holds the surface alone, not a mesh or a volume: name it "
                            "in [surface]");
}

// The grids the run's steps read: one a saved step, from the first.
void requireGrids(const XdmfSurface& surface, size_t steps)
{
  if (surface.grids.size() < steps)
    throw InputError(surface.file + ": Domain, Grid: " + std::to_string(surface.grids.size()) +
                     (surface.complete ? " grids" : " complete grids (the file ends inside the collection)") +
                     ", for " + std::to_string(steps) + " saved steps");
}

class SeisSolFormat : public InputFormat {
public:
  const char* name() const override { return "seissol"; }
  const char* title() const override { return "SeisSol"; }
  const char* note() const override { return "SeisSol's free-surface XDMF, the surface alone"; }
  std::vector<const char*> keys() const override { return {}; }
  const char* describedBy() const override { return "SeisSol XDMF files"; }
  bool holdsEveryStep() const override { return true; }
  bool describesItself() const override { return true; }
  bool sampledOntoGrid() const override { return true; }
  void readKeys(LayoutKeys&, VolumeLayout&) const override {}
  std::string keysText(const VolumeLayout&, const VolumeLayout&, bool) const override { return ""; }
  std::string layoutText(const VolumeLayout&) const override { return "SeisSol XDMF"; }

  StepFacts describeStep(const VolumeSource& source, const std::string&, const int grid[3],
                         size_t held) const override
  {
    refuseVolume(source.files.front(), grid);
    const XdmfSurface surface = readXdmfSurface(source.files.front());
    requireGrids(surface, size_t(source.volume) + held);
    StepFacts facts;
    for (size_t g = size_t(source.volume); g < surface.grids.size(); ++g)
      facts.times.push_back(surface.grids[g].time);
    return facts;
  }

  std::string planeText(const std::string& path, const VolumeLayout&, int) const override
  {
    const XdmfSurface surface = readXdmfSurface(path);
    const XdmfGrid& first = surface.grids.front();
    return std::string("SeisSol XDMF of ") + std::to_string(surface.grids.size()) +
           (surface.complete ? " times" : " complete times (a run still going)") + ", " +
           std::to_string(first.cells) + " triangles (the first's) in " +
           (first.topology.dataset.empty() ? "raw binary files" : "HDF5 datasets") +
           ", sampled onto the grid a cell at a time; |v| = \u221a(v1\u00b2+v2\u00b2+v3\u00b2)";
  }

  // A grid for every step, their arrays there and of their dimensions,
  // the first's triangles over the grid: all once, with the first step.
  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override
  {
    refuseVolume(path, grid);
    const XdmfSurface surface = readXdmfSurface(path);
    requireGrids(surface, std::max(size_t(source.volume) + 1, size_t(source.layout.stepsPerFile)));
    if (source.volume > 0)
      return;
    for (size_t g = 0; g < size_t(source.layout.stepsPerFile); ++g)
      checkXdmfArrays(surface, surface.grids[g]);
    samplingOnto(surface, surface.grids.front(), surfaceGridOf(source, grid[0], grid[1]));
  }

  std::string meshLine(const std::string& path, const VolumeLayout&, const std::string&) const override
  {
    return "mesh: " + path + ": SeisSol's free-surface XDMF holds no mesh";
  }

  std::string speedLine(const SpeedFileSet& set, const VolumeLayout&) const override
  {
    return "speed: " + plural(set.files, "SeisSol XDMF file", "SeisSol XDMF files");
  }

  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override
  {
    return readCellsOnto(shape, into, error, nonFinite, [&] {
      const int grid[3] = {shape.nx, shape.ny, shape.nz};
      refuseVolume(source.files.front(), grid);
      const XdmfSurface surface = readXdmfSurface(source.files.front());
      requireGrids(surface, size_t(source.volume) + 1);
      const XdmfGrid& at = surface.grids[size_t(source.volume)];
      const auto sampling = samplingOnto(surface, at, surfaceGridOf(source, shape.nx, shape.ny));
      const std::vector<float> speed = xdmfSpeed(surface, at, source.from == SpeedFrom::Horizontal);
      sampling->sample(speed.data(), true, into);
      return sampling->covered();
    });
  }
};

} // namespace

const InputFormat& seissolFormat()
{
  static const SeisSolFormat format;
  return format;
}
