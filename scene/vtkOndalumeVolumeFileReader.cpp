#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <future>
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
#include "VolumeRead.h"

vtkStandardNewMacro(vtkOndalumeVolumeFileReader);

double vtkOndalumeVolumeFileReader::SecondsReading()
{
  return volumeSecondsReading();
}

namespace {
VolumeShape shapeOf(const int extent[6], bool lowerLeft)
{
  return {extent[1] - extent[0] + 1, extent[3] - extent[2] + 1, extent[5] - extent[4] + 1, lowerLeft};
}

// Whether every file of the source is there and long enough for its volume.
bool present(const VolumeSource& source, long long samples)
{
  const long long end = source.layout.fileBytes(samples, source.volume + 1);
  for (size_t c = 0; c < source.filesRead(); ++c) {
    // The error_code overload makes a missing file an answer, not an exception. ec is tested first
    // because the size is then the largest uintmax_t, which would pass as long enough.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(source.files[c], ec);
    if (ec || size < uintmax_t(end))
      return false;
  }
  return true;
}
}

struct vtkOndalumeVolumeFileReader::ReadAhead {
  VolumeSource source;
  bool lowerLeft = false; // how its rows were arranged
  std::thread worker;
  bool ok = false;
  std::string error;
  size_t nonFinite = 0;
};

// A std::thread destroyed while joinable ends the program, and the worker may still be writing
// into Spare, so the destructor waits for it.
vtkOndalumeVolumeFileReader::~vtkOndalumeVolumeFileReader()
{
  if (this->Ahead && this->Ahead->worker.joinable())
    this->Ahead->worker.join();
}

vtkSmartPointer<vtkFloatArray> vtkOndalumeVolumeFileReader::TakeReadAhead(size_t& nonFinite)
{
  if (!this->Ahead)
    return nullptr;
  // Waits even when the volume proves unwanted: after this the results can be read and Spare is
  // free for the next read. A failed read-ahead is not reported; null makes the caller read the
  // files itself.
  this->Ahead->worker.join();
  const bool taken =
    this->Ahead->ok && this->Ahead->source == this->Wanted() && this->Ahead->lowerLeft == (this->FileLowerLeft != 0);
  nonFinite = this->Ahead->nonFinite;
  this->Ahead.reset();
  // Moved, not copied, so that Spare is null and the next read-ahead cannot write into the array
  // now shown; an array not taken stays for reuse.
  return taken ? std::move(this->Spare) : nullptr;
}

vtkSmartPointer<vtkFloatArray> vtkOndalumeVolumeFileReader::OwnValues(const int extent[6]) const
{
  if (this->PooledMemory)
    return nullptr; // taken from the pool once the output's volume went back
  auto values = vtkSmartPointer<vtkFloatArray>::New();
  values->SetNumberOfValues(vtkStructuredData::GetNumberOfPoints(extent));
  return values;
}

void vtkOndalumeVolumeFileReader::StartReadAhead(const int extent[6])
{
  const vtkIdType count = vtkStructuredData::GetNumberOfPoints(extent);
  if (this->NextSource.files.empty() || this->NextSource == this->Wanted() || !present(this->NextSource, count))
    return;
  if (!this->Spare || this->Spare->GetNumberOfValues() != count)
    this->Spare = this->PooledMemory ? newVolumeArray(count) : this->OwnValues(extent);
  this->Ahead = std::make_unique<ReadAhead>();
  ReadAhead* job = this->Ahead.get();
  job->source = this->NextSource;
  job->lowerLeft = this->FileLowerLeft != 0;
  float* values = this->Spare->GetPointer(0);
  const VolumeShape shape = shapeOf(extent, job->lowerLeft);
  job->worker = std::thread([job, values, shape] {
    runThisThreadInBackground();
    job->ok = readVolume(job->source, shape, values, job->error, job->nonFinite);
  });
}

