// Where the input files are read from when no data directory is named.
#pragma once

#include <string>

// The build-time default of --data.
std::string defaultDataDirectory();
