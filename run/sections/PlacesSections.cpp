// [projection] and [[places]]: the places a run marks on its map
// (Places.h), in metres or in longitude and latitude through the
// projection.
#include "Sections.h"

#include "LonLatProjection.h"
#include "Places.h"
#include "TomlText.h"

#include <cmath>
#include <memory>

namespace {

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

void readProjectionSection(RunFileFields& fields, RunDescription& run)
{
  if (const toml::node* projection = fields.root.get("projection")) {
    const toml::table* table = projection->as_table();
    const int line = int(projection->source().begin.line);
    if (!table)
      fields.fail("projection", "expected a table: [projection] with crs = \"...\"", line);
    for (auto&& [key, value] : *table)
      if (key.str() != "crs")
        fields.fail("projection." + std::string(key.str()),
                    "unknown key (known: crs, a PROJ definition of the grid's x, y in metres)",
                    int(key.source().begin.line));
    const toml::node* crs = table->get("crs");
    if (!crs || !crs->is_string())
      fields.fail("projection.crs", "expected a PROJ definition in quotes, such as \"EPSG:32611\"", line);
    run.projection = crs->as_string()->get();
    if (const std::string problem = LonLatProjection::notInMetres(run.projection); !problem.empty())
      fields.fail("projection.crs", shortText(run.projection) + ": " + problem, int(crs->source().begin.line));
  }
}

void readPlacesSection(RunFileFields& fields, RunDescription& run)
{
  const toml::node* places = fields.root.get("places");
  if (!places)
    return;
  const toml::array* list = places->as_array();
  if (!list)
    fields.fail("places", "expected [[places]] tables, each with name, kind and x, y or lon, lat",
                int(places->source().begin.line));
  if (list->size() > maximumPlaces)
    fields.fail("places",
                std::to_string(list->size()) + " places: a run marks at most " + std::to_string(maximumPlaces) +
                  ", more than a map can show readably",
                int(places->source().begin.line));
  std::unique_ptr<LonLatProjection> projection; // made for the first place that needs it
  for (size_t i = 0; i < list->size(); ++i) {
    const toml::node& node = *list->get(i);
    const std::string field = "places[" + std::to_string(i + 1) + "]";
    const int line = int(node.source().begin.line);
    const toml::table* t = node.as_table();
    if (!t)
      fields.fail(field, "expected a table with name, kind and x, y or lon, lat", line);
    for (auto&& [key, value] : *t)
      if (key.str() != "name" && key.str() != "kind" && key.str() != "x" && key.str() != "y" && key.str() != "lon" &&
          key.str() != "lat")
        fields.fail(field + "." + std::string(key.str()), "unknown key (known: name, kind, x, y, lon, lat)",
                    int(key.source().begin.line));
    Place place;
    place.line = line;
    const toml::node* name = t->get("name");
    if (!name || !name->is_string() || name->as_string()->get().empty())
      fields.fail(field + ".name", "expected the place's name in quotes", lineOf(*t, "name", line));
    place.name = name->as_string()->get();
    if (utf8Characters(place.name) > 64)
      fields.fail(field + ".name", "a place's name holds at most 64 characters", lineOf(*t, "name", line));
    const toml::node* kind = t->get("kind");
    const std::string kindText = kind && kind->is_string() ? kind->as_string()->get() : "";
    if (kindText == "epicentre" || kindText == "epicenter")
      place.kind = Place::Kind::Epicentre;
    else if (kindText == "station")
      place.kind = Place::Kind::Station;
    else if (kindText == "city")
      place.kind = Place::Kind::City;
    else
      fields.fail(field + ".kind", "expected \"epicentre\", \"station\" or \"city\"", lineOf(*t, "kind", line));
    const bool metres = t->contains("x") || t->contains("y");
    const bool degrees = t->contains("lon") || t->contains("lat");
    if (metres == degrees)
      fields.fail(field, "expected its position as x, y (metres) or as lon, lat (degrees), one of the two", line);
    if (metres) {
      if (!numberAt(*t, "x", place.x) || !numberAt(*t, "y", place.y))
        fields.fail(field + (numberAt(*t, "x", place.x) ? ".y" : ".x"), "expected a number of metres",
                    lineOf(*t, numberAt(*t, "x", place.x) ? "y" : "x", line));
    } else {
      if (!numberAt(*t, "lon", place.lon) || std::fabs(place.lon) > 180)
        fields.fail(field + ".lon", "expected a longitude in degrees, -180 to 180", lineOf(*t, "lon", line));
      if (!numberAt(*t, "lat", place.lat) || std::fabs(place.lat) > 90)
        fields.fail(field + ".lat", "expected a latitude in degrees, -90 to 90", lineOf(*t, "lat", line));
      if (run.projection.empty())
        fields.fail(field, "a longitude and latitude need the run's projection: [projection] crs = \"...\"", line);
      std::string problem;
      place.fromLonLat = true;
      if (!projection)
        projection = std::make_unique<LonLatProjection>(run.projection);
      if (!projection->project(place.lon, place.lat, place.x, place.y, problem))
        fields.fail(field, problem, line);
    }
    run.places.push_back(place);
  }
}

std::string projectionSectionText(const RunDescription& run)
{
  return run.projection.empty() ? "" : "[projection]\ncrs = " + tomlText(run.projection) + "\n";
}

// Each place with a comment saying where it lies and whether it is drawn.
std::string placesSectionText(const RunDescription& run)
{
  std::string out;
  for (const Place& place : run.places) {
    out += std::string(out.empty() ? "" : "\n") + "[[places]]\nname = " + tomlText(place.name) + "\nkind = \"" +
           kindName(place.kind) + "\"\n";
    if (place.fromLonLat)
      out += "lon = " + numberText(place.lon) + "\nlat = " + numberText(place.lat) + "\n";
    else
      out += "x = " + numberText(place.x) + "\ny = " + numberText(place.y) + "\n";
    out += "# at x " + numberText(place.x) + ", y " + numberText(place.y) + " m: " +
           (insideGrid(run, place) ? "inside the grid" : "outside the grid, not drawn") + "\n";
  }
  return out;
}
