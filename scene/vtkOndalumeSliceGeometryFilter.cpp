/*
 * Cuts one plane out of an image as polygons: a grid of small quads on the samples, or one
 * textured quad. RequestData passes to the base class what its own path does not cover, has
 * ClipToPlane turn the requested extent into two varying axes and a flat one, and finds the
 * samples by start and stride. Points, Values and Quads are kept between updates and shared with
 * the output, so a plane of the same shape reuses them.
 */
#include "vtkOndalumeSliceGeometryFilter.h"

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
#include <vtkSmartPointer.h>

#include <algorithm>
#include <vector>

vtkStandardNewMacro(vtkOndalumeSliceGeometryFilter);

int vtkOndalumeSliceGeometryFilter::RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                                     vtkInformationVector* outputVector)
{
  vtkImageData* input = vtkImageData::GetData(inputVector[0]);
  vtkPolyData* output = vtkPolyData::GetData(outputVector);
  const int* dims = input->GetDimensions();
  const int* inputExtent = input->GetExtent();
  // The indices below serve both as places in the extent and as offsets into the arrays, which
  // holds only when the input's extent starts at 0. Cell data goes to the base class because this
  // path copies point data alone.
  if (this->ThresholdCells || this->OutputTriangles || input->GetCellData()->GetNumberOfArrays() > 0 ||
      inputExtent[0] != 0 || inputExtent[2] != 0 || inputExtent[4] != 0 || dims[0] <= 0 || dims[1] <= 0 ||
      dims[2] <= 0)
    return Superclass::RequestData(request, inputVector, outputVector);

  int extent[6], axes[3];
  if (!ClipToPlane(this->Extent, dims, extent, axes))
    return Superclass::RequestData(request, inputVector, outputVector);

  // The two axes of the plane, in increasing order; the first varies fastest.
  const int u = axes[0], v = axes[1], flat = axes[2];
  const int nu = extent[2 * u + 1] - extent[2 * u] + 1, nv = extent[2 * v + 1] - extent[2 * v] + 1;
  const vtkIdType stride[3] = {1, dims[0], vtkIdType(dims[0]) * dims[1]};
  // For dims 10 x 5 x 4 and a wall at x = 3, u is y, v is z, start is 3 and the strides are 10 and
  // 50, so the sample at i = 2, j = 1 is number 3 + 20 + 50 = 73.
  const vtkIdType start = extent[0] + vtkIdType(extent[2]) * dims[0] + vtkIdType(extent[4]) * dims[0] * dims[1];
  const double* origin = input->GetOrigin();
  const double* spacing = input->GetSpacing();
  auto position = [&](int axis, int index) { return float(origin[axis] + (index + inputExtent[2 * axis]) * spacing[axis]); };

  if (this->OutputTexturedQuad) {
    // Corners in the order of a sample quad's, round from the lower one;
    // the texture coordinates fall on the centres of the corner texels.
    vtkNew<vtkPoints> corners;
    corners->SetDataTypeToFloat();
    vtkNew<vtkFloatArray> tcoords;
    tcoords->SetName("TCoords");
    tcoords->SetNumberOfComponents(2);
    const int ends[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& end : ends) {
      float xyz[3];
      xyz[u] = position(u, extent[2 * u + end[0]]);
      xyz[v] = position(v, extent[2 * v + end[1]]);
      xyz[flat] = position(flat, extent[2 * flat]);
      corners->InsertNextPoint(xyz);
      // With nu = 5 the coordinates run from 0.1 to 0.9, the middles of the first and last of five
      // texels; 0 and 1 would be their outer edges.
      tcoords->InsertNextTuple2(end[0] ? 1 - 0.5 / nu : 0.5 / nu, end[1] ? 1 - 0.5 / nv : 0.5 / nv);
    }
    vtkNew<vtkCellArray> quad;
    const vtkIdType ids[4] = {0, 1, 2, 3};
    quad->InsertNextCell(4, ids);
    output->SetPoints(corners);
    output->SetPolys(quad);
    output->GetPointData()->SetTCoords(tcoords);
    return 1;
  }

  // Points row by row, the first axis fastest, at the image's sample
  // positions; the point data of the same samples.
  const vtkIdType count = vtkIdType(nu) * nv;
  // Only the count matters here, since every coordinate is written again below; a new object, not
  // a resize, leaves an earlier output of another size intact.
  if (!this->Points || this->Points->GetNumberOfPoints() != count) {
    this->Points = vtkSmartPointer<vtkPoints>::New();
    this->Points->SetDataTypeToFloat();
    this->Points->SetNumberOfPoints(count);
  }
  float* xyz = static_cast<vtkFloatArray*>(this->Points->GetData())->GetPointer(0);
  std::vector<float> along(nu);
  for (int i = 0; i < nu; ++i)
    along[i] = position(u, extent[2 * u] + i);
  const float level = position(flat, extent[2 * flat]);
  for (int j = 0; j < nv; ++j) {
    const float across = position(v, extent[2 * v] + j);
    for (int i = 0; i < nu; ++i, xyz += 3) {
      xyz[u] = along[i];
      xyz[v] = across;
      xyz[flat] = level;
    }
  }
  // The coordinates were written through a raw pointer, which VTK does not notice; without this
  // the cached bounds would stay those of the last plane.
  this->Points->Modified();

  vtkPointData* inPD = input->GetPointData();
  vtkPointData* outPD = output->GetPointData();
  auto* single = vtkFloatArray::SafeDownCast(inPD->GetScalars());
  // The bulk copy carries one array, so further point arrays would be lost; they take the slower
  // id lists below.
  if (single && inPD->GetNumberOfArrays() == 1 && single->GetNumberOfComponents() == 1) {
    if (!this->Values || this->Values->GetNumberOfValues() != count) {
      this->Values = vtkSmartPointer<vtkFloatArray>::New();
      this->Values->SetNumberOfValues(count);
    }
    this->Values->SetName(single->GetName());
    const float* from = single->GetPointer(0);
    float* to = this->Values->GetPointer(0);
    for (int j = 0; j < nv; ++j) {
      const float* row = from + start + vtkIdType(j) * stride[v];
      if (stride[u] == 1)
        std::copy(row, row + nu, to);
      else
        for (int i = 0; i < nu; ++i)
          to[i] = row[vtkIdType(i) * stride[u]];
      to += nu;
    }
    this->Values->Modified();
    outPD->SetScalars(this->Values);
  } else {
    vtkNew<vtkIdList> from, to;
    from->SetNumberOfIds(count);
    to->SetNumberOfIds(count);
    for (vtkIdType n = 0; n < count; ++n) {
      from->SetId(n, start + vtkIdType(n % nu) * stride[u] + vtkIdType(n / nu) * stride[v]);
      to->SetId(n, n);
    }
    outPD->CopyAllocate(inPD, count);
    outPD->CopyData(inPD, from, to);
  }

  // Quads, each from its lower corner round the cell; unchanged while the
  // sheet keeps its shape.
  if (!this->Quads || this->QuadsShape[0] != nu || this->QuadsShape[1] != nv) {
    const vtkIdType quads = vtkIdType(nu - 1) * (nv - 1);
    vtkNew<vtkIdTypeArray> offsets, connectivity;
    offsets->SetNumberOfValues(quads + 1);
    connectivity->SetNumberOfValues(quads * 4);
    vtkIdType* off = offsets->GetPointer(0);
    vtkIdType* ids = connectivity->GetPointer(0);
    for (vtkIdType q = 0; q <= quads; ++q)
      off[q] = 4 * q;
    for (int j = 0; j + 1 < nv; ++j)
      for (int i = 0; i + 1 < nu; ++i) {
        // With nu = 5, i = 1 and j = 1 the corners are 6, 7, 12 and 11.
        const vtkIdType corner = i + vtkIdType(j) * nu;
        *ids++ = corner;
        *ids++ = corner + 1;
        *ids++ = corner + 1 + nu;
        *ids++ = corner + nu;
      }
    // A new shape gets a new cell array, so a mapper that compares the pointer
    // (vtkOndalumeSliceMapper) sees the change.
    this->Quads = vtkSmartPointer<vtkCellArray>::New();
    this->Quads->SetData(offsets, connectivity);
    this->QuadsShape[0] = nu;
    this->QuadsShape[1] = nv;
  }
  output->SetPoints(this->Points);
  output->SetPolys(this->Quads);
  return 1;
}

