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

// Whether the grid is the mesh file's own rather than the run file's.
bool gridFromMesh(const RunDescription& run)
{
  return run.hasMesh() && run.meshLayout.format->describesItself();
}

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
  const bool fromMesh = gridFromMesh(run);
  const auto whose = [&](const char* runField) {
    return fromMesh ? " (" + run.path(run.meshFile) + ")" : std::string(" (") + runField + ")";
  };
  const std::string mesh = fromMesh ? "the mesh's " : "the run's ";
  const std::string stepFile = step + ": " + grid.file + ": ";
  const std::string onGrid = std::string(": the speed is read on the ") + (run.hasMesh() ? "mesh's" : "run's") + " grid";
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

// A plane set as the run file names it: its table ("surface",
// "sections[2]"), its files' field, and the grid's axes along it (x and y,
// or y or x and z) and across it.
struct PlaneFields {
  std::string table, files;
  int along[2] = {0, 1};
  int across = 2;
  std::string field(const char* key) const { return table + "." + key; }
};

PlaneFields planeFields(const RunDescription& run, const PlaneSet& set)
{
  PlaneFields fields;
  size_t sections = 0;
  for (const PlaneSet& other : run.planeSets) {
    sections += other.holds == PlaneHolds::Section;
    if (&other == &set)
      break;
  }
  const bool surface = set.holds == PlaneHolds::Surface;
  fields.table = surface ? "surface" : "sections[" + std::to_string(sections) + "]";
  fields.files = fields.field(set.velocityPatterns.empty() ? "speed" : "velocity");
  if (!surface) {
    fields.across = set.axis;
    fields.along[0] = 1 - set.axis;
    fields.along[1] = 2;
  }
  return fields;
}

// Which of the grid's points a plane's file keeps: every n-th from the
// first, n its spacing over the grid's; a section where the run's stands.
void takePlaneSpacing(const RunDescription& run, PlaneSet& set, const PlaneFields& plane, const FileGrid& grid,
                      const std::string& step)
{
  const std::string& field = plane.files;
  const bool surface = set.holds == PlaneHolds::Surface;
  const std::string stepFile = step + ": " + grid.file + ": ";
  const std::string gridSpacing = shortNumber(run.spacing) + " m (" +
                                  (gridFromMesh(run) ? run.path(run.meshFile) : "grid.spacing") +
                                  ")";
  const std::string points = surface ? "the surface's points" : "the section's points";
  if (grid.spacing > 0) {
    const double ratio = grid.spacing / run.spacing;
    const long long every = std::llround(ratio);
    if (every < 1 || std::fabs(ratio - double(every)) > 1e-6 * ratio)
      failField(run, field, stepFile + "a spacing of " + shortNumber(grid.spacing) +
                              " m, not a whole multiple of the grid's " + gridSpacing + ": " + points +
                              " must be the grid's");
    if (run.lines.count(plane.field("decimate")) && (set.decimation[0] != every || set.decimation[1] != every))
      failField(run, plane.field("decimate"), stepFile + "a spacing of " + shortNumber(grid.spacing) +
                                                " m gives which points it keeps: leave it out");
    set.decimation[0] = set.decimation[1] = int(every);
  }
  // The reader lays the kept points from the grid's first one on (z's
  // deepest).
  for (int a : plane.along)
    if (grid.placed && !(std::fabs(grid.origin[a] - run.origin[a]) <= 1e-6 * run.spacing))
      failField(run, field, stepFile + "its " + "xyz"[a] + " axis starts at " + shortNumber(grid.origin[a]) +
                              " m, not at the grid's first point, " + shortNumber(run.origin[a]) + " m" + ": " +
                              (surface ? "a surface's" : "a section's") + " points are kept from the grid's first");
  if (grid.place && !surface) {
    const char* const from = grid.placeFromFirst ? " from the grid's first point" : "";
    const double at = (grid.placeFromFirst ? 0 : run.origin[set.axis]) + set.index * run.spacing;
    if (!(std::fabs(*grid.place - at) <= 1e-6 * run.spacing)) {
      std::string key = plane.field(set.axis == 0 ? "x" : "y");
      if (!run.lines.count(key))
        key += "_index";
      failField(run, key, stepFile + "the section stands at " + "xy"[set.axis] + " = " + shortNumber(*grid.place) +
                            " m" + from + ", not where the run's is, " + shortNumber(at) + " m (index " +
                            std::to_string(set.index) + ")");
    }
  }
  // A section's file of a spacing but no coordinates (SW4's) says where
  // its points stand in depth by its top. Points are kept from the bottom
  // up (PlaneSet.h): the top one is the highest multiple of the decimation.
  if (!surface && grid.spacing > 0 && !grid.placed) {
    const int topKept = (run.samples[2] - 1) / set.decimation[1] * set.decimation[1];
    const double top = -run.origin[2] - topKept * run.spacing;
    if (!(std::fabs(grid.top - top) <= 1e-6 * run.spacing))
      failField(run, field, stepFile + "zmin " + shortNumber(grid.top) + " m at its top, not " + shortNumber(top) +
                              " m, the depth of the grid's top kept point");
  }
  const int kept[2] = {set.samplesAlong(0, run.samples[plane.along[0]]),
                       set.samplesAlong(1, run.samples[plane.along[1]])};
  const int held[2] = {grid.samples[plane.along[0]], grid.samples[plane.along[1]]};
  if (held[0] != kept[0] || held[1] != kept[1])
    failField(run, field, stepFile + (surface ? "a surface of " : "a section of ") + std::to_string(held[0]) +
                            " x " + std::to_string(held[1]) + " points, not the " + std::to_string(kept[0]) + " x " +
                            std::to_string(kept[1]) + " the grid's " + std::to_string(run.samples[plane.along[0]]) +
                            " x " + std::to_string(run.samples[plane.along[1]]) + " keeps at a spacing of " +
                            shortNumber(run.spacing * set.decimation[0]) + " m");
}

