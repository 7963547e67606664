/*
 * Reverses the order of a volume's rows along y with one memcpy per row, leaving the order within
 * rows and of layers alone. RequestData first tests whether the request fits that copy, and
 * otherwise passes it on unchanged to the superclass.
 */
#include "vtkOndalumeVolumeFlip.h"
#include "VolumeBuffers.h"

#include <cstring>

#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkStreamingDemandDrivenPipeline.h>

vtkStandardNewMacro(vtkOndalumeVolumeFlip);

int vtkOndalumeVolumeFlip::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                            vtkInformationVector* outputVector)
{
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkImageData* output = vtkImageData::GetData(outputVector);
  vtkInformation* outInfo = outputVector->GetInformationObject(0);
  vtkDataArray* scalars = input ? input->GetPointData()->GetScalars() : nullptr;
  int inExtent[6], outExtent[6];
  if (input)
    input->GetExtent(inExtent);
  outInfo->Get(vtkStreamingDemandDrivenPipeline::UPDATE_EXTENT(), outExtent);
  // The copy carries over only the scalars, so a second point array would be lost. Without an
  // input inExtent is unset, but scalars is then null and the later terms are not evaluated.
  const bool fast = scalars && this->FilteredAxis == 1 && this->PreserveImageExtent && !this->FlipAboutOrigin &&
    scalars->GetDataType() == VTK_FLOAT && scalars->GetNumberOfComponents() == 1 &&
    input->GetPointData()->GetNumberOfArrays() == 1 && std::equal(inExtent, inExtent + 6, outExtent);
  if (!fast)
    return Superclass::RequestData(request, inputVector, outputVector);

  const int rowLength = inExtent[1] - inExtent[0] + 1;
  const int rows = inExtent[3] - inExtent[2] + 1;
  const int layers = inExtent[5] - inExtent[4] + 1;
  const auto* from = static_cast<const float*>(scalars->GetVoidPointer(0));
  float* to = attachVolumeScalars(output, outExtent, scalars->GetName());
  output->SetOrigin(input->GetOrigin());
  output->SetSpacing(input->GetSpacing());
  // Row j lands at rows - 1 - j: of 4 rows, row 0 goes to 3 and row 1 to 2. Casting k first makes
  // the products size_t, beyond int's range on 64-bit platforms.
  for (int k = 0; k < layers; ++k)
    for (int j = 0; j < rows; ++j)
      std::memcpy(to + (size_t(k) * rows + (rows - 1 - j)) * rowLength, from + (size_t(k) * rows + j) * rowLength,
                  size_t(rowLength) * sizeof(float));
  return 1;
}

void vtkOndalumeVolumeFlip::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
}
