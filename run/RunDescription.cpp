#include "RunDescription.h"

#include "FilesDescribe.h"
#include "InputFile.h"
#include "InputFormat.h"
#include "TomlText.h"
#include "ColourMapNames.h"
#include "PlacesFile.h"

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <toml++/toml.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Where the string that opens at text[at] ends: just past its closing
// quotes, or at the end of its line when a one-line string is not closed
// (the parser then tells what is wrong). Counts the lines it passes.
size_t pastString(const std::string& text, size_t at, int& line)
{
  const char quote = text[at];
  const bool escapes = quote == '"';
  const bool multiline = text.compare(at, 3, std::string(3, quote)) == 0;
  size_t i = at + (multiline ? 3 : 1);
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      if (!multiline)
        return i;
      ++line;
    } else if (escapes && c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      ++i;
    } else if (c == quote && !multiline) {
      return i + 1;
    } else if (c == quote && text.compare(i, 3, std::string(3, quote)) == 0) {
      // Up to two more quotes belong to the string: """a"""" is 'a"'.
      i += 3;
      for (int more = 0; more < 2 && i < text.size() && text[i] == quote; ++more)
        ++i;
      return i;
    }
    ++i;
  }
  return i;
}

// Refuses a dotted key or table name of more than maximumKeyParts parts
// before the parser sees it: it nests a table per part by recursion, and
// some tens of thousands of parts overflow the stack. Strings and comments
// are passed over. Between two of "=,[]{}" or line ends a value holds one
// dot at most (1.5, a time's fraction of a second), so more dots than a
// key may hold are refused wherever they are.
void checkKeyParts(const std::string& text, const std::string& file)
{
  int line = 1;
  int dots = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = pastString(text, i, line);
      continue;
    }
    if (c == '#') {
      i = std::min(text.find('\n', i), text.size());
      continue;
    }
    if (c == '\n') {
      ++line;
      dots = 0;
    } else if (c == '.') {
      if (++dots >= maximumKeyParts)
        throw RunError(file + ":" + std::to_string(line) + ": a dotted key or table name of more than " +
                       std::to_string(maximumKeyParts) + " parts: not a run file");
    } else if (std::string_view("=,[]{}").find(c) != std::string_view::npos) {
      dots = 0;
    }
    ++i;
  }
}

// Reads the fields of a parsed run file into a run, each checked for its
// type; every key must be known.
class FieldReader {
public:
  FieldReader(RunDescription& run, const toml::table& root) : run(run), root(root) {}

  [[noreturn]] void fail(const std::string& field, const std::string& problem, int line = 0) const
  {
    if (line == 0) {
      const auto found = run.lines.find(field);
      line = found == run.lines.end() ? 0 : found->second;
    }
    throw RunError(run.file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + field + ": " +
                   problem);
  }

  // The table of that name (none when absent); its keys must be among known.
  const toml::table* table(const std::string& name, const std::vector<std::string>& known)
  {
    const toml::node* node = root.get(name);
    if (!node)
      return nullptr;
    const int line = int(node->source().begin.line);
    if (!node->is_table())
      fail(name, "expected a table ([" + name + "])", line);
    const toml::table& t = *node->as_table();
    run.lines[name] = line;
    for (auto&& [key, value] : t) {
      bool ok = false;
      for (const std::string& k : known)
        ok = ok || key.str() == k;
      if (!ok) {
        std::string list;
        for (const std::string& k : known)
          list += (list.empty() ? "" : ", ") + k;
        fail(name + "." + std::string(key.str()), "unknown key (known in [" + name + "]: " + list + ")",
             int(key.source().begin.line));
      }
      run.lines[name + "." + std::string(key.str())] = int(value.source().begin.line);
    }
    return &t;
  }

  const toml::node* node(const toml::table* t, const std::string& table, const char* key) const
  {
    (void)table;
    return t ? t->get(key) : nullptr;
  }

  static bool isNumber(const toml::node& n) { return n.is_integer() || n.is_floating_point(); }
  static double numberOf(const toml::node& n)
  {
    return n.is_integer() ? double(n.as_integer()->get()) : n.as_floating_point()->get();
  }

  void number(const toml::table* t, const std::string& table, const char* key, double& into)
  {
    const toml::node* n = node(t, table, key);
    if (!n)
      return;
    const std::string field = table + "." + key;
    if (!isNumber(*n))
      fail(field, "expected a number");
    into = numberOf(*n);
    if (!std::isfinite(into))
      fail(field, "expected a finite number");
  }

