#include "InputCheck.h"

#include "BorderFile.h"
#include "FileRoles.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "SavedData.h"
#include "SurfaceLayer.h"

#include <set>

#include <vtkPolyData.h>

void checkVolumeSource(const VolumeSource& source, const RunDescription& run)
{
  // The volume's files where the run saved it; the surface's own, of the
  // points kept, where a surface set holds it (stepSource).
  if (source.unsaved.empty())
    for (size_t c = 0; c < source.filesRead(); ++c)
      source.layout.format->checkFile(source.files[c], source, run.samples);
  if (source.surface.empty())
    return;
  const SavedPlane& saved = source.surface.front();
  const VolumeSource& surface = saved.source;
  const int plane[3] = {(run.samples[0] - 1) / saved.decimation[0] + 1, (run.samples[1] - 1) / saved.decimation[1] + 1,
                        1};
  for (size_t c = 0; c < surface.filesRead(); ++c)
    surface.layout.format->checkFile(surface.files[c], surface, plane);
}

void checkVolumeFile(const std::string& path, const RunDescription& run)
{
  VolumeSource source;
  source.files = {path};
  source.layout.bigEndian = run.speedLayout.bigEndian;
  checkVolumeSource(source, run);
}

namespace {
// Every file of the run checked, the border read into border (left null
// when it cannot be).
std::vector<FileProblem> checkFiles(const RunDescription& run, vtkSmartPointer<vtkPolyData>& border)
{
  std::vector<FileProblem> problems;
  for (const RoleClash& clash : fileRoleClashes(run))
    problems.push_back({clash.field, clash.message});
  std::set<std::string> told;
  const auto volume = [&](const std::string& field, const VolumeSource& source, const std::string& what) {
    try {
      checkVolumeSource(source, run);
    } catch (const InputError& e) {
      // A file that several steps share is told of once.
      if (told.insert(e.what()).second)
        problems.push_back({field, what + e.what()});
    }
  };
  if (run.hasMesh())
    volume("files.mesh", run.meshSource(), "");
  // A pattern's files are named by the steps: those of the volume when it
  // names its own.
  const std::string stepsField = run.volumeEveryStep ? "steps" : "volume.steps";
  const std::string speedField =
    !run.velocityPatterns.empty() ? "files.velocity" : run.speedFiles.empty() ? stepsField : "files.speed";
  // Only the volumes the run saves are looked for.
  for (size_t i = 0; i < run.steps.size(); ++i)
    if (savesVolume(run, run.steps[i]))
      volume(speedField, run.speedSource(i), "step " + std::to_string(run.steps[i]) + ": ");
  for (size_t n = 0, sections = 0; n < run.planeSets.size(); ++n) {
    const PlaneSet& set = run.planeSets[n];
    const bool surface = set.holds == PlaneHolds::Surface;
    // The files are volumes one sample thick of the points kept: the
    // surface's nx x ny x 1, an x section's 1 x ny x nz, a y one's nx x 1 x nz.
    int plane[3] = {1, 1, 1};
    const int across = surface ? 2 : set.axis;
    for (int axis = 0, along = 0; axis < 3; ++axis)
      if (axis != across)
        plane[axis] = set.samplesAlong(along++, run.samples[axis]);
    const std::string table = surface ? "surface" : "sections[" + std::to_string(++sections) + "]";
    const std::string field = table + (set.velocityPatterns.empty() ? ".speed" : ".velocity");
    for (int step : planeSteps(run, set)) {
      const VolumeSource source = planeSource(run, set, step);
      try {
        for (size_t c = 0; c < source.filesRead(); ++c)
          source.layout.format->checkFile(source.files[c], source, plane);
      } catch (const InputError& e) {
        if (told.insert(e.what()).second)
          problems.push_back({field, "step " + std::to_string(step) + ": " + e.what()});
      }
    }
  }
  // The running maximum is read whole: it is one plane.
  try {
    readSurfacePeak(run);
  } catch (const InputError& e) {
    const std::string where = run.where("surface.peak") + ": ";
    const std::string what = e.what();
    problems.push_back({"surface.peak", what.rfind(where, 0) == 0 ? what.substr(where.size()) : what});
  }
  try {
    border = readBorderFile(run.path(run.borderFile));
  } catch (const std::exception& e) {
    problems.push_back({"files.border", e.what()});
  }
  return problems;
}

std::vector<std::string> problemLines(const RunDescription& run, const std::vector<FileProblem>& problems)
{
  std::vector<std::string> lines;
  for (const FileProblem& problem : problems)
    lines.push_back(run.where(problem.field) + ": " + problem.message);
  return lines;
}
} // namespace

