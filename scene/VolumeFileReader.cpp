/*
 * Fills an image with a raw float volume read front to back from its file, then puts byte and row
 * order right in place. ExecuteDataWithInformation takes this path only when the request matches
 * the file's plain layout; otherwise vtkImageReader does the work. The counters, the log and the
 * last failure are file-wide, so the static methods answer for all readers together, and requests
 * passed to the superclass do not show in them.
 */
#include "VolumeFileReader.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

#include "VolumeFlip.h"

vtkStandardNewMacro(VolumeFileReader);

namespace {
std::atomic<long long> totalBytes{0};
std::string lastFailure;
double readingSeconds = 0;
std::vector<std::string> readLog;

bool readAll(const char* path, char* into, size_t size, std::string& error)
{
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    // read() may deliver less than asked, so each call continues at done; an interrupted call is
    // repeated.
    const ssize_t got = ::read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      // A return of 0 is the end of the file before size bytes, for which errno says nothing.
      error = got == 0 ? "file is shorter than the volume" : std::strerror(errno);
      ::close(fd);
      return false;
    }
    done += size_t(got);
  }
  ::close(fd);
  totalBytes += (long long)done;
  return true;
}

// Byte-swaps the rows of each layer and reverses their order: the first row
// of the file becomes the last row of the layer, as with the default
// upper-left file origin of vtkImageReader.
void swapAndReverseRows(uint32_t* words, int rowLength, int rows, int layers, bool swapBytes)
{
  auto convert = [swapBytes](uint32_t w) { return swapBytes ? __builtin_bswap32(w) : w; };
  for (int k = 0; k < layers; ++k) {
    uint32_t* layer = words + size_t(k) * rows * rowLength;
    // Rows are swapped in pairs from both ends: with 5 rows, 0 and 4, then 1 and 3; row 2 meets
    // itself and is only converted.
    for (int lo = 0, hi = rows - 1; lo <= hi; ++lo, --hi) {
      uint32_t* a = layer + size_t(lo) * rowLength;
      uint32_t* b = layer + size_t(hi) * rowLength;
      if (a == b) {
        for (int i = 0; i < rowLength; ++i)
          a[i] = convert(a[i]);
        continue;
      }
      for (int i = 0; i < rowLength; ++i) {
        const uint32_t t = convert(a[i]);
        a[i] = convert(b[i]);
        b[i] = t;
      }
    }
  }
}
}

std::string VolumeFileReader::takeFailure()
{
  std::string failure;
  // The swap empties lastFailure, so a failure is reported once; a newer one replaces one not yet
  // taken.
  failure.swap(lastFailure);
  return failure;
}

double VolumeFileReader::secondsReading()
{
  return readingSeconds;
}

const std::vector<std::string>& VolumeFileReader::filesRead()
{
  return readLog;
}

long long VolumeFileReader::bytesRead()
{
  return totalBytes;
}

void VolumeFileReader::ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo)
{
  vtkImageData* data = vtkImageData::SafeDownCast(output);
  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent);
  // The bytes can go straight into the array only if the file holds just these floats in this
  // extent; FileLowerLeft must be off because the rows are always reversed below.
  const bool wholeFile = this->FileName && this->FileDimensionality == 3 &&
    this->DataScalarType == VTK_FLOAT && this->NumberOfScalarComponents == 1 &&
    this->HeaderSize == 0 && !this->FileLowerLeft && !this->Transform &&
    std::equal(extent, extent + 6, this->DataExtent);
  if (!wholeFile) {
    Superclass::ExecuteDataWithInformation(output, outInfo);
    return;
  }

  const int rowLength = extent[1] - extent[0] + 1;
  const int rows = extent[3] - extent[2] + 1;
  const int layers = extent[5] - extent[4] + 1;
  auto* words = reinterpret_cast<uint32_t*>(attachKeptScalars(data, extent, this->Volume, "ImageFile"));
  const size_t bytes = size_t(rowLength) * rows * layers * 4;

  const auto start = std::chrono::steady_clock::now();
  // The destructor adds the elapsed time on both ways out, failed reads included.
  struct Timed {
    std::chrono::steady_clock::time_point start;
    ~Timed() { readingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
  } timed{start};
  readLog.push_back(this->FileName);

  std::string error;
  if (!readAll(this->FileName, reinterpret_cast<char*>(words), bytes, error)) {
    // Zeros replace whatever a partial read left, so no half-read volume in file byte order goes
    // downstream.
    std::memset(words, 0, bytes);
    lastFailure = std::string(this->FileName) + ": cannot read: " + error;
    vtkErrorMacro(<< "cannot read " << this->FileName << ": " << error);
    return;
  }
  swapAndReverseRows(words, rowLength, rows, layers, this->SwapBytes != 0);
}
