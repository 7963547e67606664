// The addresses and lengths of an HDF5 file's root group, checked before
// the library is handed the file: a damaged address or length there (a
// local heap's, a group's B-tree child's) makes the library read far out
// of its buffers and crash rather than fail. Files of the first superblock
// versions (0 and 1, the library's default) are checked: their superblock,
// the root group's object header and its symbol table (B-tree nodes,
// symbol nodes and local heap). Newer superblocks are left to the library.
#pragma once

#include <string>

// What is wrong ("the root group's local heap lies beyond the file's 6216
// bytes"), or "" when nothing that is checked is (and for a file that is
// not HDF5, or of a newer superblock).
std::string hdf5StructureDamage(const std::string& path);
