#include "FileReplace.h"

#include "TemporaryFiles.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const std::string suffix = ".partial";

// This host's name with only letters, digits and dashes, so that it splits
// off a temporary's name at its dots.
std::string hostTag()
{
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0)
    return "host";
  std::string tag;
  for (const char* c = name; *c; ++c)
    tag += std::isalnum(static_cast<unsigned char>(*c)) || *c == '-' ? *c : '-';
  return tag.empty() ? "host" : tag;
}

// "PID@HOST": whose temporary it is.
std::string ownerTag()
{
  return std::to_string(::getpid()) + "@" + hostTag();
}

} // namespace

FileReplacement::FileReplacement(std::string target) : target_(std::move(target))
{
  const std::string pattern = target_ + "." + ownerTag() + ".XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = makeRememberedTemporaryFile(name.data(), int(suffix.size()));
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

namespace {

// The temporaries in the directory (NAME.PID@HOST.XXXXXX.partial) of this
// host whose process number owner takes, removed; their paths.
std::vector<std::string> removeTemporaries(const std::string& directory, const std::function<bool(pid_t)>& owner)
{
  const std::string host = hostTag();
  std::vector<std::string> removed;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory.empty() ? "." : directory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= suffix.size() + 7 || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string stem = name.substr(0, name.size() - suffix.size() - 7); // without .XXXXXX.partial
    if (name[stem.size()] != '.')
      continue;
    const size_t dot = stem.rfind('.');
    const size_t at = stem.find('@', dot == std::string::npos ? 0 : dot);
    if (dot == std::string::npos || at == std::string::npos || stem.substr(at + 1) != host)
      continue;
    const std::string pid = stem.substr(dot + 1, at - dot - 1);
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (owner(pid_t(std::stol(pid))) && std::filesystem::remove(entry.path(), error))
      removed.push_back(entry.path().string());
  }
  return removed;
}

} // namespace

std::vector<std::string> removeStaleTemporaries(const std::string& directory)
{
  // Those whose process is gone: not alive, nor one of that number.
  return removeTemporaries(directory, [](pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; });
}

std::vector<std::string> removeTemporariesOf(const std::string& directory, int pid)
{
  return removeTemporaries(directory, [pid](pid_t owner) { return owner == pid_t(pid); });
}
