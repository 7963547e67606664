// SPECFEM3D's surface movies (MovieData.h): a moviedata file a frame, the
// speed of its points' velocity sampled onto the grid's surface through
// their faces (CellSurface.h); its shakingdata the peak map. The files
// hold no time (the run's [steps] gives it) and a surface alone: neither
// a mesh nor a volume is read from them.
#include "Formats.h"

#include "CellFormats.h"
#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "MovieData.h"

#include <cmath>
#include <memory>

namespace {

// A file's values (the speed, or a peak) onto the grid: InputError
// naming the file when no face lies over the grid's surface. The grid
// points its faces cover.
size_t sampleOnto(const MovieData& data, const std::vector<float>& values, const SurfaceGrid& grid, float* into)
{
  const std::shared_ptr<const CellSampling> sampling =
    coveringSampling(data.cells, grid, data.file + ": record 1 (x), record 2 (y)", "cells");
  sampling->sample(values.data(), false, into);
  return sampling->covered();
}

void refuseVolume(const std::string& path, const int grid[3])
{
  if (grid[2] != 1)
    throw InputError(path + ": SPECFEM3D moviedata files hold the surface alone, not a mesh or a volume: name them "
                            "in [surface]");
}

class SpecfemFormat : public InputFormat {
public:
  const char* name() const override { return "specfem"; }
  const char* title() const override { return "SPECFEM3D"; }
  const char* note() const override { return "SPECFEM3D moviedata, the surface alone"; }
  std::vector<const char*> keys() const override { return {"face_points"}; }
  const char* describedBy() const override { return "SPECFEM3D moviedata files"; }
  // The points of a face: its 4 corners, or all its n x n points.
  void readKeys(LayoutKeys& keys, VolumeLayout& layout) const override
  {
    long long points = layout.facePoints;
    keys.whole("face_points", points);
    const long long side = std::llround(std::sqrt(double(points)));
    if (points != 4 && (side < 3 || side > 10 || side * side != points))
      keys.fail("face_points", "expected 4 (a face's corners) or n x n (every point of a face, n from 3 to 10: 9, "
                               "16, 25, ...), not " + std::to_string(points));
    layout.facePoints = int(points);
  }
  std::string keysText(const VolumeLayout& layout, const VolumeLayout& base, bool) const override
  {
    return layout.facePoints != base.facePoints ? "face_points = " + std::to_string(layout.facePoints) + "\n" : "";
  }
  std::string layoutText(const VolumeLayout&) const override { return "SPECFEM3D moviedata"; }
  bool sampledOntoGrid() const override { return true; }

  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override
  {
    refuseVolume(path, grid);
    if (source.files.size() != 1)
      throw InputError(path + ": a moviedata file holds the velocity's three components: name its files in "
                              "surface.speed");
    const MovieData data = readMovieData(path, MovieDataKind::Frame, false, source.layout.facePoints);
    std::vector<float> into(size_t(grid[0]) * size_t(grid[1]));
    sampleOnto(data, std::vector<float>(data.cells.x.size(), 0.0f), surfaceGridOf(source, grid[0], grid[1]), into.data());
  }

  std::string meshLine(const std::string& path, const VolumeLayout&, const std::string&) const override
  {
    return "mesh: " + path + ": SPECFEM3D moviedata hold no mesh";
  }

  std::string speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const override
  {
    std::string faces;
    try {
      const MovieData first = readMovieData(set.firstPath, MovieDataKind::Frame, false, layout.facePoints);
      faces = ", " + std::to_string(first.points / layout.facePoints) + " faces of " +
              (layout.facePoints == 4 ? std::string("4 corners") : std::to_string(layout.facePoints) + " points") +
              " (the first's), each quad two triangles interpolated linearly onto the grid";
    } catch (const std::exception&) {
      // Told of by the check of every file.
    }
    return "speed: " + plural(set.files, "SPECFEM3D moviedata file", "SPECFEM3D moviedata files") + faces +
           "; |v| = \u221a(ux\u00b2+uy\u00b2+uz\u00b2)";
  }

  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override
  {
    return readCellsOnto(shape, into, error, nonFinite, [&] {
      const int grid[3] = {shape.nx, shape.ny, shape.nz};
      refuseVolume(source.files.front(), grid);
      const MovieData data = readMovieData(source.files.front(), MovieDataKind::Frame, true, source.layout.facePoints);
      return sampleOnto(data, movieDataSpeed(data), surfaceGridOf(source, shape.nx, shape.ny), into);
    });
  }

  // shakingdata's peak velocity at each point.
  std::vector<float> readPeak(const std::string& path, const VolumeSource& source,
                              const VolumeShape& shape) const override
  {
    const MovieData data = readMovieData(path, MovieDataKind::Peaks, true, source.layout.facePoints);
    std::vector<float> peak(size_t(shape.nx) * size_t(shape.ny));
    sampleOnto(data, data.values[1], surfaceGridOf(source, shape.nx, shape.ny), peak.data());
    return peak;
  }
};

} // namespace

const InputFormat& specfemFormat()
{
  static const SpecfemFormat format;
  return format;
}