  void whole(const toml::table* t, const std::string& table, const char* key, long long& into)
  {
    const toml::node* n = node(t, table, key);
    if (!n)
      return;
    if (!n->is_integer())
      fail(table + "." + key, "expected a whole number");
    into = n->as_integer()->get();
  }

  void text(const toml::table* t, const std::string& table, const char* key, std::string& into)
  {
    const toml::node* n = node(t, table, key);
    if (!n)
      return;
    if (!n->is_string())
      fail(table + "." + key, "expected a text in quotes");
    into = n->as_string()->get();
  }

  // Refuses a text longer than most, its length counted in unit:
  // "20000 characters: a title holds at most 200".
  void bound(const std::string& field, size_t length, const char* unit, size_t most, const std::string& what,
             const std::string& why = "") const
  {
    if (length > most)
      fail(field, std::to_string(length) + " " + unit + ": " + what + " holds at most " + std::to_string(most) + why);
  }

  // A file name or pattern: as long as the system takes (in bytes).
  void boundName(const std::string& field, const std::string& name) const
  {
    bound(field, name.size(), "bytes", maximumFileNameBytes, "a file name");
  }

  // An array of count numbers (count 0: any length, at least one).
  std::vector<double> numbers(const toml::table* t, const std::string& table, const char* key, size_t count,
                              bool wholeOnly, const std::string& what)
  {
    const toml::node* n = node(t, table, key);
    if (!n)
      return {};
    const std::string field = table + "." + key;
    const toml::array* a = n->as_array();
    if (!a || (count > 0 && a->size() != count) || a->empty())
      fail(field, "expected " + what);
    std::vector<double> values;
    for (const toml::node& e : *a) {
      if (wholeOnly ? !e.is_integer() : !isNumber(e))
        fail(field, "expected " + what);
      values.push_back(numberOf(e));
      if (!std::isfinite(values.back()))
        fail(field, "expected " + what);
    }
    return values;
  }

  RunDescription& run;
  const toml::table& root;
};

// Where a pattern's "{step...}" or "{file...}" opens: npos when it holds
// neither, or both.
size_t fieldOf(const std::string& pattern)
{
  const size_t step = pattern.find("{step"), file = pattern.find("{file");
  if ((step == std::string::npos) == (file == std::string::npos))
    return std::string::npos;
  return std::min(step, file);
}

// The name a pattern gives: its "{step}" or "{file}" (or "{step:0N}",
// "{file:0N}") replaced by the step's or the file's number.
std::string fromPattern(const std::string& pattern, long long step, long long file)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos)
    return pattern; // one file of every step
  const size_t close = pattern.find('}', open);
  const std::string format = pattern.substr(open + 5, close - open - 5);
  const long long value = pattern.compare(open, 5, "{step") == 0 ? step : file;
  char number[32];
  if (format.empty())
    std::snprintf(number, sizeof number, "%lld", value);
  else
    std::snprintf(number, sizeof number, "%0*lld", std::stoi(format.substr(2)), value);
  return pattern.substr(0, open) + number + pattern.substr(close + 1);
}

// Whether the pattern holds one "{step}" or one "{file}", or the same with
// ":0N" (N from 1 to 9).
bool goodPattern(const std::string& pattern)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos || pattern.find(pattern.substr(open, 5), open + 1) != std::string::npos)
    return false;
  const size_t close = pattern.find('}', open);
  if (close == std::string::npos)
    return false;
  const std::string format = pattern.substr(open + 5, close - open - 5);
  return format.empty() || (format.size() == 3 && format[0] == ':' && format[1] == '0' && format[2] >= '1' &&
                            format[2] <= '9');
}

const char* const patternHelp =
  " needs the step number once, as {step} or {step:0N} (N digits, zeros in front), or the file's number, as "
  "{file} or {file:0N}";

// The keys of a table that may hold a file set's layout ([values], [mesh]
// or [speed]): its own, then every format's (InputFormat.h).
std::vector<std::string> withLayoutKeys(std::vector<std::string> own)
{
  for (const std::string& key : layoutKeyNames())
    own.push_back(key);
  return own;
}

// A table's layout keys as a format reads them.
class TableKeys : public LayoutKeys {
public:
  TableKeys(FieldReader& r, const toml::table* t, const std::string& table) : r(r), t(t), table(table) {}
  bool given(const char* key) const override { return t && t->get(key); }
  void text(const char* key, std::string& into) override { r.text(t, table, key, into); }
  void whole(const char* key, long long& into) override { r.whole(t, table, key, into); }
  [[noreturn]] void fail(const char* key, const std::string& problem) override { r.fail(table + "." + key, problem); }

private:
  FieldReader& r;
  const toml::table* t;
  std::string table;
};

