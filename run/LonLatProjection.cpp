#include "LonLatProjection.h"

#include <cmath>
#include <memory>

#include <proj.h>

namespace {

struct DropContext {
  void operator()(PJ_CONTEXT* c) const { proj_context_destroy(c); }
};
struct Drop {
  void operator()(PJ* p) const { proj_destroy(p); }
};
using Context = std::unique_ptr<PJ_CONTEXT, DropContext>;
using Object = std::unique_ptr<PJ, Drop>;

} // namespace

struct LonLatProjection::Proj {
  Context context{proj_context_create()};
  Object transform;
};

LonLatProjection::LonLatProjection(const std::string& crs) : crs(crs), proj(std::make_unique<Proj>())
{
  PJ_CONTEXT* context = proj->context.get();
  proj_log_level(context, PJ_LOG_NONE);
  PJ* raw = proj_create_crs_to_crs(context, "EPSG:4326", crs.c_str(), nullptr);
  if (!raw) {
    why = "PROJ cannot take longitude and latitude to '" + crs + "': " +
          proj_context_errno_string(context, proj_context_errno(context));
    return;
  }
  // Longitude first, whatever order the definitions give their axes.
  proj->transform = Object(proj_normalize_for_visualization(context, raw));
  proj_destroy(raw);
  if (!proj->transform)
    why = "PROJ cannot order the axes of '" + crs + "'";
}

LonLatProjection::~LonLatProjection() = default;

bool LonLatProjection::project(double lon, double lat, double& x, double& y, std::string& problem) const
{
  if (!proj->transform) {
    problem = why;
    return false;
  }
  const PJ_COORD out = proj_trans(proj->transform.get(), PJ_FWD, proj_coord(lon, lat, 0, 0));
  if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y)) {
    problem = "PROJ cannot place longitude " + std::to_string(lon) + ", latitude " + std::to_string(lat) + " in '" +
              crs + "'";
    return false;
  }
  x = out.xy.x;
  y = out.xy.y;
  return true;
}

std::string LonLatProjection::notInMetres(const std::string& crs)
{
  const Context context(proj_context_create());
  proj_log_level(context.get(), PJ_LOG_NONE);
  const auto create = [&](const std::string& text) { return Object(proj_create(context.get(), text.c_str())); };
  Object object = create(crs);
  // A PROJ string is an operation unless it says it is a CRS.
  if ((!object || !proj_is_crs(object.get())) && crs.find("+proj=") != std::string::npos &&
      crs.find("+type=crs") == std::string::npos)
    object = create(crs + " +type=crs");
  if (!object || !proj_is_crs(object.get()))
    return "";
  // The horizontal part of a compound CRS; the CRS under a bound one.
  if (proj_get_type(object.get()) == PJ_TYPE_COMPOUND_CRS)
    object = Object(proj_crs_get_sub_crs(context.get(), object.get(), 0));
  if (object && proj_get_type(object.get()) == PJ_TYPE_BOUND_CRS)
    object = Object(proj_get_source_crs(context.get(), object.get()));
  if (!object)
    return "";
  const PJ_TYPE type = proj_get_type(object.get());
  if (type == PJ_TYPE_GEOGRAPHIC_CRS || type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS)
    return "a geographic CRS, its axes in degrees: the projection must be projected, its x, y in metres (such as "
           "\"EPSG:32611\", UTM zone 11N)";
  if (type == PJ_TYPE_GEOCENTRIC_CRS)
    return "a geocentric CRS, x, y and z from the Earth's centre: the projection must be projected, its x, y in "
           "metres on a plane";
  const Object system(proj_crs_get_coordinate_system(context.get(), object.get()));
  if (!system)
    return "";
  for (int axis = 0; axis < 2 && axis < proj_cs_get_axis_count(context.get(), system.get()); ++axis) {
    const char* unit = nullptr;
    double factor = 0;
    if (!proj_cs_get_axis_info(context.get(), system.get(), axis, nullptr, nullptr, nullptr, &factor, &unit, nullptr,
                               nullptr))
      continue;
    if (factor != 1)
      return std::string("its axes are in ") + (unit ? unit : "another unit") +
             ", not metres: the projection must be projected, its x, y in metres, as the grid's";
  }
  return "";
}
