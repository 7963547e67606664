#include "Sections.h"

#include "FilePattern.h"
#include "InputFormat.h"
#include "TomlText.h"

#include <algorithm>
#include <map>

namespace {
const char* const speedWhat = "expected a pattern such as \"speed_{step:06}.bin\" or a list of file names";

std::string quotedList(const std::vector<std::string>& names)
{
  std::string out = "[";
  for (size_t i = 0; i < names.size(); ++i)
    out += (i ? ", " : "") + tomlText(names[i]);
  return out + "]";
}
} // namespace

void readFilesSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable files = fields.table("files", {"mesh", "speed", "velocity", "border"});
  files.text("mesh", run.meshFile);
  files.text("border", run.borderFile);
  fields.boundName("files.mesh", run.meshFile);
  fields.boundName("files.border", run.borderFile);
  if (const toml::node* speed = files.node("speed")) {
    if (const toml::array* list = speed->as_array()) {
      for (const toml::node& e : *list) {
        if (!e.is_string())
          files.fail("speed", speedWhat);
        run.speedFiles.push_back(e.as_string()->get());
        fields.boundName("files.speed", run.speedFiles.back());
      }
    } else if (speed->is_string()) {
      run.speedPattern = speed->as_string()->get();
      fields.boundName("files.speed", run.speedPattern);
      const bool oneFile = run.speedLayout.format->holdsEveryStep() && run.speedPattern.find('{') == std::string::npos;
      if (!oneFile && !goodPattern(run.speedPattern))
        files.fail("speed", "the pattern " + shortText(run.speedPattern) + patternHelp +
                              " (a NetCDF or HDF5 file of all the steps needs none)");
    } else {
      files.fail("speed", speedWhat);
    }
  }
  // [speed] tells whether the speed is the horizontal one.
  const bool horizontal = run.speedFrom == SpeedFrom::Horizontal;
  if (const toml::node* velocity = files.node("velocity")) {
    const std::string what = "expected the patterns of the x, y and z components, such as [\"vx_{step}.bin\", "
                             "\"vy_{step}.bin\", \"vz_{step}.bin\"]";
    const toml::array* list = velocity->as_array();
    if (files.given("speed"))
      files.fail("velocity", "give the speed or its components, not both");
    if (!list || !(list->size() == 3 || (horizontal && list->size() == 2)))
      files.fail("velocity", what + (horizontal ? " (or of x and y alone for the horizontal speed)" : ""));
    for (const toml::node& e : *list) {
      if (!e.is_string())
        files.fail("velocity", what);
      run.velocityPatterns.push_back(e.as_string()->get());
      fields.boundName("files.velocity", run.velocityPatterns.back());
      if (!goodPattern(run.velocityPatterns.back()))
        files.fail("velocity", "the pattern " + shortText(run.velocityPatterns.back()) + patternHelp);
    }
    run.speedFrom = horizontal ? SpeedFrom::Horizontal : SpeedFrom::Components;
  } else if (horizontal) {
    fields.fail("speed.horizontal", "the horizontal speed is made of velocity components: name their files in "
                                    "files.velocity");
  }
  // An empty mesh is a run without one (its model kept in the code's own
  // mesh); the border is always drawn.
  if (run.borderFile.empty())
    fields.fail("files.border", "expected a file name");
}

void checkFileSets(RunFileFields& fields, RunDescription& run)
{
  // One file of every step, along its time dimension.
  if (run.speedFiles.empty() && run.velocityPatterns.empty() && run.speedPattern.find('{') == std::string::npos)
    run.speedLayout.stepsPerFile = std::max(1, int(run.volumeStepList().size()));
  for (const auto& [table, layout] : {std::pair{"mesh", &run.meshLayout}, std::pair{"speed", &run.speedLayout}})
    if (const char* word = layout->format->variableWord();
        word && layout->variable.empty() && (layout != &run.meshLayout || run.hasMesh()))
      fields.fail(std::string(table) + ".variable", std::string("name the ") + word + " that holds the " + table);
  // Only the volumes saved have files, named and grouped by their steps.
  const std::vector<int>& held = run.volumeStepList();
  const std::string heldWhat = run.volumeEveryStep ? " saved steps" : " steps of the saved volume (volume.steps)";
  const size_t perFile = size_t(run.speedLayout.stepsPerFile);
  const size_t speedFiles = (held.size() + perFile - 1) / perFile;
  // A file named by its last step is written whole: a run whose uneven
  // steps end part-way through one does not know that file's name.
  const std::vector<std::string>& patterns =
    run.velocityPatterns.empty() ? std::vector<std::string>{run.speedPattern} : run.velocityPatterns;
  if (run.speedFiles.empty() && lastFileUnnamed(patterns, held, perFile))
    fields.fail(run.velocityPatterns.empty() ? "files.speed" : "files.velocity",
                "{last} names a file by the last of the " + std::to_string(perFile) +
                  " saved steps it holds (speed.steps_per_file), but the run's " + std::to_string(held.size()) +
                  " uneven" + heldWhat + " end part-way through file " + std::to_string(speedFiles) + ", after step " +
                  std::to_string(held.back()) + ": the run's steps must fill whole files, a multiple of " +
                  std::to_string(perFile) + ", or be evenly spaced");
  if (!run.speedFiles.empty() && run.speedFiles.size() != speedFiles)
    fields.fail("files.speed", std::to_string(run.speedFiles.size()) + " file names for " +
                                 std::to_string(held.size()) + heldWhat +
                                 (perFile > 1 ? ", " + std::to_string(perFile) + " a file (" +
                                                  std::to_string(speedFiles) + " files)"
                                              : std::string()));
  // No two files of the run may be one: two steps or components would be
  // read from the same bytes.
  std::map<std::string, std::string> seen;
  for (size_t i = 0; i < held.size(); i += perFile) {
    const std::vector<std::string> names = run.volumeNames(i);
    for (size_t c = 0; c < names.size(); ++c) {
      const std::string& name = names[c];
      const std::string step = std::to_string(held[i]);
      const std::string what = names.size() > 1 ? "step " + step + " (" + "xyz"[c] + ")" : step;
      const auto [at, fresh] = seen.emplace(name, what);
      if (!fresh)
        fields.fail(run.velocityPatterns.empty() ? "files.speed" : "files.velocity",
                    (names.size() > 1 ? "" : "steps ") + at->second + " and " + what + " would both be read from " +
                      shortText(name));
    }
  }
}

std::string filesSectionText(const RunDescription& run)
{
  std::string out = "[files]\nmesh = " + tomlText(run.meshFile) + "\n";
  if (!run.velocityPatterns.empty())
    out += "velocity = " + quotedList(run.velocityPatterns) + "\n";
  else if (run.speedFiles.empty())
    out += "speed = " + tomlText(run.speedPattern) + "\n";
  else
    out += "speed = " + quotedList(run.speedFiles) + "\n";
  return out + "border = " + tomlText(run.borderFile) + "\n";
}