// Reads the layout keys a table gives over layout: the format, its
// variable, then the format's own keys; a format whose files describe
// themselves refuses the others'.
void readLayout(FieldReader& r, const toml::table* t, const std::string& table, VolumeLayout& layout)
{
  std::string name = layout.formatName();
  r.text(t, table, "format", name);
  const InputFormat* format = findInputFormat(name);
  if (!format)
    r.fail(table + ".format", "expected " + inputFormatList() + ", not " + shortText(name));
  layout.format = format;
  r.text(t, table, "variable", layout.variable);
  r.bound(table + ".variable", layout.variable.size(), "bytes", 256, "a variable's name");
  if (format->describedBy() && t) {
    const std::vector<const char*> own = format->keys();
    for (const std::string& key : layoutKeyNames())
      if (key != "format" && key != "variable" && t->get(key) &&
          std::find(own.begin(), own.end(), key) == own.end())
        r.fail(table + "." + key, std::string(format->describedBy()) + " describe their values themselves");
  }
  TableKeys keys(r, t, table);
  format->readKeys(keys, layout);
}

// The layout keys that differ from base's, as a run file gives them; the
// byte order and the value type always when stated is set.
std::string layoutText(const VolumeLayout& l, const VolumeLayout& base, bool stated = false)
{
  std::string out;
  if (l.format != base.format)
    out += std::string("format = \"") + l.formatName() + "\"\n";
  if (l.variable != base.variable)
    out += "variable = " + tomlText(l.variable) + "\n";
  return out + l.format->keysText(l, base, stated);
}

