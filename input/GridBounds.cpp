#include "GridBounds.h"

#include "MessageText.h"

#include <cmath>

std::string GridBounds::spacingProblem(double spacing)
{
  if (spacing >= smallestSpacing && spacing <= largestSpacing)
    return "";
  return shortNumber(spacing) + " m: expected a spacing from " + shortNumber(smallestSpacing) + " to " +
         shortNumber(largestSpacing) + " m";
}

std::string GridBounds::positionProblem(double position)
{
  if (std::fabs(position) <= farthest)
    return "";
  return shortNumber(position) + " m: expected a position within \u00b1" + shortNumber(farthest) + " m";
}

std::string GridBounds::extentProblem(double first, double spacing, long long samples)
{
  if (const std::string problem = positionProblem(first); !problem.empty())
    return problem;
  const double last = first + double(samples - 1) * spacing;
  if (std::fabs(last) <= farthest)
    return "";
  return "from " + shortNumber(first) + " m, " + std::to_string(samples) + " samples " + shortNumber(spacing) +
         " m apart reach " + shortNumber(last) + " m: expected positions within \u00b1" + shortNumber(farthest) + " m";
}
