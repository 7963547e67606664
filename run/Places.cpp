#include "Places.h"

#include "PlacesFile.h"
#include "RunDescription.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <proj.h>

const char* kindName(Place::Kind kind)
{
  switch (kind) {
  case Place::Kind::Epicentre: return "epicentre";
  case Place::Kind::Station: return "station";
  case Place::Kind::City: return "city";
  }
  return "city";
}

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

namespace {

std::string quoted(const std::string& text)
{
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string number(double value)
{
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

[[noreturn]] void fail(const RunDescription& run, int line, const std::string& field, const std::string& why)
{
  throw RunError(run.file + ":" + std::to_string(line) + ": " + field + ": " + why);
}

bool numberAt(const toml::table& t, const char* key, double& into)
{
  const toml::node* n = t.get(key);
  if (!n)
    return false;
  if (!n->is_number())
    return false;
  into = n->is_integer() ? double(n->as_integer()->get()) : n->as_floating_point()->get();
  return std::isfinite(into);
}

// The line of a table's key, or the table's own line without the key.
int lineOf(const toml::table& t, const char* key, int tableLine)
{
  const toml::node* n = t.get(key);
  return n ? int(n->source().begin.line) : tableLine;
}

} // namespace

void readPlaces(RunDescription& run, const toml::table& root)
{
  if (const toml::node* projection = root.get("projection")) {
    const toml::table* table = projection->as_table();
    const int line = int(projection->source().begin.line);
    if (!table)
      fail(run, line, "projection", "expected a table: [projection] with crs = \"...\"");
    for (auto&& [key, value] : *table)
      if (key.str() != "crs")
        fail(run, int(key.source().begin.line), "projection." + std::string(key.str()),
             "unknown key (known: crs, a PROJ definition of the grid's x, y in metres)");
    const toml::node* crs = table->get("crs");
    if (!crs || !crs->is_string())
      fail(run, line, "projection.crs", "expected a PROJ definition in quotes, such as \"EPSG:32611\"");
    run.projection = crs->as_string()->get();
  }
  const toml::node* places = root.get("places");
  if (!places)
    return;
  const toml::array* list = places->as_array();
  if (!list)
    fail(run, int(places->source().begin.line), "places",
         "expected [[places]] tables, each with name, kind and x, y or lon, lat");
  for (size_t i = 0; i < list->size(); ++i) {
    const toml::node& node = *list->get(i);
    const std::string field = "places[" + std::to_string(i + 1) + "]";
    const int line = int(node.source().begin.line);
    const toml::table* t = node.as_table();
    if (!t)
      fail(run, line, field, "expected a table with name, kind and x, y or lon, lat");
    for (auto&& [key, value] : *t)
      if (key.str() != "name" && key.str() != "kind" && key.str() != "x" && key.str() != "y" && key.str() != "lon" &&
          key.str() != "lat")
        fail(run, int(key.source().begin.line), field + "." + std::string(key.str()),
             "unknown key (known: name, kind, x, y, lon, lat)");
    Place place;
    place.line = line;
    const toml::node* name = t->get("name");
    if (!name || !name->is_string() || name->as_string()->get().empty())
      fail(run, lineOf(*t, "name", line), field + ".name", "expected the place's name in quotes");
    place.name = name->as_string()->get();
    if (utf8Characters(place.name) > 64)
      fail(run, lineOf(*t, "name", line), field + ".name", "a place's name holds at most 64 characters");
    const toml::node* kind = t->get("kind");
    const std::string kindText = kind && kind->is_string() ? kind->as_string()->get() : "";
    if (kindText == "epicentre" || kindText == "epicenter")
      place.kind = Place::Kind::Epicentre;
    else if (kindText == "station")
      place.kind = Place::Kind::Station;
    else if (kindText == "city")
      place.kind = Place::Kind::City;
    else
      fail(run, lineOf(*t, "kind", line), field + ".kind", "expected \"epicentre\", \"station\" or \"city\"");
    const bool metres = t->contains("x") || t->contains("y");
    const bool degrees = t->contains("lon") || t->contains("lat");
    if (metres == degrees)
      fail(run, line, field, "expected its position as x, y (metres) or as lon, lat (degrees), one of the two");
    if (metres) {
      if (!numberAt(*t, "x", place.x) || !numberAt(*t, "y", place.y))
        fail(run, lineOf(*t, numberAt(*t, "x", place.x) ? "y" : "x", line),
             field + (numberAt(*t, "x", place.x) ? ".y" : ".x"), "expected a number of metres");
    } else {
      if (!numberAt(*t, "lon", place.lon) || std::fabs(place.lon) > 180)
        fail(run, lineOf(*t, "lon", line), field + ".lon", "expected a longitude in degrees, -180 to 180");
      if (!numberAt(*t, "lat", place.lat) || std::fabs(place.lat) > 90)
        fail(run, lineOf(*t, "lat", line), field + ".lat", "expected a latitude in degrees, -90 to 90");
      if (run.projection.empty())
        fail(run, line, field, "a longitude and latitude need the run's projection: [projection] crs = \"...\"");
      std::string problem;
      place.fromLonLat = true;
      if (!projectLonLat(run.projection, place.lon, place.lat, place.x, place.y, problem))
        fail(run, line, field, problem);
    }
    run.places.push_back(place);
  }
}

std::string placesText(const RunDescription& run)
{
  std::string out;
  if (!run.projection.empty())
    out += "[projection]\ncrs = " + quoted(run.projection) + "\n\n";
  for (const Place& place : run.places) {
    out += "[[places]]\nname = " + quoted(place.name) + "\nkind = \"" + kindName(place.kind) + "\"\n";
    if (place.fromLonLat)
      out += "lon = " + number(place.lon) + "\nlat = " + number(place.lat) + "\n";
    else
      out += "x = " + number(place.x) + "\ny = " + number(place.y) + "\n";
    out += "# at x " + number(place.x) + ", y " + number(place.y) + " m: " +
           (insideGrid(run, place) ? "inside the grid" : "outside the grid, not drawn") + "\n\n";
  }
  return out;
}
