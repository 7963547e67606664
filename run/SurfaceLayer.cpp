#include "SurfaceLayer.h"

#include "InputError.h"
#include "InputFormat.h"
#include "RunDescription.h"
#include "SavedData.h"
#include "VolumeRead.h"

#include "PlaneSet.h"
#include "Sw4Image.h"

#include <string>

std::vector<float> readSurfaceLayer(const RunDescription& run, size_t stepIndex)
{
  // The layer as the speed's layout places it in its files (VolumeRead.h):
  // the surface's rows alone, components made into the speed.
  const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], true};
  std::vector<float> layer(size_t(shape.nx) * size_t(shape.ny));
  std::string error;
  size_t nonFinite = 0;
  if (!readVolumeLayer(stepSource(run, stepIndex), shape, run.last(2), layer.data(), error, nonFinite))
    throw InputError(error);
  return layer;
}

std::vector<float> readSurfacePeak(const RunDescription& run)
{
  const PlaneSet* set = nullptr;
  for (const PlaneSet& plane : run.planeSets)
    if (plane.holds == PlaneHolds::Surface && !plane.peakFile.empty())
      set = &plane;
  if (!set)
    return {};
  const std::string path = run.path(set->peakFile);
  const auto refuse = [&](const std::string& problem) { throw InputError(run.where("surface.peak") + ": " + problem); };
  // A peak map of a surface of cells, sampled onto the grid as its frames.
  if (set->layout.format->sampledOntoGrid()) {
    try {
      return set->layout.format->readPeak(path, planeSource(run, *set, planeSteps(run, *set).front()),
                                          {run.samples[0], run.samples[1], 1, true});
    } catch (const InputError& e) {
      refuse(e.what());
    }
  }
  Sw4Image image;
  try {
    image = readSw4Plane(path, 2);
  } catch (const InputError& e) {
    refuse(e.what());
  }
  // The running maximum SW4 keeps of the surface's speed over every time
  // step, not the saved ones alone.
  if (image.mode != sw4PlaneMode("hmaxdudt"))
    refuse(path + ": an image of " + sw4PlaneModeName(image.mode) + ", where hmaxdudt (the running maximum) is expected");
  const int keptX = set->samplesAlong(0, run.samples[0]), keptY = set->samplesAlong(1, run.samples[1]);
  if (image.samples(0) != keptX || image.samples(1) != keptY)
    refuse(path + ": " + std::to_string(image.samples(0)) + " x " + std::to_string(image.samples(1)) +
           " points, not the surface's " + std::to_string(keptX) + " x " + std::to_string(keptY));
  std::vector<float> kept(size_t(keptX) * size_t(keptY));
  std::string error;
  if (!readSw4Values(image, kept.data(), error))
    refuse(error);
  if (set->decimation[0] == 1 && set->decimation[1] == 1)
    return kept;
  std::vector<float> layer(size_t(run.samples[0]) * size_t(run.samples[1]));
  resampleSurface(kept, keptX, keptY, set->decimation, run.samples[0], run.samples[1], layer.data());
  return layer;
}
