#include "VolumeRead.h"

#include "InputFormat.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
std::atomic<long long> readingNanoseconds{0};

// Processor time of the reading thread: what reading costs, whichever
// thread does it and whatever else the machine is doing meanwhile.
struct Timed {
  static long long now()
  {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
  }
  long long start = now();
  ~Timed() { readingNanoseconds += now() - start; }
};
} // namespace

namespace {
// A volume or wall asked of a step whose volume the run did not save.
bool refuseUnsaved(const VolumeSource& source, float* into, size_t count, std::string& error)
{
  if (source.unsaved.empty())
    return false;
  error = source.unsaved;
  std::memset(into, 0, count * 4);
  return true;
}

// The kept point below a grid index along an axis decimated by step, of
// kept points, and how far the index is on to the next: past the last
// kept point, the last itself.
void keptBelow(int index, int step, int kept, int& below, float& on)
{
  below = index / step;
  on = float(index - below * step) / float(step);
  if (below >= kept - 1) {
    below = kept - 1;
    on = 0;
  }
}


// A saved plane onto the grid's plane of na x nb samples (the surface's
// layer, nx x ny; a wall, ny x nz): its kept points read as the volume one
// sample thick of kept (a layer of it, or the whole, as the plane's
// format reads it best), then resampled unless every point was kept.
bool readSavedPlane(const SavedPlane& saved, const VolumeShape& kept, bool asLayer, int na, int nb, float* into,
                    std::string& error, size_t& nonFinite)
{
  const VolumeSource& plane = saved.source;
  const auto read = [&](float* to) {
    return asLayer ? plane.layout.format->readLayer(plane, kept, 0, to, error, nonFinite)
                   : plane.layout.format->readVolume(plane, kept, to, error, nonFinite);
  };
  if (saved.decimation[0] == 1 && saved.decimation[1] == 1)
    return read(into);
  const size_t count = size_t(na) * size_t(nb);
  const int keptA = (na - 1) / saved.decimation[0] + 1, keptB = (nb - 1) / saved.decimation[1] + 1;
  std::vector<float> values(size_t(keptA) * size_t(keptB));
  if (!read(values.data())) {
    std::memset(into, 0, count * 4);
    return false;
  }
  resampleSurface(values, keptA, keptB, saved.decimation, na, nb, into);
  nonFinite = size_t(std::count_if(into, into + count, [](float v) { return !std::isfinite(v); }));
  return true;
}

bool readSurface(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                 size_t& nonFinite)
{
  const SavedPlane& surface = source.surface.front();
  const VolumeShape kept{(shape.nx - 1) / surface.decimation[0] + 1, (shape.ny - 1) / surface.decimation[1] + 1, 1,
                         shape.lowerLeft};
  return readSavedPlane(surface, kept, true, shape.nx, shape.ny, into, error, nonFinite);
}

bool readSectionWall(const SavedPlane& wall, const VolumeShape& shape, float* into, std::string& error,
                     size_t& nonFinite)
{
  // The plane's file is a volume 1 x kept y x kept z: y fastest, as a wall.
  const VolumeShape kept{1, (shape.ny - 1) / wall.decimation[0] + 1, (shape.nz - 1) / wall.decimation[1] + 1,
                         shape.lowerLeft};
  return readSavedPlane(wall, kept, false, shape.ny, shape.nz, into, error, nonFinite);
}
} // namespace

bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  if (refuseUnsaved(source, into, size_t(shape.samples()), error))
    return false;
  if (source.layout.format->readVolume(source, shape, into, error, nonFinite))
    return true;
  std::memset(into, 0, size_t(shape.samples()) * 4);
  return false;
}

bool readVolumeLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into,
                     std::string& error, size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  if (!source.surface.empty() && layer == shape.nz - 1)
    return readSurface(source, shape, into, error, nonFinite);
  if (refuseUnsaved(source, into, size_t(shape.nx) * size_t(shape.ny), error))
    return false;
  return source.layout.format->readLayer(source, shape, layer, into, error, nonFinite);
}

bool readVolumeLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                      std::string& error, size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  const size_t count = size_t(shape.nx) * size_t(shape.ny) * size_t(layers);
  if (refuseUnsaved(source, into, count, error))
    return false;
  if (source.layout.format->readLayers(source, shape, first, layers, into, error, nonFinite))
    return true;
  std::memset(into, 0, count * 4);
  return false;
}

bool readVolumeWalls(const VolumeSource& source, const VolumeShape& shape, const std::vector<int>& columns,
                     const std::vector<float*>& into, std::string& error, std::vector<size_t>& nonFinite,
                     size_t slabBytes)
{
  const size_t layer = size_t(shape.nx) * size_t(shape.ny), wall = size_t(shape.ny) * size_t(shape.nz);
  const int perSlab = int(std::clamp<size_t>(slabBytes / (4 * layer), 1, size_t(shape.nz)));
  std::vector<float> slab(layer * size_t(perSlab));
  nonFinite.assign(columns.size(), 0);
  for (int first = 0; first < shape.nz; first += perSlab) {
    const int layers = std::min(perSlab, shape.nz - first);
    size_t unused = 0;
    if (!readVolumeLayers(source, shape, first, layers, slab.data(), error, unused)) {
      for (float* values : into)
        std::memset(values, 0, wall * 4);
      return false;
    }
    Timed timed;
    for (size_t c = 0; c < columns.size(); ++c) {
      const float* from = slab.data() + columns[c];
      float* to = into[c] + size_t(first) * size_t(shape.ny);
      for (size_t row = 0; row < size_t(shape.ny) * size_t(layers); ++row)
        to[row] = from[row * size_t(shape.nx)];
    }
  }
  for (size_t c = 0; c < columns.size(); ++c)
    nonFinite[c] = size_t(std::count_if(into[c], into[c] + wall, [](float v) { return !std::isfinite(v); }));
  return true;
}

bool volumeLayersReadAlone(const VolumeSource& source)
{
  return source.unsaved.empty() && source.layout.format->layersReadAlone(source);
}

bool readVolumeWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                    std::string& error, size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  for (const SavedPlane& wall : source.walls)
    if (wall.column == column)
      return readSectionWall(wall, shape, into, error, nonFinite);
  if (refuseUnsaved(source, into, size_t(shape.ny) * size_t(shape.nz), error))
    return false;
  return source.layout.format->readWall(source, shape, column, into, error, nonFinite);
}

double volumeSecondsReading()
{
  return readingNanoseconds * 1e-9;
}

void resampleSurface(const std::vector<float>& kept, int keptX, int keptY, const int step[2], int nx, int ny,
                     float* into)
{
  for (int j = 0; j < ny; ++j) {
    int y0;
    float ty;
    keptBelow(j, step[1], keptY, y0, ty);
    for (int i = 0; i < nx; ++i) {
      int x0;
      float tx;
      keptBelow(i, step[0], keptX, x0, tx);
      const auto at = [&](int x, int y) { return kept[size_t(y) * size_t(keptX) + size_t(x)]; };
      const auto along = [&](int y) { return tx == 0 ? at(x0, y) : (1 - tx) * at(x0, y) + tx * at(x0 + 1, y); };
      into[size_t(j) * size_t(nx) + size_t(i)] = ty == 0 ? along(y0) : (1 - ty) * along(y0) + ty * along(y0 + 1);
    }
  }
}
