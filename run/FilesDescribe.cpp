#include "FilesDescribe.h"

#include "FileRoles.h"
#include "GridBounds.h"
#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "PlaneSet.h"
#include "RunFileFields.h"
#include "SavedData.h"

#include <algorithm>
#include <cmath>

namespace {

// The grid of the mesh's file, where it gives one: the run's own grid is
// then refused.
void describeMesh(RunDescription& run)
{
  const InputFormat& format = *run.meshLayout.format;
  MeshFacts mesh;
  try {
    mesh = format.describeMesh(run.path(run.meshFile), run.meshLayout, run.meshQuantity);
  } catch (const std::exception& e) {
    failField(run, "files.mesh", e.what());
  }
  if (!mesh.gridKnown)
    return;
  for (const char* field : {"grid.samples", "grid.spacing"})
    if (run.lines.count(field) && (std::string(field) == "grid.samples" || mesh.spacing))
      failField(run, field, mesh.gridGiven + ": leave it out");
  std::copy(mesh.samples, mesh.samples + 3, run.samples);
  if (mesh.spacing)
    run.spacing = *mesh.spacing;
  for (int a = 0; a < 3; ++a)
    if (mesh.origin[a])
      run.origin[a] = *mesh.origin[a];
  if (mesh.surfaceFirst)
    run.meshLayout.surfaceFirst = *mesh.surfaceFirst;
}

// A step's file on the mesh's grid: the same samples, spacing and depth
// of its top (within a millionth of the spacing, for the rounding of a
// depth taken from an origin). The run's own grid stands for the mesh's
// where the mesh's file does not give one.
void checkStepGrid(const RunDescription& run, const std::string& field, const std::string& step,
                   const FileGrid& grid)
{
  const bool fromMesh = run.meshLayout.format->describesItself();
  const auto whose = [&](const char* runField) {
    return fromMesh ? " (" + run.path(run.meshFile) + ")" : std::string(" (") + runField + ")";
  };
  const std::string mesh = fromMesh ? "the mesh's " : "the run's ";
  const std::string stepFile = step + ": " + grid.file + ": ";
  const std::string onGrid = ": the speed is read on the mesh's grid";
  if (!std::equal(grid.samples, grid.samples + 3, run.samples))
    failField(run, field, stepFile + "a grid of " + gridText(grid.samples[0], grid.samples[1], grid.samples[2]) +
                            ", not " + mesh + gridText(run.samples[0], run.samples[1], run.samples[2]) +
                            whose("grid.samples") + onGrid);
  const double near = 1e-6 * run.spacing;
  if (!(std::fabs(grid.spacing - run.spacing) <= near))
    failField(run, field, stepFile + "h " + shortNumber(grid.spacing) + " m, not " + mesh + shortNumber(run.spacing) +
                            " m" + whose("grid.spacing") + onGrid);
  const double top = -run.origin[2] - (run.samples[2] - 1) * run.spacing;
  if (!(std::fabs(grid.top - top) <= near))
    failField(run, field, stepFile + "zmin " + shortNumber(grid.top) + " m at its top, not " + mesh +
                            shortNumber(top) + " m" + whose("grid.origin") + onGrid);
}

// The steps' times from the speed's files, each file's first step naming
// it; the times must increase. The run's own times, or its step numbers,
// stay where it gives them or a file does not tell them. Whether the files
// gave them.
bool describeSpeed(RunDescription& run)
{
  const InputFormat& format = *run.speedLayout.format;
  SpeedSetup setup;
  setup.components = !run.velocityPatterns.empty();
  setup.stepsPerFile = run.speedLayout.stepsPerFile;
  if (run.lines.count("steps.times") || run.lines.count("steps.time"))
    setup.timesField = run.lines.count("steps.times") ? "steps.times" : "steps.time";
  if (const FieldProblem problem = format.speedProblem(setup); !problem.problem.empty())
    failField(run, problem.field, problem.problem);
  const std::string field = run.velocityPatterns.empty() ? "files.speed" : "files.velocity";
  std::vector<double> times;
  std::string unit;
  // The times of the steps come from the files only when they hold them
  // all: a volume saved at some steps leaves the others' unknown.
  bool timed = run.volumeEveryStep;
  const std::vector<int>& saved = run.volumeStepList();
  for (size_t i = 0, position = 0; i < run.steps.size(); ++i) {
    if (!savesVolume(run, run.steps[i]))
      continue;
    const VolumeSource source = run.speedSource(i);
    if (source.volume > 0) {
      ++position;
      continue; // its file described with the file's first step
    }
    const size_t held = std::min(size_t(run.speedLayout.stepsPerFile), saved.size() - position++);
    StepFacts step;
    try {
      step = format.describeStep(source, "step " + std::to_string(run.steps[i]), run.samples, held);
    } catch (const std::exception& e) {
      failField(run, field, e.what());
    }
    for (const FileGrid& grid : step.grids)
      checkStepGrid(run, field, "step " + std::to_string(run.steps[i]), grid);
    if (step.surfaceFirst)
      run.speedLayout.surfaceFirst = *step.surfaceFirst;
    timed = timed && step.times.size() >= held;
    for (size_t k = 0; timed && k < held; ++k)
      times.push_back(step.times[k]);
    unit = step.timeUnit;
  }
  if (!timed || !setup.timesField.empty())
    return false;
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      failField(run, field, "step " + std::to_string(run.steps[i]) + ": " + run.speedPath(i) + ": time " +
                                     shortNumber(times[i]) + " does not follow the step before's, " +
                                     shortNumber(times[i - 1]) + ": the times go backwards (step " +
                                     std::to_string(run.steps[i - 1]) + ": " + run.speedPath(i - 1) + ")");
  run.stepTimes = times;
  if (!run.lines.count("steps.unit"))
    run.timeUnit = unit;
  return true;
}

// Which of the grid's points a surface file keeps: every n-th from the
// first, n its spacing over the grid's.
void takeSurfaceSpacing(const RunDescription& run, PlaneSet& set, const std::string& field, const FileGrid& grid,
                        const std::string& step)
{
  const std::string stepFile = step + ": " + grid.file + ": ";
  const std::string gridSpacing = shortNumber(run.spacing) + " m (" +
                                  (run.meshLayout.format->describesItself() ? run.path(run.meshFile) : "grid.spacing") +
                                  ")";
  if (grid.spacing > 0) {
    const double ratio = grid.spacing / run.spacing;
    const long long every = std::llround(ratio);
    if (every < 1 || std::fabs(ratio - double(every)) > 1e-6 * ratio)
      failField(run, field, stepFile + "a spacing of " + shortNumber(grid.spacing) +
                              " m, not a whole multiple of the grid's " + gridSpacing +
                              ": the surface's points must be the grid's");
    if (run.lines.count("surface.decimate") && (set.decimation[0] != every || set.decimation[1] != every))
      failField(run, "surface.decimate", stepFile + "a spacing of " + shortNumber(grid.spacing) +
                                           " m gives which points it keeps: leave it out");
    set.decimation[0] = set.decimation[1] = int(every);
  }
  // The reader lays the kept points from the grid's first one on.
  for (int a = 0; grid.placed && a < 2; ++a)
    if (!(std::fabs(grid.origin[a] - run.origin[a]) <= 1e-6 * run.spacing))
      failField(run, field, stepFile + "its " + "xy"[a] + " axis starts at " + shortNumber(grid.origin[a]) +
                              " m, not at the grid's first point, " + shortNumber(run.origin[a]) + " m" +
                              ": a surface's points are kept from the grid's first");
  const int kept[3] = {set.samplesAlong(0, run.samples[0]), set.samplesAlong(1, run.samples[1]), 1};
  if (grid.samples[0] != kept[0] || grid.samples[1] != kept[1])
    failField(run, field, stepFile + "a surface of " + std::to_string(grid.samples[0]) + " x " +
                            std::to_string(grid.samples[1]) + " points, not the " + std::to_string(kept[0]) + " x " +
                            std::to_string(kept[1]) + " the grid's " + std::to_string(run.samples[0]) + " x " +
                            std::to_string(run.samples[1]) + " keeps at a spacing of " +
                            shortNumber(run.spacing * set.decimation[0]) + " m");
}

// A surface in files that describe themselves: the points it keeps from
// its spacing, and the steps' times where neither the run nor the
// volume's files gave them. Where the volume's files gave them the
// surface's must be the same: both are of the one simulation.
void describeSurface(RunDescription& run, PlaneSet& set, bool volumeTimed)
{
  const InputFormat& format = *set.layout.format;
  const std::string field = set.velocityPatterns.empty() ? "surface.speed" : "surface.velocity";
  const std::vector<int>& steps = planeSteps(run, set);
  if (!format.holdsEveryStep() && set.layout.stepsPerFile != 1)
    failField(run, "surface.steps_per_file", std::string(format.title()) + " plane images hold one time each");
  const std::string firstStep = "step " + std::to_string(steps.front());
  try {
    takeSurfaceSpacing(run, set, field, format.surfaceGrid(planeSource(run, set, steps.front()).files.front(), set.layout),
                       firstStep);
  } catch (const InputError& e) {
    failField(run, field, firstStep + ": " + e.what());
  }
  const int kept[3] = {set.samplesAlong(0, run.samples[0]), set.samplesAlong(1, run.samples[1]), 1};
  const size_t perFile = size_t(set.layout.stepsPerFile);
  std::vector<double> times;
  std::string unit;
  bool timed = true;
  for (size_t i = 0; i < steps.size(); i += perFile) {
    const std::string step = "step " + std::to_string(steps[i]);
    StepFacts facts;
    try {
      facts = format.describeStep(planeSource(run, set, steps[i]), step, kept, std::min(perFile, steps.size() - i));
    } catch (const InputError& e) {
      const std::string what = e.what();
      failField(run, field, what.rfind(step + ": ", 0) == 0 ? what : step + ": " + what);
    }
    for (const FileGrid& grid : facts.grids)
      takeSurfaceSpacing(run, set, field, grid, step);
    const size_t held = std::min(perFile, steps.size() - i);
    timed = timed && facts.times.size() >= held;
    for (size_t k = 0; timed && k < held; ++k)
      times.push_back(facts.times[k]);
    unit = facts.timeUnit;
  }
  const bool runTimed = run.lines.count("steps.times") || run.lines.count("steps.time");
  if (!timed || runTimed)
    return;
  const auto fileOf = [&](size_t i) { return planeSource(run, set, steps[i]).files.front(); };
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      failField(run, field, "step " + std::to_string(steps[i]) + ": " + fileOf(i) + ": time " +
                              shortNumber(times[i]) + " does not follow the step before's, " +
                              shortNumber(times[i - 1]) + ": the times go backwards");
  if (volumeTimed) {
    for (size_t i = 0; i < times.size(); ++i) {
      const double volumeTime = run.timeOf(size_t(run.stepIndex(steps[i])));
      if (!(std::fabs(times[i] - volumeTime) <= 1e-6 * std::max(1.0, std::fabs(volumeTime))))
        failField(run, field, "step " + std::to_string(steps[i]) + ": " + fileOf(i) + ": time " +
                                shortNumber(times[i]) + ", where the volume's files give " + shortNumber(volumeTime));
    }
    return;
  }
  // Only a surface of every saved step times them all.
  if (steps.size() != run.steps.size())
    return;
  run.stepTimes = times;
  if (!run.lines.count("steps.unit"))
    run.timeUnit = unit;
}

// A section's file on the grid: where it gives them, its spacing a whole
// multiple of the grid's (which points it keeps, along the plane and
// down) and its top the top kept point's depth; as many points as the
// grid keeps, standing at the section's place.
void takeSectionGrid(const RunDescription& run, PlaneSet& set, const std::string& table, const FileGrid& grid,
                     const std::string& step)
{
  const std::string field = table + (set.velocityPatterns.empty() ? ".speed" : ".velocity");
  const std::string stepFile = step + ": " + grid.file + ": ";
  const double ratio = grid.spacing / run.spacing;
  const long long every = std::llround(ratio);
  if (grid.spacing > 0 && (every < 1 || std::fabs(ratio - double(every)) > 1e-6 * ratio))
    failField(run, field, stepFile + "a spacing of " + shortNumber(grid.spacing) +
                            " m, not a whole multiple of the grid's " + shortNumber(run.spacing) +
                            " m: the section's points must be the grid's");
  if (grid.spacing > 0 && run.lines.count(table + ".decimate") &&
      (set.decimation[0] != every || set.decimation[1] != every))
    failField(run, table + ".decimate", stepFile + "a spacing of " + shortNumber(grid.spacing) +
                                          " m gives which points it keeps: leave it out");
  if (grid.spacing > 0)
    set.decimation[0] = set.decimation[1] = int(every);
  const char axis = "xy"[set.axis];
  const double stands = set.index * run.spacing;
  if (grid.stands && !(std::fabs(grid.at - stands) <= 1e-6 * run.spacing))
    failField(run, field, stepFile + "a plane at " + axis + " = " + shortNumber(grid.at) + " m, where the section " +
                            "stands at " + axis + " = " + shortNumber(stands) + " m (" + axis + " index " +
                            std::to_string(set.index) + ", " + sectionPlaceText(run, set.axis, set.index) +
                            "), both from the grid's first point");
  // Points are kept from the bottom up (PlaneSet.h): the top one is the
  // highest multiple of the decimation.
  const int along = 1 - set.axis, topKept = (run.samples[2] - 1) / set.decimation[1] * set.decimation[1];
  const double top = -run.origin[2] - topKept * run.spacing;
  if (grid.spacing > 0 && !(std::fabs(grid.top - top) <= 1e-6 * run.spacing))
    failField(run, field, stepFile + "zmin " + shortNumber(grid.top) + " m at its top, not " + shortNumber(top) +
                            " m, the depth of the grid's top kept point");
  const int kept[2] = {set.samplesAlong(0, run.samples[along]), set.samplesAlong(1, run.samples[2])};
  if (grid.samples[along] != kept[0] || grid.samples[2] != kept[1])
    failField(run, field, stepFile + "a section of " + std::to_string(grid.samples[along]) + " x " +
                            std::to_string(grid.samples[2]) + " points, not the " + std::to_string(kept[0]) +
                            " x " + std::to_string(kept[1]) + " the grid's " + std::to_string(run.samples[along]) +
                            " x " + std::to_string(run.samples[2]) + " keeps at a spacing of " +
                            shortNumber(run.spacing * set.decimation[0]) + " m");
}

// A section in files that describe themselves, its table's name "sections[1]":
// the points it keeps, where it stands, and its times: those the run's
// other files gave, or the steps' where none did.
void describeSection(RunDescription& run, PlaneSet& set, const std::string& table)
{
  const InputFormat& format = *set.layout.format;
  const std::string field = table + (set.velocityPatterns.empty() ? ".speed" : ".velocity");
  const std::vector<int>& steps = planeSteps(run, set);
  if (!format.holdsEveryStep() && set.layout.stepsPerFile != 1)
    failField(run, table + ".steps_per_file", std::string(format.title()) + " plane images hold one time each");
  std::vector<double> times;
  std::string unit;
  for (const int at : steps) {
    const std::string step = "step " + std::to_string(at);
    int plane[3] = {run.samples[0], run.samples[1], run.samples[2]};
    plane[set.axis] = 1;
    StepFacts facts;
    try {
      facts = format.describeStep(planeSource(run, set, at), step, plane, 1);
    } catch (const InputError& e) {
      const std::string what = e.what();
      failField(run, field, what.rfind(step + ": ", 0) == 0 ? what : step + ": " + what);
    }
    for (const FileGrid& grid : facts.grids)
      takeSectionGrid(run, set, table, grid, step);
    if (!facts.times.empty())
      times.push_back(facts.times.front());
    unit = facts.timeUnit;
  }
  if (times.size() != steps.size() || run.lines.count("steps.times") || run.lines.count("steps.time"))
    return;
  // Times the volume's or the surface's files gave are the section's too:
  // all are of the one simulation.
  if (!run.stepTimes.empty()) {
    for (size_t i = 0; i < times.size(); ++i) {
      const double given = run.timeOf(size_t(run.stepIndex(steps[i])));
      if (!(std::fabs(times[i] - given) <= 1e-6 * std::max(1.0, std::fabs(given))))
        failField(run, field, "step " + std::to_string(steps[i]) + ": " + planeSource(run, set, steps[i]).files[0] +
                                ": time " + shortNumber(times[i]) + ", where the run's other files give " +
                                shortNumber(given));
    }
    return;
  }
  if (steps.size() != run.steps.size())
    return;
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      failField(run, field, "step " + std::to_string(steps[i]) + ": " + planeSource(run, set, steps[i]).files[0] +
                              ": time " + shortNumber(times[i]) + " does not follow the step before's, " +
                              shortNumber(times[i - 1]) + ": the times go backwards");
  run.stepTimes = times;
  if (!run.lines.count("steps.unit"))
    run.timeUnit = unit;
}

// The grid as the run file and the mesh's file give it together: every
// sample within the bounds of a grid on Earth (GridBounds.h).
void checkGridExtent(const RunDescription& run, bool fromFile)
{
  for (int a = 0; a < 3; ++a)
    if (const std::string problem = GridBounds::extentProblem(run.origin[a], run.spacing, run.samples[a]);
        !problem.empty())
      failField(run, fromFile ? "files.mesh" : "grid.origin",
                (fromFile ? run.path(run.meshFile) + ": " : std::string()) + "axis " + std::string(1, "xyz"[a]) +
                  ": " + problem);
}

} // namespace

void describeFromFiles(RunDescription& run)
{
  // Before any file is read: one read in another's role would be
  // described as what it is not. The built-in run's check tells it.
  if (!run.file.empty())
    for (const RoleClash& clash : fileRoleClashes(run))
      failField(run, clash.field, clash.message);
  if (run.meshLayout.format->describesItself())
    describeMesh(run);
  checkGridExtent(run, run.meshLayout.format->describesItself());
  // A run of planes alone saves no volume to describe.
  const bool volumeTimed =
    run.speedLayout.format->describesItself() && !run.volumeStepList().empty() && describeSpeed(run);
  for (PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Surface && set.layout.format->describesItself())
      describeSurface(run, set, volumeTimed);
  // After the surface: its times, where its files gave them, are the
  // sections' too.
  int sections = 0;
  for (PlaneSet& set : run.planeSets) {
    if (set.holds != PlaneHolds::Section)
      continue;
    ++sections;
    if (set.layout.format->describesItself())
      describeSection(run, set, "sections[" + std::to_string(sections) + "]");
  }
}
