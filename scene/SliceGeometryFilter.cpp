#include "SliceGeometryFilter.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkInformation.h>
#include <vtkInformationVector.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

vtkStandardNewMacro(SliceGeometryFilter);

int SliceGeometryFilter::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                     vtkInformationVector* outputVector)
{
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkPolyData* output = vtkPolyData::GetData(outputVector);
  const int* dims = input->GetDimensions();
  const int* inputExtent = input->GetExtent();
  if (this->ThresholdCells || this->OutputTriangles || input->GetCellData()->GetNumberOfArrays() > 0 ||
      inputExtent[0] != 0 || inputExtent[2] != 0 || inputExtent[4] != 0 || dims[0] <= 0 || dims[1] <= 0 ||
      dims[2] <= 0)
    return Superclass::RequestData(request, inputVector, outputVector);

  // The extent clipped to the image, as the base class clips it.
  int extent[6], flat = -1, varying = 0;
  for (int i = 0; i < 3; ++i) {
    extent[2 * i] = this->Extent[2 * i] >= dims[i] ? dims[i] - 1 : this->Extent[2 * i];
    extent[2 * i + 1] = this->Extent[2 * i + 1] >= dims[i] ? dims[i] - 1 : this->Extent[2 * i + 1];
    if (extent[2 * i + 1] < extent[2 * i])
      extent[2 * i + 1] = extent[2 * i];
    if (extent[2 * i + 1] == extent[2 * i])
      flat = i;
    else
      ++varying;
  }
  if (varying != 2)
    return Superclass::RequestData(request, inputVector, outputVector);

  // The two axes of the plane, in increasing order; the first varies fastest.
  const int u = flat == 0 ? 1 : 0, v = flat == 2 ? 1 : 2;
  const int nu = extent[2 * u + 1] - extent[2 * u] + 1, nv = extent[2 * v + 1] - extent[2 * v] + 1;
  const vtkIdType stride[3] = {1, dims[0], vtkIdType(dims[0]) * dims[1]};
  const vtkIdType start = extent[0] + vtkIdType(extent[2]) * dims[0] + vtkIdType(extent[4]) * dims[0] * dims[1];

  const vtkIdType count = vtkIdType(nu) * nv;
  vtkNew<vtkPoints> points;
  points->SetNumberOfPoints(count);
  vtkNew<vtkIdList> from, to;
  from->SetNumberOfIds(count);
  to->SetNumberOfIds(count);
  vtkIdType n = 0;
  for (int j = 0; j < nv; ++j) {
    for (int i = 0; i < nu; ++i, ++n) {
      const vtkIdType id = start + vtkIdType(i) * stride[u] + vtkIdType(j) * stride[v];
      double x[3];
      input->GetPoint(id, x);
      points->SetPoint(n, x);
      from->SetId(n, id);
      to->SetId(n, n);
    }
  }

  vtkPointData* outPD = output->GetPointData();
  outPD->CopyAllocate(input->GetPointData(), count);
  outPD->CopyData(input->GetPointData(), from, to);

  vtkNew<vtkCellArray> polys;
  polys->AllocateExact(vtkIdType(nu - 1) * (nv - 1), vtkIdType(nu - 1) * (nv - 1) * 4);
  for (int j = 0; j + 1 < nv; ++j)
    for (int i = 0; i + 1 < nu; ++i) {
      vtkIdType quad[4];
      quad[0] = i + vtkIdType(j) * nu;
      quad[1] = quad[0] + 1;
      quad[2] = quad[1] + nu;
      quad[3] = quad[2] - 1;
      polys->InsertNextCell(4, quad);
    }
  output->SetPoints(points);
  output->SetPolys(polys);
  return 1;
}
