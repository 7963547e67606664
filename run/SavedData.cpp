#include "SavedData.h"

#include "FilePattern.h"
#include "PlaneSet.h"
#include "RunDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

bool PlaneSet::holdsStep(int step) const
{
  return steps.empty() || std::find(steps.begin(), steps.end(), step) != steps.end();
}

bool savesVolume(const RunDescription& run, int step)
{
  if (run.stepIndex(step) < 0)
    return false;
  return run.volumeEveryStep ||
         std::find(run.volumeSteps.begin(), run.volumeSteps.end(), step) != run.volumeSteps.end();
}

const PlaneSet* surfaceSetOf(const RunDescription& run, int step)
{
  if (run.stepIndex(step) < 0)
    return nullptr;
  for (const PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Surface && set.holdsStep(step))
      return &set;
  return nullptr;
}

const PlaneSet* wallSetOf(const RunDescription& run, int step, int column, int axis)
{
  if (run.stepIndex(step) < 0)
    return nullptr;
  for (const PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Section && set.axis == axis && set.index == column && set.holdsStep(step))
      return &set;
  return nullptr;
}

bool savesSurface(const RunDescription& run, int step)
{
  return savesVolume(run, step) || surfaceSetOf(run, step);
}

bool savesWall(const RunDescription& run, int step, int column, int axis)
{
  return savesVolume(run, step) || wallSetOf(run, step, column, axis);
}

namespace {

std::string stepsText(const std::vector<int>& steps)
{
  std::string out = steps.size() == 1 ? "step " : "steps ";
  for (size_t i = 0; i < steps.size(); ++i)
    out += (i ? ", " : "") + std::to_string(steps[i]);
  return out;
}

std::string placeText(const RunDescription& run, const PlaneSet& set)
{
  return sectionPlaceText(run, set.axis, set.index);
}

} // namespace

std::string sectionPlaceText(const RunDescription& run, int axis, int index)
{
  const double metres = run.origin[axis] + index * run.spacing;
  char number[32];
  std::snprintf(number, sizeof number, "%g", std::round(metres) / 1000);
  return std::string(axis == 0 ? "x" : "y") + " = " + number + " km";
}

std::string savedText(const RunDescription& run)
{
  std::vector<std::string> parts;
  for (const PlaneSet& set : run.planeSets) {
    std::string part = set.holds == PlaneHolds::Surface ? "the surface" : "a section at " + placeText(run, set);
    if (!set.steps.empty())
      part += " of " + stepsText(set.steps);
    parts.push_back(part);
  }
  if (run.volumeEveryStep)
    parts.push_back("the volume at every step");
  else if (!run.volumeSteps.empty())
    parts.push_back("the volume of " + stepsText(run.volumeSteps));
  if (parts.empty())
    return "nothing of the speed";
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i)
    out += (i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

const std::vector<int>& planeSteps(const RunDescription& run, const PlaneSet& set)
{
  return set.steps.empty() ? run.steps : set.steps;
}

std::vector<std::string> planeNames(const RunDescription& run, const PlaneSet& set, size_t file)
{
  const FileNumbers numbers =
    numbersOfFile(planeSteps(run, set), file, size_t(set.layout.stepsPerFile), set.firstFileNumber);
  const size_t components = set.from == SpeedFrom::Horizontal ? 2 : set.velocityPatterns.size();
  return namesFromPatterns(set.pattern, set.velocityPatterns, components, numbers);
}

std::vector<std::string> planeFileNames(const RunDescription& run, const PlaneSet& set)
{
  std::vector<std::string> names;
  const size_t perFile = size_t(set.layout.stepsPerFile);
  for (size_t file = 0; file * perFile < planeSteps(run, set).size(); ++file)
    for (const std::string& name : planeNames(run, set, file))
      names.push_back(name);
  return names;
}

VolumeSource planeSource(const RunDescription& run, const PlaneSet& set, int step)
{
  const std::vector<int>& steps = planeSteps(run, set);
  const size_t index = size_t(std::find(steps.begin(), steps.end(), step) - steps.begin());
  const size_t perFile = size_t(set.layout.stepsPerFile);
  VolumeSource source;
  for (const std::string& name : planeNames(run, set, index / perFile))
    source.files.push_back(run.path(name));
  source.volume = int(index % perFile);
  source.layout = set.layout;
  source.from = set.from;
  source.placement = {run.spacing, run.origin[0], run.origin[1]};
  return source;
}

VolumeSource stepSource(const RunDescription& run, size_t index)
{
  const int step = run.steps.at(index);
  const PlaneSet* surface = surfaceSetOf(run, step);
  VolumeSource source;
  if (savesVolume(run, step))
    source = run.speedSource(index);
  else if (surface)
    // No volume of the step: the readers name the surface's files, and a
    // volume or wall asked of it is refused (unsaved, below).
    source = planeSource(run, *surface, step);
  const auto saved = [&](const PlaneSet& set) {
    return SavedPlane{planeSource(run, set, step), {set.decimation[0], set.decimation[1]}, set.index};
  };
  if (surface)
    source.surface = {saved(*surface)};
  // Every section of the step at an x index, read for a wall there.
  for (const PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Section && set.axis == 0 && set.holdsStep(step) &&
        std::none_of(source.walls.begin(), source.walls.end(),
                     [&](const SavedPlane& wall) { return wall.column == set.index; })) {
      if (source.files.empty())
        source = planeSource(run, set, step);
      source.walls.push_back(saved(set));
    }
  if (!savesVolume(run, step))
    source.unsaved = "step " + std::to_string(step) + ": its volume is not saved: the run saves " + savedText(run);
  return source;
}