// Ends past the last sample are pulled back to it, and an end below its start is raised to the
// start: for dims 10 x 5 x 4, a request of 0..99, 0..99, 2..2 becomes 0..9, 0..4, 2..2 with axes
// 0, 1, 2. On false, extent is filled but axes is not.
bool vtkOndalumeSliceGeometryFilter::ClipToPlane(const int requested[6], const int dims[3], int extent[6],
                                                 int axes[3])
{
  int flat = -1, varying = 0;
  for (int i = 0; i < 3; ++i) {
    extent[2 * i] = requested[2 * i] >= dims[i] ? dims[i] - 1 : requested[2 * i];
    extent[2 * i + 1] = requested[2 * i + 1] >= dims[i] ? dims[i] - 1 : requested[2 * i + 1];
    if (extent[2 * i + 1] < extent[2 * i])
      extent[2 * i + 1] = extent[2 * i];
    if (extent[2 * i + 1] == extent[2 * i])
      flat = i;
    else
      ++varying;
  }
  if (varying != 2)
    return false;
  // With two axes varying, flat was set exactly once; flat 0 leaves axes 1 and 2, flat 1 leaves 0
  // and 2.
  axes[0] = flat == 0 ? 1 : 0;
  axes[1] = flat == 2 ? 1 : 2;
  axes[2] = flat;
  return true;
}

void vtkOndalumeSliceGeometryFilter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "OutputTexturedQuad: " << this->OutputTexturedQuad << "\n";
  os << indent << "QuadsShape: " << this->QuadsShape[0] << " x " << this->QuadsShape[1] << "\n";
}
