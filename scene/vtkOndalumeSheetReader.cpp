#include "vtkOndalumeSheetReader.h"

#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeVolumeFileReader.h"
#include "VolumeBuffers.h"
#include "VolumeRead.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <unistd.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

vtkStandardNewMacro(vtkOndalumeSheetReader);

vtkOndalumeSheetReader::vtkOndalumeSheetReader()
{
  this->SetNumberOfInputPorts(0);
}

void vtkOndalumeSheetReader::SetVolumeReader(vtkOndalumeVolumeFileReader* reader)
{
  if (this->Volume == reader)
    return;
  this->Volume = reader;
  this->Modified();
}

void vtkOndalumeSheetReader::SetSlice(vtkImageDataGeometryFilter* slice)
{
  if (this->Slice == slice)
    return;
  this->Slice = slice;
  this->Modified();
}

// The volume reader and the slice are not pipeline inputs, so without their times here the
// pipeline would keep an old plane after either changed.
vtkMTimeType vtkOndalumeSheetReader::GetMTime()
{
  vtkMTimeType time = this->Superclass::GetMTime();
  if (this->Volume)
    time = std::max(time, this->Volume->GetMTime());
  if (this->Slice)
    time = std::max(time, this->Slice->GetMTime());
  return time;
}

// Gives the plane in indices counted from the volume's first sample, with axes[2] the axis across
// it. False means there is no plane to show.
bool vtkOndalumeSheetReader::Plane(const int whole[6], int extent[6], int axes[3])
{
  if (!this->Slice)
    return false;
  const int dims[3] = {whole[1] - whole[0] + 1, whole[3] - whole[2] + 1, whole[5] - whole[4] + 1};
  return vtkOndalumeSliceGeometryFilter::ClipToPlane(this->Slice->GetExtent(), dims, extent, axes);
}

int vtkOndalumeSheetReader::RequestInformation(vtkInformation*, vtkInformationVector**,
                                               vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  int plane[6] = {0, -1, 0, -1, 0, -1};
  double origin[3] = {0, 0, 0}, spacing[3] = {1, 1, 1};
  if (this->Volume) {
    this->Volume->UpdateInformation();
    vtkInformation* volume = this->Volume->GetOutputInformation(0);
    int whole[6], extent[6], axes[3];
    volume->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
    volume->Get(vtkDataObject::ORIGIN(), origin);
    volume->Get(vtkDataObject::SPACING(), spacing);
    if (this->Plane(whole, extent, axes))
      for (int i = 0; i < 3; ++i) {
        // The output starts at index 0 and the origin moves instead: a plane from 10 to 209
        // becomes 0 to 199, and at spacing 0.5 in a whole extent starting at 0 its origin moves by
        // 5.
        plane[2 * i + 1] = extent[2 * i + 1] - extent[2 * i];
        origin[i] += (extent[2 * i] + whole[2 * i]) * spacing[i];
      }
  }
  outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), plane, 6);
  outInfo->Set(vtkDataObject::ORIGIN(), origin, 3);
  outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
  vtkDataObject::SetPointDataActiveScalarInfo(outInfo, VTK_FLOAT, 1);
  return 1;
}

namespace {
// "the surface layer", "layer 40 of 100", "the wall at x index 300".
std::string planeName(const int whole[6], int flat, int index)
{
  // Layers are named counting from one: of 100 layers, index 39 is layer 40 and index 99 the
  // surface. Walls keep their index from zero.
  if (flat == 2)
    return index == whole[5] - whole[4] ? "the surface layer"
                                        : "layer " + std::to_string(index + 1) + " of " +
                                            std::to_string(whole[5] - whole[4] + 1);
  return std::string("the wall at ") + "xyz"[flat] + " index " + std::to_string(index);
}

// Copies the plane of extent out of a volume of the whole extent.
void copyPlane(const float* volume, const int whole[6], const int extent[6], float* into)
{
  const vtkIdType nx = whole[1] - whole[0] + 1, ny = whole[3] - whole[2] + 1;
  for (int k = extent[4]; k <= extent[5]; ++k)
    for (int j = extent[2]; j <= extent[3]; ++j) {
      // x runs fastest, then y, then z: with nx 4 and ny 3, the row at j 1 and k 2 starts at
      // sample (2 * 3 + 1) * 4 = 28.
      const float* row = volume + (vtkIdType(k) * ny + j) * nx;
      // copy returns the position after the last value written, so the rows end up packed without
      // gaps.
      into = std::copy(row + extent[0], row + extent[1] + 1, into);
    }
}
}

