#include "StoryFile.h"

#include "RunDescription.h"
#include "Sequences.h"
#include "ShotKeys.h"
#include "StoryTable.h"
#include "TomlFile.h"
#include "TomlText.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cmath>

namespace {

// A shot's movie file name is as long as this at most.
constexpr size_t maximumNameCharacters = 64;
// A title card's lines beneath its title, each drawn on a line of its own.
constexpr size_t maximumCardLines = 20;
// The frames each step of a range is held when the story does not say.
constexpr int defaultHold = 15;

std::string lower(std::string text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string secondsText(int frames)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", double(frames) / storyFramesPerSecond);
  return text;
}

std::string degreesText(double degrees)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", degrees);
  return text;
}

// The saved steps, for a message refusing one: "10 to 220, every 10".
std::string savedStepsText(const RunDescription& run)
{
  const std::vector<int>& steps = run.steps;
  if (steps.empty())
    return "none";
  if (steps.size() == 1)
    return "step " + std::to_string(steps[0]) + " alone";
  const int stride = steps[1] - steps[0];
  bool even = true;
  for (size_t i = 1; i < steps.size(); ++i)
    even = even && steps[i] - steps[i - 1] == stride;
  return std::to_string(steps.front()) + " to " + std::to_string(steps.back()) +
         (even ? ", every " + std::to_string(stride) : " (" + std::to_string(steps.size()) + " steps)");
}

// A text of the story: at most most characters.
std::string boundedText(const StoryTable& t, const char* key, size_t most, const std::string& fallback)
{
  const std::optional<std::string> text = t.text(key);
  if (text && utf8Characters(*text) > most)
    t.fail(key, std::to_string(utf8Characters(*text)) + " characters: at most " + std::to_string(most));
  return text.value_or(fallback);
}

