#include "SavedData.h"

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

const PlaneSet* wallSetOf(const RunDescription& run, int step, int column)
{
  if (run.stepIndex(step) < 0)
    return nullptr;
  for (const PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Section && set.axis == 0 && set.index == column && set.holdsStep(step))
      return &set;
  return nullptr;
}

bool savesSurface(const RunDescription& run, int step)
{
  return savesVolume(run, step) || surfaceSetOf(run, step);
}

bool savesWall(const RunDescription& run, int step, int column)
{
  return savesVolume(run, step) || wallSetOf(run, step, column);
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
