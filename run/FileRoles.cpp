#include "FileRoles.h"

#include "PlaneSet.h"
#include "SavedData.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A role: what the messages call it, its run-file field, the path, and
// the variable (NetCDF) or dataset (HDF5) it is read from, if any.
struct Role {
  std::string what, field, path, variable;
};

// One file may hold the mesh and the speed as variables of their own;
// any other two roles in it would read the same bytes.
bool clash(const Role& a, const Role& b)
{
  return a.variable.empty() || b.variable.empty() || a.variable == b.variable;
}

// What tells files apart: the device and inode of one that is there (the
// same through every link and spelling), else its path made absolute and
// normal. stat() opens nothing, so a named pipe cannot hang it.
std::pair<std::string, std::pair<dev_t, ino_t>> identityOf(const std::string& path)
{
  struct stat facts;
  if (::stat(path.c_str(), &facts) == 0)
    return {"", {facts.st_dev, facts.st_ino}};
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  return {(error ? fs::path(path) : absolute).lexically_normal().string(), {0, 0}};
}

std::vector<Role> rolesOf(const RunDescription& run)
{
  std::vector<Role> roles{{"the border", "files.border", run.path(run.borderFile), ""}};
  if (run.hasMesh())
    roles.insert(roles.begin(), {"the mesh", "files.mesh", run.path(run.meshFile), run.meshLayout.variable});
  const bool components = !run.velocityPatterns.empty();
  const std::string field = components ? "files.velocity" : "files.speed";
  const size_t perFile = size_t(run.speedLayout.stepsPerFile);
  const std::vector<int>& held = run.volumeStepList();
  for (size_t i = 0; i < held.size(); i += perFile) {
    const std::vector<std::string> names = run.volumeNames(i);
    const std::string step = "step " + std::to_string(held[i]);
    for (size_t c = 0; c < names.size(); ++c)
      roles.push_back({components ? step + " (" + "xyz"[c] + ")" : step, field, run.path(names[c]),
                       run.speedLayout.variable});
  }
  size_t sections = 0;
  for (const PlaneSet& set : run.planeSets) {
    const bool surface = set.holds == PlaneHolds::Surface;
    const std::string table = surface ? "surface" : "sections[" + std::to_string(++sections) + "]";
    const std::string setField = table + (set.velocityPatterns.empty() ? ".speed" : ".velocity");
    const std::string plane = surface ? "the surface" : "the section at " + sectionPlaceText(run, set.axis, set.index);
    const std::vector<int>& steps = planeSteps(run, set);
    for (size_t file = 0; file * size_t(set.layout.stepsPerFile) < steps.size(); ++file) {
      const std::vector<std::string> names = planeNames(run, set, file);
      const std::string step = plane + " of step " + std::to_string(steps[file * size_t(set.layout.stepsPerFile)]);
      for (size_t c = 0; c < names.size(); ++c)
        roles.push_back({names.size() > 1 ? step + " (" + "xyz"[c] + ")" : step, setField, run.path(names[c]),
                         set.layout.variable});
    }
  }
  return roles;
}

} // namespace

std::vector<RoleClash> fileRoleClashes(const RunDescription& run)
{
  std::vector<RoleClash> clashes;
  std::map<std::pair<std::string, std::pair<dev_t, ino_t>>, std::vector<Role>> seen;
  for (const Role& role : rolesOf(run)) {
    std::vector<Role>& before = seen[identityOf(role.path)];
    const auto met = std::find_if(before.begin(), before.end(), [&](const Role& r) { return clash(r, role); });
    if (met != before.end()) {
      const Role& first = *met;
      const std::string named = first.path == role.path ? first.path : first.path + " (as " + role.path + ")";
      clashes.push_back({first.field, named + ": one file named as " + first.what + " (" + first.field + ") and as " +
                                       role.what + " (" + role.field + "): each is read from a file of its own"});
    }
    before.push_back(role);
  }
  return clashes;
}