struct vtkOndalumeSheetReader::SheetPlane {
  int whole[6];   // the volume's extent
  int extent[6];  // the plane's, in the volume
  int flat;       // the axis across the plane
  bool lowerLeft; // the volume reader's row order
  int index() const { return this->extent[2 * this->flat]; }
  // Whether the plane is a surface the step saved on its own: read from
  // its files, never from the volume.
  bool fromSurface(const VolumeSource& source) const
  {
    return this->flat == 2 && this->index() == this->whole[5] - this->whole[4] && !source.surface.empty();
  }
  // The files the plane is read from: a surface or a wall (x = const) the
  // step saved on its own, else the volume's. A saved plane is never taken
  // from the volume: decimated, it differs from it.
  const VolumeSource& readFrom(const VolumeSource& source) const
  {
    if (this->fromSurface(source))
      return source.surface.front().source;
    for (size_t i = 0; this->flat == 0 && i < source.walls.size(); ++i)
      if (source.walls[i].column == this->index())
        return source.walls[i].source;
    return source;
  }
  bool fromPlaneSet(const VolumeSource& source) const { return &this->readFrom(source) != &source; }
  VolumeShape shape() const
  {
    return {this->whole[1] - this->whole[0] + 1, this->whole[3] - this->whole[2] + 1,
            this->whole[5] - this->whole[4] + 1, this->lowerLeft};
  }
  size_t samples() const
  {
    return size_t(this->extent[1] - this->extent[0] + 1) * (this->extent[3] - this->extent[2] + 1) *
      (this->extent[5] - this->extent[4] + 1);
  }
  bool operator==(const SheetPlane& o) const
  {
    return this->lowerLeft == o.lowerLeft && this->flat == o.flat &&
      std::equal(this->whole, this->whole + 6, o.whole) && std::equal(this->extent, this->extent + 6, o.extent);
  }
};

// One read on a worker thread. source and plane are set and values allocated before it starts; the
// worker fills in the results, and no lock is needed because they are looked at only after the
// join.
struct vtkOndalumeSheetReader::ReadAhead {
  VolumeSource source;
  SheetPlane plane;
  vtkSmartPointer<vtkFloatArray> values;
  std::thread worker;
  bool ok = false;
  std::string error;
  size_t nonFinite = 0;
};

struct vtkOndalumeSheetReader::SweptWalls {
  VolumeSource source;
  bool ok = true;
  std::string error;
  struct Wall {
    vtkSmartPointer<vtkFloatArray> values;
    size_t nonFinite = 0;
  };
  std::map<int, Wall> walls; // by x index, each let go as it is taken
};

namespace {
// The values of a plane, to be filled.
vtkSmartPointer<vtkFloatArray> newPlaneValues(size_t samples)
{
  auto values = vtkSmartPointer<vtkFloatArray>::New();
  values->SetName("ImageFile");
  values->SetNumberOfValues(vtkIdType(samples));
  return values;
}
}

void vtkOndalumeSheetReader::SetSweepWalls(std::vector<int> walls)
{
  this->SweepWalls = std::move(walls);
  this->Swept.reset();
}

vtkSmartPointer<vtkFloatArray> vtkOndalumeSheetReader::TakeSweptWall(const VolumeSource& source,
                                                                     const SheetPlane& plane, bool& ok,
                                                                     std::string& error, size_t& nonFinite)
{
  const VolumeShape shape = plane.shape();
  const auto at = std::find(this->SweepWalls.begin(), this->SweepWalls.end(), plane.index());
  if (plane.flat != 0 || at == this->SweepWalls.end() || plane.fromPlaneSet(source) ||
      plane.samples() != size_t(shape.ny) * shape.nz ||
      4 * (long long)shape.samples() <= this->SweepBudget || !volumeLayersReadAlone(source))
    return nullptr;
  if (!this->Swept || !(this->Swept->source == source) || !this->Swept->walls.count(plane.index())) {
    // This wall and those after it, as many as the budget holds, in one
    // pass through the volume.
    const long long wallBytes = 4LL * shape.ny * shape.nz;
    const size_t most = size_t(std::max(1LL, this->SweepBudget / wallBytes));
    auto swept = std::make_unique<SweptWalls>();
    swept->source = source;
    std::vector<int> columns;
    std::vector<float*> into;
    for (auto wall = at; wall != this->SweepWalls.end() && columns.size() < most; ++wall)
      if (!swept->walls.count(*wall)) {
        SweptWalls::Wall& w = swept->walls[*wall];
        w.values = newPlaneValues(size_t(shape.ny) * shape.nz);
        columns.push_back(*wall);
        into.push_back(w.values->GetPointer(0));
      }
    std::vector<size_t> counts;
    swept->ok = readVolumeWalls(source, shape, columns, into, swept->error, counts);
    for (size_t c = 0; c < columns.size(); ++c)
      swept->walls[columns[c]].nonFinite = swept->ok ? counts[c] : 0;
    this->Swept = std::move(swept);
  }
  const auto found = this->Swept->walls.find(plane.index());
  const SweptWalls::Wall wall = found->second;
  this->Swept->walls.erase(found);
  ok = this->Swept->ok;
  error = this->Swept->error;
  nonFinite = wall.nonFinite;
  return wall.values;
}

