// The size a NetCDF-3 file (the classic, 64-bit offset and CDF-5 forms)
// declares in its header: where its last variable's values end. The
// library reads a file cut short as if its missing values were zeros, so
// the file's size is checked against this before anything is read.
#pragma once

#include <string>

struct Netcdf3Size {
  bool known = false; // a NetCDF-3 file whose header was read
  unsigned long long declared = 0, actual = 0;
};

// Not known for a file of another format, a file being written
// ("streaming", its number of records not yet set) or a header that cannot
// be read (the library then tells what is wrong).
Netcdf3Size netcdf3SizeOf(const std::string& path);
