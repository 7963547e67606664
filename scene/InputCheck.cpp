#include "InputCheck.h"

#include "BorderFile.h"
#include "Grid.h"
#include "RunDescription.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
struct stat statOrThrow(const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw InputError(path + ": cannot open: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    throw InputError(path + ": not a regular file");
  return info;
}
}

void checkVolumeFile(const std::string& path)
{
  checkVolumeFile(path, defaultRun(""));
}

void checkVolumeFile(const std::string& path, const RunDescription& run)
{
  const struct stat info = statOrThrow(path);
  if (info.st_size != run.volumeBytes())
    throw InputError(path + ": " + std::to_string(info.st_size) + " bytes, expected " +
                     std::to_string(run.volumeBytes()) + " (" + std::to_string(run.samples[0]) + " x " +
                     std::to_string(run.samples[1]) + " x " + std::to_string(run.samples[2]) +
                     (run.bigEndian ? " big" : " little") + "-endian floats)");
}

void checkBorderFile(const std::string& path)
{
  readBorderFile(path);
}
