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

// A volume file must exist and hold exactly volumeFileBytes bytes.
void checkVolumeFile(const std::string& path);

// The border file must exist and read as a border (see BorderFile.h).
void checkBorderFile(const std::string& path);
