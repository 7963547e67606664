// The small run of the tests with vertical sections saved as files of
// their own ([[sections]]): for the tests of a section's reading, checking
// and drawing.
#pragma once

#include "LayoutRuns.h"
#include "SavedData.h"

#include <fstream>
#include <string>
#include <vector>

namespace section_runs {

// What the test writes into a section's files at a kept point of the
// wall at column (y, z): the volume's value there moved by 1000, so that
// a wall taken from the volume instead cannot pass for it.
inline float sectionValue(const std::vector<float>& volume, int column, int j, int k)
{
  return volume[(size_t(k) * 8 + size_t(j)) * 12 + size_t(column)] + 1000.0f;
}

// Writes the files of the run's x sections, one step a file.
inline void writeSectionFiles(const RunDescription& run, const std::vector<std::vector<float>>& volumes)
{
  for (const PlaneSet& set : run.planeSets) {
    if (set.holds != PlaneHolds::Section)
      continue;
    RunDescription plane = run;
    plane.samples[0] = 1;
    plane.samples[1] = set.samplesAlong(0, run.samples[1]);
    plane.samples[2] = set.samplesAlong(1, run.samples[2]);
    for (int step : planeSteps(run, set)) {
      const VolumeSource source = planeSource(run, set, step);
      const std::vector<float>& volume = volumes.at(1 + size_t(run.stepIndex(step)));
      demo::writeVolumes(source.files[0], plane, set.layout, {[&](int, int j, int k) {
                           return sectionValue(volume, set.index, j * set.decimation[0], k * set.decimation[1]);
                         }});
    }
  }
}

// The small run in the plain layout with the [[sections]] tables, their
// files written; and the volumes of its steps.
inline RunDescription withSections(const char* name, const std::string& tables, std::vector<std::vector<float>>& volumes)
{
  const RunDescription volumeRun = layout_runs::written(layout_runs::Layout{name});
  volumes = layout_runs::volumesOf(volumeRun);
  std::ofstream(volumeRun.dataDirectory + "/run.toml", std::ios::app) << "\n" << tables;
  writeSectionFiles(loadRunFile(volumeRun.dataDirectory), volumes);
  return loadRun(volumeRun.dataDirectory);
}
} // namespace section_runs
