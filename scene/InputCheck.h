// Checks of the input files, made before anything is drawn or recorded from
// them, so that a bad file is reported instead of recorded.
#pragma once

#include <stdexcept>
#include <string>

// An input file that is missing or not what it must be; the message names
// the file and the problem.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct RunDescription;

// A volume file must exist and hold exactly the bytes of the run's grid
// (without a run, the default grid's volumeFileBytes).
void checkVolumeFile(const std::string& path);
void checkVolumeFile(const std::string& path, const RunDescription& run);

// The border file must exist and read as a border (see BorderFile.h).
void checkBorderFile(const std::string& path);
