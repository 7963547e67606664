#include "Places.h"

#include "RunDescription.h"

bool insideGrid(const RunDescription& run, const Place& place)
{
  const double xEnd = run.origin[0] + run.last(0) * run.spacing, yEnd = run.origin[1] + run.last(1) * run.spacing;
  return place.x >= run.origin[0] && place.x <= xEnd && place.y >= run.origin[1] && place.y <= yEnd;
}
