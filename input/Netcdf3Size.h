// The size a NetCDF-3 file (the classic, 64-bit offset and CDF-5 forms)
// declares in its header: where its last variable's values end. The
// library reads a file cut short as if its missing values were zeros, so
// the file's size is checked against this before anything is read.
#pragma once

#include <string>

struct Netcdf3Size {
  bool known = false; // a NetCDF-3 file whose header was read
  unsigned long long declared = 0, actual = 0;
  // A NetCDF-3 file whose header does not hold together (a list, a name
  // or a value running past the end of the file, a type or a dimension it
  // does not have): what is wrong. The library is not handed such a
  // header: some of them crash it.
  std::string damage;
};

// Not known for a file of another format, a file being written
// ("streaming", its number of records not yet set) or a header longer
// than 64 MiB (the library then reads it).
Netcdf3Size netcdf3SizeOf(const std::string& path);
