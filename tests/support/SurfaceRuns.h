// The small run of the tests with its surface saved as files of its own
// ([surface]): for the tests of the surface's reading, checking and
// drawing.
#pragma once

#include "LayoutRuns.h"
#include "SavedData.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace surface_runs {

// What the test writes into the surface files at a kept point: the
// volume's top layer there, moved by 1000 so that a layer taken from the
// volume instead cannot pass for it.
inline float surfaceValue(const std::vector<float>& volume, int i, int j)
{
  return float(volume[volume.size() - 12 * 8 + size_t(j) * 12 + size_t(i)] + 1000.0);
}

// Writes the files of the run's surface set as the codes would: each file
// whole, a last file the steps end part-way through filled with copies of
// its last step read.
inline void writeSurfaceFiles(const RunDescription& run, const std::vector<std::vector<float>>& volumes)
{
  const PlaneSet& set = run.planeSets.at(0);
  RunDescription plane = run;
  plane.samples[0] = set.samplesAlong(0, run.samples[0]);
  plane.samples[1] = set.samplesAlong(1, run.samples[1]);
  plane.samples[2] = 1;
  const std::vector<int>& steps = planeSteps(run, set);
  const size_t perFile = size_t(set.layout.stepsPerFile);
  for (size_t first = 0; first < steps.size(); first += perFile) {
    const VolumeSource source = planeSource(run, set, steps[first]);
    for (size_t c = 0; c < source.files.size(); ++c) {
      std::vector<std::function<float(int, int, int)>> planes;
      for (size_t k = first; k < first + perFile; ++k) {
        const std::vector<float>& volume = volumes.at(1 + size_t(run.stepIndex(steps[std::min(k, steps.size() - 1)])));
        // The speed in x alone: |v| and the horizontal speed are the value itself.
        planes.push_back([&volume, &set, c](int i, int j, int) {
          return c == 0 ? surfaceValue(volume, i * set.decimation[0], j * set.decimation[1]) : 0.0f;
        });
      }
      demo::writeVolumes(source.files[c], plane, set.layout, planes);
    }
  }
}

// The small run in the plain layout with a [surface] table, its surface
// files written; and the volumes of its steps.
inline RunDescription withSurface(const char* name, const std::string& table, std::vector<std::vector<float>>& volumes)
{
  const RunDescription volumeRun = layout_runs::written(layout_runs::Layout{name});
  volumes = layout_runs::volumesOf(volumeRun);
  std::ofstream(volumeRun.dataDirectory + "/run.toml", std::ios::app) << "\n[surface]\n" << table;
  const RunDescription run = loadRunFile(volumeRun.dataDirectory);
  writeSurfaceFiles(run, volumes);
  return loadRun(volumeRun.dataDirectory);
}

} // namespace surface_runs
