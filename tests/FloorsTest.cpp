// The program's folders stand on each other in one order, from the system
// up to the programs: a folder includes its own headers and those of the
// folders below it, never one above or beside it, and no unit (X.h with
// X.cpp) includes, directly or through others, a unit that includes it
// back (the desktop's shell aside, below). The tools and the tests stand
// above everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The floors from the ground up; folders on one floor do not include each
// other.
const std::vector<std::vector<std::string>> floors = {
  {"platform"},
  {"options", "movie"},
  {"input"},
  {"run"},
  {"scene"},
  {"sequences"},
  {"story"},
  {"record"},
  {"presentation"},
  {"cli"},
  {"app"},
};

struct Problems {
  std::vector<std::string> upward; // "run/X.cpp includes scene/Y.h"
  std::vector<std::string> circles; // "a/X -> b/Y -> a/X"
  size_t files = 0, includes = 0;   // what was looked at
};

// The desktop's shell follows its framework, where the application, its
// documents and their windows know each other by design: its units are
// held to the floors but not to the circles.
const std::string shell = "app";

int floorOf(const std::string& folder)
{
  for (size_t i = 0; i < floors.size(); ++i)
    if (std::count(floors[i].begin(), floors[i].end(), folder))
      return int(i);
  return -1;
}

bool isSource(const fs::path& p)
{
  const std::string e = p.extension().string();
  return e == ".h" || e == ".cpp";
}

// Checks the sources under root (relative names: "scene/Scene.cpp").
Problems checkFloors(const fs::path& root)
{
  Problems out;
  std::vector<std::string> files; // relative, generic form
  for (const auto& folder : floors)
    for (const std::string& name : folder) {
      if (!fs::is_directory(root / name))
        continue;
      for (const auto& entry : fs::recursive_directory_iterator(root / name))
        if (entry.is_regular_file() && isSource(entry.path()))
          files.push_back(fs::relative(entry.path(), root).generic_string());
    }
  std::sort(files.begin(), files.end());
  out.files = files.size();

  // Headers are included by their bare name or a path below a folder that
  // is on the include path: a name is the file whose path ends in it,
  // preferring the includer's own folder.
  auto topOf = [](const std::string& file) { return file.substr(0, file.find('/')); };
  auto resolve = [&](const std::string& from, const std::string& name) -> std::string {
    std::vector<std::string> found;
    for (const std::string& f : files)
      if (f == name || (f.size() > name.size() && f.compare(f.size() - name.size(), name.size(), name) == 0 &&
                        f[f.size() - name.size() - 1] == '/'))
        found.push_back(f);
    if (found.empty())
      return ""; // a generated or a third party's header
    for (const std::string& f : found)
      if (topOf(f) == topOf(from))
        return f;
    return found.front();
  };
  auto unitOf = [](const std::string& file) { return file.substr(0, file.rfind('.')); };

  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::map<std::string, std::set<std::string>> uses; // unit -> units it includes
  for (const std::string& file : files) {
    std::ifstream in(root / file);
    std::string line;
    std::smatch m;
    uses[unitOf(file)];
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include))
        continue;
      const std::string target = resolve(file, m[1].str());
      if (target.empty())
        continue;
      ++out.includes;
      const std::string a = topOf(file), b = topOf(target);
      if (a != b && floorOf(b) >= floorOf(a))
        out.upward.push_back(file + " includes " + target);
      if (unitOf(target) != unitOf(file) && a != shell)
        uses[unitOf(file)].insert(unitOf(target));
    }
  }

  // Circles: a depth-first walk that meets a unit still on its path.
  std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& unit) {
    state[unit] = 1;
    path.push_back(unit);
    for (const std::string& next : uses[unit]) {
      if (state[next] == 1) {
        std::string circle;
        for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at)
          circle += *at + " -> ";
        out.circles.push_back(circle + next);
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[unit] = 2;
  };
  for (const auto& [unit, targets] : uses)
    if (state[unit] == 0)
      visit(unit);
  return out;
}

std::string joined(const std::vector<std::string>& lines)
{
  std::string out;
  for (const std::string& l : lines)
    out += "  " + l + "\n";
  return out;
}

void write(const fs::path& file, const std::string& text)
{
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

} // namespace

TEST(Floors, TheProgramsFoldersIncludeDownwardOnlyAndInNoCircle)
{
  const Problems p = checkFloors(ONDALUME_SOURCE_DIR);
  // The walk saw the program, not an empty tree.
  ASSERT_GT(p.files, 150u);
  ASSERT_GT(p.includes, 300u);
  EXPECT_TRUE(p.upward.empty()) << "includes that run upward or sideways:\n" << joined(p.upward);
  EXPECT_TRUE(p.circles.empty()) << "units that include each other:\n" << joined(p.circles);
}

// The check itself, on small trees that hold each fault.
TEST(Floors, TheCheckFindsUpwardIncludesAndCircles)
{
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    size_t upward, circles;
  };
  const std::vector<Case> cases = {
    {"downward only",
     {{"scene/Scene.cpp", "#include \"Scene.h\"\n#include \"RunDescription.h\"\n"},
      {"scene/Scene.h", "#include <vector>\n"},
      {"run/RunDescription.h", "#include \"VolumeLayout.h\"\n"},
      {"input/VolumeLayout.h", ""}},
     0, 0},
    {"the run includes the drawing",
     {{"run/RunDescription.cpp", "#include \"ColourMaps.h\"\n"}, {"scene/ColourMaps.h", ""}},
     1, 0},
    {"two folders of one floor",
     {{"movie/FrameEncoder.cpp", "  #  include \"Options.h\"\n"}, {"options/Options.h", ""}},
     1, 0},
    {"a circle of three units in one folder",
     {{"record/A.h", "#include \"B.h\"\n"},
      {"record/B.h", "#include \"C.h\"\n"},
      {"record/C.h", ""},
      {"record/C.cpp", "#include \"C.h\"\n#include \"A.h\"\n"}},
     0, 1},
    {"a header and its source are one unit",
     {{"record/A.h", ""}, {"record/A.cpp", "#include \"A.h\"\n#include \"B.h\"\n"}, {"record/B.h", ""}},
     0, 0},
    {"a path below a folder",
     {{"app/Frame.cpp", "#include \"framework/Frame.h\"\n"}, {"app/framework/Frame.h", "#include \"Grid.h\"\n"},
      {"run/Grid.h", ""}},
     0, 0},
    {"the desktop's shell may go round",
     {{"app/View.h", ""}, {"app/View.cpp", "#include \"App.h\"\n"}, {"app/App.h", ""},
      {"app/App.cpp", "#include \"View.h\"\n"}},
     0, 0},
    {"a bare name is the includer's own folder's first",
     {{"cli/Command.cpp", "#include \"Summary.h\"\n"}, {"cli/Summary.h", ""}, {"app/Summary.h", ""}},
     0, 0},
  };
  for (const Case& c : cases) {
    const fs::path root = fs::path(ONDALUME_TEST_WORK) / "floors" / c.name;
    fs::remove_all(root);
    for (const auto& [file, text] : c.files)
      write(root / file, text);
    const Problems p = checkFloors(root);
    EXPECT_EQ(p.files, c.files.size()) << c.name;
    EXPECT_EQ(p.upward.size(), c.upward) << c.name << "\n" << joined(p.upward);
    EXPECT_EQ(p.circles.size(), c.circles) << c.name << "\n" << joined(p.circles);
  }
}