bool safeName(const std::string& name)
{
  if (name.empty() || name.size() > maximumNameCharacters || !std::isalnum(static_cast<unsigned char>(name[0])))
    return false;
  for (const char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') || (c & 0x80))
      return false;
  return true;
}

bool savedStep(const RunDescription& run, long long step)
{
  return step >= INT_MIN && step <= INT_MAX && run.stepIndex(int(step)) >= 0;
}

// The steps a shot plays: step (one held), steps (a range of saved steps)
// or times (the saved steps whose times fall in a range); each held hold
// frames.
void readSteps(const StoryTable& shot, const RunDescription& run, Shot& into)
{
  const int given = int(shot.given("step")) + int(shot.given("steps")) + int(shot.given("times"));
  if (given > 1)
    shot.failTable("give the steps one way: step, steps or times");
  if (const std::optional<long long> step = shot.whole("step")) {
    if (!savedStep(run, *step))
      shot.fail("step", "step " + std::to_string(*step) + " is not a saved step of the run (it saves " +
                          savedStepsText(run) + ")");
    into.steps = {int(*step)};
    return;
  }
  const bool byTime = shot.given("times");
  const std::optional<StoryTable> range = shot.table(byTime ? "times" : "steps");
  if (!range)
    return;
  range->knownKeys({"from", "to", "hold"});
  if (!range->given("from") || !range->given("to"))
    range->failTable(std::string("expected from and to: ") +
                     (byTime ? "times = { from = 2.5, to = 10.0 }" : "steps = { from = 10, to = 100 }"));
  const std::optional<long long> hold = range->whole("hold");
  if (hold && (*hold < 1 || *hold > maximumShotFrames))
    range->fail("hold", "expected the frames each step is held, 1 to " + std::to_string(maximumShotFrames));
  into.framesPerStep = int(hold.value_or(defaultHold));
  if (byTime) {
    const double from = *range->number("from"), to = *range->number("to");
    if (to < from)
      range->fail("to", "the range ends before it starts (from " + numberText(from) + ")");
    const double slack = 1e-9 * std::max({1.0, std::fabs(from), std::fabs(to)});
    for (size_t i = 0; i < run.steps.size(); ++i)
      if (run.timeOf(i) >= from - slack && run.timeOf(i) <= to + slack)
        into.steps.push_back(run.steps[i]);
    if (into.steps.empty())
      range->failTable("no saved step's time is from " + numberText(from) + " to " + numberText(to) +
                       " (the run's times: " + numberText(run.timeOf(0)) + " to " +
                       numberText(run.timeOf(run.steps.size() - 1)) +
                       (run.timeUnit.empty() ? "" : " " + run.timeUnit) + ")");
    return;
  }
  const long long from = *range->whole("from"), to = *range->whole("to");
  for (const char* end : {"from", "to"}) {
    const long long step = *range->whole(end);
    if (!savedStep(run, step))
      range->fail(end, "step " + std::to_string(step) + " is not a saved step of the run (it saves " +
                         savedStepsText(run) + ")");
  }
  if (to < from)
    range->fail("to", "the range ends before it starts (from step " + std::to_string(from) + ")");
  for (const int step : run.steps)
    if (step >= from && step <= to)
      into.steps.push_back(step);
}

// The length as given: "0.01 s".
std::string lengthText(const StoryTable& shot, const char* key)
{
  const toml::node* n = shot.node(key);
  const std::string value =
    n->is_integer() ? std::to_string(n->as_integer()->get()) : numberText(n->as_floating_point()->get());
  return value + (std::string(key) == "seconds" ? " s" : " frames");
}

// The shot's length: the one given, else its steps' frames.
void readLength(const StoryTable& shot, Shot& into)
{
  const std::optional<int> length = frameOf(shot, "seconds", "frames", maximumShotFrames);
  const char* lengthKey = shot.given("seconds") ? "seconds" : "frames";
  if (length && *length == 0)
    shot.fail(lengthKey, "a length of zero frames (" + lengthText(shot, lengthKey) + ")");
  if (into.steps.size() == 1 && into.framesPerStep == 0) {
    if (!length)
      shot.fail("step", "one step held needs the shot's length: seconds or frames");
    into.frames = into.framesPerStep = *length;
    return;
  }
  if (into.steps.empty()) {
    if (!length)
      shot.failTable("expected the shot's length: seconds or frames (or the steps it plays)");
    into.frames = *length;
    return;
  }
  const long long played = (long long)into.steps.size() * into.framesPerStep;
  const char* stepsKey = shot.given("times") ? "times" : "steps";
  if (played > maximumShotFrames && !length)
    shot.fail(stepsKey, std::to_string(into.steps.size()) + " steps of " + std::to_string(into.framesPerStep) +
                          " frames are " + std::to_string(played) + " frames: a shot holds at most " +
                          std::to_string(maximumShotFrames));
  if (length && *length < played)
    shot.fail(lengthKey, std::to_string(*length) + " frames are shorter than the " + std::to_string(played) +
                           " frames of " + stepsKey + " (" + std::to_string(into.steps.size()) + " steps, " +
                           std::to_string(into.framesPerStep) + " frames each)");
  into.frames = length ? *length : int(played);
}

void readCard(const StoryTable& shot, Shot& into)
{
  const std::optional<StoryTable> card = shot.table("card");
  if (!card)
    return;
  for (const char* other :
       {"show", "step", "steps", "times", "caption", "time", "basins", "sheet", "wall", "camera", "turn"})
    if (shot.given(other))
      shot.fail(other, "a title card shows nothing else: give " + std::string(other) + " in a shot of its own");
  card->knownKeys({"title", "lines", "fade_in", "fade_out"});
  TitleCard c;
  c.title = boundedText(*card, "title", maximumTitleCharacters, "");
  if (c.title.empty())
    card->fail("title", "expected the card's title in quotes");
  if (const toml::array* lines = card->array("lines", "lines = [\"...\", \"...\"]")) {
    if (lines->size() > maximumCardLines)
      card->fail("lines", std::to_string(lines->size()) + " lines: a card holds at most " +
                            std::to_string(maximumCardLines) + " beneath its title");
    for (const toml::node& line : *lines) {
      if (!line.is_string())
        card->fail("lines", "expected lines = [\"...\", \"...\"]");
      c.lines.push_back(line.as_string()->get());
      if (utf8Characters(c.lines.back()) > maximumTitleCharacters)
        card->fail("lines", "a line holds at most " + std::to_string(maximumTitleCharacters) + " characters");
    }
  }
  c.fadeInFrames = frameOf(*card, "fade_in", nullptr, maximumShotFrames).value_or(0);
  c.fadeOutFrames = frameOf(*card, "fade_out", nullptr, maximumShotFrames).value_or(0);
  if (c.fadeInFrames + c.fadeOutFrames > into.frames)
    card->fail(card->given("fade_out") ? "fade_out" : "fade_in",
               "the fades' " + std::to_string(c.fadeInFrames + c.fadeOutFrames) +
                 " frames are longer than the shot's " + std::to_string(into.frames));
  into.card = c;
}

// show, and the tables of the layers it shows.
void readLayers(const StoryTable& shot, const RunDescription& run, Shot& into)
{
  ShotLayers& l = into.layers;
  if (const toml::array* show = shot.array("show", "layer names: show = [\"border\", \"sheet\"]")) {
    std::vector<Layer> named;
    for (const toml::node& n : *show) {
      if (!n.is_string())
        shot.failAt(shot.field("show"), lineOfNode(n), "expected layer names in quotes");
      const std::string name = n.as_string()->get();
      const std::optional<Layer> layer = layerNamed(name);
      if (!layer)
        shot.failAt(shot.field("show"), lineOfNode(n),
                    "unknown layer " + shortText(name) + " (known: " + layerNameList() + ")");
      if (std::find(named.begin(), named.end(), *layer) != named.end())
        shot.failAt(shot.field("show"), lineOfNode(n), "the layer " + name + " is named twice");
      named.push_back(*layer);
      switch (*layer) {
      case Layer::Border: l.border = true; break;
      case Layer::Box: l.box = true; break;
      case Layer::Basins: l.basins = true; break;
      case Layer::Sheet: l.sheet = true; break;
      case Layer::Wall: l.wall = true; break;
      case Layer::Places: l.places = true; break;
      case Layer::Legends: l.legends = true; break;
      case Layer::TimeBar: l.timeBar = true; break;
      case Layer::DepthGauge: l.depthGauge = true; break;
      case Layer::Peak: l.peak = true; break;
      case Layer::Axes: l.axes = true; break;
      case Layer::Text: break; // the caption is drawn whenever there is one
      }
    }
  }
  for (const auto& [key, shown] : {std::pair{"basins", l.basins}, {"sheet", l.sheet}, {"wall", l.wall}})
    if (shot.given(key) && !shown)
      shot.fail(key, std::string("the layer ") + key + " is not shown: add \"" + key + "\" to the shot's show");

  if (const std::optional<StoryTable> basins = shot.table("basins")) {
    basins->knownKeys({"level"});
    l.basinLevel = basins->number("level");
    if (l.basinLevel && !(*l.basinLevel > 0))
      basins->fail("level", "expected the mesh's value (m/s) whose surface is drawn, above 0");
  }
  if (const std::optional<StoryTable> sheet = shot.table("sheet")) {
    sheet->knownKeys({"depth"});
    if (const std::optional<double> depth = sheet->number("depth")) {
      if (*depth < 0)
        sheet->fail("depth", "expected metres below the surface, 0 or more");
      const double layer = run.last(2) - std::round(*depth / run.spacing);
      if (layer < 0)
        sheet->fail("depth", numberText(*depth) + " m is below the grid (its deepest layer is " +
                               numberText(run.last(2) * run.spacing) + " m below the surface)");
      l.sheetLayer = int(layer) == run.last(2) ? -1 : int(layer);
    }
  }
  l.wallIndex = wallAt(run, 300); // the presentation's own wall, x = const
  if (const std::optional<StoryTable> wall = shot.table("wall")) {
    wall->knownKeys({"x", "y", "x_index", "y_index", "place", "axis"});
    const int given = int(wall->given("x")) + int(wall->given("y")) + int(wall->given("x_index")) +
                      int(wall->given("y_index")) + int(wall->given("place"));
    if (given != 1)
      wall->failTable("expected where the wall stands, one of x, y (metres), x_index, y_index or place");
    if (wall->given("axis") && !wall->given("place"))
      wall->fail("axis", "axis goes with place (the wall through a place: x = const or y = const)");
    const auto index = [&](const char* key, int axis, double at) {
      if (!(at >= 0 && at <= run.last(axis)))
        wall->fail(key, std::string("outside the grid (") + "xy"[axis] + " index 0 to " +
                          std::to_string(run.last(axis)) + ", " + numberText(run.origin[axis]) + " to " +
                          numberText(run.origin[axis] + run.last(axis) * run.spacing) + " m)");
      l.wallAxis = axis;
      l.wallIndex = int(at);
    };
    const auto metres = [&](int axis, double x) { return std::round((x - run.origin[axis]) / run.spacing); };
    if (const std::optional<double> x = wall->number("x"))
      index("x", 0, metres(0, *x));
    if (const std::optional<double> y = wall->number("y"))
      index("y", 1, metres(1, *y));
    if (const std::optional<long long> i = wall->whole("x_index"))
      index("x_index", 0, double(*i));
    if (const std::optional<long long> j = wall->whole("y_index"))
      index("y_index", 1, double(*j));
    if (const std::optional<std::string> name = wall->text("place")) {
      const std::string axis = wall->text("axis").value_or("x");
      if (axis != "x" && axis != "y")
        wall->fail("axis", "expected \"x\" (the wall x = const) or \"y\" (y = const)");
      const auto place = std::find_if(run.places.begin(), run.places.end(),
                                      [&](const Place& p) { return p.name == *name; });
      if (place == run.places.end())
        wall->fail("place", "the run has no place named " + shortText(*name));
      const int a = axis == "x" ? 0 : 1;
      index("place", a, metres(a, a == 0 ? place->x : place->y));
    }
  }
}

Shot readShot(StoryRun& story, const StoryTable& shot, std::vector<std::string>& names)
{
  shot.knownKeys({"name", "slide", "description", "seconds", "frames", "card", "show", "step", "steps", "times",
                  "caption", "time", "basins", "sheet", "wall", "camera", "fade", "turn"});
  Shot s;
  s.line = shot.line();
  s.name = shot.text("name").value_or("");
  if (!shot.given("name"))
    shot.failTable("expected the shot's name: name = \"...\", its movie's file name");
  if (!safeName(s.name))
    shot.fail("name", shortText(s.name) + ": a movie's file name: a letter or digit, then letters, "
                                                    "digits, _ or -, at most " +
                        std::to_string(maximumNameCharacters));
  if (std::find(names.begin(), names.end(), lower(s.name)) != names.end())
    shot.fail("name", tomlText(s.name) + " names another shot too: each shot is a movie file of its own");
  names.push_back(lower(s.name));
  s.slideTitle = boundedText(shot, "slide", maximumTitleCharacters, s.name);
  s.description = boundedText(shot, "description", 10 * maximumTitleCharacters, "");
  if (shot.given("card")) {
    readLength(shot, s);
    readCard(shot, s);
  } else {
    readSteps(shot, story.run, s);
    readLength(shot, s);
    readLayers(shot, story.run, s);
    s.caption = boundedText(shot, "caption", maximumTitleCharacters, "");
    s.showTime = shot.flag("time").value_or(false);
    readCamera(story, shot, s);
    readTurns(shot, s);
  }
  readFades(shot, s);
  return s;
}

} // namespace

