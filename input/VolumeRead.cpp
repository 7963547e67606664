#include "VolumeRead.h"

#include "InputFormat.h"

#include <atomic>
#include <cstring>
#include <ctime>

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

bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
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
  return source.layout.format->readLayer(source, shape, layer, into, error, nonFinite);
}

bool readVolumeWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                    std::string& error, size_t& nonFinite)
{
  Timed timed;
  nonFinite = 0;
  return source.layout.format->readWall(source, shape, column, into, error, nonFinite);
}

double volumeSecondsReading()
{
  return readingNanoseconds * 1e-9;
}
