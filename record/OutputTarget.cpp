#include "OutputTarget.h"

#include "FileReplace.h"
#include "Manifest.h"
#include "Options.h"
#include "ShownText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string lowerCase(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The path with every link and "." or ".." resolved as far as it exists.
std::string resolved(const std::string& path)
{
  std::error_code error;
  const fs::path real = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::absolute(path).lexically_normal().string() : real.string();
}

// Where a link leads, link after link, even when the last one leads to
// nothing yet (the file is then made there); OutputError on a loop.
std::string followLinks(const std::string& path, const std::function<void(const std::string&)>& refuse)
{
  fs::path at = fs::absolute(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(at, error)))
      return resolved(at.string());
    const fs::path to = fs::read_symlink(at, error);
    if (error)
      refuse(error.message());
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  refuse(std::strerror(ELOOP));
  return path;
}

// A file as it is met however it is spelled: its path with links, "." and
// ".." resolved, and its device and inode when it exists (a hard link).
struct FileIdentity {
  std::string path;
  dev_t device = 0;
  ino_t inode = 0;
  bool exists = false;
};

FileIdentity identityOf(const std::string& path)
{
  FileIdentity id;
  id.path = resolved(path);
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
  return a.path == b.path || (a.exists && b.exists && a.device == b.device && a.inode == b.inode);
}

// The first of taken that file is, or nullptr.
const std::string* takenAs(const std::string& file, const std::vector<std::string>& taken,
                           const std::vector<FileIdentity>& identities)
{
  const FileIdentity id = identityOf(file);
  for (size_t i = 0; i < taken.size(); ++i)
    if (sameFile(id, identities[i]))
      return &taken[i];
  return nullptr;
}

std::vector<FileIdentity> identitiesOf(const std::vector<std::string>& paths)
{
  std::vector<FileIdentity> identities;
  identities.reserve(paths.size());
  for (const std::string& path : paths)
    identities.push_back(identityOf(path));
  return identities;
}

} // namespace

void checkNoOutputIsAnInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                            const std::string& remedy)
{
  const std::vector<FileIdentity> identities = identitiesOf(inputs);
  for (const std::string& output : outputs)
    if (const std::string* input = takenAs(output, inputs, identities))
      throw OutputError(output + ": cannot be written: that is " + *input +
                        ", which this recording reads (" + remedy + ")");
}

void makeOutputDirectory(const std::string& dir)
{
  if (dir.empty())
    return;
  struct stat info {};
  if (::lstat(dir.c_str(), &info) == 0 || errno != ENOENT)
    return;
  if (::mkdir(dir.c_str(), 0777) == 0)
    std::fprintf(stderr, "made the output directory %s\n", shownText(dir).c_str());
}

void checkOutputDirectory(const std::string& dir)
{
  const std::string shown = dir.empty() ? std::filesystem::current_path().string() : dir;
  struct stat info {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &info) != 0)
    throw OutputError(shown + (errno == ENOENT ? ": output directory " : ": output directory: ") +
                      (errno == ENOENT ? std::string("does not exist") : std::string(std::strerror(errno))));
  if (!S_ISDIR(info.st_mode))
    throw OutputError(shown + ": not a directory (--output names the directory for the movies)");
  if (::access(dir.empty() ? "." : dir.c_str(), W_OK) != 0)
    throw OutputError(shown + ": cannot write movies here: " + std::strerror(errno));
  const std::string manifest = (dir.empty() ? "." : dir) + "/" + Manifest::fileName;
  if (::lstat(manifest.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
    throw OutputError(manifest + ": not a file: the record of the movies written here cannot be kept (remove it)");
}

std::string checkOutputTarget(const std::string& path, const OutputTarget& target,
                              const std::vector<std::string>& taken)
{
  if (path.empty())
    throw options::UsageError(target.option + " needs a file name");
  const auto refuse = [&](const std::string& why) {
    throw OutputError(path + ": cannot write " + target.what + ": " + why);
  };
  if (!target.extension.empty()) {
    const std::string name = fs::path(path).filename().string();
    if (name.size() <= target.extension.size() ||
        lowerCase(name.substr(name.size() - target.extension.size())) != target.extension)
      // Named whole, as a path can be (a longer word is cut).
      throw options::UsageError(target.option + " " + (path.size() < PATH_MAX ? path : options::shownWord(path)) +
                                ": " + target.what +
                                " is written as a " + target.extension + " file; give a name ending in " +
                                target.extension);
  }

  // A link is followed: the file it points to is written.
  std::string file = path;
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    file = followLinks(path, refuse);
  if (::stat(file.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode))
      refuse(std::strerror(EISDIR));
    if (!S_ISREG(info.st_mode))
      refuse("not a regular file (a device, fifo or socket is never replaced)");
  } else if (errno != ENOENT && errno != ENOTDIR) {
    refuse(std::strerror(errno)); // a missing or wrong folder is told below
  }

  if (const std::string* other = takenAs(file, taken, identitiesOf(taken)))
    refuse("that is " + *other + ", which this recording reads or writes");

  const fs::path parent = fs::path(file).parent_path();
  if (!parent.empty()) {
    std::error_code error;
    const fs::file_status status = fs::status(parent, error);
    if (status.type() == fs::file_type::not_found)
      refuse(parent.string() + " does not exist");
    if (!fs::is_directory(status))
      refuse(parent.string() + " is not a directory");
  }
  // Made where the file will be written and removed: the one probe that
  // tells a read-only or special file system as the real write would.
  FileReplacement probe(file);
  if (probe.temporary().empty())
    refuse(probe.error().message());
  probe.discard();
  return file;
}
