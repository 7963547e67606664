#include "VolumeRead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<long long> totalBytes{0};
std::atomic<long long> readingNanoseconds{0};

constexpr bool hostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Processor time of the reading thread: what reading costs, whichever
// thread does it and whatever else the machine is doing meanwhile.
struct Timed {
  static long long now()
  {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
  }
  long long start = now();
  ~Timed() { readingNanoseconds += now() - start; }
};

struct File {
  explicit File(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File()
  {
    if (fd >= 0)
      ::close(fd);
  }
  int fd;
};

// Reads size bytes at offset; false with error set when the file ends
// first or cannot be read.
bool readAt(int fd, long long offset, char* into, size_t size, std::string& error)
{
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, into + done, size - done, off_t(offset + (long long)done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      error = got == 0 ? "file is shorter than the volume" : std::strerror(errno);
      return false;
    }
    done += size_t(got);
  }
  totalBytes += (long long)done;
  return true;
}

// Byte-swaps the samples and, for the default upper-left file origin of
// vtkImageReader, reverses the order of the rows of each layer: the first
// row of the file becomes the last row of the layer. With a lower-left
// origin the rows stay in the file's order. (A volume whose layers come
// surface first is put right by the same pass, a "row" then being a whole
// layer.) Built also for AVX2, chosen at load time where the processor
// has it: the swap then takes 16 bytes a step and the pass less than half
// the time.
//
// Returns how many samples are NaN or infinite, counted on the way (a float
// is one of those when its exponent bits are all ones), so that no second
// pass over the volume is needed.
__attribute__((target_clones("avx2", "default"))) size_t arrangeRows(uint32_t* words, size_t rowLength, size_t rows,
                                                                     size_t layers, bool swapBytes, bool lowerLeft)
{
  auto convert = [swapBytes](uint32_t w) { return swapBytes ? __builtin_bswap32(w) : w; };
  auto nonFinite = [](uint32_t w) -> uint32_t { return (w & 0x7f800000u) == 0x7f800000u; };
  size_t count = 0;
  if (lowerLeft) {
    const size_t samples = rowLength * rows * layers;
    for (size_t start = 0; start < samples; start += rowLength) {
      uint32_t rowCount = 0;
      for (size_t i = 0; i < rowLength; ++i) {
        const uint32_t w = convert(words[start + i]);
        words[start + i] = w;
        rowCount += nonFinite(w);
      }
      count += rowCount;
    }
    return count;
  }
  for (size_t k = 0; k < layers; ++k) {
    uint32_t* layer = words + k * rows * rowLength;
    for (size_t lo = 0, hi = rows - 1; lo <= hi && hi < rows; ++lo, --hi) {
      uint32_t* a = layer + lo * rowLength;
      uint32_t* b = layer + hi * rowLength;
      // A row's count in 32 bits keeps the loop in vector lanes.
      uint32_t rowCount = 0;
      if (a == b) {
        for (size_t i = 0; i < rowLength; ++i) {
          const uint32_t w = convert(a[i]);
          a[i] = w;
          rowCount += nonFinite(w);
        }
        count += rowCount;
        break;
      }
      for (size_t i = 0; i < rowLength; ++i) {
        const uint32_t t = convert(a[i]);
        const uint32_t u = convert(b[i]);
        a[i] = u;
        b[i] = t;
        rowCount += nonFinite(t) + nonFinite(u);
      }
      count += rowCount;
    }
  }
  return count;
}

// One row of a file's values as floats: the picked value of each point,
// byte-swapped and narrowed as needed.
template <class Word, class Float>
void rowValues(const char* bytes, float* out, int n, int perPoint, int value, bool swap)
{
  for (int i = 0; i < n; ++i) {
    Word w;
    std::memcpy(&w, bytes + (size_t(i) * perPoint + value) * sizeof(Word), sizeof(Word));
    if (swap) {
      if constexpr (sizeof(Word) == 8)
        w = __builtin_bswap64(w);
      else
        w = __builtin_bswap32(w);
    }
    Float f;
    std::memcpy(&f, &w, sizeof(Float));
    out[i] = float(f);
  }
}

void rowOf(const char* bytes, float* out, int n, const VolumeLayout& layout, bool swap)
{
  if (layout.valueBytes == 8)
    rowValues<uint64_t, double>(bytes, out, n, layout.valuesPerPoint, layout.value, swap);
  else
    rowValues<uint32_t, float>(bytes, out, n, layout.valuesPerPoint, layout.value, swap);
}

// How a file's row goes into the volume: as it is, or as a component of
// the speed (squared and summed; the last one's root taken).
enum class Combine { Copy, FirstSquare, AddSquare, LastSquareRoot };

size_t combineRow(float* into, const float* row, int n, Combine how)
{
  size_t nonFinite = 0;
  switch (how) {
  case Combine::Copy:
    for (int i = 0; i < n; ++i) {
      into[i] = row[i];
      nonFinite += !std::isfinite(row[i]);
    }
    break;
  case Combine::FirstSquare:
    for (int i = 0; i < n; ++i)
      into[i] = row[i] * row[i];
    break;
  case Combine::AddSquare:
    for (int i = 0; i < n; ++i)
      into[i] += row[i] * row[i];
    break;
  case Combine::LastSquareRoot:
    for (int i = 0; i < n; ++i) {
      into[i] = std::sqrt(into[i] + row[i] * row[i]);
      nonFinite += !std::isfinite(into[i]);
    }
    break;
  }
  return nonFinite;
}