void readRun(RunDescription& run, const toml::table& root)
{
  FieldReader r(run, root);
  for (auto&& [key, value] : root)
    if (key.str() != "places" && key.str() != "projection" &&
        (!value.is_table() || !std::set<std::string>{"grid", "values", "files", "steps", "border", "region", "mesh",
                                                     "speed", "presentation"}
                                    .count(std::string(key.str()))))
      r.fail(std::string(key.str()), value.is_table()
                                         ? "unknown table (known: grid, values, files, steps, border, region, mesh, speed, presentation, projection, places)"
                                         : "unknown key: every field belongs to a table such as [grid]",
             int(key.source().begin.line));
  readPlaces(run, root);

  const toml::table* grid = r.table("grid", {"samples", "spacing", "origin"});
  if (const auto samples = r.numbers(grid, "grid", "samples", 3, true, "three whole numbers [x, y, z]");
      !samples.empty()) {
    for (int a = 0; a < 3; ++a) {
      if (samples[a] < 2 || samples[a] > 1e6)
        r.fail("grid.samples", "each axis needs from 2 to 1000000 samples");
      run.samples[a] = int(samples[a]);
    }
    if (samples[0] * samples[1] * samples[2] > double(maximumSamples))
      r.fail("grid.samples", std::to_string(run.samples[0]) + " x " + std::to_string(run.samples[1]) + " x " +
                               std::to_string(run.samples[2]) + " samples are more than " +
                               std::to_string(maximumSamples) + " in one volume: not a grid this program can hold");
  }
  r.number(grid, "grid", "spacing", run.spacing);
  if (!(run.spacing > 0))
    r.fail("grid.spacing", "expected a length in metres above 0");
  if (const auto origin = r.numbers(grid, "grid", "origin", 3, false, "three numbers [x, y, z] in metres");
      !origin.empty())
    std::copy(origin.begin(), origin.end(), run.origin);

  // The layout of both file sets, then what differs for each.
  const toml::table* values = r.table("values", layoutKeyNames());
  VolumeLayout common;
  readLayout(r, values, "values", common);
  run.meshLayout = run.speedLayout = common;
  const toml::table* mesh = r.table("mesh", withLayoutKeys({"basin_level", "quantity"}));
  r.number(mesh, "mesh", "basin_level", run.basinLevel);
  r.text(mesh, "mesh", "quantity", run.meshQuantity);
  r.bound("mesh.quantity", run.meshQuantity.size(), "bytes", 16, "a quantity's name");
  readLayout(r, mesh, "mesh", run.meshLayout);
  const toml::table* speed =
    r.table("speed", withLayoutKeys({"range", "unit", "colors", "steps_per_file", "first_file", "horizontal"}));
  readLayout(r, speed, "speed", run.speedLayout);
  long long stepsPerFile = 1, firstFile = 0;
  r.whole(speed, "speed", "steps_per_file", stepsPerFile);
  if (stepsPerFile < 1 || stepsPerFile > maximumSavedSteps)
    r.fail("speed.steps_per_file", "expected from 1 to " + std::to_string(maximumSavedSteps) + " saved steps a file");
  run.speedLayout.stepsPerFile = int(stepsPerFile);
  r.whole(speed, "speed", "first_file", firstFile);
  if (firstFile < 0 || firstFile > 1000000000)
    r.fail("speed.first_file", "expected the first file's number, from 0 to 1000000000");
  run.firstFileNumber = int(firstFile);
  for (const auto& [table, layout] : {std::pair{"mesh", &run.meshLayout}, std::pair{"speed", &run.speedLayout}})
    if (layout->recordMarkers && layout->recordBytes(run.samplesPerVolume()) > maximumRecordBytes)
      r.fail(run.lines.count(std::string(table) + ".records") ? std::string(table) + ".records" : "values.records",
             "a volume of " + std::to_string(layout->recordBytes(run.samplesPerVolume())) +
               " bytes is more than a Fortran record of 2 GiB holds (such records are split into subrecords, "
               "which are not read)");

  const toml::table* files = r.table("files", {"mesh", "speed", "velocity", "border"});
  r.text(files, "files", "mesh", run.meshFile);
  r.text(files, "files", "border", run.borderFile);
  r.boundName("files.mesh", run.meshFile);
  r.boundName("files.border", run.borderFile);
  if (const toml::node* speed = files ? files->get("speed") : nullptr) {
    if (const toml::array* list = speed->as_array()) {
      for (const toml::node& e : *list) {
        if (!e.is_string())
          r.fail("files.speed", "expected a pattern such as \"speed_{step:06}.bin\" or a list of file names");
        run.speedFiles.push_back(e.as_string()->get());
        r.boundName("files.speed", run.speedFiles.back());
      }
    } else if (speed->is_string()) {
      run.speedPattern = speed->as_string()->get();
      r.boundName("files.speed", run.speedPattern);
      const bool oneFile = run.speedLayout.format->holdsEveryStep() && run.speedPattern.find('{') == std::string::npos;
      if (!oneFile && !goodPattern(run.speedPattern))
        r.fail("files.speed", "the pattern " + shortText(run.speedPattern) + patternHelp +
                                " (a NetCDF or HDF5 file of all the steps needs none)");
    } else {
      r.fail("files.speed", "expected a pattern such as \"speed_{step:06}.bin\" or a list of file names");
    }
  }
  bool horizontal = false;
  if (const toml::node* flag = speed ? speed->get("horizontal") : nullptr) {
    if (!flag->is_boolean())
      r.fail("speed.horizontal", "expected true or false");
    horizontal = flag->as_boolean()->get();
  }
  if (const toml::node* velocity = files ? files->get("velocity") : nullptr) {
    const std::string what = "expected the patterns of the x, y and z components, such as [\"vx_{step}.bin\", "
                             "\"vy_{step}.bin\", \"vz_{step}.bin\"]";
    const toml::array* list = velocity->as_array();
    if (files->get("speed"))
      r.fail("files.velocity", "give the speed or its components, not both");
    if (!list || !(list->size() == 3 || (horizontal && list->size() == 2)))
      r.fail("files.velocity", what + (horizontal ? " (or of x and y alone for the horizontal speed)" : ""));
    for (const toml::node& e : *list) {
      if (!e.is_string())
        r.fail("files.velocity", what);
      run.velocityPatterns.push_back(e.as_string()->get());
      r.boundName("files.velocity", run.velocityPatterns.back());
      if (!goodPattern(run.velocityPatterns.back()))
        r.fail("files.velocity", "the pattern " + shortText(run.velocityPatterns.back()) + patternHelp);
    }
    run.speedFrom = horizontal ? SpeedFrom::Horizontal : SpeedFrom::Components;
  } else if (horizontal) {
    r.fail("speed.horizontal", "the horizontal speed is made of velocity components: name their files in "
                               "files.velocity");
  }
  for (const char* field : {"files.mesh", "files.border"}) {
    const std::string& name = std::string(field) == "files.mesh" ? run.meshFile : run.borderFile;
    if (name.empty())
      r.fail(field, "expected a file name");
  }

  const toml::table* steps = r.table("steps", {"first", "last", "stride", "list", "time", "times", "unit"});
  const bool listed = steps && steps->get("list");
  const bool ranged = steps && (steps->get("first") || steps->get("last") || steps->get("stride"));
  if (listed && ranged)
    r.fail("steps.list", "give either a list or first, last and stride, not both");
  if (listed) {
    run.steps.clear();
    for (double step : r.numbers(steps, "steps", "list", 0, true, "a list of whole step numbers"))
      run.steps.push_back(int(step));
    if (run.steps.size() > size_t(maximumSavedSteps))
      r.fail("steps.list", std::to_string(run.steps.size()) + " saved steps: more than " +
                             std::to_string(maximumSavedSteps) + " is not a run this program can show");
    for (size_t i = 1; i < run.steps.size(); ++i)
      if (run.steps[i] <= run.steps[i - 1])
        r.fail("steps.list", "the steps must increase: " + std::to_string(run.steps[i]) + " follows " +
                               std::to_string(run.steps[i - 1]));
  } else if (ranged) {
    long long first = 10, last = 220, stride = 10;
    r.whole(steps, "steps", "first", first);
    r.whole(steps, "steps", "last", last);
    r.whole(steps, "steps", "stride", stride);
    if (stride < 1)
      r.fail("steps.stride", "expected a whole number above 0");
    if (first < 0 || last > 1000000000)
      r.fail(first < 0 ? "steps.first" : "steps.last", "expected a step number from 0 to 1000000000");
    if (last < first)
      r.fail("steps.last", "the last step " + std::to_string(last) + " comes before the first, " +
                             std::to_string(first));
    if ((last - first) / stride + 1 > maximumSavedSteps)
      r.fail("steps.stride", std::to_string((last - first) / stride + 1) + " saved steps: more than " +
                               std::to_string(maximumSavedSteps) + " is not a run this program can show");
    // Counted, not stepped past last: first + stride may overflow.
    run.steps.clear();
    for (long long i = 0; i <= (last - first) / stride; ++i)
      run.steps.push_back(int(first + i * stride));
  }
  for (int step : run.steps)
    if (step < 0)
      r.fail(listed ? "steps.list" : "steps.first", "step numbers start at 0");
  if (int(run.steps.size()) < minimumSteps) {
    const bool strideGiven = !ranged || steps->get("stride");
    r.fail(listed ? "steps.list" : "steps.last",
           std::to_string(run.steps.size()) + (run.steps.size() == 1 ? " saved step is" : " saved steps are") +
             " too few: the movies need at least " + std::to_string(minimumSteps) +
             (strideGiven ? "" : " (the stride is 10 when not given)"));
  }
  r.number(steps, "steps", "time", run.stepTime);
  if (!(run.stepTime > 0))
    r.fail("steps.time", "expected the time one step stands for, above 0");
  if (steps && steps->get("times")) {
    if (steps->get("time"))
      r.fail("steps.times", "give either the time of each step or the time one step stands for, not both");
    run.stepTimes = r.numbers(steps, "steps", "times", 0, false, "a list of times, one for each saved step");
    if (run.stepTimes.size() != run.steps.size())
      r.fail("steps.times", std::to_string(run.stepTimes.size()) + " times for " + std::to_string(run.steps.size()) +
                              " saved steps");
    if (run.stepTimes[0] < 0)
      r.fail("steps.times", "times start at 0");
    for (size_t i = 1; i < run.stepTimes.size(); ++i)
      if (!(run.stepTimes[i] > run.stepTimes[i - 1]))
        r.fail("steps.times", "the times must increase: " + numberText(run.stepTimes[i]) + " follows " +
                                numberText(run.stepTimes[i - 1]));
  }
  r.text(steps, "steps", "unit", run.timeUnit);
  r.bound("steps.unit", utf8Characters(run.timeUnit), "characters", maximumUnitCharacters, "a unit");

  // One NetCDF or HDF5 file of every step, along its time dimension.
  if (run.speedFiles.empty() && run.velocityPatterns.empty() && run.speedPattern.find('{') == std::string::npos)
    run.speedLayout.stepsPerFile = int(run.steps.size());
  for (const auto& [table, layout] : {std::pair{"mesh", &run.meshLayout}, std::pair{"speed", &run.speedLayout}})
    if (const char* word = layout->format->variableWord(); word && layout->variable.empty())
      r.fail(std::string(table) + ".variable", std::string("name the ") + word + " that holds the " + table);
  const size_t perFile = size_t(run.speedLayout.stepsPerFile);
  const size_t speedFiles = (run.steps.size() + perFile - 1) / perFile;
  if (!run.speedFiles.empty() && run.speedFiles.size() != speedFiles)
    r.fail("files.speed", std::to_string(run.speedFiles.size()) + " file names for " +
                            std::to_string(run.steps.size()) + " saved steps" +
                            (perFile > 1 ? ", " + std::to_string(perFile) + " a file (" +
                                             std::to_string(speedFiles) + " files)"
                                         : std::string()));
  // No two files of the run may be one: two steps or components would be
  // read from the same bytes.
  std::map<std::string, std::string> seen;
  for (size_t i = 0; i < run.steps.size(); i += perFile) {
    const std::vector<std::string> names = run.speedNames(i);
    for (size_t c = 0; c < names.size(); ++c) {
      const std::string& name = names[c];
      const std::string step = std::to_string(run.steps[i]);
      const std::string what = names.size() > 1 ? "step " + step + " (" + "xyz"[c] + ")" : step;
      const auto [at, fresh] = seen.emplace(name, what);
      if (!fresh)
        r.fail(run.velocityPatterns.empty() ? "files.speed" : "files.velocity",
               (names.size() > 1 ? "" : "steps ") + at->second + " and " + what + " would both be read from " +
                 shortText(name));
    }
  }

  const toml::table* border = r.table("border", {"scale", "offset"});
  if (const auto scale = r.numbers(border, "border", "scale", 2, false, "two numbers [x, y]"); !scale.empty())
    std::copy(scale.begin(), scale.end(), run.borderScale);
  if (const auto offset = r.numbers(border, "border", "offset", 2, false, "two numbers [x, y] in metres");
      !offset.empty())
    std::copy(offset.begin(), offset.end(), run.borderOffset);

  const toml::table* region = r.table("region", {"title"});
  r.text(region, "region", "title", run.title);
  r.bound("region.title", utf8Characters(run.title), "characters", maximumTitleCharacters, "a title",
          " (it is drawn at 24 pt across a 768-pixel frame)");

  const toml::table* presentation = r.table("presentation", {"title", "slides"});
  r.text(presentation, "presentation", "title", run.presentationTitle);
  r.bound("presentation.title", utf8Characters(run.presentationTitle), "characters", maximumTitleCharacters, "a title");
  if (const toml::node* slides = presentation ? presentation->get("slides") : nullptr) {
    if (!slides->is_table())
      r.fail("presentation.slides", "expected a table of slide titles by movie, such as { part4-2 = \"Going down\" }");
    for (auto&& [key, value] : *slides->as_table()) {
      const std::string field = "presentation.slides." + std::string(key.str());
      run.lines[field] = int(value.source().begin.line);
      if (!value.is_string())
        r.fail(field, "expected a slide title in quotes");
      const std::string text = value.as_string()->get();
      r.bound(field, utf8Characters(text), "characters", maximumTitleCharacters, "a title");
      run.slideTitles[std::string(key.str())] = text;
    }
  }

  r.text(speed, "speed", "unit", run.speedUnit);
  r.bound("speed.unit", utf8Characters(run.speedUnit), "characters", maximumUnitCharacters, "a unit");
  if (const auto range = r.numbers(speed, "speed", "range", 2, false, "two numbers [low, high]"); !range.empty()) {
    if (!(range[0] > 0 && range[1] > range[0]))
      r.fail("speed.range", "the scale is logarithmic: expected 0 < low < high");
    std::copy(range.begin(), range.end(), run.speedRange);
  }
  r.text(speed, "speed", "colors", run.colours);
  if (const std::string problem = colourMapProblem(run.colours, run.speedUnit); !problem.empty())
    r.fail("speed.colors", problem);
}

} // namespace

