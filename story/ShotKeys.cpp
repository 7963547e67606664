#include "ShotKeys.h"

#include "GridBounds.h"
#include "LonLatProjection.h"
#include "RunDescription.h"
#include "StoryError.h"
#include "TomlText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

namespace {

const std::pair<const char*, Layer> layers[] = {
  {"border", Layer::Border},   {"box", Layer::Box},         {"basins", Layer::Basins},
  {"sheet", Layer::Sheet},     {"wall", Layer::Wall},       {"places", Layer::Places},
  {"legends", Layer::Legends}, {"timebar", Layer::TimeBar}, {"depth-gauge", Layer::DepthGauge},
  {"peak", Layer::Peak},       {"axes", Layer::Axes},       {"text", Layer::Text},
};

std::string degreesText(double degrees)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", degrees);
  return text;
}

std::string secondsText(int frames)
{
  return numberText(double(frames) / storyFramesPerSecond) + " s";
}

Ease easeOf(const StoryTable& t, Ease given)
{
  const std::optional<std::string> ease = t.text("ease");
  if (!ease)
    return given;
  if (*ease == "smooth")
    return Ease::Smooth;
  if (*ease == "linear")
    return Ease::Linear;
  t.fail("ease", "expected \"smooth\" or \"linear\", not " + shortText(*ease));
}

// The tables of an array of tables ([[shots.camera]]), at most maximumKeys.
std::vector<StoryTable> tablesOf(const StoryTable& t, const char* key, const char* expected)
{
  std::vector<StoryTable> tables;
  const toml::array* list = t.array(key, expected);
  if (!list)
    return tables;
  if (list->size() > maximumKeys)
    t.fail(key, std::to_string(list->size()) + " keys: a shot holds at most " + std::to_string(maximumKeys));
  for (size_t i = 0; i < list->size(); ++i) {
    const toml::node& n = *list->get(i);
    const std::string name = t.field(key) + "[" + std::to_string(i) + "]";
    if (!n.is_table())
      t.failAt(name, lineOfNode(n), std::string("expected ") + expected);
    tables.emplace_back(t.fileName(), name, *n.as_table(), lineOfNode(n));
  }
  return tables;
}

std::array<double, 3> focalOf(StoryRun& story, const StoryTable& key, const std::array<double, 3>& before)
{
  const int given = int(key.given("focal")) + int(key.given("lonlat")) + int(key.given("place"));
  if (given > 1)
    key.failTable("give the focal point one way: focal (metres), lonlat or place");
  const RunDescription& run = story.run;
  if (key.given("focal")) {
    const toml::array* focal = key.array("focal", "[x, y, z] in metres");
    std::array<double, 3> at{};
    if (focal->size() != 3)
      key.fail("focal", "expected [x, y, z] in metres");
    for (size_t a = 0; a < 3; ++a) {
      const toml::node& n = *focal->get(a);
      if (!n.is_number())
        key.fail("focal", "expected [x, y, z] in metres");
      at[a] = n.is_integer() ? double(n.as_integer()->get()) : n.as_floating_point()->get();
      if (const std::string problem = GridBounds::positionProblem(at[a]); !problem.empty())
        key.fail("focal", std::string(1, "xyz"[a]) + ": " + problem);
    }
    return at;
  }
  if (key.given("lonlat")) {
    const toml::array* lonlat = key.array("lonlat", "[longitude, latitude] in degrees");
    double lon = 0, lat = 0;
    const bool numbers = lonlat->size() == 2 && lonlat->get(0)->is_number() && lonlat->get(1)->is_number();
    if (numbers) {
      const auto value = [&](size_t i) {
        const toml::node& n = *lonlat->get(i);
        return n.is_integer() ? double(n.as_integer()->get()) : n.as_floating_point()->get();
      };
      lon = value(0);
      lat = value(1);
    }
    if (!numbers || !(std::fabs(lon) <= 180) || !(std::fabs(lat) <= 90))
      key.fail("lonlat", "expected [longitude, latitude] in degrees, -180 to 180 and -90 to 90");
    if (run.projection.empty())
      key.fail("lonlat", "a longitude and latitude need the run's projection: [projection] crs = \"...\" in the "
                         "run file");
    if (!story.projection)
      story.projection = std::make_unique<LonLatProjection>(run.projection);
    double x = 0, y = 0;
    std::string problem;
    if (!story.projection->project(lon, lat, x, y, problem))
      key.fail("lonlat", problem);
    return {x, y, story.surfaceZ()};
  }
  if (const std::optional<std::string> name = key.text("place")) {
    for (const Place& place : run.places)
      if (place.name == *name)
        return {place.x, place.y, story.surfaceZ()};
    std::string known;
    for (const Place& place : run.places)
      known += (known.empty() ? "" : ", ") + shortText(place.name);
    key.fail("place", "the run has no place named " + shortText(*name) +
                        (known.empty() ? " (it has no places: [[places]] in the run file)"
                                       : " (its places: " + known + ")"));
  }
  return before;
}

} // namespace