vtkOndalumeSheetReader::~vtkOndalumeSheetReader()
{
  // Destroying a thread that is still joinable ends the program, and the worker writes into the
  // job until it is done.
  if (this->Ahead)
    this->Ahead->worker.join();
}

bool vtkOndalumeSheetReader::ReadPlane(const VolumeSource& source, const SheetPlane& plane, float* values,
                                       std::string& error, size_t& nonFinite)
{
  const VolumeShape shape = plane.shape();
  nonFinite = 0;
  // A part of a plane: the whole plane read, the part copied out of it.
  SheetPlane whole = plane;
  for (int a = 0; a < 3; ++a)
    if (a != plane.flat) {
      whole.extent[2 * a] = plane.whole[2 * a];
      whole.extent[2 * a + 1] = plane.whole[2 * a + 1];
    }
  if (!(whole == plane)) {
    std::vector<float> all(whole.samples());
    if (!ReadPlane(source, whole, all.data(), error, nonFinite))
      return false;
    int wholeOf[6], part[6];
    for (int a = 0; a < 3; ++a) {
      wholeOf[2 * a] = 0;
      wholeOf[2 * a + 1] = whole.extent[2 * a + 1] - whole.extent[2 * a];
      part[2 * a] = plane.extent[2 * a] - whole.extent[2 * a];
      part[2 * a + 1] = plane.extent[2 * a + 1] - whole.extent[2 * a];
    }
    copyPlane(all.data(), wholeOf, part, values);
    nonFinite = size_t(std::count_if(values, values + plane.samples(), [](float v) { return !std::isfinite(v); }));
    return true;
  }
  if (plane.flat == 2)
    return readVolumeLayer(source, shape, plane.index(), values, error, nonFinite);
  if (plane.flat == 0)
    return readVolumeWall(source, shape, plane.index(), values, error, nonFinite);
  // A wall across y: taken from the whole volume.
  vtkSmartPointer<vtkFloatArray> whole3 = newVolumeArray(shape.samples());
  if (!readVolume(source, shape, whole3->GetPointer(0), error, nonFinite))
    return false;
  const int full[6] = {0, shape.nx - 1, plane.index(), plane.index(), 0, shape.nz - 1};
  copyPlane(whole3->GetPointer(0), plane.whole, full, values);
  const size_t count = size_t(shape.nx) * shape.nz;
  nonFinite = size_t(std::count_if(values, values + count, [](float v) { return !std::isfinite(v); }));
  return true;
}

bool vtkOndalumeSheetReader::NotePlane(const VolumeSource& source, const SheetPlane& plane, bool ok,
                                       const std::string& error, size_t nonFinite)
{
  this->ReadLog.push_back({source, plane.flat, plane.index()});
  if (!ok) {
    this->Failure = error;
    return false;
  }
  // Only the plane's own samples are counted: the rest is not read.
  const size_t total = plane.samples();
  const std::string what = planeName(plane.whole, plane.flat, plane.index());
  const std::string file = plane.readFrom(source).name();
  if (nonFinite == total)
    this->Failure = file + ": no finite sample: all " + std::to_string(total) + " values of " + what +
                    " are NaN or infinite";
  else if (nonFinite > 0)
    this->Warnings.push_back(file + ": " + std::to_string(nonFinite) + " of " + std::to_string(total) +
                             " values of " + what + " are NaN or infinite");
  return nonFinite < total;
}

// A waiting job is used up whether it fits or not. Null tells the caller to read the plane itself,
// with ok, error and nonFinite untouched.
vtkSmartPointer<vtkFloatArray> vtkOndalumeSheetReader::TakeReadAhead(const VolumeSource& source,
                                                                     const SheetPlane& plane, bool& ok,
                                                                     std::string& error, size_t& nonFinite)
{
  if (!this->Ahead)
    return nullptr;
  // Waits even for a job that turns out not to fit, as the worker may still be writing into it.
  this->Ahead->worker.join();
  // Leaves Ahead empty, so that the destructor does not join the same thread twice and
  // StartReadAhead has no running job to replace.
  std::unique_ptr<ReadAhead> job = std::move(this->Ahead);
  if (!(job->source == source && job->plane == plane))
    return nullptr;
  ok = job->ok;
  error = job->error;
  nonFinite = job->nonFinite;
  return job->values;
}

