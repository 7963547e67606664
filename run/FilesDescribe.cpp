#include "FilesDescribe.h"

#include "RunDescription.h"
#include "GridFile.h"
#include "MessageText.h"
#include "Sw4Image.h"

#include <algorithm>

#include <cmath>
#include <cstdio>

namespace {
bool gridFile(const VolumeLayout& layout)
{
  return layout.format == FileFormat::Netcdf || layout.format == FileFormat::Hdf5;
}

// NetCDF and HDF5: the grid from the mesh's variable, where its file has
// coordinates (else the run's), the order of its layers where the file
// tells it, and the steps' times from the speed's files.
void describeGridFiles(RunDescription& run)
{
  const auto fail = [&run](const std::string& field, const std::string& problem) {
    return RunError(run.where(field) + ": " + problem);
  };
  const auto variable = [&](const std::string& field, const VolumeLayout& layout, const std::string& path) {
    try {
      return describeGridVariable(layout.format, path, layout.variable);
    } catch (const std::exception& e) {
      throw fail(field, e.what());
    }
  };
  if (gridFile(run.meshLayout)) {
    const GridVariable mesh = variable("files.mesh", run.meshLayout, run.path(run.meshFile));
    for (const char* field : {"grid.samples", "grid.spacing"})
      if (run.lines.count(field) && (std::string(field) == "grid.samples" || mesh.coordinates))
        throw fail(field, mesh.file + " gives the grid (" + mesh.text() + "): leave it out");
    std::copy(mesh.samples, mesh.samples + 3, run.samples);
    if (mesh.coordinates) {
      run.spacing = mesh.spacing;
      std::copy(mesh.origin, mesh.origin + 3, run.origin);
    }
    if (mesh.layerOrderKnown)
      run.meshLayout.surfaceFirst = mesh.surfaceFirst;
  }
  if (!gridFile(run.speedLayout))
    return;
  if (!run.velocityPatterns.empty())
    throw fail("files.velocity", "the speed of NetCDF and HDF5 files is read from one variable: name its files "
                                 "in files.speed and the variable in speed.variable");
  std::vector<double> times;
  bool timed = true;
  std::string unit;
  for (size_t i = 0; i < run.steps.size(); ++i) {
    const VolumeSource source = run.speedSource(i);
    if (source.volume > 0)
      continue; // its file described with the file's first step
    const GridVariable speed = variable("files.speed", run.speedLayout, source.files[0]);
    const std::string step = "step " + std::to_string(run.steps[i]) + ": " + speed.file;
    if (speed.samples[0] != run.samples[0] || speed.samples[1] != run.samples[1] ||
        speed.samples[2] != run.samples[2])
      throw fail("files.speed", step + ": a grid of " + gridText(speed.samples[0], speed.samples[1], speed.samples[2]) +
                                  ", not the mesh's " + gridText(run.samples[0], run.samples[1], run.samples[2]));
    const size_t held = std::min(size_t(run.speedLayout.stepsPerFile), run.steps.size() - i);
    if (speed.times < held)
      throw fail("files.speed", step + ": " + std::to_string(speed.times) + " times, for " + std::to_string(held) +
                                  " saved steps");
    if (speed.layerOrderKnown)
      run.speedLayout.surfaceFirst = speed.surfaceFirst;
    timed = timed && speed.timeValues.size() >= held;
    for (size_t k = 0; timed && k < held; ++k)
      times.push_back(speed.timeValues[k]);
    unit = speed.timeUnit;
  }
  if (!timed || run.lines.count("steps.times") || run.lines.count("steps.time"))
    return; // the run's own times, or its step numbers
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      throw fail("files.speed", "step " + std::to_string(run.steps[i]) + ": " + run.speedPath(i) + ": time " +
                                  shortNumber(times[i]) + " does not follow the step before's, " + shortNumber(times[i - 1]) +
                                  ": the times go backwards");
  run.stepTimes = times;
  if (!run.lines.count("steps.unit"))
    run.timeUnit = unit;
}
} // namespace