StoryRun::StoryRun(const RunDescription& run) : run(run) {}
StoryRun::~StoryRun() = default;

double StoryRun::surfaceZ() const
{
  return run.origin[2] + run.last(2) * run.spacing;
}

std::array<double, 3> StoryRun::centre() const
{
  return {run.origin[0] + run.last(0) * run.spacing / 2, run.origin[1] + run.last(1) * run.spacing / 2, surfaceZ()};
}

std::optional<int> frameOf(const StoryTable& t, const char* secondsKey, const char* framesKey, int most)
{
  if (framesKey && t.given(secondsKey) && t.given(framesKey))
    t.fail(framesKey, std::string("give ") + secondsKey + " or " + framesKey + ", not both");
  if (const std::optional<double> seconds = t.number(secondsKey)) {
    if (*seconds < 0)
      t.fail(secondsKey, "expected seconds, 0 or more");
    const double frames = std::round(*seconds * storyFramesPerSecond);
    if (frames > most)
      t.fail(secondsKey, numberText(*seconds) + " s: at most " + secondsText(most) + " (" + std::to_string(most) +
                           " frames)");
    return int(frames);
  }
  if (const std::optional<long long> frames = framesKey ? t.whole(framesKey) : std::nullopt) {
    if (*frames < 0)
      t.fail(framesKey, "expected frames, 0 or more");
    if (*frames > most)
      t.fail(framesKey, std::to_string(*frames) + " frames: at most " + std::to_string(most));
    return int(*frames);
  }
  return std::nullopt;
}

int keyFrame(const StoryTable& key, int frames, int previous)
{
  const std::optional<int> frame = frameOf(key, "at", "frame", maximumShotFrames);
  if (!frame)
    key.failTable("expected the key's time in the shot: at (seconds) or frame");
  const char* given = key.given("at") ? "at" : "frame";
  if (*frame >= frames)
    key.fail(given, "frame " + std::to_string(*frame) + " is outside the shot's " + std::to_string(frames) +
                      " frames (0 to " + std::to_string(frames - 1) + ", " + secondsText(frames) + ")");
  if (*frame <= previous)
    key.fail(given, "frame " + std::to_string(*frame) + " is not after the key before's (frame " +
                      std::to_string(previous) + "): keys go in the order of their times");
  return *frame;
}