void vtkOndalumeSheetReader::StartReadAhead(const VolumeSource& shown, const SheetPlane& plane)
{
  if (this->NextSource.files.empty() || this->NextSource == shown)
    return;
  const VolumeSource& next = this->NextSource;
  const VolumeSource& read = plane.readFrom(next);
  for (size_t c = 0; c < read.filesRead(); ++c)
    if (::access(read.files[c].c_str(), R_OK) != 0)
      return; // not there yet: read when asked for, and its error told then
  this->Ahead = std::make_unique<ReadAhead>();
  ReadAhead* job = this->Ahead.get();
  job->source = this->NextSource;
  job->plane = plane;
  job->values = newPlaneValues(plane.samples());
  job->worker = std::thread(
    [job] { job->ok = ReadPlane(job->source, job->plane, job->values->GetPointer(0), job->error, job->nonFinite); });
}

int vtkOndalumeSheetReader::RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  SheetPlane plane;
  int axes[3];
  if (!this->Volume)
    return 1;
  this->Volume->GetOutputInformation(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), plane.whole);
  if (!this->Plane(plane.whole, plane.extent, axes)) {
    output->Initialize();
    return 1;
  }
  plane.flat = axes[2];
  plane.lowerLeft = this->Volume->GetFileLowerLeft() != 0;
  int extent[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), extent);
  output->SetExtent(extent);
  output->SetOrigin(outInfo->Get(vtkDataObject::ORIGIN()));
  output->SetSpacing(outInfo->Get(vtkDataObject::SPACING()));

  const VolumeSource source = this->Volume->CurrentSource();
  if (source.files.empty() || source.files[0].empty()) {
    // No time step named yet (a sequence recorded alone, from the first
    // picture): the plane in its place, of zeros, and nothing read.
    vtkSmartPointer<vtkFloatArray> zeros = newPlaneValues(plane.samples());
    zeros->FillValue(0.0f);
    output->GetPointData()->SetScalars(zeros);
    return 1;
  }
  const bool sameVolume = this->HasLast && source == this->Last;
  const bool samePlane = sameVolume && std::equal(plane.extent, plane.extent + 6, this->LastExtent);
  const bool fromPlaneSet = plane.fromPlaneSet(source);
  const float* held = fromPlaneSet ? nullptr : this->Volume->HeldVolume();
  // Files that read no layer alone would be read whole for every plane.
  const bool holdsWhole =
    4 * (long long)plane.shape().samples() <= this->SweepBudget || !volumeLayersReadAlone(source);
  const bool sweep = !fromPlaneSet && sameVolume && !samePlane;
  if (!held && sweep && holdsWhole) {
    // Another plane of the volume shown: a sweep, which the whole serves.
    this->Volume->Update();
    held = this->Volume->HeldVolume();
  }
  vtkSmartPointer<vtkFloatArray> values;
  if (held) {
    values = newPlaneValues(plane.samples());
    copyPlane(held, plane.whole, plane.extent, values->GetPointer(0));
  } else {
    // A new volume (or a plane of one too large to hold): the whole one
    // shown before is no longer needed.
    this->Volume->ReleaseVolume();
    bool ok = true;
    std::string error;
    size_t nonFinite = 0;
    values = this->TakeReadAhead(source, plane, ok, error, nonFinite);
    if (!values)
      values = this->TakeSweptWall(source, plane, ok, error, nonFinite);
    if (!values) {
      values = newPlaneValues(plane.samples());
      ok = ReadPlane(source, plane, values->GetPointer(0), error, nonFinite);
    }
    if (!this->NotePlane(source, plane, ok, error, nonFinite))
      values->FillValue(0.0f);
    // A sweep through a volume too large to hold moves on to another
    // plane of it, not to this plane of the next step.
    if (!sweep || holdsWhole)
      this->StartReadAhead(source, plane);
  }
  output->GetPointData()->SetScalars(values);
  this->Last = source;
  this->HasLast = true;
  std::copy(plane.extent, plane.extent + 6, this->LastExtent);
  return 1;
}

void vtkOndalumeSheetReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Volume: " << this->Volume.Get() << "\n";
  os << indent << "Planes read: " << this->ReadLog.size() << "\n";
}