size_t utf8Characters(const std::string& text)
{
  size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

std::string RunDescription::path(const std::string& name) const
{
  return fs::path(name).is_absolute() ? name : dataDirectory + "/" + name;
}

std::vector<std::string> RunDescription::speedNames(size_t index) const
{
  const size_t perFile = size_t(speedLayout.stepsPerFile);
  const size_t file = index / perFile;
  const int firstStep = steps.at(file * perFile);
  if (!velocityPatterns.empty()) {
    // The horizontal speed needs x and y alone.
    const size_t components = speedFrom == SpeedFrom::Horizontal ? 2 : velocityPatterns.size();
    std::vector<std::string> names;
    for (size_t c = 0; c < components; ++c)
      names.push_back(fromPattern(velocityPatterns[c], firstStep, firstFileNumber + (long long)file));
    return names;
  }
  return {speedFiles.empty() ? fromPattern(speedPattern, firstStep, firstFileNumber + (long long)file)
                             : speedFiles.at(file)};
}

std::string RunDescription::speedName(size_t index) const
{
  return speedNames(index).front();
}

VolumeSource RunDescription::speedSource(size_t index) const
{
  VolumeSource source;
  for (const std::string& name : speedNames(index))
    source.files.push_back(path(name));
  source.volume = int(index % size_t(speedLayout.stepsPerFile));
  source.layout = speedLayout;
  source.from = speedFrom;
  return source;
}

VolumeSource RunDescription::meshSource() const
{
  VolumeSource source;
  source.files = {path(meshFile)};
  source.layout = meshLayout;
  source.layout.stepsPerFile = 1;
  return source;
}

std::vector<std::string> RunDescription::speedFileNames() const
{
  std::vector<std::string> names;
  for (size_t i = 0; i < steps.size(); i += size_t(speedLayout.stepsPerFile))
    for (const std::string& name : speedNames(i))
      names.push_back(name);
  return names;
}

int RunDescription::stepIndex(int step) const
{
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == step)
      return int(i);
  return -1;
}

