// The sheet cut from a volume: the slice filter and its mapper, each next to
// the VTK class it stands in for.
#include "BuiltInRun.h"
#include "Scene.h"
#include "TestSupport.h"
#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeSliceImage.h"
#include "vtkOndalumeSliceMapper.h"

#include <gtest/gtest.h>

#include <vtkCellArray.h>
#include <vtkIdTypeArray.h>
#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

namespace {

// A float volume of the grid's origin and spacing, value(n) at sample n.
template <class Value>
Ptr<vtkImageData> gridVolume(int nx, int ny, int nz, Value value)
{
  auto volume = Ptr<vtkImageData>::New();
  volume->SetDimensions(nx, ny, nz);
  volume->SetOrigin(gridOrigin[0], gridOrigin[1], gridOrigin[2]);
  volume->SetSpacing(gridSpacing, gridSpacing, gridSpacing);
  volume->AllocateScalars(VTK_FLOAT, 1);
  volume->GetPointData()->GetScalars()->SetName("ImageFile");
  auto* values = static_cast<float*>(volume->GetScalarPointer());
  for (vtkIdType n = 0; n < vtkIdType(nx) * ny * nz; ++n)
    values[n] = value(n);
  return volume;
}

// The slice filter must give exactly what VTK's geometry filter gives.
TEST(Grid, SliceGeometryMatchesTheGeometryFilter)
{
  auto volume = gridVolume(750, 375, 100, [](vtkIdType n) { return float(n % 9973) * 1e-3f; });

  const int extents[][6] = {
    {0, 749, 0, 374, 99, 99}, {0, 749, 0, 374, 0, 0},  {0, 749, 0, 374, 49, 49}, {0, 0, 0, 374, 0, 99},
    {300, 300, 0, 374, 0, 99}, {0, 749, 7, 7, 0, 99},   {10, 20, 30, 40, 5, 5},   {0, 749, 0, 374, 120, 130},
    {0, 0, 0, 0, 0, 99},       {10, 20, 30, 40, 5, 15},
  };
  // One fast filter for the whole table: it keeps its arrays from one
  // extent to the next, as in a depth sweep.
  auto fast = Ptr<vtkOndalumeSliceGeometryFilter>::New();
  vtkCellArray* previousQuads = nullptr;
  int previousShape[2] = {0, 0};
  for (const auto& e : extents) {
    auto reference = Ptr<vtkImageDataGeometryFilter>::New();
    vtkPolyData* out[2];
    int f = 0;
    for (vtkImageDataGeometryFilter* filter : {reference.Get(), static_cast<vtkImageDataGeometryFilter*>(fast)}) {
      filter->SetInputData(volume);
      filter->SetExtent(e[0], e[1], e[2], e[3], e[4], e[5]);
      filter->Update();
      out[f++] = filter->GetOutput();
    }
    const std::string where = "extent " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " +
                              std::to_string(e[2]) + " " + std::to_string(e[3]) + " " + std::to_string(e[4]) + " " +
                              std::to_string(e[5]);
    // A sheet moved without changing shape keeps its quads untouched, so
    // that the mapper need not rebuild its index buffer.
    const int shape[2] = {e[1] - e[0], e[3] - e[2]};
    if (e[4] == e[5] && shape[0] == previousShape[0] && shape[1] == previousShape[1] && e[5] < 100) {
      EXPECT_EQ(out[1]->GetPolys(), previousQuads) << where;
    }
    previousQuads = out[1]->GetPolys();
    std::copy(shape, shape + 2, previousShape);
    ASSERT_EQ(out[0]->GetNumberOfPoints(), out[1]->GetNumberOfPoints()) << where;
    ASSERT_EQ(out[0]->GetNumberOfPolys(), out[1]->GetNumberOfPolys()) << where;
    for (vtkIdType p = 0; p < out[0]->GetNumberOfPoints(); p += 97) {
      double a[3], b[3];
      out[0]->GetPoint(p, a);
      out[1]->GetPoint(p, b);
      ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << where << " point " << p;
    }
    vtkDataArray* sa = out[0]->GetPointData()->GetScalars();
    vtkDataArray* sb = out[1]->GetPointData()->GetScalars();
    ASSERT_TRUE(sa && sb) << where;
    EXPECT_STREQ(sa->GetName(), sb->GetName());
    for (vtkIdType p = 0; p < sa->GetNumberOfTuples(); ++p)
      ASSERT_EQ(sa->GetTuple1(p), sb->GetTuple1(p)) << where << " value " << p;
    if (out[0]->GetNumberOfPolys() > 0) {
      vtkNew<vtkIdTypeArray> ca, cb;
      out[0]->GetPolys()->ExportLegacyFormat(ca);
      out[1]->GetPolys()->ExportLegacyFormat(cb);
      ASSERT_EQ(ca->GetNumberOfValues(), cb->GetNumberOfValues()) << where;
      EXPECT_TRUE(std::equal(ca->GetPointer(0), ca->GetPointer(0) + ca->GetNumberOfValues(), cb->GetPointer(0)))
        << where << ": quads differ";
    }
  }
}

// A plane as one textured quad: its corners are the first and last samples
// the sample quads span, its texture coordinates the centres of the corner
// texels of the plane's image, and that image holds the samples in the
// order of the sample quads' points. Anything but a plane is left to the
// geometry filter, and has no image.
TEST(Grid, TexturedQuadAndPlaneImageMatchTheSampleQuads)
{
  auto volume = gridVolume(60, 40, 30, [](vtkIdType n) { return float(n % 997) * 1e-2f; });
  const struct {
    int extent[6];
    int nu, nv; // samples of the plane along its two axes; 0 when not a plane
  } cases[] = {
    {{0, 59, 0, 39, 29, 29}, 60, 40}, {{0, 59, 0, 39, 0, 0}, 60, 40},   {{0, 0, 0, 39, 0, 29}, 40, 30},
    {{17, 17, 0, 39, 0, 29}, 40, 30}, {{0, 59, 7, 7, 0, 29}, 60, 30},   {{10, 20, 30, 35, 5, 5}, 11, 6},
    {{0, 59, 0, 39, 40, 50}, 60, 40}, {{50, 70, 0, 39, 3, 3}, 10, 40}, {{0, 0, 0, 0, 0, 29}, 0, 0},
    {{10, 20, 30, 35, 5, 15}, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string where = "extent " + std::to_string(c.extent[0]) + " " + std::to_string(c.extent[1]) + " " +
                              std::to_string(c.extent[2]) + " " + std::to_string(c.extent[3]) + " " +
                              std::to_string(c.extent[4]) + " " + std::to_string(c.extent[5]);
    auto samples = Ptr<vtkOndalumeSliceGeometryFilter>::New();
    auto quad = Ptr<vtkOndalumeSliceGeometryFilter>::New();
    quad->OutputTexturedQuadOn();
    for (vtkOndalumeSliceGeometryFilter* filter : {samples.Get(), quad.Get()}) {
      filter->SetInputData(volume);
      filter->SetExtent(const_cast<int*>(c.extent));
      filter->Update();
    }
    auto image = Ptr<vtkOndalumeSliceImage>::New();
    image->SetInputData(volume);
    image->SetSlice(quad);
    image->Update();
    vtkPolyData* sheet = samples->GetOutput();
    vtkPolyData* out = quad->GetOutput();

    if (c.nu == 0) {
      EXPECT_EQ(out->GetNumberOfPoints(), sheet->GetNumberOfPoints()) << where;
      EXPECT_EQ(out->GetNumberOfCells(), sheet->GetNumberOfCells()) << where;
      EXPECT_EQ(image->GetOutput()->GetNumberOfPoints(), 0) << where;
      continue;
    }
    ASSERT_EQ(sheet->GetNumberOfPoints(), vtkIdType(c.nu) * c.nv) << where;
    ASSERT_EQ(out->GetNumberOfPoints(), 4) << where;
    ASSERT_EQ(out->GetNumberOfPolys(), 1) << where;
    const vtkIdType corners[4] = {0, c.nu - 1, vtkIdType(c.nu) * c.nv - 1, vtkIdType(c.nu) * (c.nv - 1)};
    const double s[2] = {0.5 / c.nu, 1 - 0.5 / c.nu}, t[2] = {0.5 / c.nv, 1 - 0.5 / c.nv};
    const double expectedTCoords[4][2] = {{s[0], t[0]}, {s[1], t[0]}, {s[1], t[1]}, {s[0], t[1]}};
    vtkDataArray* tcoords = out->GetPointData()->GetTCoords();
    ASSERT_TRUE(tcoords && tcoords->GetNumberOfComponents() == 2) << where;
    for (int k = 0; k < 4; ++k) {
      double a[3], b[3];
      sheet->GetPoint(corners[k], a);
      out->GetPoint(k, b);
      EXPECT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << where << " corner " << k;
      EXPECT_FLOAT_EQ(tcoords->GetComponent(k, 0), expectedTCoords[k][0]) << where << " corner " << k;
      EXPECT_FLOAT_EQ(tcoords->GetComponent(k, 1), expectedTCoords[k][1]) << where << " corner " << k;
    }
    vtkImageData* plane = image->GetOutput();
    int dims[3];
    plane->GetDimensions(dims);
    ASSERT_TRUE(dims[0] == c.nu && dims[1] == c.nv && dims[2] == 1) << where;
    vtkDataArray* values = plane->GetPointData()->GetScalars();
    vtkDataArray* expected = sheet->GetPointData()->GetScalars();
    for (vtkIdType p = 0; p < expected->GetNumberOfTuples(); ++p)
      ASSERT_EQ(values->GetTuple1(p), expected->GetTuple1(p)) << where << " sample " << p;
  }
}

// Moving the plane makes a new image at the next update.
TEST(Grid, PlaneImageFollowsTheSliceExtent)
{
  auto volume = gridVolume(20, 10, 8, [](vtkIdType n) { return float(n); });
  auto slice = Ptr<vtkOndalumeSliceGeometryFilter>::New();
  slice->SetInputData(volume);
  auto image = Ptr<vtkOndalumeSliceImage>::New();
  image->SetInputData(volume);
  image->SetSlice(slice);
  for (int k : {7, 3, 0}) {
    slice->SetExtent(0, 19, 0, 9, k, k);
    image->Update();
    EXPECT_EQ(image->GetOutput()->GetPointData()->GetScalars()->GetTuple1(0), 200.0 * k) << "layer " << k;
  }
}

// The sheet's mapper reports the bounds the base mapper reports, also when
// thresholding leaves points outside every cell.
TEST(Grid, SliceMapperBoundsAreTheCellBounds)
{
  // A band in x.
  auto volume = gridVolume(40, 30, 20, [](vtkIdType n) { return (n % 40 > 10 && n % 40 < 30) ? 1.0f : 0.0f; });

  struct Case {
    int extent[6];
    bool threshold;
  };
  const Case cases[] = {{{0, 39, 0, 29, 19, 19}, false}, {{0, 0, 0, 29, 0, 19}, false},
                        {{0, 39, 0, 29, 5, 5}, true}, {{3, 20, 4, 4, 0, 19}, false}};
  for (const Case& c : cases) {
    auto slice = Ptr<vtkOndalumeSliceGeometryFilter>::New();
    slice->SetInputData(volume);
    slice->SetExtent(const_cast<int*>(c.extent));
    slice->SetThresholdCells(c.threshold);
    slice->SetThresholdValue(0.5);
    auto reference = Ptr<vtkPolyDataMapper>::New();
    auto fast = Ptr<vtkOndalumeSliceMapper>::New();
    reference->SetInputConnection(slice->GetOutputPort());
    fast->SetInputConnection(slice->GetOutputPort());
    double a[6], b[6];
    reference->GetBounds(a);
    fast->GetBounds(b);
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(a[i], b[i]) << "extent starting " << c.extent[0] << " " << c.extent[2] << " " << c.extent[4]
                            << (c.threshold ? " thresholded" : "") << ", bound " << i;
  }
}

} // namespace
