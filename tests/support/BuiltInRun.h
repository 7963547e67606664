// The built-in run's measures and file names under short names, taken from
// its description, for tests that work on the demo data set or make files
// of the built-in grid.
#pragma once

#include "InputCheck.h"
#include "BorderFile.h"
#include "RunDescription.h"

#include <string>

namespace built_in {
inline const RunDescription& run()
{
  static const RunDescription builtIn = defaultRun("");
  return builtIn;
}
} // namespace built_in

inline const int gridLastX = built_in::run().last(0);
inline const int gridLastY = built_in::run().last(1);
inline const int gridLastZ = built_in::run().last(2);
inline const int gridSizeX = gridLastX + 1;
inline const int gridSizeY = gridLastY + 1;
inline const int gridSizeZ = gridLastZ + 1;
inline const double gridSpacing = built_in::run().spacing;
inline const double* const gridOrigin = built_in::run().origin;
inline const long long volumeFileBytes = built_in::run().volumeBytes();
inline const std::string meshFileName = built_in::run().meshFile;
inline const std::string borderFileName = built_in::run().borderFile;

// The speed volume's name of a step of the built-in run's pattern.
inline std::string timeStepName(int step)
{
  RunDescription run = built_in::run();
  run.steps = {step};
  return run.speedName(0);
}

inline std::string dataFile(const std::string& dataDirectory, const std::string& name)
{
  return dataDirectory + "/" + name;
}

inline std::string timeStepFileName(const std::string& dataDirectory, int step)
{
  return dataFile(dataDirectory, timeStepName(step));
}

// The checks for the built-in grid.
inline void checkVolumeFile(const std::string& path)
{
  checkVolumeFile(path, built_in::run());
}

inline void checkBorderFile(const std::string& path)
{
  readBorderFile(path);
}
