// [surface]: the top layer saved as files of its own, as the codes save it
// for movies beside few volumes or none. Its files are named and laid out
// as the speed's are, one sample thick, every decimate-th point kept.
#include "Sections.h"

#include "FilePattern.h"
#include "InputFormat.h"
#include "SavedData.h"
#include "TomlText.h"

#include <algorithm>

namespace {
const char* const patternsWhat = "expected the patterns of the x, y and z components, such as "
                                 "[\"SX_{step}\", \"SY_{step}\", \"SZ_{step}\"]";

std::string quotedList(const std::vector<std::string>& names)
{
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i)
    out += (i ? ", " : "") + tomlText(names[i]);
  return out + "]";
}

// A pattern of the set: one placeholder, or none for a file of every step
// where the format holds them all.
void checkPattern(const RunTable& table, const char* key, const std::string& pattern, const VolumeLayout& layout)
{
  const bool oneFile = layout.format->holdsEveryStep() && pattern.find('{') == std::string::npos;
  if (!oneFile && !goodPattern(pattern))
    table.fail(key, "the pattern " + shortText(pattern) + patternHelp);
}

void readPatterns(RunFileFields& fields, const RunTable& table, PlaneSet& set, bool horizontal, const char* what)
{
  if (table.given("speed") == table.given("velocity"))
    table.fail(table.given("speed") ? "velocity" : "speed",
               std::string("give ") + what + "'s speed as a pattern (speed) or its components' (velocity), one of them");
  if (table.given("speed")) {
    // A file of cells of their own (SeisSol's) holds every component.
    if (horizontal && set.layout.format->sampledOntoGrid() && set.layout.format->holdsEveryStep()) {
      set.from = SpeedFrom::Horizontal;
    } else if (horizontal)
      table.fail("horizontal", "the horizontal speed is made of velocity components: name their files in " +
                                 table.name() + ".velocity");
    table.text("speed", set.pattern);
    fields.boundName(table.name() + ".speed", set.pattern);
    checkPattern(table, "speed", set.pattern, set.layout);
    return;
  }
  const toml::array* list = table.node("velocity")->as_array();
  if (!list || !(list->size() == 3 || (horizontal && list->size() == 2)))
    table.fail("velocity", patternsWhat + std::string(horizontal ? " (or of x and y alone for the horizontal "
                                                                   "speed)"
                                                                 : ""));
  for (const toml::node& e : *list) {
    if (!e.is_string())
      table.fail("velocity", patternsWhat);
    set.velocityPatterns.push_back(e.as_string()->get());
    fields.boundName(table.name() + ".velocity", set.velocityPatterns.back());
    checkPattern(table, "velocity", set.velocityPatterns.back(), set.layout);
  }
  set.from = horizontal ? SpeedFrom::Horizontal : SpeedFrom::Components;
}

void readSteps(const RunDescription& run, const RunTable& table, PlaneSet& set)
{
  if (!table.given("steps"))
    return;
  for (double step : table.numbers("steps", 0, true, "a list of whole step numbers, each a saved step"))
    set.steps.push_back(int(step));
  for (size_t i = 0; i < set.steps.size(); ++i) {
    if (run.stepIndex(set.steps[i]) < 0)
      table.fail("steps", "step " + std::to_string(set.steps[i]) + " is not a saved step of the run ([steps])");
    if (i > 0 && set.steps[i] <= set.steps[i - 1])
      table.fail("steps", "the steps must increase: " + std::to_string(set.steps[i]) + " follows " +
                            std::to_string(set.steps[i - 1]));
  }
}


// The files' names: {last} names a whole file by its last step, known of
// a file the steps end part-way through only where they are evenly spaced.
void checkNames(const RunDescription& run, const RunTable& table, const PlaneSet& set, const char* what)
{
  const std::vector<int>& steps = planeSteps(run, set);
  const size_t perFile = size_t(set.layout.stepsPerFile);
  const std::vector<std::string> patterns =
    set.velocityPatterns.empty() ? std::vector<std::string>{set.pattern} : set.velocityPatterns;
  const char* key = set.velocityPatterns.empty() ? "speed" : "velocity";
  if (lastFileUnnamed(patterns, steps, perFile))
    table.fail(key, "{last} names a file by the last of the " + std::to_string(perFile) +
                      " saved steps it holds (" + table.name() + ".steps_per_file), but " + what + "'s " +
                      std::to_string(steps.size()) + " uneven steps end part-way through file " +
                      std::to_string((steps.size() + perFile - 1) / perFile) + ", after step " +
                      std::to_string(steps.back()) + ": they must fill whole files or be evenly spaced");
  const std::vector<std::string> names = planeFileNames(run, set);
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (names[i] == names[j])
        table.fail(key, std::string("two of ") + what + "'s files would both be " + shortText(names[i]));
}
} // namespace

