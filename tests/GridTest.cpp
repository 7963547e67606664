// The grid, the volume file layout and the input checks.
#include "DemoData.h"
#include "Grid.h"
#include "InputCheck.h"
#include "TestSupport.h"
#include "Scene.h"
#include "SliceGeometryFilter.h"
#include "SliceMapper.h"
#include "VolumeFileReader.h"
#include "VolumeFlip.h"

#include <array>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <vtkImageData.h>
#include <vtkImageFlip.h>
#include <vtkImageReader.h>
#include <vtkCellArray.h>
#include <vtkIdTypeArray.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

namespace {

TEST(Grid, TimeStepFileNames)
{
  setDataDirectory("/data");
  const struct {
    int step;
    const char* path;
  } cases[] = {
    {10, "/data/MZ47z_VEL_R2_001000.bin"},  {30, "/data/MZ47z_VEL_R2_003000.bin"},
    {90, "/data/MZ47z_VEL_R2_009000.bin"},  {99, "/data/MZ47z_VEL_R2_009900.bin"},
    {100, "/data/MZ47z_VEL_R2_010000.bin"}, {220, "/data/MZ47z_VEL_R2_022000.bin"},
    {999, "/data/MZ47z_VEL_R2_099900.bin"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(timeStepFileName(c.step), c.path) << "step " << c.step;
}

TEST(Grid, Stringify)
{
  const struct {
    int value;
    const char* text;
  } cases[] = {{0, "0"}, {220, "220"}, {-7, "-7"}, {1000000, "1000000"}, {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases)
    EXPECT_EQ(stringify(c.value), c.text);
  try {
    throw BadConversion("stringify(int)");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "stringify(int)");
  }
}

// A full-size volume file of zeros with a few floats written at chosen
// samples, big-endian; sparse on disk.
std::string sparseVolume(const std::string& name, const std::vector<std::pair<long, uint32_t>>& samples)
{
  const std::string path = testing_support::freshDirectory("grid") + "/" + name;
  const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
  EXPECT_EQ(::ftruncate(fd, volumeFileBytes), 0);
  for (const auto& [n, bits] : samples) {
    const uint32_t bigEndian = __builtin_bswap32(bits);
    EXPECT_EQ(::pwrite(fd, &bigEndian, 4, off_t(n) * 4), 4);
  }
  ::close(fd);
  return path;
}

uint32_t bitsOf(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST(Grid, FileOffsetsMapToGridIndices)
{
  const long last = 749 + 750L * 374 + 281250L * 99;
  const std::string path = sparseVolume("layout.bin", {{0, bitsOf(5.0f)},
                                                       {750, bitsOf(1.0f)}, // byte offset 3000
                                                       {last, 0x451C4000u}}); // 2500.0 big-endian

  // The fast reader and flip must give exactly what VTK's own give.
  vtkNew<vtkImageReader> plainReader;
  vtkNew<VolumeFileReader> fastReader;
  vtkImageData* flipped[2];
  vtkNew<vtkImageFlip> plainFlip;
  vtkNew<VolumeFlip> fastFlip;
  vtkImageFlip* flips[2] = {plainFlip, fastFlip};
  vtkImageReader* readers[2] = {plainReader, fastReader};
  for (int r = 0; r < 2; ++r) {
    readers[r]->SetFileName(path.c_str());
    applyVolumeLayout(readers[r]);
    flips[r]->SetInputConnection(readers[r]->GetOutputPort());
    flipRows(flips[r]);
    flips[r]->Update();
    flipped[r] = flips[r]->GetOutput();
  }
  for (vtkImageData* volume : flipped) {
    int extent[6];
    volume->GetExtent(extent);
    EXPECT_EQ(extent[1], gridLastX);
    EXPECT_EQ(extent[3], gridLastY);
    EXPECT_EQ(extent[5], gridLastZ);
    EXPECT_EQ(volume->GetScalarComponentAsFloat(0, 0, 0, 0), 5.0f);
    EXPECT_EQ(volume->GetScalarComponentAsFloat(0, 1, 0, 0), 1.0f);
    EXPECT_EQ(volume->GetScalarComponentAsFloat(749, 374, 99, 0), 2500.0f);
    EXPECT_EQ(volume->GetScalarComponentAsFloat(0, 374, 0, 0), 0.0f);
    double p[3];
    volume->GetPoint(volume->ComputePointId(std::array<int, 3>{0, 0, 0}.data()), p);
    EXPECT_EQ(p[0], -300000);
    EXPECT_EQ(p[1], -150000);
    EXPECT_EQ(p[2], -40000);
    volume->GetPoint(volume->ComputePointId(std::array<int, 3>{749, 374, 99}.data()), p);
    EXPECT_EQ(p[0], 299200);
    EXPECT_EQ(p[1], 149200);
    EXPECT_EQ(p[2], 39200);
  }
  auto sameVolumes = [&] {
    for (int r = 0; r < 2; ++r)
      flipped[r] = flips[r]->GetOutput();
    EXPECT_EQ(std::vector<double>(flipped[0]->GetOrigin(), flipped[0]->GetOrigin() + 3),
              std::vector<double>(flipped[1]->GetOrigin(), flipped[1]->GetOrigin() + 3));
    EXPECT_EQ(std::vector<double>(flipped[0]->GetSpacing(), flipped[0]->GetSpacing() + 3),
              std::vector<double>(flipped[1]->GetSpacing(), flipped[1]->GetSpacing() + 3));
    EXPECT_STREQ(flipped[0]->GetPointData()->GetScalars()->GetName(),
                 flipped[1]->GetPointData()->GetScalars()->GetName());
    const auto* a = static_cast<const float*>(flipped[0]->GetScalarPointer());
    const auto* b = static_cast<const float*>(flipped[1]->GetScalarPointer());
    EXPECT_EQ(std::memcmp(a, b, size_t(volumeFileBytes)), 0);
  };
  sameVolumes();

  // A second file through the same objects (their buffers are kept).
  const std::string second = sparseVolume("second.bin", {{12345, bitsOf(7.0f)}});
  for (int r = 0; r < 2; ++r) {
    readers[r]->SetFileName(second.c_str());
    flips[r]->Update();
  }
  sameVolumes();
  EXPECT_EQ(flips[1]->GetOutput()->GetScalarComponentAsFloat(0, 0, 0, 0), 0.0f) << "nothing left of the first file";
  EXPECT_EQ(flips[1]->GetOutput()->GetScalarComponentAsFloat(12345 % 750, 12345 / 750, 0, 0), 7.0f);
}

TEST(InputCheck, VolumeFileSizes)
{
  const std::string dir = testing_support::freshDirectory("inputcheck");
  const struct {
    const char* name;
    long long size; // -1: no file
    const char* message;
  } cases[] = {
    {"missing.bin", -1, "missing.bin: cannot open: No such file or directory"},
    {"empty.bin", 0, "empty.bin: 0 bytes, expected 112500000"},
    {"short.bin", volumeFileBytes - 1, "short.bin: 112499999 bytes, expected 112500000"},
    {"long.bin", volumeFileBytes + 1, "long.bin: 112500001 bytes, expected 112500000"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    if (c.size >= 0) {
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_EQ(::ftruncate(fd, c.size), 0);
      ::close(fd);
    }
    try {
      checkVolumeFile(path);
      ADD_FAILURE() << c.name << " passed the check";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(dir + "/" + c.message), std::string::npos) << e.what();
    }
  }
  const std::string good = dir + "/good.bin";
  const int fd = ::open(good.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_EQ(::ftruncate(fd, volumeFileBytes), 0);
  ::close(fd);
  EXPECT_NO_THROW(checkVolumeFile(good));
  EXPECT_THROW(checkVolumeFile(dir), InputError) << "a directory is not a volume file";
}

TEST(InputCheck, BorderFileHeader)
{
  const std::string dir = testing_support::freshDirectory("bordercheck");
  demo::writeBorder(dir + "/good.vtk");
  std::ofstream(dir + "/bad.vtk") << "this is not a VTK file\n";
  EXPECT_NO_THROW(checkBorderFile(dir + "/good.vtk"));
  EXPECT_THROW(checkBorderFile(dir + "/bad.vtk"), InputError);
  EXPECT_THROW(checkBorderFile(dir + "/none.vtk"), InputError);
}

} // namespace

namespace {

// A float volume of the grid's origin and spacing, value(n) at sample n.
template <class Value>
Ptr<vtkImageData> gridVolume(int nx, int ny, int nz, Value value)
{
  auto volume = Ptr<vtkImageData>::New();
  volume->SetDimensions(nx, ny, nz);
  volume->SetOrigin(-300000, -150000, -40000);
  volume->SetSpacing(800, 800, 800);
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
  auto fast = Ptr<SliceGeometryFilter>::New();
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
    if (e[4] == e[5] && shape[0] == previousShape[0] && shape[1] == previousShape[1] && e[5] < 100)
      EXPECT_EQ(out[1]->GetPolys(), previousQuads) << where;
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
    auto slice = Ptr<SliceGeometryFilter>::New();
    slice->SetInputData(volume);
    slice->SetExtent(const_cast<int*>(c.extent));
    slice->SetThresholdCells(c.threshold);
    slice->SetThresholdValue(0.5);
    auto reference = Ptr<vtkPolyDataMapper>::New();
    auto fast = Ptr<SliceMapper>::New();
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

namespace {

// The file read ahead on the second thread is the one the next update
// shows, and a wrong guess costs nothing but the guess.
TEST(Grid, ReadAheadGivesTheNamedVolume)
{
  const std::string a = sparseVolume("a.bin", {{0, bitsOf(1.0f)}});
  const std::string dir = a.substr(0, a.rfind('/'));
  auto write = [&](const std::string& name, long n, float v) {
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_EQ(::ftruncate(fd, volumeFileBytes), 0);
    const uint32_t word = __builtin_bswap32(bitsOf(v));
    EXPECT_EQ(::pwrite(fd, &word, 4, off_t(n) * 4), 4);
    ::close(fd);
    return path;
  };
  const std::string b = write("b.bin", 750 * 374, 2.0f); // (0, 0, 0) after the row reversal of the reader
  const std::string c = write("c.bin", 1, 3.0f);

  vtkNew<VolumeFileReader> reader;
  applyVolumeLayout(reader);
  reader->SetFileName(a.c_str());
  reader->SetNextFileHint(b);
  reader->Update();
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 374, 0, 0), 1.0f);

  reader->SetFileName(b.c_str()); // read ahead
  reader->SetNextFileHint(dir + "/missing.bin");
  reader->Update();
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 0, 0, 0), 2.0f);
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 374, 0, 0), 0.0f);

  reader->SetFileName(c.c_str()); // no read-ahead: the hint named another file
  reader->Update();
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(1, 374, 0, 0), 3.0f);
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 0, 0, 0), 0.0f);
  EXPECT_EQ(reader->TakeFailure(), "");
}

} // namespace

namespace {

// A read failure stays with the reader that had it: another reader, read
// after it, neither reports it nor clears it.
TEST(Grid, ReadFailureStaysWithItsReader)
{
  const std::string good = sparseVolume("good.bin", {{0, bitsOf(1.0f)}});
  const std::string bad = good.substr(0, good.rfind('/')) + "/short.bin";
  {
    std::ofstream out(bad);
    out << "too short";
  }
  vtkNew<VolumeFileReader> failing, other;
  for (VolumeFileReader* reader : {failing.Get(), other.Get()})
    applyVolumeLayout(reader);
  failing->SetFileName(bad.c_str());
  other->SetFileName(good.c_str());
  vtkObject::GlobalWarningDisplayOff(); // the reader's own error report is expected
  failing->Update();
  vtkObject::GlobalWarningDisplayOn();
  other->Update();
  EXPECT_EQ(other->TakeFailure(), "");
  const std::string failure = failing->TakeFailure();
  EXPECT_EQ(failure.rfind(bad + ": cannot read", 0), 0u) << failure;
  EXPECT_EQ(failing->TakeFailure(), "") << "taken once";
}

} // namespace
