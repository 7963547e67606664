// The grid: the built-in run's speed file names, the volume file layout as
// the readers see it, and reading the next volume ahead.
#include "BuiltInRun.h"
#include "Grid.h"
#include "Scene.h"
#include "TestSupport.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <unistd.h>

#include <vtkImageData.h>
#include <vtkImageFlip.h>
#include <vtkImageReader.h>
#include <vtkNew.h>
#include <vtkPointData.h>

namespace {

// The reader settings of the built-in grid.
void applyVolumeLayout(vtkImageReader* reader)
{
  applyVolumeLayout(reader, built_in::run(), built_in::run().speedLayout);
}

TEST(Grid, TimeStepFileNames)
{
  const struct {
    int step;
    const char* path;
  } cases[] = {
    {10, "/data/MZ47z_VEL_R2_001000.bin"},  {30, "/data/MZ47z_VEL_R2_003000.bin"},
    {90, "/data/MZ47z_VEL_R2_009000.bin"},  {99, "/data/MZ47z_VEL_R2_009900.bin"},
    {100, "/data/MZ47z_VEL_R2_010000.bin"}, {220, "/data/MZ47z_VEL_R2_022000.bin"},
    {999, "/data/MZ47z_VEL_R2_099900.bin"},
  };
  for (const auto& c : cases) {
    RunDescription run = defaultRun("/data");
    run.steps = {c.step};
    EXPECT_EQ(run.speedPath(0), c.path) << "step " << c.step;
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

  // The grid is the file's rows in their order, as VTK's reader gives it
  // with a lower-left origin, and as its default upper-left read mirrored
  // along y gives it. The fast reader must give exactly the same, and the
  // same as VTK's reader with the default origin too.
  vtkNew<vtkImageReader> plainLowerLeft, plainDefault;
  vtkNew<vtkOndalumeVolumeFileReader> fastLowerLeft, fastDefault;
  vtkNew<vtkImageFlip> mirror;
  mirror->SetInputConnection(plainDefault->GetOutputPort());
  mirror->SetFilteredAxis(1);
  for (vtkImageReader* reader : {plainLowerLeft.Get(), plainDefault.Get(),
                                 static_cast<vtkImageReader*>(fastLowerLeft), static_cast<vtkImageReader*>(fastDefault)}) {
    reader->SetFileName(path.c_str());
    applyVolumeLayout(reader);
  }
  gridRowsInFileOrder(plainLowerLeft);
  gridRowsInFileOrder(fastLowerLeft);
  // Each pair of the same volume: the first of a pair is VTK's own.
  vtkAlgorithm* pairs[][2] = {{mirror, fastLowerLeft}, {plainLowerLeft, fastLowerLeft}, {plainDefault, fastDefault}};
  auto output = [](vtkAlgorithm* a) {
    a->Update();
    return vtkImageData::SafeDownCast(a->GetOutputDataObject(0));
  };
  for (vtkAlgorithm* grid : {static_cast<vtkAlgorithm*>(mirror), static_cast<vtkAlgorithm*>(fastLowerLeft)}) {
    vtkImageData* volume = output(grid);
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
  EXPECT_EQ(output(fastDefault)->GetScalarComponentAsFloat(0, 374, 0, 0), 5.0f) << "the default origin is upper left";
  auto sameVolumes = [&] {
    for (auto& pair : pairs) {
      vtkImageData* expected = output(pair[0]);
      vtkImageData* got = output(pair[1]);
      const std::string which = std::string(pair[0]->GetClassName()) + " against " + pair[1]->GetClassName();
      EXPECT_EQ(std::vector<double>(expected->GetOrigin(), expected->GetOrigin() + 3),
                std::vector<double>(got->GetOrigin(), got->GetOrigin() + 3)) << which;
      EXPECT_EQ(std::vector<double>(expected->GetSpacing(), expected->GetSpacing() + 3),
                std::vector<double>(got->GetSpacing(), got->GetSpacing() + 3)) << which;
      EXPECT_EQ(std::vector<int>(expected->GetExtent(), expected->GetExtent() + 6),
                std::vector<int>(got->GetExtent(), got->GetExtent() + 6)) << which;
      EXPECT_STREQ(expected->GetPointData()->GetScalars()->GetName(), got->GetPointData()->GetScalars()->GetName())
        << which;
      EXPECT_EQ(std::memcmp(expected->GetScalarPointer(), got->GetScalarPointer(), size_t(volumeFileBytes)), 0)
        << which;
    }
  };
  sameVolumes();

  // A second file through the same objects (their buffers are kept).
  const std::string second = sparseVolume("second.bin", {{12345, bitsOf(7.0f)}});
  for (vtkImageReader* reader : {plainLowerLeft.Get(), plainDefault.Get(),
                                 static_cast<vtkImageReader*>(fastLowerLeft), static_cast<vtkImageReader*>(fastDefault)})
    reader->SetFileName(second.c_str());
  sameVolumes();
  EXPECT_EQ(output(fastLowerLeft)->GetScalarComponentAsFloat(0, 0, 0, 0), 0.0f) << "nothing left of the first file";
  EXPECT_EQ(output(fastLowerLeft)->GetScalarComponentAsFloat(12345 % 750, 12345 / 750, 0, 0), 7.0f);
}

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

  vtkNew<vtkOndalumeVolumeFileReader> reader;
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

  // The rows in the file's order, on either thread; a volume read ahead in
  // the other order is not taken.
  reader->SetFileName(a.c_str());
  reader->SetNextFileHint(b);
  reader->Update(); // b read ahead, upper left
  gridRowsInFileOrder(reader);
  reader->SetFileName(b.c_str());
  reader->SetNextFileHint(c);
  reader->Update();
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 374, 0, 0), 2.0f);
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(0, 0, 0, 0), 0.0f);
  reader->SetFileName(c.c_str()); // read ahead, lower left
  reader->Update();
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(1, 0, 0, 0), 3.0f);
  EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(1, 374, 0, 0), 0.0f);
  EXPECT_EQ(reader->FilesRead().size(), 6u);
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
  vtkNew<vtkOndalumeVolumeFileReader> failing, other;
  for (vtkOndalumeVolumeFileReader* reader : {failing.Get(), other.Get()})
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
namespace {

// A small volume of 4 x 3 x 2 samples (3 rows: the middle row is its own
// mirror) in either byte order, and a reader laid out for it.
const int smallCount = 4 * 3 * 2;

std::string smallVolume(const std::string& dir, const std::string& name, std::vector<uint32_t> words, bool bigEndian)
{
  const std::string path = dir + "/" + name;
  if (bigEndian)
    for (uint32_t& w : words)
      w = __builtin_bswap32(w);
  std::ofstream(path, std::ios::binary)
    .write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
  return path;
}

void smallLayout(vtkImageReader* reader, bool bigEndian)
{
  reader->SetFileDimensionality(3);
  reader->SetDataScalarTypeToFloat();
  if (bigEndian)
    reader->SetDataByteOrderToBigEndian();
  else
    reader->SetDataByteOrderToLittleEndian();
  reader->SetNumberOfScalarComponents(1);
  reader->SetDataExtent(0, 3, 0, 2, 0, 1);
}

// Samples that are NaN or infinite are counted while the volume is
// arranged, in either byte order and whether read now or ahead: some give
// one warning per file, none finite is a failure; finite extremes are not
// counted.
TEST(Grid, NonFiniteSamplesAreCounted)
{
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<uint32_t> some(smallCount, bitsOf(1.5f));
  some[0] = bitsOf(std::numeric_limits<float>::quiet_NaN()); // first row
  some[5] = bitsOf(inf);                                      // the middle row
  some[13] = bitsOf(-inf);                                    // second layer
  some[23] = 0xffc00001u;                                     // a negative NaN with a payload, last sample
  some[7] = bitsOf(std::numeric_limits<float>::max());        // finite: not counted
  some[9] = bitsOf(-std::numeric_limits<float>::denorm_min());
  some[11] = 0x7f7fffffu;
  const std::vector<uint32_t> none(smallCount, bitsOf(std::numeric_limits<float>::quiet_NaN()));
  const std::vector<uint32_t> fine(smallCount, bitsOf(2.0f));

  for (const bool bigEndian : {true, false}) {
    SCOPED_TRACE(bigEndian ? "big-endian, bytes swapped" : "little-endian, as stored");
    const std::string dir = testing_support::freshDirectory("grid-small");
    const std::string withSome = smallVolume(dir, "some.bin", some, bigEndian);
    const std::string allNaN = smallVolume(dir, "none.bin", none, bigEndian);
    const std::string good = smallVolume(dir, "good.bin", fine, bigEndian);
    const std::string someWarning = withSome + ": 4 of 24 values are NaN or infinite";

    for (const bool ahead : {false, true}) {
      SCOPED_TRACE(ahead ? "read ahead" : "read when named");
      vtkNew<vtkOndalumeVolumeFileReader> reader;
      smallLayout(reader, bigEndian);
      if (ahead) {
        reader->SetFileName(good.c_str());
        reader->SetNextFileHint(withSome);
        reader->Update();
        EXPECT_TRUE(reader->TakeWarnings().empty());
        reader->SetNextFileHint("");
      }
      reader->SetFileName(withSome.c_str());
      reader->Update();
      EXPECT_EQ(reader->TakeFailure(), "");
      EXPECT_EQ(reader->TakeWarnings(), std::vector<std::string>{someWarning});
      EXPECT_TRUE(std::isnan(reader->GetOutput()->GetScalarComponentAsFloat(0, 2, 0, 0))) << "row order kept";
      EXPECT_EQ(reader->GetOutput()->GetScalarComponentAsFloat(1, 1, 0, 0), inf);

      // The same file again: no second warning.
      reader->Modified();
      reader->Update();
      EXPECT_TRUE(reader->TakeWarnings().empty());

      if (ahead) {
        reader->SetNextFileHint(allNaN);
        reader->SetFileName(good.c_str());
        reader->Update();
        reader->SetNextFileHint("");
      }
      reader->SetFileName(allNaN.c_str());
      reader->Update();
      EXPECT_EQ(reader->TakeFailure(), allNaN + ": no finite sample: all 24 values are NaN or infinite");
      EXPECT_TRUE(reader->TakeWarnings().empty());

      reader->SetFileName(good.c_str());
      reader->Update();
      EXPECT_EQ(reader->TakeFailure(), "");
      EXPECT_TRUE(reader->TakeWarnings().empty());
    }
  }
}

} // namespace
