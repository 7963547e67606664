#include "SurfaceLayer.h"

#include "InputError.h"
#include "RunDescription.h"
#include "SavedData.h"
#include "VolumeRead.h"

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
