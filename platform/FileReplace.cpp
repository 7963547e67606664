#include "FileReplace.h"

#include "TemporaryFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

FileReplacement::FileReplacement(std::string target) : target_(std::move(target))
{
  const std::string suffix = ".partial";
  const std::string pattern = target_ + ".XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), int(suffix.size()));
  if (fd < 0) {
    error_ = std::error_code(errno, std::generic_category());
    return;
  }
  // mkstemps makes the file private; the finished file gets the usual
  // permissions of a new file.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  temporary_ = name.data();
  rememberTemporaryFile(temporary_);
}

FileReplacement::~FileReplacement()
{
  discard();
}

bool FileReplacement::write(const void* data, size_t size)
{
  if (temporary_.empty()) {
    if (!error_)
      error_ = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  const int fd = ::open(temporary_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) {
    error_ = std::error_code(errno, std::generic_category());
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t put = ::write(fd, bytes + done, size - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0) {
      error_ = std::error_code(errno, std::generic_category());
      ::close(fd);
      return false;
    }
    done += size_t(put);
  }
  // A file system may report a full disk only when the file is closed.
  if (::close(fd) != 0) {
    error_ = std::error_code(errno, std::generic_category());
    return false;
  }
  return true;
}

bool FileReplacement::commit()
{
  if (temporary_.empty()) {
    if (!error_)
      error_ = std::make_error_code(std::errc::no_such_file_or_directory);
    return false;
  }
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    // The reason is kept before the clean-up can change errno.
    error_ = std::error_code(errno, std::generic_category());
    discard();
    return false;
  }
  forgetTemporaryFile(temporary_);
  temporary_.clear();
  return true;
}

void FileReplacement::discard()
{
  if (temporary_.empty())
    return;
  ::unlink(temporary_.c_str());
  forgetTemporaryFile(temporary_);
  temporary_.clear();
}
