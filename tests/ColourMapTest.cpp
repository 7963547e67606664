// The sheet's colouring: each sample gets the colour VTK's own filter gives it.
#include "Scene.h"
#include "TestSupport.h"
#include "vtkOndalumeImageMapToColors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkPointData.h>

namespace {

// Runs the same image and lookup table through vtkOndalumeImageMapToColors and VTK's own
// vtkImageMapToColors and compares the output bytes, so no expected colour is written down here.
// probingSamples picks values from a table's range, imageOf lays them out as a float image and
// coloured runs either filter on it. The last test keeps one filter across a change of its table.
float fromBits(uint32_t bits)
{
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

uint32_t toBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Samples that find a wrong colour where there is one to find: each of the
// table's entry boundaries and its neighbours a few floats away, a spread
// over every float exponent, random values, and the values that are not
// positive numbers.
std::vector<float> probingSamples(const double range[2], int colours)
{
  std::vector<float> values;
  const double low = std::log10(range[0]), high = std::log10(range[1]);
  // Up to and including colours: 64 entries have 65 boundaries, both ends of the range among them.
  for (int k = 0; k <= colours; ++k) {
    // Boundaries are evenly spaced in the logarithm: for 0.5 to 100 with 64 colours, k = 32 is the
    // middle, 10^0.849, about 7.07.
    const uint32_t middle = toBits(float(std::pow(10.0, low + (high - low) * k / colours)));
    // Adjacent bit patterns are adjacent floats, so this takes the boundary and four floats on
    // each side, where a rounding difference would change the entry.
    for (int d = -4; d <= 4; ++d)
      values.push_back(fromBits(middle + d));
  }
  // From the smallest denormal up to just below infinity (0x7f800000), with about 41 samples for
  // each exponent.
  for (uint32_t bits = 1; bits < 0x7f800000u; bits += 0x00031337u)
    values.push_back(fromBits(bits));
  // A fixed seed, so a failure comes back with the same values.
  std::mt19937 random(7);
  // Two decades past each end, so values outside the range are tried too.
  std::uniform_real_distribution<double> exponent(low - 2, high + 2);
  for (int i = 0; i < 50000; ++i)
    values.push_back(float(std::pow(10.0, exponent(random))));
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {0.0f, -0.0f, -1.0f, -1e-30f, -inf, inf, std::numeric_limits<float>::quiet_NaN(),
                  -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                  std::numeric_limits<float>::max(), float(range[0]), float(range[1])})
    values.push_back(v);
  return values;
}

Ptr<vtkImageData> imageOf(const std::vector<float>& values, int width)
{
  auto image = Ptr<vtkImageData>::New();
  // Rounded up: 10 values at width 4 make 3 rows.
  const int rows = int((values.size() + width - 1) / width);
  image->SetDimensions(width, rows, 1);
  image->AllocateScalars(VTK_FLOAT, 1);
  auto* samples = static_cast<float*>(image->GetScalarPointer());
  // Cells past the last value start again from the first, so none is left unset. values must not
  // be empty, as its size is the divisor.
  for (size_t i = 0; i < size_t(width) * rows; ++i)
    samples[i] = values[i % values.size()];
  return image;
}

template <class Filter>
std::vector<uint8_t> coloured(vtkImageData* image, vtkScalarsToColors* table, int format = VTK_RGB)
{
  auto filter = Ptr<Filter>::New();
  filter->SetInputData(image);
  filter->SetLookupTable(table);
  filter->SetOutputFormat(format);
  filter->Update();
  vtkDataArray* colours = filter->GetOutput()->GetPointData()->GetScalars();
  const auto* bytes = static_cast<const uint8_t*>(colours->GetVoidPointer(0));
  // Copied, because the bytes belong to the filter's output and the filter goes at the return.
  return std::vector<uint8_t>(bytes, bytes + colours->GetNumberOfValues());
}

struct Table {
  std::string name;
  // A function, so that each output format starts from a newly built table.
  std::function<Ptr<vtkLookupTable>()> make;
};

TEST(Grid, SheetColoursAreVtksColours)
{
  const std::vector<Table> tables = {
    {"the speed scale",
     [] {
       auto t = Ptr<vtkLookupTable>::New();
       t->SetTableRange(1e-07, 3.1192195);
       t->SetScaleToLog10();
       t->SetHueRange(0.667, 0);
       t->Build();
       // After Build, since it reads the first entry of the finished table.
       t->SetNanColor(t->GetTableValue(0));
       return t;
     }},
    {"64 colours over 0.5 to 100, default NaN colour",
     [] {
       auto t = Ptr<vtkLookupTable>::New();
       t->SetNumberOfTableValues(64);
       t->SetTableRange(0.5, 100);
       t->SetScaleToLog10();
       t->Build();
       return t;
     }},
    {"a linear scale, left to VTK",
     [] {
       auto t = Ptr<vtkLookupTable>::New();
       t->SetTableRange(-2, 5);
       t->Build();
       return t;
     }},
  };
  for (const Table& t : tables)
    for (const int format : {VTK_RGB, VTK_RGBA}) {
      const int bytes = format == VTK_RGBA ? 4 : 3;
      const Ptr<vtkLookupTable> table = t.make();
      const std::vector<float> values = probingSamples(table->GetTableRange(), int(table->GetNumberOfTableValues()));
      const Ptr<vtkImageData> image = imageOf(values, 997);
      const std::vector<uint8_t> ours = coloured<vtkOndalumeImageMapToColors>(image, table, format);
      const std::vector<uint8_t> theirs = coloured<vtkImageMapToColors>(image, table, format);
      // Must stop the test on a mismatch: the loop below reads theirs at offsets taken from ours.
      ASSERT_EQ(ours.size(), theirs.size()) << t.name;
      size_t wrong = 0, firstWrong = 0;
      // wrong goes up at each differing pixel, but only the first sets firstWrong: differences at
      // pixels 5 and 9 give wrong = 2, firstWrong = 5.
      for (size_t i = 0; i < ours.size(); i += bytes)
        if (std::memcmp(&ours[i], &theirs[i], bytes) != 0 && wrong++ == 0)
          firstWrong = i / bytes;
      // The remainder leads a pixel in the repeated tail back to its value.
      EXPECT_EQ(wrong, 0u) << t.name << (format == VTK_RGBA ? " (RGBA)" : " (RGB)") << ": first at value "
                           << values[firstWrong % values.size()];
    }
}

// A table changed after a first use colours the next update with its new
// entries.
TEST(Grid, SheetColoursFollowAChangedTable)
{
  auto table = Ptr<vtkLookupTable>::New();
  table->SetTableRange(1e-3, 10);
  table->SetScaleToLog10();
  table->Build();
  const Ptr<vtkImageData> image = imageOf({1e-3f, 0.05f, 2.0f, 10.0f}, 4);
  auto filter = Ptr<vtkOndalumeImageMapToColors>::New();
  filter->SetInputData(image);
  filter->SetLookupTable(table);
  filter->SetOutputFormatToRGB();
  filter->Update();
  table->SetTableRange(1e-2, 100);
  table->SetHueRange(0.3, 0.9);
  table->ForceBuild();
  // Nothing was set on the filter since its first update, so it has to notice the change from the
  // table itself.
  filter->Update();
  const auto* ours = static_cast<const uint8_t*>(filter->GetOutput()->GetScalarPointer());
  const std::vector<uint8_t> theirs = coloured<vtkImageMapToColors>(image, table);
  // 4 pixels of 3 bytes each.
  EXPECT_EQ(std::vector<uint8_t>(ours, ours + 12), theirs);
}

} // namespace
