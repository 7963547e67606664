// The tables of the two file sets' layouts: [values] holds what the mesh's
// and the speed's files share, [mesh] and [speed] what differs for each,
// and the rest each set needs. The format's own keys are read and written
// by its row (InputFormat.h).
#include "Sections.h"

#include "ColourMapNames.h"
#include "InputFormat.h"
#include "TomlText.h"

#include <algorithm>

namespace {

// The keys of a table that may hold a layout: its own, then every
// format's.
std::vector<std::string> withLayoutKeys(std::vector<std::string> own)
{
  for (const std::string& key : layoutKeyNames())
    own.push_back(key);
  return own;
}

// A table's layout keys as a format reads them.
class TableKeys : public LayoutKeys {
public:
  explicit TableKeys(const RunTable& table) : table(table) {}
  bool given(const char* key) const override { return table.given(key); }
  void text(const char* key, std::string& into) override { table.text(key, into); }
  void whole(const char* key, long long& into) override { table.whole(key, into); }
  [[noreturn]] void fail(const char* key, const std::string& problem) override { table.fail(key, problem); }

private:
  const RunTable& table;
};

// Reads the layout keys a table gives over layout: the format, its
// variable, then the format's own keys; a format whose files describe
// themselves refuses the others'.
void readLayout(RunFileFields& fields, const RunTable& table, VolumeLayout& layout)
{
  std::string name = layout.formatName();
  table.text("format", name);
  const InputFormat* format = findInputFormat(name);
  if (!format)
    table.fail("format", "expected " + inputFormatList() + ", not " + shortText(name));
  layout.format = format;
  table.text("variable", layout.variable);
  fields.bound(table.name() + ".variable", layout.variable.size(), "bytes", 256, "a variable's name");
  if (format->describedBy()) {
    const std::vector<const char*> own = format->keys();
    for (const std::string& key : layoutKeyNames())
      if (key != "format" && key != "variable" && table.given(key.c_str()) &&
          std::find(own.begin(), own.end(), key) == own.end())
        table.fail(key, std::string(format->describedBy()) + " describe their values themselves");
  }
  TableKeys keys(table);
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

// What the two file sets share, as [values] states it.
VolumeLayout sharedLayout(const RunDescription& run)
{
  VolumeLayout shared = run.speedLayout;
  shared.valuesPerPoint = 1;
  shared.value = 0;
  shared.stepsPerFile = 1;
  return shared;
}

// Fortran splits records over 2 GiB into subrecords, which are not read.
void checkRecordSize(RunFileFields& fields, const RunDescription& run, const std::string& table,
                     const VolumeLayout& layout)
{
  const long long bytes = layout.recordBytes(run.samplesPerVolume());
  if (layout.recordMarkers && bytes > maximumRecordBytes)
    fields.fail(run.lines.count(table + ".records") ? table + ".records" : "values.records",
                "a volume of " + std::to_string(bytes) +
                  " bytes is more than a Fortran record of 2 GiB holds (such records are split into subrecords, "
                  "which are not read)");
}

} // namespace

void readValuesSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable values = fields.table("values", layoutKeyNames());
  VolumeLayout common;
  readLayout(fields, values, common);
  run.meshLayout = run.speedLayout = common;
}

std::string valuesSectionText(const RunDescription& run)
{
  return "[values]\n" + layoutText(sharedLayout(run), VolumeLayout(), true);
}

void readMeshSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable mesh = fields.table("mesh", withLayoutKeys({"basin_level", "quantity"}));
  mesh.number("basin_level", run.basinLevel);
  mesh.text("quantity", run.meshQuantity);
  fields.bound("mesh.quantity", run.meshQuantity.size(), "bytes", 16, "a quantity's name");
  readLayout(fields, mesh, run.meshLayout);
  checkRecordSize(fields, run, "mesh", run.meshLayout);
}

std::string meshSectionText(const RunDescription& run)
{
  VolumeLayout own = run.meshLayout;
  own.stepsPerFile = 1;
  std::string out = "[mesh]\nbasin_level = " + numberText(run.basinLevel) + "\n" + layoutText(own, sharedLayout(run));
  if (run.meshLayout.format->namesQuantity())
    out += "quantity = " + tomlText(run.meshQuantity) + "\n";
  return out;
}

void readFileNumbering(const RunTable& table, VolumeLayout& layout, int& firstFileNumber)
{
  long long stepsPerFile = 1, firstFile = 0;
  table.whole("steps_per_file", stepsPerFile);
  if (stepsPerFile < 1 || stepsPerFile > maximumSavedSteps)
    table.fail("steps_per_file", "expected from 1 to " + std::to_string(maximumSavedSteps) + " saved steps a file");
  layout.stepsPerFile = int(stepsPerFile);
  table.whole("first_file", firstFile);
  if (firstFile < 0 || firstFile > 1000000000)
    table.fail("first_file", "expected the first file's number, from 0 to 1000000000");
  firstFileNumber = int(firstFile);
}

void readSpeedSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable speed =
    fields.table("speed", withLayoutKeys({"range", "unit", "colors", "steps_per_file", "first_file", "horizontal"}));
  readLayout(fields, speed, run.speedLayout);
  readFileNumbering(speed, run.speedLayout, run.firstFileNumber);
  checkRecordSize(fields, run, "speed", run.speedLayout);

  // The horizontal speed is of components: [files] names them.
  bool horizontal = false;
  speed.flag("horizontal", horizontal);
  if (horizontal)
    run.speedFrom = SpeedFrom::Horizontal;

  speed.text("unit", run.speedUnit);
  fields.bound("speed.unit", utf8Characters(run.speedUnit), "characters", maximumUnitCharacters, "a unit");
  if (const auto range = speed.numbers("range", 2, false, "two numbers [low, high]"); !range.empty()) {
    if (!(range[0] > 0 && range[1] > range[0]))
      speed.fail("range", "the scale is logarithmic: expected 0 < low < high");
    std::copy(range.begin(), range.end(), run.speedRange);
  }
  speed.text("colors", run.colours);
  if (const std::string problem = colourMapProblem(run.colours, run.speedUnit); !problem.empty())
    speed.fail("colors", problem);
}

std::string speedSectionText(const RunDescription& run)
{
  std::string out = "[speed]\nrange = [" + numberText(run.speedRange[0]) + ", " + numberText(run.speedRange[1]) +
                    "]\nunit = " + tomlText(run.speedUnit) + "\n";
  VolumeLayout own = run.speedLayout;
  own.stepsPerFile = 1;
  out += layoutText(own, sharedLayout(run));
  if (run.speedLayout.stepsPerFile > 1)
    out += "steps_per_file = " + std::to_string(run.speedLayout.stepsPerFile) + "\n";
  if (run.firstFileNumber != 0)
    out += "first_file = " + std::to_string(run.firstFileNumber) + "\n";
  if (run.speedFrom == SpeedFrom::Horizontal)
    out += "horizontal = true\n";
  if (run.colours != "default")
    out += "colors = " + tomlText(run.colours) + "\n";
  return out;
}

void readTableLayout(RunFileFields& fields, const RunTable& table, VolumeLayout& layout)
{
  readLayout(fields, table, layout);
}

std::string tableLayoutText(const VolumeLayout& layout, const RunDescription& run)
{
  return layoutText(layout, sharedLayout(run));
}

VolumeLayout valuesLayout(const RunDescription& run)
{
  return sharedLayout(run);
}

std::vector<std::string> keysWithLayout(std::vector<std::string> own)
{
  return withLayoutKeys(std::move(own));
}
