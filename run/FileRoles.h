// Each file of a run in one role: the mesh, the border, or the speed of
// the steps it holds. Two roles met in one file (named alike, or spelled
// another way: "./", "..", a link) would read one file's bytes as
// another's, and every size still agrees: the basins are then drawn from
// a speed, or a step from the mesh.
#pragma once

#include "RunDescription.h"

#include <string>
#include <vector>

// A file met in a second role: the run file's field of its first role
// (the mesh's or the border's, where one of them is met again) and the
// message, which names the file and both roles.
struct RoleClash {
  std::string field, message;
};

// Every second role a file of the run is named in (the mesh first, then
// the border, then the steps in order). One file may hold the mesh and the
// speed when each is a variable of its own (NetCDF, HDF5). Files that do
// not exist are told apart by their paths.
std::vector<RoleClash> fileRoleClashes(const RunDescription& run);