void describeFromFiles(RunDescription& run)
{
  describeGridFiles(run);
  const bool meshImage = run.meshLayout.format == FileFormat::Sw4;
  const bool speedImages = run.speedLayout.format == FileFormat::Sw4;
  if (!meshImage && !speedImages)
    return;
  const auto fail = [&run](const std::string& field, const std::string& problem) {
    return RunError(run.where(field) + ": " + problem);
  };
  const auto image = [&](const std::string& field, const std::string& path) {
    try {
      return readSw4Image(path);
    } catch (const std::exception& e) {
      throw fail(field, e.what());
    }
  };

  if (meshImage) {
    const Sw4Image mesh = image("files.mesh", run.path(run.meshFile));
    if (mesh.mode != sw4Mode(run.meshQuantity))
      throw fail("files.mesh", mesh.file + ": an image of " + sw4ModeName(mesh.mode) + ", where the mesh is " +
                                 run.meshQuantity + " (mesh.quantity)");
    // The grid as the image has it: x and y from the run's origin, z up
    // from the deepest layer to the top patch's top (SW4's z points down).
    const int samples[3] = {mesh.samples(0), mesh.samples(1), mesh.samples(2)};
    const double h = mesh.finest();
    for (const char* field : {"grid.samples", "grid.spacing"})
      if (run.lines.count(field))
        throw fail(field, "the grid is the mesh image's (" + gridText(samples[0], samples[1], samples[2]) + " at " +
                            shortNumber(h) + " m): leave it out");
    std::copy(samples, samples + 3, run.samples);
    run.spacing = h;
    run.origin[2] = -(mesh.top().zmin + (samples[2] - 1) * h);
  }

  if (!speedImages)
    return;
  if (run.velocityPatterns.empty())
    throw fail("files.speed", "SW4 writes no speed magnitude: name the ux, uy and uz images in files.velocity");
  if (run.speedLayout.stepsPerFile != 1)
    throw fail("speed.steps_per_file", "an SW4 volume image holds one time");
  if (run.lines.count("steps.times") || run.lines.count("steps.time"))
    throw fail(run.lines.count("steps.times") ? "steps.times" : "steps.time",
               "the SW4 images hold their times: leave it out");
  run.stepTimes.clear();
  for (size_t i = 0; i < run.steps.size(); ++i) {
    const VolumeSource source = run.speedSource(i);
    double time = 0;
    for (size_t c = 0; c < source.files.size(); ++c) {
      const Sw4Image component = image("files.velocity", source.files[c]);
      const std::string step = "step " + std::to_string(run.steps[i]) + ": " + component.file;
      const int expected = sw4Mode(std::string("u") + "xyz"[c]);
      if (component.mode != expected)
        throw fail("files.velocity", step + ": an image of " + sw4ModeName(component.mode) + ", where " +
                                       sw4ModeName(expected) + " is expected");
      if (component.samples(0) != run.samples[0] || component.samples(1) != run.samples[1] ||
          component.samples(2) != run.samples[2])
        throw fail("files.velocity", step + ": a grid of " +
                                       gridText(component.samples(0), component.samples(1), component.samples(2)) +
                                       ", not the mesh's " + gridText(run.samples[0], run.samples[1], run.samples[2]));
      if (c > 0 && component.time != time)
        throw fail("files.velocity", step + ": time " + shortNumber(component.time) + ", where the x component's is " +
                                       shortNumber(time));
      time = component.time;
    }
    if (i > 0 && !(time > run.stepTimes.back()))
      throw fail("files.velocity", "step " + std::to_string(run.steps[i]) + ": " + source.files[0] + ": time " +
                                     shortNumber(time) + " does not follow the step before's, " +
                                     shortNumber(run.stepTimes.back()) + ": the times go backwards");
    run.stepTimes.push_back(time);
  }
}
