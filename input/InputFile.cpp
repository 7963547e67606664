#include "InputFile.h"

#include "InputError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::InputFile(const std::string& path)
  : path(path), descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)),
    error(descriptor < 0 ? errno : 0)
{
  struct stat info {};
  if (descriptor < 0)
    return;
  if (::fstat(descriptor, &info) != 0) {
    error = errno;
    ::close(descriptor);
    descriptor = -1;
    return;
  }
  mode = info.st_mode;
  regular = S_ISREG(info.st_mode);
  bytes = regular ? (long long)info.st_size : 0;
}

std::string InputFile::problem() const
{
  if (!isOpen())
    return std::string("cannot open: ") + std::strerror(error);
  if (!regular)
    return kind() + ", not a regular file";
  return "";
}

void InputFile::requireRegular() const
{
  if (const std::string why = problem(); !why.empty())
    throw InputError(path + ": " + why);
}

long long regularInputSize(const std::string& path)
{
  const InputFile file(path);
  file.requireRegular();
  return file.size();
}

InputFile::~InputFile()
{
  if (descriptor >= 0)
    ::close(descriptor);
}

bool readAt(int fd, long long offset, void* into, size_t size, std::string& error, const char* endedEarly)
{
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, static_cast<char*>(into) + done, size - done, off_t(offset + (long long)done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      error = got == 0 ? endedEarly : std::strerror(errno);
      return false;
    }
    done += size_t(got);
  }
  return true;
}

std::string kindOf(mode_t mode)
{
  if (S_ISDIR(mode))
    return "a directory";
  if (S_ISFIFO(mode))
    return "a named pipe (FIFO)";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "a file of an unknown kind";
}
