// [[sections]]: vertical planes saved as files of their own, as the codes
// save them for movies beside few volumes or none. Each stands at a grid
// index of x or y and is named and laid out as the surface's files are,
// one sample thick across the plane, every decimate-th point kept.
#include "Sections.h"

#include "SavedData.h"

#include <cmath>

namespace {
const char* const placeWhat = "give where the section stands as one of x, y (metres) or x_index, y_index";

// The grid index the section stands at along axis, from metres or an index.
int sectionIndex(const RunDescription& run, const RunTable& table, int axis)
{
  const std::string name(axis == 0 ? "x" : "y");
  const std::string indexKey = name + "_index";
  const double last = run.samples[axis] - 1;
  if (table.given(indexKey.c_str())) {
    long long index = 0;
    table.whole(indexKey.c_str(), index);
    if (index < 0 || index > last)
      table.fail(indexKey, "index " + std::to_string(index) + " is outside the grid: expected 0 to " +
                             std::to_string((long long)last));
    return int(index);
  }
  double metres = 0;
  table.number(name.c_str(), metres);
  const double at = (metres - run.origin[axis]) / run.spacing;
  char text[192];
  if (at < -1e-6 || at > last + 1e-6) {
    std::snprintf(text, sizeof text, "%g m is outside the grid: expected %g to %g m", metres, run.origin[axis],
                  run.origin[axis] + last * run.spacing);
    table.fail(name, text);
  }
  // A plane saved by the codes stands on grid points: one between them
  // is a mistake of the run file, not a plane to interpolate.
  if (std::fabs(at - std::round(at)) > 1e-6) {
    std::snprintf(text, sizeof text, "%g m is not on a grid point: the nearest are %g and %g m (spacing %g m)",
                  metres, run.origin[axis] + std::floor(at) * run.spacing,
                  run.origin[axis] + std::ceil(at) * run.spacing, run.spacing);
    table.fail(name, text);
  }
  return int(std::round(at));
}
} // namespace

void readSectionsSection(RunFileFields& fields, RunDescription& run)
{
  const toml::node* sections = fields.root.get("sections");
  if (!sections)
    return;
  const toml::array* list = sections->as_array();
  if (!list || !list->is_array_of_tables())
    fields.fail("sections", "expected [[sections]] tables, each with x or y and the files' speed",
                int(sections->source().begin.line));
  for (size_t i = 0; i < list->size(); ++i) {
    const std::string name = "sections[" + std::to_string(i + 1) + "]";
    const RunTable table = fields.tableOf(name, *(*list)[i].as_table(), planeTableKeys({"x", "y", "x_index",
                                                                                        "y_index"}));
    const int given = int(table.given("x")) + table.given("y") + table.given("x_index") + table.given("y_index");
    if (given != 1)
      fields.fail(given ? name + (table.given("x") ? ".x" : table.given("y") ? ".y" : ".x_index") : name, placeWhat,
                  run.lines[name]);
    PlaneSet set;
    set.holds = PlaneHolds::Section;
    set.axis = table.given("x") || table.given("x_index") ? 0 : 1;
    set.index = sectionIndex(run, table, set.axis);
    readPlaneFiles(fields, table, run, set, "the section");
    // Along the plane: y or x, then z.
    const int axes[2] = {1 - set.axis, 2};
    readPlaneDecimation(run, table, set, axes,
                        set.axis == 0 ? "two whole numbers [dy, dz]" : "two whole numbers [dx, dz]");
    finishPlaneFiles(run, table, set, "the section");
    run.planeSets.push_back(set);
  }
}

std::string sectionsSectionText(const RunDescription& run)
{
  std::string out;
  for (const PlaneSet& set : run.planeSets) {
    if (set.holds != PlaneHolds::Section)
      continue;
    // The index, exact, where metres would be rounded in writing.
    out += std::string(out.empty() ? "" : "\n") + "[[sections]]\n# " + sectionPlaceText(run, set.axis, set.index) +
           "\n" + (set.axis == 0 ? "x_index = " : "y_index = ") + std::to_string(set.index) + "\n" +
           planeFilesText(run, set);
  }
  return out;
}