void readCamera(StoryRun& story, const StoryTable& shot, Shot& into)
{
  CameraKey before;
  before.focal = story.centre();
  before.zoom = 1;
  for (const StoryTable& key : tablesOf(shot, "camera", "[[shots.camera]] tables")) {
    key.knownKeys({"at", "frame", "focal", "lonlat", "place", "azimuth", "elevation", "distance", "zoom", "ease"});
    CameraKey k = before;
    k.frame = keyFrame(key, into.frames, into.camera.empty() ? -1 : into.camera.back().frame);
    k.focal = focalOf(story, key, before.focal);
    k.azimuth = key.number("azimuth").value_or(before.azimuth);
    k.elevation = key.number("elevation").value_or(before.elevation);
    // Past 90 the camera carries on over the top (180: level on the far
    // side, 270: straight below), and below -90 under the bottom likewise.
    if (!(k.elevation >= -180 && k.elevation <= 270))
      key.fail("elevation", "expected degrees above the horizontal, -180 to 270 (past 90 over the top to the "
                            "far side, upside down)");
    if (key.given("distance") && key.given("zoom"))
      key.fail("zoom", "give distance or zoom, not both");
    if (const std::optional<double> distance = key.number("distance")) {
      if (!(*distance > 0) || *distance > GridBounds::farthest)
        key.fail("distance", "expected metres from the focal point, above 0 and at most 1e+08");
      k.distance = *distance;
      k.zoom.reset();
    }
    if (const std::optional<double> zoom = key.number("zoom")) {
      if (!(*zoom > 0) || *zoom > 1e6)
        key.fail("zoom", "expected a zoom above 0 (2: twice as close as the home view), at most 1000000");
      k.zoom = *zoom;
    }
    k.ease = easeOf(key, Ease::Smooth);
    into.camera.push_back(k);
    before = k;
  }
}

namespace {
// The keys of a fade or a turn: each at a time or frame after the one
// before, within the shot's frames, its value (the key's field of that
// name, as check allows it) and its ease, linear unless told.
template <class Key>
std::vector<Key> valueKeys(const StoryTable& table, int frames, const char* example, const char* valueName,
                           double Key::*value,
                           const std::function<void(const StoryTable&, const std::optional<double>&)>& check)
{
  std::vector<Key> keys;
  for (const StoryTable& key : tablesOf(table, "keys", example)) {
    key.knownKeys({"at", "frame", valueName, "ease"});
    Key k;
    k.frame = keyFrame(key, frames, keys.empty() ? -1 : keys.back().frame);
    const std::optional<double> number = key.number(valueName);
    check(key, number);
    k.*value = *number;
    k.ease = easeOf(key, Ease::Linear);
    keys.push_back(k);
  }
  return keys;
}
} // namespace

void readFades(const StoryTable& shot, Shot& into)
{
  for (const StoryTable& fade : tablesOf(shot, "fade", "[[shots.fade]] tables")) {
    fade.knownKeys({"layer", "keys"});
    const std::optional<std::string> name = fade.text("layer");
    if (!name)
      fade.failTable("expected the layer it fades: layer = \"...\"");
    const std::optional<Layer> layer = layerNamed(*name);
    if (!layer)
      fade.fail("layer", "unknown layer " + shortText(*name) + " (known: " + layerNameList() + ")");
    if (*layer != Layer::Text && !shows(into.layers, *layer))
      fade.fail("layer", "the layer " + *name + " is not shown: add it to the shot's show");
    for (const Fade& other : into.fades)
      if (other.layer == *layer)
        fade.fail("layer", "the layer " + *name + " is faded twice in the shot: give all its keys in one fade");
    Fade f;
    f.layer = *layer;
    f.keys = valueKeys(fade, into.frames, "keys = [ { at = 0, opacity = 1 }, ... ]", "opacity", &FadeKey::opacity,
                       [](const StoryTable& key, const std::optional<double>& opacity) {
                         if (!opacity || *opacity < 0 || *opacity > 1)
                           key.fail("opacity", "expected the layer's opacity, 0 (hidden) to 1 (as drawn)");
                       });
    if (f.keys.empty())
      fade.fail("keys", "expected keys = [ { at = 0, opacity = 1 }, ... ], one key at least");
    into.fades.push_back(f);
  }
}