void vtkOndalumeVolumeFileReader::SetSource(const VolumeSource& source)
{
  const bool changed = !this->HasSource || source != this->Source;
  this->Source = source;
  this->HasSource = true;
  // The base class's setter is called directly, since this class's own would drop the source just
  // set.
  this->Superclass::SetFileName(source.files.empty() ? nullptr : source.files[0].c_str());
  if (changed)
    this->Modified();
}

void vtkOndalumeVolumeFileReader::SetFileName(const char* name)
{
  if (this->HasSource) {
    this->HasSource = false;
    this->Modified();
  }
  this->Superclass::SetFileName(name);
}

namespace {
VolumeSource plainSource(const std::string& file, bool bigEndian)
{
  VolumeSource source;
  source.files = {file};
  source.layout.bigEndian = bigEndian;
  return source;
}
}

void vtkOndalumeVolumeFileReader::SetNextFileHint(const std::string& file)
{
  this->NextSource = file.empty() ? VolumeSource() : plainSource(file, this->GetDataByteOrder() == VTK_FILE_BYTE_ORDER_BIG_ENDIAN);
}

VolumeSource vtkOndalumeVolumeFileReader::Wanted() const
{
  if (this->HasSource)
    return this->Source;
  // GetDataByteOrder is not const in VTK; the cast serves only to read it.
  auto* self = const_cast<vtkOndalumeVolumeFileReader*>(this);
  return plainSource(this->FileName ? this->FileName : "", self->GetDataByteOrder() == VTK_FILE_BYTE_ORDER_BIG_ENDIAN);
}

long long vtkOndalumeVolumeFileReader::BytesRead()
{
  return volumeBytesRead();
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
  if (!wholeFile && !this->HasSource) {
    Superclass::ExecuteDataWithInformation(output, outInfo);
    return;
  }

  const VolumeSource wanted = this->Wanted();
  this->ReadLog.push_back(wanted.name());
  this->HoldsVolume = false;
  std::string error;
  size_t nonFinite = 0;
  if (vtkSmartPointer<vtkFloatArray> ready = this->TakeReadAhead(nonFinite)) {
    attachVolumeScalars(data, extent, "ImageFile", ready);
  } else if (!readVolume(wanted, shapeOf(extent, this->FileLowerLeft != 0),
                         attachVolumeScalars(data, extent, "ImageFile", this->OwnValues(extent)), error,
                         nonFinite)) {
    this->Failure = error;
    vtkErrorMacro(<< error);
    return;
  }
  this->NoteNonFinite(nonFinite, size_t(vtkStructuredData::GetNumberOfPoints(extent)));
  this->Held = wanted;
  this->HoldsVolume = std::equal(extent, extent + 6, this->DataExtent);
  this->StartReadAhead(extent);
}

