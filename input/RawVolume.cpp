#include "RawVolume.h"

#include "InputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {
std::atomic<long long> totalBytes{0};

constexpr bool hostBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

// Reads a volume's bytes (InputFile.h), counted.
bool readVolumeBytes(int fd, long long offset, void* into, size_t size, std::string& error)
{
  if (!readAt(fd, offset, into, size, error, "file is shorter than the volume"))
    return false;
  totalBytes += (long long)size;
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

// The speed of a row's components: sqrt(x^2 + y^2 + z^2), or of x and y
// alone without z. (Its square root never sets errno, the sum being
// positive: without errno the loop runs in vector lanes.)
__attribute__((optimize("no-math-errno"))) void speedRow(float* out, const float* x, const float* y, const float* z,
                                                        size_t n)
{
  if (z)
    for (size_t i = 0; i < n; ++i)
      out[i] = std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
  else
    for (size_t i = 0; i < n; ++i)
      out[i] = std::sqrt(x[i] * x[i] + y[i] * y[i]);
}

// Reads the files' volume a few rows at a time, file beside file, into
// the volume: one file's values as they are, components as the speed they
// make (squared and summed, and the root taken), each sample written once.
// Returns false with error naming the file that cannot be read.
bool readRows(const std::vector<std::string>& paths, const std::vector<int>& fds, const VolumeLayout& layout,
              long long offset, const VolumeShape& shape, float* into, std::string& error, size_t& nonFinite)
{
  const bool swap = layout.bigEndian != hostBigEndian;
  const size_t files = fds.size(), nx = size_t(shape.nx);
  const size_t rowBytes = nx * layout.valuesPerPoint * layout.valueBytes;
  const size_t rows = size_t(shape.ny) * shape.nz;
  // A few hundred KB a file: the chunks stay in the processor's cache.
  const size_t rowsPerChunk = std::max<size_t>(1, (size_t(256) << 10) / rowBytes);
  std::vector<std::vector<char>> chunks(files, std::vector<char>(rowsPerChunk * rowBytes));
  std::vector<std::vector<float>> rowsOf(files, std::vector<float>(nx));
  for (size_t first = 0; first < rows; first += rowsPerChunk) {
    const size_t count = std::min(rowsPerChunk, rows - first);
    for (size_t c = 0; c < files; ++c)
      if (!readVolumeBytes(fds[c], offset + (long long)(first * rowBytes), chunks[c].data(), count * rowBytes, error)) {
        error = paths[c] + ": cannot read: " + error;
        return false;
      }
    for (size_t r = 0; r < count; ++r) {
      const size_t fileLayer = (first + r) / size_t(shape.ny), fileRow = (first + r) % size_t(shape.ny);
      const size_t k = layout.surfaceFirst ? size_t(shape.nz) - 1 - fileLayer : fileLayer;
      const size_t j = shape.lowerLeft ? fileRow : size_t(shape.ny) - 1 - fileRow;
      float* out = into + (k * size_t(shape.ny) + j) * nx;
      if (files == 1) {
        rowOf(chunks[0].data() + r * rowBytes, out, shape.nx, layout, swap);
      } else {
        // Native 32-bit components are taken from the chunks as they are.
        const float* v[3] = {};
        for (size_t c = 0; c < files; ++c) {
          if (layout.plainValues() && !swap) {
            v[c] = reinterpret_cast<const float*>(chunks[c].data() + r * rowBytes);
          } else {
            rowOf(chunks[c].data() + r * rowBytes, rowsOf[c].data(), shape.nx, layout, swap);
            v[c] = rowsOf[c].data();
          }
        }
        speedRow(out, v[0], v[1], files == 3 ? v[2] : nullptr, nx);
      }
      uint32_t rowCount = 0; // in 32 bits, for the vector lanes
      for (size_t i = 0; i < nx; ++i)
        rowCount += !std::isfinite(out[i]);
      nonFinite += rowCount;
    }
  }
  return true;
}

// The files opened, their record markers checked.
bool openAll(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume, long long samples,
             std::vector<std::unique_ptr<InputFile>>& files, std::vector<int>& fds, std::string& error)
{
  for (const std::string& path : paths) {
    files.push_back(std::make_unique<InputFile>(path));
    if (!files.back()->isOpen()) {
      error = path + ": cannot read: " + std::strerror(files.back()->openError());
      return false;
    }
    if (!files.back()->isRegular()) {
      error = path + ": " + files.back()->problem();
      return false;
    }
    fds.push_back(files.back()->fd());
    const std::string problem = layout.recordMarkers ? recordMarkerProblem(fds.back(), layout, samples, volume) : "";
    if (!problem.empty()) {
      error = path + ": " + problem;
      return false;
    }
  }
  return true;
}

// Plain 32-bit values of one file straight into the volume's layers,
// then arranged in place: the byte order, the rows, the layers' order.
bool readPlain(const std::string& path, int fd, const VolumeLayout& layout, long long offset, const VolumeShape& shape,
               float* into, std::string& error, size_t& nonFinite)
{
  uint32_t* words = reinterpret_cast<uint32_t*>(into);
  std::string problem;
  if (!readVolumeBytes(fd, offset, reinterpret_cast<char*>(into), size_t(shape.samples()) * 4, problem)) {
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
} // namespace

// The volume of raw files (or of images of one patch, as the raw layout
// they are): plain 32-bit values of one file straight into the volume,
// then arranged in place; any other layout a few rows at a time.
bool readRawVolume(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume, const VolumeShape& shape,
             float* into, std::string& error, size_t& nonFinite)
{
  const long long samples = shape.samples();
  std::vector<std::unique_ptr<InputFile>> files;
  std::vector<int> fds;
  if (!openAll(paths, layout, volume, samples, files, fds, error))
    return false;
  if (paths.size() > 1 || !layout.plainValues())
    return readRows(paths, fds, layout, layout.valuesOffset(samples, volume), shape, into, error, nonFinite);
  return readPlain(paths[0], fds[0], layout, layout.valuesOffset(samples, volume), shape, into, error, nonFinite);
}

bool readRawLayers(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume,
                   long long valuesOffset, const VolumeShape& shape, int first, int layers, float* into,
                   std::string& error, size_t& nonFinite)
{
  std::vector<std::unique_ptr<InputFile>> files;
  std::vector<int> fds;
  if (!openAll(paths, layout, volume, shape.samples(), files, fds, error))
    return false;
  // The file's layers of the range, in the file's order: reversed within
  // the range as the whole volume's are when they come surface first.
  const int fileFirst = layout.surfaceFirst ? shape.nz - first - layers : first;
  const long long layerBytes = (long long)shape.nx * shape.ny * layout.valuesPerPoint * layout.valueBytes;
  const long long offset = valuesOffset + fileFirst * layerBytes;
  const VolumeShape range{shape.nx, shape.ny, layers, shape.lowerLeft};
  if (paths.size() > 1 || !layout.plainValues())
    return readRows(paths, fds, layout, offset, range, into, error, nonFinite);
  return readPlain(paths[0], fds[0], layout, offset, range, into, error, nonFinite);
}

bool readRawWall(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume,
                 const VolumeShape& shape, int column, float* into, std::string& error, size_t& nonFinite)
{
  std::vector<std::unique_ptr<InputFile>> files;
  std::vector<int> fds;
  if (!openAll(paths, layout, volume, shape.samples(), files, fds, error))
    return false;
  const bool swap = layout.bigEndian != hostBigEndian;
  const long long pointBytes = (long long)layout.valuesPerPoint * layout.valueBytes;
  const long long first = layout.valuesOffset(shape.samples(), volume);
  const long long rowBytes = (long long)shape.nx * pointBytes;
  const long long inRow = column * pointBytes + (long long)layout.value * layout.valueBytes;
  const size_t ny = size_t(shape.ny), rows = ny * size_t(shape.nz);
  const bool wholeRows = rowBytes <= (16LL << 10);
  const size_t rowsPerChunk = wholeRows ? std::max<size_t>(1, size_t((128LL << 10) / rowBytes)) : 1;
  // What is read of a chunk's rows: all of them, or the one value.
  const long long readFrom = wholeRows ? 0 : inRow;
  const long long stride = wholeRows ? rowBytes : layout.valueBytes;
  const long long at = wholeRows ? inRow : 0;
  std::vector<std::vector<char>> chunks(fds.size(), std::vector<char>(size_t(rowsPerChunk * stride)));
  VolumeLayout one = layout;
  one.valuesPerPoint = 1;
  one.value = 0;
  for (size_t from = 0; from < rows; from += rowsPerChunk) {
    const size_t count = std::min(rowsPerChunk, rows - from);
    for (size_t c = 0; c < fds.size(); ++c)
      if (!readVolumeBytes(fds[c], first + (long long)from * rowBytes + readFrom, chunks[c].data(),
                  wholeRows ? count * size_t(rowBytes) : size_t(layout.valueBytes), error)) {
        error = paths[c] + ": cannot read: " + error;
        return false;
      }
    for (size_t row = from; row < from + count; ++row) {
      const size_t fileLayer = row / ny, fileRow = row % ny;
      const size_t k = layout.surfaceFirst ? size_t(shape.nz) - 1 - fileLayer : fileLayer;
      const size_t j = shape.lowerLeft ? fileRow : ny - 1 - fileRow;
      float v[3] = {};
      for (size_t c = 0; c < fds.size(); ++c)
        rowOf(chunks[c].data() + (long long)(row - from) * stride + at, &v[c], 1, one, swap);
      float& out = into[k * ny + j];
      if (fds.size() == 1)
        out = v[0];
      else
        speedRow(&out, &v[0], &v[1], fds.size() == 3 ? &v[2] : nullptr, 1);
      nonFinite += !std::isfinite(out);
    }
  }
  return true;
}

size_t reverseLayers(float* values, size_t layerSize, size_t layers)
{
  return arrangeRows(reinterpret_cast<uint32_t*>(values), layerSize, layers, 1, false, false);
}

std::string recordMarkerProblem(int fd, const VolumeLayout& layout, long long samples, int volume)
{
  const long long record = layout.recordBytes(samples);
  const long long start = layout.valuesOffset(samples, volume) - 4;
  for (const long long at : {start, start + 4 + record}) {
    uint32_t marker = 0;
    std::string error;
    if (!readVolumeBytes(fd, at, reinterpret_cast<char*>(&marker), 4, error))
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

long long volumeBytesRead()
{
  return totalBytes;
}