namespace {
// The layers a turn may turn: those drawn in the scene, not flat on the
// picture.
bool turnable(Layer layer)
{
  switch (layer) {
  case Layer::Border:
  case Layer::Box:
  case Layer::Basins:
  case Layer::Sheet:
  case Layer::Wall:
  case Layer::Peak:
  case Layer::Axes:
    return true;
  default:
    return false;
  }
}

std::vector<Layer> turnedLayers(const StoryTable& turn, const ShotLayers& shown)
{
  const toml::array* list = turn.array("layers", "layer names: layers = [\"basins\", \"box\"]");
  if (!list || list->empty())
    turn.failTable("expected the layers it turns: layers = [\"basins\", \"box\"]");
  std::vector<Layer> layers;
  const std::string field = turn.field("layers");
  for (const toml::node& n : *list) {
    if (!n.is_string())
      turn.failAt(field, lineOfNode(n), "expected layer names in quotes");
    const std::string name = n.as_string()->get();
    const std::optional<Layer> layer = layerNamed(name);
    if (!layer)
      turn.failAt(field, lineOfNode(n), "unknown layer " + shortText(name) + " (known: " + layerNameList() + ")");
    if (!turnable(*layer))
      turn.failAt(field, lineOfNode(n), "the layer " + name + " is drawn flat on the picture and cannot turn "
                                        "(these can: border, box, basins, sheet, wall, peak, axes)");
    if (!shows(shown, *layer))
      turn.failAt(field, lineOfNode(n), "the layer " + name + " is not shown: add it to the shot's show");
    if (std::find(layers.begin(), layers.end(), *layer) != layers.end())
      turn.failAt(field, lineOfNode(n), "the layer " + name + " is named twice");
    layers.push_back(*layer);
  }
  return layers;
}
} // namespace

void readTurns(const StoryTable& shot, Shot& into)
{
  for (const StoryTable& turn : tablesOf(shot, "turn", "[[shots.turn]] tables")) {
    turn.knownKeys({"layers", "axis", "keys"});
    ShotTurn t;
    t.layers = turnedLayers(turn, into.layers);
    const std::optional<std::string> axis = turn.text("axis");
    if (!axis)
      turn.failTable("expected the axis it turns about: axis = \"x\", \"y\" or \"z\"");
    if (*axis != "x" && *axis != "y" && *axis != "z")
      turn.fail("axis", "expected \"x\", \"y\" or \"z\" (the layer's own axis), not " + shortText(*axis));
    t.axis = (*axis)[0];
    t.keys = valueKeys(turn, into.frames, "keys = [ { at = 0, degrees = 0 }, ... ]", "degrees", &TurnKey::degrees,
                       [](const StoryTable& key, const std::optional<double>& degrees) {
                         if (!degrees)
                           key.failTable("expected the turn's angle at the key: degrees = ...");
                         if (std::fabs(*degrees) > maximumTurnDegrees)
                           key.fail("degrees", degreesText(*degrees) + ": at most " +
                                                 degreesText(maximumTurnDegrees) + " degrees either way (ten whole turns)");
                       });
    if (t.keys.empty())
      turn.fail("keys", "expected keys = [ { at = 0, degrees = 90 }, ... ], one key at least (one: a fixed turn)");
    into.turns.push_back(t);
  }
}

std::optional<Layer> layerNamed(const std::string& name)
{
  for (const auto& [n, layer] : layers)
    if (name == n)
      return layer;
  return std::nullopt;
}

const char* layerName(Layer layer)
{
  for (const auto& [n, l] : layers)
    if (l == layer)
      return n;
  return "text";
}

std::string layerNameList()
{
  std::string list;
  for (const auto& [n, layer] : layers)
    list += std::string(list.empty() ? "" : ", ") + n;
  return list;
}

bool shows(const ShotLayers& l, Layer layer)
{
  switch (layer) {
  case Layer::Border: return l.border;
  case Layer::Box: return l.box;
  case Layer::Basins: return l.basins;
  case Layer::Sheet: return l.sheet;
  case Layer::Wall: return l.wall;
  case Layer::Places: return l.places;
  case Layer::Legends: return l.legends;
  case Layer::TimeBar: return l.timeBar;
  case Layer::DepthGauge: return l.depthGauge;
  case Layer::Peak: return l.peak;
  case Layer::Axes: return l.axes;
  case Layer::Text: return true;
  }
  return false;
}