size_t RunDescription::savedStepIndex(int step) const
{
  const int index = stepIndex(step);
  if (index < 0)
    throw std::invalid_argument("step " + std::to_string(step) + " is not a saved step of the run");
  return size_t(index);
}

std::string RunDescription::where(const std::string& field) const
{
  if (file.empty())
    return field;
  const auto line = lines.find(field);
  return file + (line == lines.end() ? "" : ":" + std::to_string(line->second)) + ": " + field;
}

std::string RunDescription::text() const
{
  std::ostringstream out;
  out << "# " << (file.empty() ? "the defaults (no run file)" : "from " + file) << "\n";
  out << "# data directory: " << dataDirectory << "\n";
  out << "[grid]\nsamples = [" << samples[0] << ", " << samples[1] << ", " << samples[2] << "]\n";
  out << "spacing = " << numberText(spacing) << "\n";
  out << "origin = [" << numberText(origin[0]) << ", " << numberText(origin[1]) << ", " << numberText(origin[2])
      << "]\n\n";
  // [values] holds what the two file sets share; [mesh] and [speed] what
  // differs.
  VolumeLayout shared = speedLayout;
  shared.valuesPerPoint = 1;
  shared.value = 0;
  shared.stepsPerFile = 1;
  out << "[values]\n" << layoutText(shared, VolumeLayout(), true) << "\n";
  out << "[files]\nmesh = " << tomlText(meshFile) << "\n";
  if (!velocityPatterns.empty()) {
    out << "velocity = [";
    for (size_t i = 0; i < velocityPatterns.size(); ++i)
      out << (i ? ", " : "") << tomlText(velocityPatterns[i]);
    out << "]\n";
  } else if (speedFiles.empty()) {
    out << "speed = " << tomlText(speedPattern) << "\n";
  } else {
    out << "speed = [";
    for (size_t i = 0; i < speedFiles.size(); ++i)
      out << (i ? ", " : "") << tomlText(speedFiles[i]);
    out << "]\n";
  }
  out << "border = " << tomlText(borderFile) << "\n\n";
  bool even = steps.size() > 1;
  for (size_t i = 1; i < steps.size(); ++i)
    even = even && steps[i] - steps[i - 1] == steps[1] - steps[0];
  out << "[steps]\n";
  if (even)
    out << "first = " << steps.front() << "\nlast = " << steps.back() << "\nstride = " << steps[1] - steps[0]
        << "\n";
  else {
    out << "list = [";
    for (size_t i = 0; i < steps.size(); ++i)
      out << (i ? ", " : "") << steps[i];
    out << "]\n";
  }
  if (stepTimes.empty()) {
    out << "time = " << numberText(stepTime) << "\n";
  } else {
    out << "times = [";
    for (size_t i = 0; i < stepTimes.size(); ++i)
      out << (i ? ", " : "") << numberText(stepTimes[i]);
    out << "]\n";
  }
  out << "unit = " << tomlText(timeUnit) << "\n\n";
  out << "[border]\nscale = [" << numberText(borderScale[0]) << ", " << numberText(borderScale[1]) << "]\n";
  out << "offset = [" << numberText(borderOffset[0]) << ", " << numberText(borderOffset[1]) << "]\n\n";
  out << "[region]\ntitle = " << tomlText(title) << "\n\n";
  VolumeLayout meshShared = meshLayout;
  meshShared.stepsPerFile = 1;
  out << "[mesh]\nbasin_level = " << numberText(basinLevel) << "\n" << layoutText(meshShared, shared);
  if (meshLayout.format->namesQuantity())
    out << "quantity = " << tomlText(meshQuantity) << "\n";
  out << "\n";
  out << "[speed]\nrange = [" << numberText(speedRange[0]) << ", " << numberText(speedRange[1]) << "]\n";
  out << "unit = " << tomlText(speedUnit) << "\n";
  VolumeLayout speedOwn = speedLayout;
  speedOwn.stepsPerFile = 1;
  out << layoutText(speedOwn, shared);
  if (speedLayout.stepsPerFile > 1)
    out << "steps_per_file = " << speedLayout.stepsPerFile << "\n";
  if (firstFileNumber != 0)
    out << "first_file = " << firstFileNumber << "\n";
  if (speedFrom == SpeedFrom::Horizontal)
    out << "horizontal = true\n";
  if (colours != "default")
    out << "colors = " << tomlText(colours) << "\n";
  out << "\n";
  out << placesText(*this);
  out << "[presentation]\ntitle = " << tomlText(talkTitle()) << "\n";
  if (!slideTitles.empty()) {
    out << "slides = {";
    const char* separator = " ";
    for (const auto& [movie, slide] : slideTitles) {
      out << separator << tomlText(movie) << " = " << tomlText(slide);
      separator = ", ";
    }
    out << " }\n";
  }
  return out.str();
}

