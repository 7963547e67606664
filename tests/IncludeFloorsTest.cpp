// The floors of the source tree, read from its include lines: record/ is
// below the command line, the desktop and the presentation and includes
// none of them, the command line includes nothing of the desktop, and
// among the units of record/ and cli/ (X.h with X.cpp) none includes,
// directly or through others, a unit that includes it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A unit by its name: the top-level folder it is in and the units its
// header and source include.
struct Unit {
  std::string folder;
  std::set<std::string> includes;
};
using Units = std::map<std::string, Unit>;

// Every unit of the program's folders (not the tests or the build trees);
// an include names a unit by its header's bare name, as the build finds it.
Units unitsOf(const fs::path& root)
{
  static const std::set<std::string> notProgram{"tests", "cmake", "docs", "packaging", "scripts"};
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)\.h")re");
  Units units;
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string folder = top.path().filename().string();
    if (!top.is_directory() || folder[0] == '.' || folder.rfind("build", 0) == 0 || notProgram.count(folder))
      continue;
    for (const fs::directory_entry& file : fs::recursive_directory_iterator(top.path())) {
      const std::string extension = file.path().extension().string();
      if (extension != ".h" && extension != ".cpp")
        continue;
      Unit& unit = units[file.path().stem().string()];
      unit.folder = folder;
      std::ifstream in(file.path());
      std::smatch match;
      for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, match, include))
          unit.includes.insert(fs::path(match[1].str()).filename().string());
    }
  }
  // Includes of what is not a unit here (VTK's, Qt's, generated headers)
  // do not count.
  for (auto& [name, unit] : units)
    for (auto it = unit.includes.begin(); it != unit.includes.end();)
      it = *it == name || !units.count(*it) ? unit.includes.erase(it) : std::next(it);
  return units;
}

// The units of those folders that reach themselves through their includes.
std::set<std::string> unitsInCircles(const Units& units, const std::set<std::string>& folders)
{
  std::set<std::string> circled;
  for (const auto& [name, unit] : units) {
    if (!folders.count(unit.folder))
      continue;
    std::set<std::string> reached;
    std::vector<std::string> next(unit.includes.begin(), unit.includes.end());
    while (!next.empty()) {
      const std::string at = next.back();
      next.pop_back();
      if (!reached.insert(at).second)
        continue;
      const std::set<std::string>& further = units.at(at).includes;
      next.insert(next.end(), further.begin(), further.end());
    }
    if (reached.count(name))
      circled.insert(name);
  }
  return circled;
}

const Units& sourceTree()
{
  static const Units units = unitsOf(ONDALUME_SOURCE_DIR);
  return units;
}

TEST(IncludeFloors, ACircleIsFoundWhereverItCloses)
{
  const Units units{{"A", {"x", {"B"}}}, {"B", {"x", {"C"}}}, {"C", {"y", {"A"}}},
                    {"D", {"x", {"A"}}}, {"E", {"x", {}}}};
  // C closes the circle from another folder; D leads into it without being in it.
  EXPECT_EQ(unitsInCircles(units, {"x"}), (std::set<std::string>{"A", "B"}));
  EXPECT_EQ(unitsInCircles(units, {"x", "y"}), (std::set<std::string>{"A", "B", "C"}));
}

TEST(IncludeFloors, RecordAndTheCommandLineHaveNoCircle)
{
  std::map<std::string, int> unitsPerFolder;
  for (const auto& [name, unit] : sourceTree())
    ++unitsPerFolder[unit.folder];
  ASSERT_GT(unitsPerFolder["record"], 0) << "no units read from " << ONDALUME_SOURCE_DIR << "/record";
  ASSERT_GT(unitsPerFolder["cli"], 0) << "no units read from " << ONDALUME_SOURCE_DIR << "/cli";
  for (const std::string& name : unitsInCircles(sourceTree(), {"record", "cli"}))
    ADD_FAILURE() << sourceTree().at(name).folder << "/" << name << " includes, through others, itself";
}

TEST(IncludeFloors, AFolderIncludesNothingOfTheFloorsAboveIt)
{
  const struct {
    std::string folder;
    std::set<std::string> above;
  } floors[] = {
    {"record", {"cli", "app", "presentation"}},
    {"presentation", {"cli", "app"}},
    {"cli", {"app"}},
  };
  for (const auto& floor : floors)
    for (const auto& [name, unit] : sourceTree()) {
      if (unit.folder != floor.folder)
        continue;
      for (const std::string& included : unit.includes) {
        const std::string& where = sourceTree().at(included).folder;
        EXPECT_FALSE(floor.above.count(where))
          << floor.folder << "/" << name << " includes " << where << "/" << included;
      }
    }
}

} // namespace
