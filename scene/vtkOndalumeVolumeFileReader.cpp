#include "vtkOndalumeVolumeFileReader.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>
#include <vtkStructuredData.h>

#include "ThreadPriority.h"
#include "VolumeBuffers.h"

vtkStandardNewMacro(vtkOndalumeVolumeFileReader);

namespace {
std::atomic<long long> totalBytes{0};
std::atomic<long long> readingNanoseconds{0};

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

bool readAll(const char* path, char* into, size_t size, std::string& error)
{
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, into + done, size - done);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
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

// Byte-swaps the samples and, for the default upper-left file origin of
// vtkImageReader, reverses the order of the rows of each layer: the first
// row of the file becomes the last row of the layer. With a lower-left
// origin the rows stay in the file's order. Built also for AVX2, chosen at
// load time where the processor has it: the swap then takes 16 bytes a step
// and the pass less than half the time.
//
// Returns how many samples are NaN or infinite, counted on the way (a float
// is one of those when its exponent bits are all ones), so that no second
// pass over the volume is needed.
__attribute__((target_clones("avx2", "default"))) size_t arrangeRows(uint32_t* words, int rowLength, int rows,
                                                                     int layers, bool swapBytes, bool lowerLeft)
{
  auto convert = [swapBytes](uint32_t w) { return swapBytes ? __builtin_bswap32(w) : w; };
  auto nonFinite = [](uint32_t w) -> uint32_t { return (w & 0x7f800000u) == 0x7f800000u; };
  size_t count = 0;
  if (lowerLeft) {
    const size_t samples = size_t(rowLength) * rows * layers;
    for (size_t start = 0; start < samples; start += size_t(rowLength)) {
      uint32_t rowCount = 0;
      for (int i = 0; i < rowLength; ++i) {
        const uint32_t w = convert(words[start + i]);
        words[start + i] = w;
        rowCount += nonFinite(w);
      }
      count += rowCount;
    }
    return count;
  }
  for (int k = 0; k < layers; ++k) {
    uint32_t* layer = words + size_t(k) * rows * rowLength;
    for (int lo = 0, hi = rows - 1; lo <= hi; ++lo, --hi) {
      uint32_t* a = layer + size_t(lo) * rowLength;
      uint32_t* b = layer + size_t(hi) * rowLength;
      // A row's count in 32 bits keeps the loop in vector lanes.
      uint32_t rowCount = 0;
      if (a == b) {
        for (int i = 0; i < rowLength; ++i) {
          const uint32_t w = convert(a[i]);
          a[i] = w;
          rowCount += nonFinite(w);
        }
        count += rowCount;
        continue;
      }
      for (int i = 0; i < rowLength; ++i) {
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
}

std::string vtkOndalumeVolumeFileReader::TakeFailure()
{
  std::string failure;
  failure.swap(this->Failure);
  return failure;
}

std::vector<std::string> vtkOndalumeVolumeFileReader::TakeWarnings()
{
  std::vector<std::string> warnings;
  warnings.swap(this->Warnings);
  return warnings;
}

double vtkOndalumeVolumeFileReader::SecondsReading()
{
  return readingNanoseconds * 1e-9;
}

namespace {
// Reads a whole volume file into words and arranges it as vtkImageReader
// would, counting the samples that are not finite; false with error set
// when the file cannot be read.
bool loadVolume(const std::string& file, uint32_t* words, const int extent[6], bool swapBytes, bool lowerLeft,
                std::string& error, size_t& nonFinite)
{
  Timed timed;
  const int rowLength = extent[1] - extent[0] + 1;
  const int rows = extent[3] - extent[2] + 1;
  const int layers = extent[5] - extent[4] + 1;
  const size_t bytes = size_t(rowLength) * rows * layers * 4;
  if (!readAll(file.c_str(), reinterpret_cast<char*>(words), bytes, error)) {
    std::memset(words, 0, bytes);
    return false;
  }
  nonFinite = arrangeRows(words, rowLength, rows, layers, swapBytes, lowerLeft);
  return true;
}
}

struct vtkOndalumeVolumeFileReader::ReadAhead {
  std::string file;
  bool swap = false, lowerLeft = false; // how its rows were arranged
  std::thread worker;
  bool ok = false;
  std::string error;
  size_t nonFinite = 0;
};

vtkOndalumeVolumeFileReader::~vtkOndalumeVolumeFileReader()
{
  if (this->Ahead && this->Ahead->worker.joinable())
    this->Ahead->worker.join();
}

vtkSmartPointer<vtkFloatArray> vtkOndalumeVolumeFileReader::TakeReadAhead(size_t& nonFinite)
{
  if (!this->Ahead)
    return nullptr;
  this->Ahead->worker.join();
  const bool taken = this->Ahead->ok && this->Ahead->file == this->FileName &&
    this->Ahead->swap == (this->SwapBytes != 0) && this->Ahead->lowerLeft == (this->FileLowerLeft != 0);
  nonFinite = this->Ahead->nonFinite;
  this->Ahead.reset();
  return taken ? std::move(this->Spare) : nullptr;
}

void vtkOndalumeVolumeFileReader::StartReadAhead(const int extent[6])
{
  const vtkIdType count = vtkStructuredData::GetNumberOfPoints(extent);
  std::error_code ec;
  if (this->NextFile.empty() || this->NextFile == this->FileName ||
      std::filesystem::file_size(this->NextFile, ec) != uintmax_t(count) * 4 || ec)
    return;
  if (!this->Spare || this->Spare->GetNumberOfValues() != count)
    this->Spare = newVolumeArray(count);
  this->Ahead = std::make_unique<ReadAhead>();
  ReadAhead* job = this->Ahead.get();
  job->file = this->NextFile;
  uint32_t* words = reinterpret_cast<uint32_t*>(this->Spare->GetPointer(0));
  std::array<int, 6> ext;
  std::copy(extent, extent + 6, ext.begin());
  const bool swap = this->SwapBytes != 0, lowerLeft = this->FileLowerLeft != 0;
  job->swap = swap;
  job->lowerLeft = lowerLeft;
  job->worker = std::thread([job, words, ext, swap, lowerLeft] {
    runThisThreadInBackground();
    job->ok = loadVolume(job->file, words, ext.data(), swap, lowerLeft, job->error, job->nonFinite);
  });
}

long long vtkOndalumeVolumeFileReader::BytesRead()
{
  return totalBytes;
}

void vtkOndalumeVolumeFileReader::ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo)
{
  vtkImageData* data = vtkImageData::SafeDownCast(output);
  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), extent);
  const bool wholeFile = this->FileName && this->FileDimensionality == 3 &&
    this->DataScalarType == VTK_FLOAT && this->NumberOfScalarComponents == 1 &&
    this->HeaderSize == 0 && !this->Transform &&
    std::equal(extent, extent + 6, this->DataExtent);
  if (!wholeFile) {
    Superclass::ExecuteDataWithInformation(output, outInfo);
    return;
  }

  this->ReadLog.push_back(this->FileName);
  std::string error;
  size_t nonFinite = 0;
  if (vtkSmartPointer<vtkFloatArray> ready = this->TakeReadAhead(nonFinite)) {
    attachVolumeScalars(data, extent, "ImageFile", ready);
  } else if (!loadVolume(this->FileName, reinterpret_cast<uint32_t*>(attachVolumeScalars(data, extent, "ImageFile")),
                         extent, this->SwapBytes != 0, this->FileLowerLeft != 0, error, nonFinite)) {
    this->Failure = std::string(this->FileName) + ": cannot read: " + error;
    vtkErrorMacro(<< "cannot read " << this->FileName << ": " << error);
    return;
  }
  this->NoteNonFinite(nonFinite, size_t(vtkStructuredData::GetNumberOfPoints(extent)));
  this->StartReadAhead(extent);
}

void vtkOndalumeVolumeFileReader::NoteNonFinite(size_t count, size_t total)
{
  if (count == 0)
    return;
  const std::string file = this->FileName;
  if (count == total) {
    // Drawn, it would be one flat colour that looks like data.
    this->Failure = file + ": no finite sample: all " + std::to_string(total) + " values are NaN or infinite";
    return;
  }
  if (this->Warned.insert(file).second)
    this->Warnings.push_back(file + ": " + std::to_string(count) + " of " + std::to_string(total) +
                             " values are NaN or infinite");
}

void vtkOndalumeVolumeFileReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "NextFile: " << (this->NextFile.empty() ? "(none)" : this->NextFile) << "\n";
  os << indent << "ReadingAhead: " << (this->Ahead ? "yes" : "no") << "\n";
}
