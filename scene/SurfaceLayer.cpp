#include "SurfaceLayer.h"

#include "InputError.h"
#include "RunDescription.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// Closes the file on every way out.
struct FileDescriptor {
  int fd;
  ~FileDescriptor()
  {
    if (fd >= 0)
      ::close(fd);
  }
};

bool hostIsBigEndian()
{
  const uint32_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

} // namespace

std::vector<float> readSurfaceLayer(const RunDescription& run, size_t stepIndex)
{
  // Today's volumes are raw floats, x fastest, then y, then z, with the
  // surface as the last layer: its samples are the file's last
  // samples[0] x samples[1] floats.
  const std::string path = run.speedPath(stepIndex);
  const size_t count = size_t(run.samples[0]) * size_t(run.samples[1]);
  const off_t offset = off_t(4) * off_t(count) * off_t(run.last(2));
  std::vector<float> layer(count);
  FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0)
    throw InputError(path + ": cannot read the surface layer: " + std::strerror(errno));
  char* into = reinterpret_cast<char*>(layer.data());
  size_t done = 0;
  const size_t bytes = count * sizeof(float);
  while (done < bytes) {
    const ssize_t n = ::pread(file.fd, into + done, bytes - done, offset + off_t(done));
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      throw InputError(path + ": cannot read the surface layer: " + std::strerror(errno));
    if (n == 0)
      throw InputError(path + ": the file ends before its surface layer (" + std::to_string(offset + off_t(bytes)) +
                       " bytes expected)");
    done += size_t(n);
  }
  if (run.bigEndian != hostIsBigEndian())
    for (float& value : layer) {
      uint32_t bits;
      std::memcpy(&bits, &value, 4);
      bits = __builtin_bswap32(bits);
      std::memcpy(&value, &bits, 4);
    }
  return layer;
}
