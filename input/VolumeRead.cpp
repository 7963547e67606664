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


// A section set's wall at column, onto the grid's wall (ny x nz, y
// fastest) as the surface is onto its layer.
bool readSectionWall(const VolumeSource& source, size_t which, const VolumeShape& shape, float* into,
                     std::string& error, size_t& nonFinite)
{
  const VolumeSource& wall = source.walls[which];
  const int step[2] = {source.wallDecimations[2 * which], source.wallDecimations[2 * which + 1]};
  // The plane's file is a volume 1 x kept y x kept z: y fastest, as a wall.
  const VolumeShape plane{1, (shape.ny - 1) / step[0] + 1, (shape.nz - 1) / step[1] + 1, shape.lowerLeft};
  const size_t count = size_t(shape.ny) * size_t(shape.nz);
  if (step[0] == 1 && step[1] == 1)
    return wall.layout.format->readVolume(wall, plane, into, error, nonFinite);
  std::vector<float> kept(size_t(plane.ny) * size_t(plane.nz));
  if (!wall.layout.format->readVolume(wall, plane, kept.data(), error, nonFinite)) {
    std::memset(into, 0, count * 4);
    return false;
  }
  resampleSurface(kept, plane.ny, plane.nz, step, shape.ny, shape.nz, into);
  nonFinite = size_t(std::count_if(into, into + count, [](float v) { return !std::isfinite(v); }));
  return true;
}

bool readSurface(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                 size_t& nonFinite)
{
  const VolumeSource& surface = source.surface.front();
  const int* step = source.surfaceDecimation;
  const VolumeShape plane{(shape.nx - 1) / step[0] + 1, (shape.ny - 1) / step[1] + 1, 1, shape.lowerLeft};
  const size_t count = size_t(shape.nx) * size_t(shape.ny);
  if (step[0] == 1 && step[1] == 1)
    return surface.layout.format->readLayer(surface, plane, 0, into, error, nonFinite);
  std::vector<float> kept(size_t(plane.nx) * size_t(plane.ny));
  if (!surface.layout.format->readLayer(surface, plane, 0, kept.data(), error, nonFinite)) {
    std::memset(into, 0, count * 4);
    return false;
  }
  resampleSurface(kept, plane.nx, plane.ny, step, shape.nx, shape.ny, into);
  nonFinite = size_t(std::count_if(into, into + count, [](float v) { return !std::isfinite(v); }));
  return true;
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

bool readVolumeWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                    std::string& error, size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  for (size_t i = 0; i < source.wallColumns.size(); ++i)
    if (source.wallColumns[i] == column)
      return readSectionWall(source, i, shape, into, error, nonFinite);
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
