#include "InputCheck.h"

#include "BorderFile.h"
#include "Grid.h"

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
  const struct stat info = statOrThrow(path);
  if (info.st_size != volumeFileBytes)
    throw InputError(path + ": " + std::to_string(info.st_size) + " bytes, expected " +
                     std::to_string(volumeFileBytes) +
                     " (750 x 375 x 100 big-endian floats)");
}

void checkBorderFile(const std::string& path)
{
  readBorderFile(path);
}
