// A data directory taken through what check and the recording do with it:
// the run loaded and its files described, every file checked, and, when
// all pass, each volume read whole, its surface and a wall. For the tests
// that feed damaged files to the readers.
#pragma once

#include "InputCheck.h"
#include "InputError.h"
#include "RunFile.h"
#include "SurfaceLayer.h"
#include "VolumeRead.h"

#include <string>
#include <vector>

namespace read_through {

// How far a directory got: read whole, or refused with the messages.
struct Outcome {
  bool read = false;
  std::vector<std::string> messages;
};

inline Outcome readThrough(const std::string& dir)
{
  Outcome outcome;
  RunDescription run;
  try {
    run = loadRun(dir);
  } catch (const std::exception& e) {
    outcome.messages = {e.what()};
    return outcome;
  }
  outcome.messages = runFileProblems(run);
  if (!outcome.messages.empty())
    return outcome;
  const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], false};
  std::vector<float> volume(size_t(shape.samples())), wall(size_t(shape.ny) * shape.nz);
  const auto take = [&](const VolumeSource& source) {
    std::string error;
    size_t nonFinite = 0;
    if (!readVolume(source, shape, volume.data(), error, nonFinite) ||
        !readVolumeWall(source, {shape.nx, shape.ny, shape.nz, true}, shape.nx - 1, wall.data(), error, nonFinite))
      outcome.messages.push_back(error);
  };
  take(run.meshSource());
  for (size_t i = 0; i < run.steps.size(); ++i) {
    take(run.speedSource(i));
    try {
      readSurfaceLayer(run, i);
    } catch (const InputError& e) {
      outcome.messages.push_back(e.what());
    }
  }
  outcome.read = outcome.messages.empty();
  return outcome;
}

} // namespace read_through