// A plane in files that describe themselves: the points it keeps from
// its spacing, a section's order of layers, and the steps' times where
// neither the run nor another set's files gave them. Where those gave
// them (timedBy names whose) the plane's must be the same: all are of the
// one simulation. Whose times the run's are afterwards.
std::string describePlane(RunDescription& run, PlaneSet& set, const std::string& timedBy)
{
  const InputFormat& format = *set.layout.format;
  const PlaneFields plane = planeFields(run, set);
  const std::string& field = plane.files;
  const std::vector<int>& steps = planeSteps(run, set);
  if (!format.holdsEveryStep() && set.layout.stepsPerFile != 1)
    failField(run, plane.field("steps_per_file"), std::string(format.title()) + " plane images hold one time each");
  const std::string firstStep = "step " + std::to_string(steps.front());
  // Cells of the files' own are sampled onto every point of the grid:
  // there are no kept points to take.
  try {
    if (!format.sampledOntoGrid())
      takePlaneSpacing(run, set, plane,
                       format.planeGrid(planeSource(run, set, steps.front()).files.front(), set.layout, plane.across),
                       firstStep);
  } catch (const InputError& e) {
    failField(run, field, firstStep + ": " + e.what());
  }
  int kept[3] = {1, 1, 1};
  for (int i = 0; i < 2; ++i)
    kept[plane.along[i]] = set.samplesAlong(i, run.samples[plane.along[i]]);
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
      takePlaneSpacing(run, set, plane, grid, step);
    // A section's layers read as its file orders them.
    if (facts.surfaceFirst && set.holds == PlaneHolds::Section)
      set.layout.surfaceFirst = *facts.surfaceFirst;
    const size_t held = std::min(perFile, steps.size() - i);
    timed = timed && facts.times.size() >= held;
    for (size_t k = 0; timed && k < held; ++k)
      times.push_back(facts.times[k]);
    unit = facts.timeUnit;
  }
  const bool runTimed = run.lines.count("steps.times") || run.lines.count("steps.time");
  if (!timed || runTimed)
    return timedBy;
  const auto fileOf = [&](size_t i) { return planeSource(run, set, steps[i]).files.front(); };
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      failField(run, field, "step " + std::to_string(steps[i]) + ": " + fileOf(i) + ": time " +
                              shortNumber(times[i]) + " does not follow the step before's, " +
                              shortNumber(times[i - 1]) + ": the times go backwards");
  if (!timedBy.empty()) {
    for (size_t i = 0; i < times.size(); ++i) {
      const double earlier = run.timeOf(size_t(run.stepIndex(steps[i])));
      if (!(std::fabs(times[i] - earlier) <= 1e-6 * std::max(1.0, std::fabs(earlier))))
        failField(run, field, "step " + std::to_string(steps[i]) + ": " + fileOf(i) + ": time " +
                                shortNumber(times[i]) + ", where " + timedBy + " give " + shortNumber(earlier));
    }
    return timedBy;
  }
  // Only a plane of every saved step times them all.
  if (steps.size() != run.steps.size())
    return timedBy;
  run.stepTimes = times;
  if (!run.lines.count("steps.unit"))
    run.timeUnit = unit;
  return set.holds == PlaneHolds::Surface ? "the surface's files" : "the section's files";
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
  if (gridFromMesh(run))
    describeMesh(run);
  checkGridExtent(run, gridFromMesh(run));
  // A run of planes alone saves no volume to describe.
  const bool volumeTimed =
    run.speedLayout.format->describesItself() && !run.volumeStepList().empty() && describeSpeed(run);
  std::string timedBy = volumeTimed ? "the volume's files" : "";
  for (PlaneSet& set : run.planeSets)
    if (set.layout.format->describesItself())
      timedBy = describePlane(run, set, timedBy);
}
