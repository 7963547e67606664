#include "Manifest.h"

#include "Checksum.h"
#include "RecordRequest.h"
#include "TabFields.h"
#include "OndalumeConfig.h"
#include "FileReplace.h"
#include "MovieFormat.h"
#include "Sequences.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Version 2 holds each movie's SHA-256; a manifest of version 1 (sizes
// only) is read as empty, so its movies are recorded again.
const char* const firstLine = "ondalume manifest 2";

std::string directoryOf(const std::string& output)
{
  return output.empty() ? "." : output;
}

long long sizeOf(const std::string& path)
{
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

MovieOrigin originNow(const DataSet& set, const RecordSettings& settings)
{
  MovieOrigin origin;
  origin.version = ONDALUME_VERSION;
  origin.format = settings.format.name;
  origin.frameSize = frameSizeText(settings.frame);
  origin.inputs = set.inputs;
  return origin;
}

const char* const Manifest::fileName = ".ondalume-manifest";

Manifest::Manifest(const std::string& directory) : directory(directoryOf(directory))
{
  load();
}

void Manifest::load()
{
  movies.clear();
  std::ifstream in(directory + "/" + fileName);
  std::string line;
  if (!std::getline(in, line) || line != firstLine)
    return;
  // MOVIE BYTES SHA256 VERSION FORMAT FRAMESIZE, then the inputs three
  // fields each.
  while (std::getline(in, line)) {
    const std::vector<std::string> f = splitFields(line);
    if (f.size() < 6 || (f.size() - 6) % 3 != 0)
      continue;
    MovieOrigin origin;
    try {
      origin.bytes = std::stoll(f[1]);
    } catch (const std::exception&) {
      continue;
    }
    origin.checksum = f[2];
    origin.version = f[3];
    origin.format = f[4];
    origin.frameSize = f[5];
    origin.inputs.assign(f.begin() + 6, f.end());
    movies[f[0]] = origin;
  }
}

bool Manifest::holds(const std::string& movieFile, const MovieOrigin& now) const
{
  // The content is read last, only for a movie that passes the cheaper
  // checks.
  const auto found = movies.find(movieFile);
  const std::string path = directory + "/" + movieFile;
  return found != movies.end() && found->second.sameMaking(now) && sizeOf(path) == found->second.bytes &&
         sha256OfFile(path) == found->second.checksum;
}

namespace {
// Held while a manifest is read again and written: runs that share an
// output directory then never write one without the other's movies. The
// lock is on the directory itself, so no lock file is left behind; where
// it cannot be taken the manifest is written as before.
class DirectoryLock {
public:
  explicit DirectoryLock(const std::string& directory)
    : fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
  {
    if (fd >= 0)
      while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~DirectoryLock()
  {
    if (fd >= 0)
      ::close(fd); // and with it the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
  int fd;
};
} // namespace

void Manifest::add(const std::string& movieFile, MovieOrigin origin)
{
  origin.bytes = sizeOf(directory + "/" + movieFile);
  origin.checksum = sha256OfFile(directory + "/" + movieFile);
  DirectoryLock lock(directory);
  // Another run into this directory may have entered its movies since.
  load();
  movies[movieFile] = origin;
  save();
}

void Manifest::save() const
{
  std::string text = std::string(firstLine) + "\n";
  for (const auto& [movie, o] : movies) {
    std::vector<std::string> fields{movie, std::to_string(o.bytes), o.checksum.empty() ? "-" : o.checksum,
                                    o.version, o.format, o.frameSize};
    fields.insert(fields.end(), o.inputs.begin(), o.inputs.end());
    text += joinFields(fields) + "\n";
  }
  const std::string path = directory + "/" + fileName;
  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
  if (!file.write(text.data(), text.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

Manifest& ManifestBook::manifestOf(const RecordJob& job)
{
  const std::string dir = directoryOf(job.output);
  auto found = manifests.find(dir);
  if (found == manifests.end())
    found = manifests.emplace(dir, Manifest(dir)).first;
  return found->second;
}

const MovieOrigin& ManifestBook::originOf(const RecordJob& job)
{
  auto found = origins.find(job.dataSet);
  if (found == origins.end())
    found = origins.emplace(job.dataSet, originNow(request.dataSetOf(job), request.settings)).first;
  return found->second;
}

bool ManifestBook::holds(const RecordJob& job)
{
  return manifestOf(job).holds(movieFileName(job.movie, request.settings.format), originOf(job));
}

void ManifestBook::written(const RecordJob& job)
{
  manifestOf(job).add(movieFileName(job.movie, request.settings.format), originOf(job));
}

std::vector<RecordJob> jobsLeft(const std::vector<RecordJob>& jobs, ManifestBook& book,
                                std::vector<RecordJob>& skipped)
{
  std::vector<RecordJob> left;
  for (const RecordJob& job : jobs)
    (book.holds(job) ? skipped : left).push_back(job);
  return left;
}

std::string skippedLine(const std::vector<RecordJob>& skipped, const MovieFormat& format)
{
  std::string line = "skipped, already recorded:";
  for (size_t i = 0; i < skipped.size(); ++i)
    line += (i ? ", " : " ") + (skipped[i].data.empty() ? "" : skipped[i].data + ": ") +
            movieFileName(skipped[i].movie, format);
  return line;
}

void ManifestObserver::movieBegun(const std::string& fileName)
{
  const MovieOfSequence m = findMovieOfFile(fileName);
  movie = m.movie ? m.movie->name : fileName;
  next.movieBegun(fileName);
}

void ManifestObserver::movieEnded()
{
  next.movieEnded();
  book.written({"", output, movie});
}