std::vector<std::string> runFileProblems(const RunDescription& run)
{
  vtkSmartPointer<vtkPolyData> border;
  return problemLines(run, checkFiles(run, border));
}

namespace {
// "surface: 5 files, 5 steps a file, ..., every 2nd point along x and y",
// as the format tells of the speed's files; a section's "section at x =
// 240 km: ...".
std::string planeLine(const RunDescription& run, const PlaneSet& plane)
{
  SpeedFileSet set;
  set.files = planeFileNames(run, plane).size();
  set.components = !plane.velocityPatterns.empty();
  set.stepsPerFile = plane.layout.stepsPerFile;
  set.from = plane.from;
  const std::vector<int>& steps = planeSteps(run, plane);
  set.filesAStep = planeNames(run, plane, 0).size();
  set.firstPath = planeSource(run, plane, steps.front()).files.front();
  set.firstTime = run.timeOf(size_t(run.stepIndex(steps.front())));
  set.lastTime = run.timeOf(size_t(run.stepIndex(steps.back())));
  const bool surface = plane.holds == PlaneHolds::Surface;
  const std::string what = surface ? "surface" : "section at " + sectionPlaceText(run, plane.axis, plane.index);
  std::string line;
  if (plane.layout.format->describesItself()) {
    // The files say what they are; a file that cannot be read is told of
    // by the check of every file.
    try {
      line = what + ": " + plane.layout.format->planeText(set.firstPath, plane.layout, surface ? 2 : plane.axis);
    } catch (const std::exception&) {
      line = what + ": " + plane.layout.format->title() + " files";
    }
    line += ", " + std::to_string(set.files) + (set.files == 1 ? " file" : " files") + ", times from " +
            shortNumber(set.firstTime) + " to " + shortNumber(set.lastTime);
  } else {
    line = plane.layout.format->speedLine(set, plane.layout);
    if (line.rfind("speed", 0) == 0)
      line.replace(0, 5, what);
  }
  const int first = surface ? 0 : 1 - plane.axis, second = surface ? 1 : 2;
  line += plane.steps.empty() ? ", every saved step" : ", " + std::to_string(steps.size()) + " of the saved steps";
  line += ", " + std::to_string(plane.samplesAlong(0, run.samples[first])) + " x " +
          std::to_string(plane.samplesAlong(1, run.samples[second])) + " points";
  if (plane.decimation[0] != 1 || plane.decimation[1] != 1)
    line += " (every " + std::to_string(plane.decimation[0]) + " in " + "xyz"[first] + ", " +
            std::to_string(plane.decimation[1]) + " in " + "xyz"[second] + ")";
  return line;
}
} // namespace

std::vector<std::string> fileSetDescriptions(const RunDescription& run)
{
  std::vector<std::string> lines = {
    run.hasMesh() ? run.meshLayout.format->meshLine(run.path(run.meshFile), run.meshLayout, run.meshQuantity)
                  : "mesh: none, no basin drawn; the grid from grid.samples, grid.spacing and grid.origin"};
  SpeedFileSet set;
  set.files = run.speedFileNames().size();
  set.components = !run.velocityPatterns.empty();
  set.stepsPerFile = run.speedLayout.stepsPerFile;
  set.from = run.speedFrom;
  if (!run.volumeStepList().empty()) {
    set.filesAStep = run.volumeNames(0).size();
    set.firstPath = run.path(run.volumeNames(0).front());
    set.firstTime = run.timeOf(0);
    set.lastTime = run.timeOf(run.steps.size() - 1);
  }
  // A run may save no volume at all, its planes in sets of their own.
  if (set.files > 0)
    lines.push_back(run.speedLayout.format->speedLine(set, run.speedLayout));
  for (const PlaneSet& plane : run.planeSets)
    lines.push_back(planeLine(run, plane));
  return lines;
}

std::string CheckedRun::problemOf(const std::string& field) const
{
  for (const FileProblem& problem : problems)
    if (problem.field == field)
      return problem.message;
  return "";
}

CheckedRun checkRun(RunDescription run)
{
  CheckedRun checked;
  checked.run = std::move(run);
  checked.problems = checkFiles(checked.run, checked.border);
  if (checked.run.file.empty() || checked.problems.empty())
    return checked;
  std::string text;
  for (const std::string& line : problemLines(checked.run, checked.problems))
    text += (text.empty() ? "" : "\n") + line;
  throw InputError(text);
}
