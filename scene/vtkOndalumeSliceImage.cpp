/*
 * Copies the samples of one plane of an image into a flat image of its own. The plane is set by
 * the extent of another filter: RequestInformation announces its size, RequestUpdateExtent asks
 * the input for everything, and RequestData finds the plane again in the data that came and copies
 * it row by row. GetMTime makes a change of that filter count as a change here.
 */
#include "vtkOndalumeSliceImage.h"

#include "vtkOndalumeSliceGeometryFilter.h"

#include <algorithm>

#include <vtkDataArray.h>
#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

vtkStandardNewMacro(vtkOndalumeSliceImage);

void vtkOndalumeSliceImage::SetSlice(vtkImageDataGeometryFilter* slice)
{
  if (this->Slice == slice)
    return;
  this->Slice = slice;
  this->Modified();
}

vtkImageDataGeometryFilter* vtkOndalumeSliceImage::GetSlice()
{
  return this->Slice;
}

vtkMTimeType vtkOndalumeSliceImage::GetMTime()
{
  const vtkMTimeType own = this->Superclass::GetMTime();
  // The slice is not a pipeline input; without its time the pipeline would see nothing newer and
  // keep the image of the old plane.
  return this->Slice ? std::max(own, this->Slice->GetMTime()) : own;
}

bool vtkOndalumeSliceImage::Plane(const int wholeExtent[6], int extent[6], int axes[3])
{
  if (!this->Slice)
    return false;
  const int dims[3] = {wholeExtent[1] - wholeExtent[0] + 1, wholeExtent[3] - wholeExtent[2] + 1,
                       wholeExtent[5] - wholeExtent[4] + 1};
  return vtkOndalumeSliceGeometryFilter::ClipToPlane(this->Slice->GetExtent(), dims, extent, axes);
}

int vtkOndalumeSliceImage::RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                                              vtkInformationVector* outputVector)
{
  this->Superclass::RequestInformation(request, inputVector, outputVector);
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  int whole[6], extent[6], axes[3];
  inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  // The empty extent stands when there is no plane. For a wall at x = 3 of a 10 x 5 x 4 volume it
  // becomes 0..4, 0..3, 0..0.
  int plane[6] = {0, -1, 0, -1, 0, -1};
  if (this->Plane(whole, extent, axes)) {
    plane[1] = extent[2 * axes[0] + 1] - extent[2 * axes[0]];
    plane[3] = extent[2 * axes[1] + 1] - extent[2 * axes[1]];
    plane[5] = 0;
  }
  outInfo->Set(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), plane, 6);
  const double origin[3] = {0, 0, 0}, spacing[3] = {1, 1, 1};
  outInfo->Set(vtkDataObject::ORIGIN(), origin, 3);
  outInfo->Set(vtkDataObject::SPACING(), spacing, 3);
  return 1;
}

int vtkOndalumeSliceImage::RequestUpdateExtent(vtkInformation*, vtkInformationVector** inputVector,
                                               vtkInformationVector*)
{
  vtkInformation* inInfo = inputVector[0]->GetInformationObject(0);
  int whole[6];
  inInfo->Get(vtkStreamingDemandDrivenPipeline::WHOLE_EXTENT(), whole);
  // By default the output's update extent would go upstream as it is, and the flat image's indices
  // would name other samples of the volume.
  inInfo->Set(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), whole, 6);
  return 1;
}

int vtkOndalumeSliceImage::RequestData(vtkInformation*, vtkInformationVector** inputVector,
                                       vtkInformationVector* outputVector)
{
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  vtkDataArray* from = input ? input->GetPointData()->GetScalars() : nullptr;
  int extent[6], axes[3];
  // No scalars or no plane gives an empty output and still succeeds, so the pipeline reports no
  // error.
  if (!from || !this->Plane(input->GetExtent(), extent, axes)) {
    output->Initialize();
    return 1;
  }
  const int u = axes[0], v = axes[1];
  const int nu = extent[2 * u + 1] - extent[2 * u] + 1, nv = extent[2 * v + 1] - extent[2 * v] + 1;
  output->SetExtent(0, nu - 1, 0, nv - 1, 0, 0);
  output->SetOrigin(0, 0, 0);
  output->SetSpacing(1, 1, 1);

  const int* dims = input->GetDimensions();
  const vtkIdType stride[3] = {1, dims[0], vtkIdType(dims[0]) * dims[1]};
  const vtkIdType start = extent[0] + extent[2] * stride[1] + extent[4] * stride[2];
  // NewInstance keeps the scalar type and returns a reference that Take adopts without counting
  // another. The array is new at each run, so images taken earlier keep their values.
  vtkSmartPointer<vtkDataArray> to = vtkSmartPointer<vtkDataArray>::Take(from->NewInstance());
  to->SetName(from->GetName());
  to->SetNumberOfComponents(from->GetNumberOfComponents());
  to->SetNumberOfTuples(vtkIdType(nu) * nv);
  auto* floats = vtkFloatArray::SafeDownCast(from);
  for (int j = 0; j < nv; ++j) {
    const vtkIdType row = start + j * stride[v], first = vtkIdType(j) * nu;
    // Rows along x lie together and are copied at once; the cast holds because the new array has
    // the type of the old. Walls at fixed x, other types and several components go tuple by tuple.
    if (floats && floats->GetNumberOfComponents() == 1 && stride[u] == 1) {
      const float* values = floats->GetPointer(row);
      std::copy(values, values + nu, static_cast<vtkFloatArray*>(to.Get())->GetPointer(first));
    } else {
      for (int i = 0; i < nu; ++i)
        to->SetTuple(first + i, row + i * stride[u], from);
    }
  }
  output->GetPointData()->SetScalars(to);
  return 1;
}

void vtkOndalumeSliceImage::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Slice: " << this->Slice.Get() << "\n";
}
