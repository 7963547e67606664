/*
 * Cuts one plane out of an image in a single pass over its samples. The request is examined first,
 * and what the fast path does not cover goes to the superclass before the output is touched. What
 * remains has one flat axis and two varying ones, and the strides of the image turn a grid
 * position into a sample number. Points, copied point data and quads all rely on the same
 * row-by-row numbering, so a change of order in one loop must be made in the others.
 */
#include "SliceGeometryFilter.h"

#include <vtkCellArray.h>
#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkIdTypeArray.h>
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
  // The sample numbers worked out below count from 0 on each axis, so an image whose extent starts
  // elsewhere cannot use them. Cell data would have to be carried over to the quads, which this
  // path does not do.
  if (this->ThresholdCells || this->OutputTriangles || input->GetCellData()->GetNumberOfArrays() > 0 ||
      inputExtent[0] != 0 || inputExtent[2] != 0 || inputExtent[4] != 0 || dims[0] <= 0 || dims[1] <= 0 ||
      dims[2] <= 0)
    return Superclass::RequestData(request, inputVector, outputVector);

  // The extent clipped to the image, as the base class clips it.
  int extent[6], flat = -1, varying = 0;
  for (int i = 0; i < 3; ++i) {
    // With 750 samples on an axis, a request for 0 to 800 becomes 0 to 749, and one for 800 to 900
    // becomes the single layer 749.
    extent[2 * i] = this->Extent[2 * i] >= dims[i] ? dims[i] - 1 : this->Extent[2 * i];
    extent[2 * i + 1] = this->Extent[2 * i + 1] >= dims[i] ? dims[i] - 1 : this->Extent[2 * i + 1];
    if (extent[2 * i + 1] < extent[2 * i])
      extent[2 * i + 1] = extent[2 * i];
    if (extent[2 * i + 1] == extent[2 * i])
      flat = i;
    else
      ++varying;
  }
  // With exactly two varying axes, flat names the only one that does not vary.
  if (varying != 2)
    return Superclass::RequestData(request, inputVector, outputVector);

  // The two axes of the plane, in increasing order; the first varies fastest.
  const int u = flat == 0 ? 1 : 0, v = flat == 2 ? 1 : 2;
  const int nu = extent[2 * u + 1] - extent[2 * u] + 1, nv = extent[2 * v + 1] - extent[2 * v] + 1;
  const vtkIdType stride[3] = {1, dims[0], vtkIdType(dims[0]) * dims[1]};
  // The products are widened before they can overflow an int. For the last layer of a 750 x 375 x
  // 100 image, start is 99 x 281,250 = 27,843,750.
  const vtkIdType start = extent[0] + vtkIdType(extent[2]) * dims[0] + vtkIdType(extent[4]) * dims[0] * dims[1];

  // Points row by row, the first axis fastest, at the image's sample
  // positions; the point data of the same samples.
  const vtkIdType count = vtkIdType(nu) * nv;
  vtkNew<vtkFloatArray> coordinates;
  coordinates->SetNumberOfComponents(3);
  coordinates->SetNumberOfTuples(count);
  float* xyz = coordinates->GetPointer(0);
  vtkNew<vtkIdList> from, to;
  from->SetNumberOfIds(count);
  to->SetNumberOfIds(count);
  const double* origin = input->GetOrigin();
  const double* spacing = input->GetSpacing();
  int index[3] = {extent[0], extent[2], extent[4]};
  vtkIdType n = 0;
  for (int j = 0; j < nv; ++j) {
    index[v] = extent[2 * v] + j;
    for (int i = 0; i < nu; ++i, ++n) {
      index[u] = extent[2 * u] + i;
      for (int c = 0; c < 3; ++c)
        *xyz++ = float(origin[c] + (index[c] + inputExtent[2 * c]) * spacing[c]);
      from->SetId(n, start + vtkIdType(i) * stride[u] + vtkIdType(j) * stride[v]);
      to->SetId(n, n);
    }
  }
  vtkNew<vtkPoints> points;
  points->SetData(coordinates);

  vtkPointData* outPD = output->GetPointData();
  outPD->CopyAllocate(input->GetPointData(), count);
  // Entry n of the two lists pairs an image sample with output point n, so each array is copied in
  // one call and stays in step with the coordinates.
  outPD->CopyData(input->GetPointData(), from, to);

  // Quads, each from its lower corner round the cell.
  const vtkIdType quads = vtkIdType(nu - 1) * (nv - 1);
  vtkNew<vtkIdTypeArray> offsets, connectivity;
  offsets->SetNumberOfValues(quads + 1);
  connectivity->SetNumberOfValues(quads * 4);
  vtkIdType* off = offsets->GetPointer(0);
  vtkIdType* ids = connectivity->GetPointer(0);
  // There is one offset more than there are quads: the last one marks the end of the last quad.
  for (vtkIdType q = 0; q <= quads; ++q)
    off[q] = 4 * q;
  for (int j = 0; j + 1 < nv; ++j)
    for (int i = 0; i + 1 < nu; ++i) {
      // In rows of nu = 4 points, the cell at i = 1, j = 1 has corner 5 and the points 5, 6, 10,
      // 9.
      const vtkIdType corner = i + vtkIdType(j) * nu;
      *ids++ = corner;
      *ids++ = corner + 1;
      *ids++ = corner + 1 + nu;
      *ids++ = corner + nu;
    }
  vtkNew<vtkCellArray> polys;
  polys->SetData(offsets, connectivity);
  output->SetPoints(points);
  output->SetPolys(polys);
  return 1;
}
