#include "MovieNeeds.h"

#include "Recording.h"
#include "RunDescription.h"
#include "SavedData.h"

#include <algorithm>
#include <map>

namespace {

// A sequence in the words of a message.
std::string sequenceWords(const SequenceInfo& sequence)
{
  static const std::map<std::string, std::string> words = {
    {"prev", "overview"},          {"prev2", "basin location"},         {"basin", "basin rotation"},
    {"speed", "surface speed"},    {"depth", "depth sweep"},            {"speed2", "surface speed, continued"},
    {"prerotation", "pre-rotation"}, {"zoomin", "zoom-in"},               {"zoomtime", "zoom and time"},
    {"peak", "peak speed"},
  };
  const auto word = words.find(sequence.name);
  return word == words.end() ? sequence.name : word->second;
}

// "step 30", "steps 10 to 50", "steps 10, 30 to 50": runs of consecutive
// saved steps as ranges.
std::string stepsText(const RunDescription& run, const std::vector<int>& steps)
{
  std::string out = steps.size() == 1 ? "step " : "steps ";
  for (size_t i = 0; i < steps.size();) {
    size_t end = i + 1;
    while (end < steps.size() && run.stepIndex(steps[end]) == run.stepIndex(steps[end - 1]) + 1)
      ++end;
    out += (i ? ", " : "") + std::to_string(steps[i]);
    if (end - i > 1)
      out += (end - i == 2 ? ", " : " to ") + std::to_string(steps[end - 1]);
    i = end;
  }
  return out;
}

template <class Saved>
std::vector<int> lacking(const std::vector<int>& steps, Saved saved)
{
  std::vector<int> out;
  for (int step : steps)
    if (!saved(step))
      out.push_back(step);
  return out;
}

std::string movieStem(const MovieFile& movie)
{
  return movie.name.substr(0, movie.name.rfind('.'));
}

} // namespace

std::vector<int> stepsDrawn(const RunDescription& run, const MovieDraws& draws)
{
  if (draws.what == DrawsFrom::Mesh)
    return {};
  std::vector<int> steps;
  if (!draws.stepNumbers.empty()) {
    steps = draws.stepNumbers;
  } else if (draws.step >= 0) {
    steps = {stepOf(run, draws.step)};
  } else {
    const StepSpan span = stepsOf(run, draws.steps);
    steps = draws.lastOfShare ? std::vector<int>{span.last} : savedStepsBetween(run, span.first, span.last);
  }
  if (draws.startStep >= 0)
    steps.push_back(stepOf(run, draws.startStep));
  std::sort(steps.begin(), steps.end());
  steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
  return steps;
}

std::string missingFor(const RunDescription& run, const MovieFile& movie)
{
  const MovieDraws& draws = movie.draws;
  const std::vector<int> steps = stepsDrawn(run, draws);
  std::vector<std::string> parts;
  if (draws.basin && !run.hasMesh())
    parts.push_back("the velocity mesh");
  const auto lack = [&](const std::string& what, const std::vector<int>& missing) {
    if (!missing.empty())
      parts.push_back(what + " of " + stepsText(run, missing));
  };
  switch (draws.what) {
  case DrawsFrom::Mesh:
    break;
  case DrawsFrom::Volume:
    lack("the volume", lacking(steps, [&](int step) { return savesVolume(run, step); }));
    break;
  case DrawsFrom::Surface:
    lack("the surface", lacking(steps, [&](int step) { return savesSurface(run, step); }));
    break;
  case DrawsFrom::Wall: {
    // The close ups draw the surface beside the wall.
    const int axis = draws.wallIndex >= 0 ? draws.wallAxis : 0;
    const int index = draws.wallIndex >= 0 ? draws.wallIndex : pushedWallAt(run, draws.wallColumn);
    if (draws.surfaceBesideWall)
      lack("the surface", lacking(steps, [&](int step) { return savesSurface(run, step); }));
    lack("the wall at " + sectionPlaceText(run, axis, index),
         lacking(steps, [&](int step) { return savesWall(run, step, index, axis); }));
    break;
  }
  }
  if (draws.peak)
    lack("the surface (for the peak map)", lacking(run.steps, [&](int step) { return savesSurface(run, step); }));
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i)
    out += (i ? " and " : "") + parts[i];
  return out;
}

std::vector<MovieLeftOut> moviesLeftOut(const RunDescription& run, const std::vector<MovieOfSequence>& movies)
{
  std::vector<MovieLeftOut> out;
  for (const MovieOfSequence& movie : movies)
    if (std::string missing = missingFor(run, *movie.movie); !missing.empty())
      out.push_back({movie, missing});
  return out;
}

std::vector<MovieOfSequence> moviesMade(const RunDescription& run, const std::vector<MovieOfSequence>& movies)
{
  std::vector<MovieOfSequence> out;
  for (const MovieOfSequence& movie : movies)
    if (missingFor(run, *movie.movie).empty())
      out.push_back(movie);
  return out;
}

std::vector<std::string> leftOutLines(const RunDescription& run, const std::vector<MovieLeftOut>& leftOut)
{
  std::vector<std::string> lines;
  for (size_t i = 0; i < leftOut.size();) {
    size_t end = i + 1;
    while (end < leftOut.size() && leftOut[end].movie.sequence == leftOut[i].movie.sequence &&
           leftOut[end].missing == leftOut[i].missing)
      ++end;
    std::string names = movieStem(*leftOut[i].movie.movie);
    if (end - i > 1)
      names += (end - i == 2 ? ", " : " ... ") + movieStem(*leftOut[end - 1].movie.movie);
    // What the run has instead: its saved data, or no mesh.
    const bool noMesh = leftOut[i].movie.movie->draws.basin && !run.hasMesh();
    const bool dataLacking = leftOut[i].missing != "the velocity mesh";
    const std::string has = !noMesh ? "the run saves " + savedText(run)
                            : dataLacking ? "the run names no mesh and saves " + savedText(run)
                                          : std::string("the run names none");
    lines.push_back(names + " (" + sequenceWords(*leftOut[i].movie.sequence) + "): " + leftOut[i].missing + "; " +
                    has);
    i = end;
  }
  return lines;
}