RunDescription defaultRun(const std::string& dataDirectory)
{
  RunDescription run;
  run.dataDirectory = dataDirectory;
  for (int step = 10; step <= 220; step += 10)
    run.steps.push_back(step);
  return run;
}

RunDescription parseRun(const std::string& text, const std::string& file, const std::string& dataDirectory)
{
  RunDescription run = defaultRun(dataDirectory);
  run.file = file;
  checkKeyParts(text, file);
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    throw RunError(file + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  readRun(run, root);
  return run;
}

namespace {

// The text of a run file. Only a regular file is read, and no more of it
// than a run file may hold: a FIFO cannot hang the open (O_NONBLOCK), and
// a device such as /dev/zero is refused before a byte is read.
std::string readRunFile(const std::string& file)
{
  const InputFile input(file);
  if (!input.isOpen()) {
    const int error = input.openError();
    struct stat link;
    if (error == ENOENT && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      throw RunError(file + ": a symbolic link to nothing");
    throw RunError(file + ": cannot open the run file: " + std::strerror(error));
  }
  const int fd = input.fd();
  struct stat status;
  if (::fstat(fd, &status) != 0)
    throw RunError(file + ": cannot read the run file: " + std::strerror(errno));
  if (!S_ISREG(status.st_mode))
    throw RunError(file + ": " + kindOf(status.st_mode) + ", not a run file");
  const std::string tooBig = file + ": more than 16 MiB (" + std::to_string(maximumRunFileBytes) +
                             " bytes): not a run file";
  if (status.st_size > maximumRunFileBytes)
    throw RunError(tooBig);
  // The file may grow while it is read: never more than the limit and a byte.
  std::string text;
  char chunk[65536];
  while (text.size() <= size_t(maximumRunFileBytes)) {
    const size_t want = std::min(sizeof chunk, size_t(maximumRunFileBytes) + 1 - text.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      throw RunError(file + ": cannot read the run file: " + std::strerror(errno));
    if (got == 0)
      return text;
    text.append(chunk, size_t(got));
  }
  throw RunError(tooBig);
}

} // namespace

RunDescription loadRun(const std::string& dataDirectory, const std::string& runFile)
{
  RunDescription run = loadRunFile(dataDirectory, runFile);
  describeFromFiles(run);
  return run;
}

RunDescription loadRunFile(const std::string& dataDirectory, const std::string& runFile)
{
  std::string file = runFile;
  if (file.empty()) {
    // No run.toml means the defaults; one that is there, even a symbolic
    // link to nothing, must be read.
    file = dataDirectory + "/" + runFileName;
    struct stat link;
    if (::lstat(file.c_str(), &link) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return defaultRun(dataDirectory);
  }
  return parseRun(readRunFile(file), file, dataDirectory);
}