bool vtkOndalumeVolumeFileReader::ReadInSlabs(int cellsPerSlab, const std::function<void(vtkImageData*)>& take)
{
  const VolumeSource wanted = this->Wanted();
  this->ReadLog.push_back(wanted.name());
  this->HoldsVolume = false;
  const int* whole = this->DataExtent;
  const VolumeShape shape = shapeOf(whole, this->FileLowerLeft != 0);
  const int cells = std::max(1, cellsPerSlab);
  std::vector<int> firsts; // each slab's bottom layer
  for (int k = 0; k == 0 || k < shape.nz - 1; k += cells)
    firsts.push_back(k);
  const auto layersOf = [&](size_t slab) { return std::min(firsts[slab] + cells, shape.nz - 1) - firsts[slab] + 1; };
  const size_t layer = size_t(shape.nx) * size_t(shape.ny);
  const size_t most = layer * size_t(layersOf(0));
  // Where volumes are pooled, the two slabs take the memory of a volume
  // of the pool, which the volumes read later use again; else memory of
  // their own.
  vtkSmartPointer<vtkFloatArray> pooled;
  HugeFloats own[2];
  float* buffers[2] = {};
  if (this->PooledMemory && 2 * most <= size_t(shape.samples())) {
    pooled = newVolumeArray(shape.samples());
    buffers[0] = pooled->GetPointer(0);
    buffers[1] = buffers[0] + most;
  } else {
    own[0] = newHugeFloats(most);
    own[1] = firsts.size() > 1 ? newHugeFloats(most) : nullptr;
    buffers[0] = own[0].get();
    buffers[1] = own[1].get();
  }
  struct Read {
    bool ok = false;
    std::string error;
    size_t nonFinite = 0;
  };
  const auto readSlab = [&](size_t slab) {
    Read read;
    read.ok = readVolumeLayers(wanted, shape, firsts[slab], layersOf(slab), buffers[slab % 2], read.error,
                               read.nonFinite);
    return read;
  };
  std::future<Read> next = std::async(std::launch::async, readSlab, 0);
  size_t nonFinite = 0;
  auto image = vtkSmartPointer<vtkImageData>::New();
  for (size_t slab = 0; slab < firsts.size(); ++slab) {
    Read read = next.get();
    if (slab + 1 < firsts.size())
      next = std::async(std::launch::async, readSlab, slab + 1);
    if (!read.ok) {
      if (next.valid())
        next.wait();
      this->Failure = read.error;
      vtkErrorMacro(<< read.error);
      return false;
    }
    float* values = buffers[slab % 2];
    const int layers = layersOf(slab);
    // The top layer of a slab below another is counted with that one.
    nonFinite += read.nonFinite;
    if (slab + 1 < firsts.size()) {
      const float* top = values + layer * size_t(layers - 1);
      nonFinite -= size_t(std::count_if(top, top + layer, [](float v) { return !std::isfinite(v); }));
    }
    const int extent[6] = {whole[0], whole[1], whole[2], whole[3], firsts[slab], firsts[slab] + layers - 1};
    auto scalars = vtkSmartPointer<vtkFloatArray>::New();
    scalars->SetName("ImageFile");
    scalars->SetArray(values, vtkIdType(layer) * layers, 1); // the buffer stays the reader's
    image->SetExtent(const_cast<int*>(extent));
    image->SetOrigin(this->DataOrigin);
    image->SetSpacing(this->DataSpacing);
    image->GetPointData()->SetScalars(scalars);
    take(image);
    image->ReleaseData();
  }
  this->NoteNonFinite(nonFinite, size_t(shape.samples()));
  return true;
}

const float* vtkOndalumeVolumeFileReader::HeldVolume()
{
  // The output must also be no older than the reader: after a later change of settings the values
  // may no longer answer to them.
  if (!this->HoldsVolume || this->Held != this->Wanted() || this->GetOutput()->GetMTime() < this->GetMTime())
    return nullptr;
  auto* values = vtkFloatArray::SafeDownCast(this->GetOutput()->GetPointData()->GetScalars());
  return values ? values->GetPointer(0) : nullptr;
}

void vtkOndalumeVolumeFileReader::ReleaseVolume()
{
  this->HoldsVolume = false;
  this->GetOutput()->ReleaseData();
}

void vtkOndalumeVolumeFileReader::NoteNonFinite(size_t count, size_t total)
{
  if (count == 0)
    return;
  const std::string file = this->Wanted().name();
  // With 8 samples, 3 bad ones give a warning and 8 a failure; a count of 0 has returned already.
  if (count == total) {
    // Drawn, it would be one flat colour that looks like data.
    this->Failure = file + ": no finite sample: all " + std::to_string(total) + " values are NaN or infinite";
    return;
  }
  // insert().second is true only the first time a name comes, so going back to a volume does not
  // repeat its warning.
  if (this->Warned.insert(file).second)
    this->Warnings.push_back(file + ": " + std::to_string(count) + " of " + std::to_string(total) +
                             " values are NaN or infinite");
}

void vtkOndalumeVolumeFileReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Next: " << (this->NextSource.files.empty() ? "(none)" : this->NextSource.name()) << "\n";
  os << indent << "ReadingAhead: " << (this->Ahead ? "yes" : "no") << "\n";
}
