#include "Sections.h"

#include "GridBounds.h"
#include "TomlText.h"

#include <algorithm>

void readGridSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable grid = fields.table("grid", {"samples", "spacing", "origin"});
  if (const auto samples = grid.numbers("samples", 3, true, "three whole numbers [x, y, z]"); !samples.empty()) {
    for (int a = 0; a < 3; ++a) {
      if (samples[a] < 2 || samples[a] > double(maximumSamplesASide))
        grid.fail("samples", "each axis needs from 2 to 1000000 samples");
      run.samples[a] = int(samples[a]);
    }
    if (samples[0] * samples[1] * samples[2] > double(maximumSamples))
      grid.fail("samples", std::to_string(run.samples[0]) + " x " + std::to_string(run.samples[1]) + " x " +
                             std::to_string(run.samples[2]) + " samples are more than " +
                             std::to_string(maximumSamples) + " in one volume: not a grid this program can hold");
  }
  grid.number("spacing", run.spacing);
  if (!(run.spacing > 0))
    grid.fail("spacing", "expected a length in metres above 0");
  if (const std::string problem = GridBounds::spacingProblem(run.spacing); !problem.empty())
    grid.fail("spacing", problem);
  if (const auto origin = grid.numbers("origin", 3, false, "three numbers [x, y, z] in metres"); !origin.empty()) {
    for (int a = 0; a < 3; ++a)
      if (const std::string problem = GridBounds::positionProblem(origin[a]); !problem.empty())
        grid.fail("origin", std::string(1, "xyz"[a]) + ": " + problem);
    std::copy(origin.begin(), origin.end(), run.origin);
  }
}

std::string gridSectionText(const RunDescription& run)
{
  return "[grid]\nsamples = [" + std::to_string(run.samples[0]) + ", " + std::to_string(run.samples[1]) + ", " +
         std::to_string(run.samples[2]) + "]\nspacing = " + numberText(run.spacing) + "\norigin = [" +
         numberText(run.origin[0]) + ", " + numberText(run.origin[1]) + ", " + numberText(run.origin[2]) + "]\n";
}