void readPlaneDecimation(const RunDescription& run, const RunTable& table, PlaneSet& set, const int axes[2],
                         const char* what)
{
  const std::vector<double> every = table.numbers("decimate", 2, true, what);
  for (size_t i = 0; i < every.size(); ++i) {
    const int axis = axes[i];
    if (every[i] < 1 || every[i] > run.samples[axis])
      table.fail("decimate", "a decimation of " + std::to_string((long long)every[i]) + " along " + "xyz"[axis] +
                               ": expected every n-th point kept, n from 1 to the grid's " +
                               std::to_string(run.samples[axis]) + " samples");
    set.decimation[i] = int(every[i]);
  }
}

void readPlaneFiles(RunFileFields& fields, const RunTable& table, RunDescription& run, PlaneSet& set,
                    const char* what)
{
  set.layout = valuesLayout(run);
  readTableLayout(fields, table, set.layout);
  if (const char* word = set.layout.format->variableWord(); word && set.layout.variable.empty())
    fields.fail(table.name() + ".variable", std::string("name the ") + word + " that holds " + what);
  readFileNumbering(table, set.layout, set.firstFileNumber);
  bool horizontal = false;
  table.flag("horizontal", horizontal);
  readPatterns(fields, table, set, horizontal, what);
  readSteps(run, table, set);
}

void finishPlaneFiles(const RunDescription& run, const RunTable& table, PlaneSet& set, const char* what)
{
  // One file of every step, along its time dimension.
  if (set.velocityPatterns.empty() && set.pattern.find('{') == std::string::npos)
    set.layout.stepsPerFile = int(planeSteps(run, set).size());
  checkNames(run, table, set, what);
}

std::vector<std::string> planeTableKeys(std::vector<std::string> own)
{
  for (const char* key : {"speed", "velocity", "horizontal", "steps_per_file", "first_file", "steps", "decimate"})
    own.push_back(key);
  return keysWithLayout(own);
}

std::string planeFilesText(const RunDescription& run, const PlaneSet& set)
{
  std::string out;
  if (set.velocityPatterns.empty())
    out += "speed = " + tomlText(set.pattern) + "\n";
  else
    out += "velocity = " + quotedList(set.velocityPatterns) + "\n";
  if (set.from == SpeedFrom::Horizontal)
    out += "horizontal = true\n";
  VolumeLayout own = set.layout;
  own.stepsPerFile = 1;
  out += tableLayoutText(own, run);
  const bool oneFile = set.velocityPatterns.empty() && set.pattern.find('{') == std::string::npos;
  if (set.layout.stepsPerFile > 1 && !oneFile)
    out += "steps_per_file = " + std::to_string(set.layout.stepsPerFile) + "\n";
  if (set.firstFileNumber != 0)
    out += "first_file = " + std::to_string(set.firstFileNumber) + "\n";
  if (!set.steps.empty()) {
    out += "steps = [";
    for (size_t i = 0; i < set.steps.size(); ++i)
      out += (i ? ", " : "") + std::to_string(set.steps[i]);
    out += "]\n";
  }
  if (set.decimation[0] != 1 || set.decimation[1] != 1)
    out += "decimate = [" + std::to_string(set.decimation[0]) + ", " + std::to_string(set.decimation[1]) + "]\n";
  return out;
}

void readSurfaceSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable table = fields.table("surface", planeTableKeys({"peak"}));
  if (!fields.root.get("surface"))
    return;
  PlaneSet set;
  set.holds = PlaneHolds::Surface;
  readPlaneFiles(fields, table, run, set, "the surface");
  const int axes[2] = {0, 1};
  readPlaneDecimation(run, table, set, axes, "two whole numbers [dx, dy]");
  // Cells of the files' own are sampled onto every point of the grid.
  if (set.layout.format->sampledOntoGrid() && (set.decimation[0] != 1 || set.decimation[1] != 1))
    table.fail("decimate", std::string(set.layout.format->describedBy()) +
                             " hold faces of their own, sampled onto every point of the grid: leave it out");
  finishPlaneFiles(run, table, set, "the surface");
  if (table.given("peak")) {
    if (set.layout.formatName() != std::string("sw4") && !set.layout.format->sampledOntoGrid())
      table.fail("peak", "a running maximum is read from an SW4 plane image (hmaxdudt), or a peak map from "
                         "SPECFEM3D shakingdata: the surface's format is " +
                           std::string(set.layout.formatName()));
    table.text("peak", set.peakFile);
    fields.boundName("surface.peak", set.peakFile);
  }
  run.planeSets.push_back(set);
}

std::string surfaceSectionText(const RunDescription& run)
{
  std::string out;
  for (const PlaneSet& set : run.planeSets)
    if (set.holds == PlaneHolds::Surface) {
      out += "[surface]\n" + planeFilesText(run, set);
      if (!set.peakFile.empty())
        out += "peak = " + tomlText(set.peakFile) + "\n";
    }
  return out;
}