// Reads one file's volume a few rows at a time into the volume, combined
// as how says; the count of samples not finite when how ends a sample.
bool readConverted(int fd, const VolumeSource& source, const VolumeShape& shape, float* into, Combine how,
                   std::string& error, size_t& nonFinite)
{
  const VolumeLayout& layout = source.layout;
  const bool swap = layout.bigEndian != hostBigEndian;
  const size_t rowBytes = size_t(shape.nx) * layout.valuesPerPoint * layout.valueBytes;
  const size_t rows = size_t(shape.ny) * shape.nz;
  const size_t rowsPerChunk = std::max<size_t>(1, (size_t(1) << 20) / rowBytes);
  std::vector<char> chunk(rowsPerChunk * rowBytes);
  std::vector<float> row(size_t(shape.nx));
  const long long offset = layout.valuesOffset(shape.samples(), source.volume);
  for (size_t first = 0; first < rows; first += rowsPerChunk) {
    const size_t count = std::min(rowsPerChunk, rows - first);
    if (!readAt(fd, offset + (long long)(first * rowBytes), chunk.data(), count * rowBytes, error))
      return false;
    for (size_t r = 0; r < count; ++r) {
      const size_t fileLayer = (first + r) / size_t(shape.ny), fileRow = (first + r) % size_t(shape.ny);
      const size_t k = layout.surfaceFirst ? size_t(shape.nz) - 1 - fileLayer : fileLayer;
      const size_t j = shape.lowerLeft ? fileRow : size_t(shape.ny) - 1 - fileRow;
      rowOf(chunk.data() + r * rowBytes, row.data(), shape.nx, layout, swap);
      nonFinite += combineRow(into + (k * size_t(shape.ny) + j) * size_t(shape.nx), row.data(), shape.nx, how);
    }
  }
  return true;
}

bool readSource(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  const VolumeLayout& layout = source.layout;
  const long long samples = shape.samples();
  const size_t files = source.filesRead();
  nonFinite = 0;
  for (size_t c = 0; c < files; ++c) {
    const std::string& path = source.files[c];
    File file(path);
    if (file.fd < 0) {
      error = path + ": cannot read: " + std::strerror(errno);
      return false;
    }
    std::string problem = layout.recordMarkers ? recordMarkerProblem(file.fd, layout, samples, source.volume) : "";
    if (!problem.empty()) {
      error = path + ": " + problem;
      return false;
    }
    if (files == 1 && layout.plainValues()) {
      // Straight into the volume, then arranged in place.
      uint32_t* words = reinterpret_cast<uint32_t*>(into);
      if (!readAt(file.fd, layout.valuesOffset(samples, source.volume), reinterpret_cast<char*>(into),
                  size_t(samples) * 4, problem)) {
        error = path + ": cannot read: " + problem;
        return false;
      }
      const bool swap = layout.bigEndian != hostBigEndian;
      if (!layout.surfaceFirst)
        nonFinite = arrangeRows(words, size_t(shape.nx), size_t(shape.ny), size_t(shape.nz), swap, shape.lowerLeft);
      else if (shape.lowerLeft) // the layers reversed, rows kept
        nonFinite = arrangeRows(words, size_t(shape.nx) * shape.ny, size_t(shape.nz), 1, swap, false);
      else // the layers and the rows reversed: every row of the volume
        nonFinite = arrangeRows(words, size_t(shape.nx), size_t(shape.ny) * shape.nz, 1, swap, false);
      return true;
    }
    const Combine how = files == 1 ? Combine::Copy
                        : c == 0   ? Combine::FirstSquare
                        : c + 1 < files ? Combine::AddSquare
                                        : Combine::LastSquareRoot;
    if (!readConverted(file.fd, source, shape, into, how, problem, nonFinite)) {
      error = path + ": cannot read: " + problem;
      return false;
    }
  }
  return true;
}
} // namespace

std::string recordMarkerProblem(int fd, const VolumeLayout& layout, long long samples, int volume)
{
  const long long record = layout.recordBytes(samples);
  const long long start = layout.valuesOffset(samples, volume) - 4;
  for (const long long at : {start, start + 4 + record}) {
    uint32_t marker = 0;
    std::string error;
    if (!readAt(fd, at, reinterpret_cast<char*>(&marker), 4, error))
      return "volume " + std::to_string(volume + 1) + ": no record marker at byte " + std::to_string(at) + ": " +
             error;
    if (layout.bigEndian != hostBigEndian)
      marker = __builtin_bswap32(marker);
    if (marker != uint64_t(record))
      return "volume " + std::to_string(volume + 1) + ": the record marker at byte " + std::to_string(at) + " says " +
             std::to_string(marker) + " bytes; the record holds " + std::to_string(record) +
             " (is the layout's header, value type or grid right?)";
  }
  return "";
}

bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  Timed timed;
  if (readSource(source, shape, into, error, nonFinite))
    return true;
  std::memset(into, 0, size_t(shape.samples()) * 4);
  return false;
}

long long volumeBytesRead()
{
  return totalBytes;
}

double volumeSecondsReading()
{
  return readingNanoseconds * 1e-9;
}
