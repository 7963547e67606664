#include "WorkerPeak.h"

#include "BasinSurface.h"
#include "FrameEncoder.h"

#include <algorithm>

namespace {

constexpr long long mebibyte = 1LL << 20;
constexpr long long programBytes = 168 * mebibyte;    // program, libraries, the scene without its mesh
constexpr long long displayBytes = 70 * mebibyte;     // a private X server
constexpr long long bytesPerPixel = 58;               // window, grabbed frames, the encoder's working pictures
constexpr double meshFactor = 1.25;                   // the mesh (whole or its slabs), and the contour's working memory
constexpr long long planeCopies = 4;                  // a plane read, coloured, as a texture, its peak map

// The bytes of one of the set's planes as read.
long long planeBytes(const PlaneSet& set, const RunDescription& run)
{
  const long long first = set.holds == PlaneHolds::Surface ? run.samples[0] : run.samples[set.axis == 0 ? 1 : 0];
  const long long second = set.holds == PlaneHolds::Surface ? run.samples[1] : run.samples[2];
  return 4 * (long long)set.samplesAlong(0, int(first)) * set.samplesAlong(1, int(second));
}

} // namespace

long long workerPeakBytes(const RunDescription& run, const FrameSize& frame)
{
  long long planes = 0;
  for (const PlaneSet& set : run.planeSets)
    planes += planeCopies * planeBytes(set, run);
  // The encoder's queues fill when the drawing outruns it (on a busy
  // machine): counted full.
  const long long queued = (long long)FrameEncoder::QueuedBytesAtMost(frame.width, frame.height);
  return programBytes + displayBytes + bytesPerPixel * frame.width * frame.height + queued +
         (long long)(meshFactor * double(meshReadBytes(run, frame))) + planes;
}

WorkerChoice workersFor(const std::vector<const RunDescription*>& runs, const FrameSize& frame, size_t movies,
                        const UsableMachine& machine)
{
  long long peak = 0, mesh = 0;
  for (const RunDescription* run : runs) {
    peak = std::max(peak, workerPeakBytes(*run, frame));
    if (run->hasMesh())
      mesh = std::max(mesh, 4LL * run->samples[0] * run->samples[1] * run->samples[2]);
  }
  return chooseWorkers(machine.cores, machine.availableBytes, peak, movies, mesh);
}
