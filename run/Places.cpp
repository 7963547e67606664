#include "Places.h"

#include "RunDescription.h"

#include <cmath>
#include <memory>

#include <proj.h>

bool insideGrid(const RunDescription& run, const Place& place)
{
  const double xEnd = run.origin[0] + run.last(0) * run.spacing, yEnd = run.origin[1] + run.last(1) * run.spacing;
  return place.x >= run.origin[0] && place.x <= xEnd && place.y >= run.origin[1] && place.y <= yEnd;
}

bool projectLonLat(const std::string& crs, double lon, double lat, double& x, double& y, std::string& problem)
{
  PJ_CONTEXT* context = proj_context_create();
  const auto dropContext = [](PJ_CONTEXT* c) { proj_context_destroy(c); };
  std::unique_ptr<PJ_CONTEXT, decltype(dropContext)> keptContext(context, dropContext);
  proj_log_level(context, PJ_LOG_NONE);
  PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", crs.c_str(), nullptr);
  if (!raw) {
    problem = "PROJ cannot take longitude and latitude to '" + crs + "': " +
              proj_context_errno_string(context, proj_context_errno(context));
    return false;
  }
  // Longitude first, whatever order the definitions give their axes.
  PJ* ordered = proj_normalize_for_visualization(context, raw);
  proj_destroy(raw);
  if (!ordered) {
    problem = "PROJ cannot order the axes of '" + crs + "'";
    return false;
  }
  const PJ_COORD out = proj_trans(ordered, PJ_FWD, proj_coord(lon, lat, 0, 0));
  proj_destroy(ordered);
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
    problem = "PROJ cannot place longitude " + std::to_string(lon) + ", latitude " + std::to_string(lat) +
              " in '" + crs + "'";
    return false;
  }
  x = out.xy.x;
  y = out.xy.y;
  return true;
}