Story readStoryFile(const std::string& path, const RunDescription& run)
{
  Story story;
  story.file = path;
  toml::table root;
  try {
    const std::string text = readTomlFile(path, "story file");
    checkKeyParts(text, path, "story file");
    root = toml::parse(text, path);
  } catch (const RunError& e) {
    throw StoryError(e.what());
  } catch (const toml::parse_error& e) {
    throw StoryError(path + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  const StoryTable top(path, "", root, 1);
  top.knownKeys({"title", "shots"});
  story.title = boundedText(top, "title", maximumTitleCharacters, "");
  if (story.title.empty())
    top.fail("title", "expected the talk's title: title = \"...\"");
  const toml::array* shots = top.array("shots", "[[shots]] tables");
  if (!shots || shots->empty())
    top.fail("shots", "expected the story's shots: [[shots]] tables, one a movie");
  if (shots->size() > maximumShots)
    top.fail("shots", std::to_string(shots->size()) + " shots: a story holds at most " +
                        std::to_string(maximumShots));
  StoryRun told(run);
  std::vector<std::string> names;
  for (size_t i = 0; i < shots->size(); ++i) {
    const toml::node& n = *shots->get(i);
    const std::string name = "shots[" + std::to_string(i) + "]";
    if (!n.is_table())
      top.failAt(name, lineOfNode(n), "expected a [[shots]] table");
    story.shots.push_back(readShot(told, StoryTable(path, name, *n.as_table(), lineOfNode(n)), names));
  }
  return story;
}

std::vector<std::string> describeShot(const Shot& shot)
{
  std::vector<std::string> lines;
  lines.push_back("frames " + std::to_string(shot.frames) + " (" + secondsText(shot.frames) + ")");
  if (shot.card) {
    const TitleCard& c = *shot.card;
    lines.push_back("title card " + shortText(c.title) + ", " + std::to_string(c.lines.size()) +
                    (c.lines.size() == 1 ? " line" : " lines") + " beneath it, fading in " +
                    secondsText(c.fadeInFrames) + " and out " + secondsText(c.fadeOutFrames));
  } else if (shot.steps.size() == 1) {
    lines.push_back("step " + std::to_string(shot.steps[0]) + " held");
  } else if (!shot.steps.empty()) {
    lines.push_back("steps " + std::to_string(shot.steps.front()) + " to " + std::to_string(shot.steps.back()) +
                    " (" + std::to_string(shot.steps.size()) + " steps, " + std::to_string(shot.framesPerStep) +
                    " frames each)");
  } else {
    lines.push_back("no steps: no speed shown");
  }
  const ShotLayers& l = shot.layers;
  std::string shown;
  const auto add = [&](Layer layer, const std::string& detail) {
    if (layer != Layer::Text && shows(l, layer))
      shown += (shown.empty() ? "" : ", ") + std::string(layerName(layer)) + detail;
  };
  for (const Layer layer : {Layer::Border, Layer::Box, Layer::Basins, Layer::Sheet, Layer::Wall, Layer::Places,
                            Layer::Legends, Layer::TimeBar, Layer::DepthGauge, Layer::Peak, Layer::Axes}) {
    std::string detail;
    if (layer == Layer::Basins && l.basinLevel)
      detail = " at " + numberText(*l.basinLevel) + " m/s";
    if (layer == Layer::Sheet)
      detail = l.sheetLayer < 0 ? " at the surface" : " at layer " + std::to_string(l.sheetLayer);
    if (layer == Layer::Wall)
      detail = std::string(" at ") + "xy"[l.wallAxis] + " index " + std::to_string(l.wallIndex);
    add(layer, detail);
  }
  if (!shot.card)
    lines.push_back(shown.empty() ? "shows nothing but the background" : "shows " + shown);
  if (!shot.caption.empty() || shot.showTime)
    lines.push_back("caption " + shortText(shot.caption) + (shot.showTime ? " with the time" : ""));
  if (!shot.card)
    lines.push_back(shot.camera.empty() ? "camera: the view of the region from above"
                                        : "camera: " + std::to_string(shot.camera.size()) +
                                            (shot.camera.size() == 1 ? " key" : " keys"));
  for (const Fade& f : shot.fades)
    lines.push_back("fade of " + std::string(layerName(f.layer)) + ": " + std::to_string(f.keys.size()) +
                    (f.keys.size() == 1 ? " key" : " keys"));
  for (const ShotTurn& t : shot.turns) {
    std::string layers;
    for (const Layer layer : t.layers)
      layers += (layers.empty() ? "" : ", ") + std::string(layerName(layer));
    const std::string angle = t.keys.size() == 1 ? "by " + degreesText(t.keys[0].degrees) + " degrees"
                                                 : std::to_string(t.keys.size()) + " keys, " +
                                                     degreesText(t.keys.front().degrees) + " to " +
                                                     degreesText(t.keys.back().degrees) + " degrees";
    lines.push_back("turn of " + layers + " about " + t.axis + ": " + angle);
  }
  return lines;
}
