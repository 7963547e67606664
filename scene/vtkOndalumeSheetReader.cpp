#include "vtkOndalumeSheetReader.h"

#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeVolumeFileReader.h"
#include "VolumeBuffers.h"
#include "VolumeRead.h"

#include <algorithm>
#include <cmath>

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

vtkMTimeType vtkOndalumeSheetReader::GetMTime()
{
  vtkMTimeType time = this->Superclass::GetMTime();
  if (this->Volume)
    time = std::max(time, this->Volume->GetMTime());
  if (this->Slice)
    time = std::max(time, this->Slice->GetMTime());
  return time;
}

std::string vtkOndalumeSheetReader::TakeFailure()
{
  std::string failure;
  failure.swap(this->Failure);
  return failure;
}

std::vector<std::string> vtkOndalumeSheetReader::TakeWarnings()
{
  std::vector<std::string> warnings;
  warnings.swap(this->Warnings);
  return warnings;
}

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
      const float* row = volume + (vtkIdType(k) * ny + j) * nx;
      into = std::copy(row + extent[0], row + extent[1] + 1, into);
    }
}
}

bool vtkOndalumeSheetReader::ReadPlane(const VolumeSource& source, const int whole[6], const int extent[6], int flat,
                                       float* values)
{
  const VolumeShape shape{whole[1] - whole[0] + 1, whole[3] - whole[2] + 1, whole[5] - whole[4] + 1,
                          this->Volume->GetFileLowerLeft() != 0};
  const int index = extent[2 * flat];
  std::string error;
  size_t nonFinite = 0;
  bool ok = false;
  if (flat == 2) {
    ok = readVolumeLayer(source, shape, index, values, error, nonFinite);
  } else if (flat == 0) {
    ok = readVolumeWall(source, shape, index, values, error, nonFinite);
  } else {
    // A wall across y: taken from the whole volume.
    vtkSmartPointer<vtkFloatArray> whole3 = newVolumeArray(shape.samples());
    ok = readVolume(source, shape, whole3->GetPointer(0), error, nonFinite);
    if (ok) {
      const int full[6] = {0, shape.nx - 1, index, index, 0, shape.nz - 1};
      copyPlane(whole3->GetPointer(0), whole, full, values);
      const size_t count = size_t(shape.nx) * shape.nz;
      nonFinite = size_t(std::count_if(values, values + count, [](float v) { return !std::isfinite(v); }));
    }
  }
  this->ReadLog.push_back({source, flat, index});
  if (!ok) {
    this->Failure = error;
    return false;
  }
  // Only the plane's own samples are counted: the rest is not read.
  const size_t total = flat == 2 ? size_t(shape.nx) * shape.ny : flat == 0 ? size_t(shape.ny) * shape.nz
                                                                           : size_t(shape.nx) * shape.nz;
  const std::string what = planeName(whole, flat, index);
  if (nonFinite == total)
    this->Failure = source.name() + ": no finite sample: all " + std::to_string(total) + " values of " + what +
                    " are NaN or infinite";
  else if (nonFinite > 0)
    this->Warnings.push_back(source.name() + ": " + std::to_string(nonFinite) + " of " + std::to_string(total) +
                             " values of " + what + " are NaN or infinite");
  return nonFinite < total;
}

int vtkOndalumeSheetReader::RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputVector)
{
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  int whole[6], extent[6], axes[3];
  if (!this->Volume)
    return 1;
  this->Volume->GetOutputInformation(0)->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  if (!this->Plane(whole, extent, axes)) {
    output->Initialize();
    return 1;
  }
  int plane[6];
  outInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), plane);
  output->SetExtent(plane);
  output->SetOrigin(outInfo->Get(vtkDataObject::ORIGIN()));
  output->SetSpacing(outInfo->Get(vtkDataObject::SPACING()));
  auto values = vtkSmartPointer<vtkFloatArray>::New();
  values->SetName("ImageFile");
  values->SetNumberOfValues(vtkIdType(plane[1] + 1) * (plane[3] + 1) * (plane[5] + 1));
  output->GetPointData()->SetScalars(values);
  float* into = values->GetPointer(0);

  const VolumeSource source = this->Volume->CurrentSource();
  const bool sameVolume = this->HasLast && source == this->Last;
  const bool samePlane = sameVolume && std::equal(extent, extent + 6, this->LastExtent);
  const float* held = this->Volume->HeldVolume();
  if (!held && sameVolume && !samePlane) {
    // Another plane of the volume shown: a sweep, which the whole serves.
    this->Volume->Update();
    held = this->Volume->HeldVolume();
  }
  bool ok = true;
  if (held) {
    copyPlane(held, whole, extent, into);
  } else {
    // A new volume: the whole one shown before is no longer needed.
    this->Volume->ReleaseVolume();
    ok = this->ReadPlane(source, whole, extent, axes[2], into);
  }
  if (!ok)
    std::fill(into, into + values->GetNumberOfValues(), 0.0f);
  this->Last = source;
  this->HasLast = true;
  std::copy(extent, extent + 6, this->LastExtent);
  return 1;
}

void vtkOndalumeSheetReader::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Volume: " << this->Volume.Get() << "\n";
  os << indent << "Planes read: " << this->ReadLog.size() << "\n";
}
