// A range of a volume's layers read alone, as a mesh read in slabs reads
// them: the same values as the volume read whole, in every layout the
// generator writes, and read alone where the format can.
#include "DemoData.h"
#include "InputFormat.h"
#include "RunFile.h"
#include "TestSupport.h"
#include "VolumeRead.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The generator's layout on a small grid (12 x 8 x 5), read as its run
// file reads it; files that describe themselves give the grid. Refined
// SW4 images have two patches: the top two spacings at the grid's, the
// rest at twice it.
RunDescription smallLayout(const std::string& name)
{
  const std::string origin = "origin = [-300000, -150000, -40000]\n";
  const std::string dir = testing_support::freshDirectory("layers-" + name);
  std::ofstream(dir + "/run.toml") << "[grid]\nsamples = [12, 8, 5]\nspacing = 50000\n" + origin + "\n" +
                                        demo::layoutRunText(name);
  demo::writeDataset(loadRunFile(dir), {}, name == "sw4-refined" ? 2 : 0);
  if (loadRunFile(dir).meshLayout.format->describesItself())
    std::ofstream(dir + "/run.toml") << "[grid]\n" + origin + "\n" + demo::layoutRunText(name);
  return loadRun(dir);
}

TEST(VolumeLayers, ARangeOfLayersIsTheVolumesOwnInEveryLayout)
{
  const struct {
    const char* layout;
    bool alone; // read without the rest of the volume
  } cases[] = {
    {"plain", true},  {"float64-surface-first", true}, {"fortran", true}, {"interleaved-mesh", true},
    {"sw4", true},    {"sw4-refined", false},          {"netcdf", true},  {"hdf5", true},
  };
  // Ranges from the bottom, within, to the top, and the whole.
  const int ranges[][2] = {{0, 2}, {1, 3}, {3, 2}, {4, 1}, {0, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    const RunDescription run = smallLayout(c.layout);
    const VolumeSource mesh = run.meshSource();
    EXPECT_EQ(volumeLayersReadAlone(mesh), c.alone);
    for (const bool lowerLeft : {true, false}) {
      const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], lowerLeft};
      ASSERT_EQ(shape.samples(), 12 * 8 * 5);
      std::vector<float> whole(size_t(shape.samples()));
      std::string error;
      size_t nonFinite = 0;
      ASSERT_TRUE(readVolume(mesh, shape, whole.data(), error, nonFinite)) << error;
      const size_t layer = size_t(shape.nx) * size_t(shape.ny);
      for (const auto& range : ranges) {
        SCOPED_TRACE("layers " + std::to_string(range[0]) + " + " + std::to_string(range[1]) +
                     (lowerLeft ? "" : ", rows reversed"));
        std::vector<float> layers(layer * size_t(range[1]), -1);
        ASSERT_TRUE(readVolumeLayers(mesh, shape, range[0], range[1], layers.data(), error, nonFinite)) << error;
        EXPECT_TRUE(std::equal(layers.begin(), layers.end(), whole.begin() + long(layer * size_t(range[0]))));
        EXPECT_EQ(nonFinite, 0u);
      }
    }
  }
}

// A range read counts the samples that are not finite in it alone, and a
// file too short for the range is refused naming it, the values zeroed.
TEST(VolumeLayers, ARangeCountsItsOwnNonFiniteSamplesAndRefusesAShortFile)
{
  const RunDescription run = smallLayout("plain");
  const VolumeSource mesh = run.meshSource();
  const VolumeShape shape{12, 8, 5, true};
  const std::string path = mesh.files[0], bytes = testing_support::bytesOf(path);
  std::string nan = bytes;
  const size_t layer = 12 * 8;
  for (const size_t sample : {size_t(3), layer * 2 + 5, layer * 2 + 6, layer * 4 + 1})
    nan.replace(sample * 4, 4, std::string("\x7f\xc0\x00\x00", 4)); // a big-endian NaN
  std::ofstream(path, std::ios::binary | std::ios::trunc) << nan;
  const struct {
    int first, layers;
    size_t nonFinite;
  } counts[] = {{0, 1, 1}, {1, 1, 0}, {1, 2, 2}, {2, 3, 3}, {0, 5, 4}};
  std::vector<float> values(size_t(shape.samples()));
  std::string error;
  for (const auto& c : counts) {
    size_t nonFinite = 99;
    ASSERT_TRUE(readVolumeLayers(mesh, shape, c.first, c.layers, values.data(), error, nonFinite)) << error;
    EXPECT_EQ(nonFinite, c.nonFinite) << "layers " << c.first << " + " << c.layers;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, layer * 4 * 4);
  size_t nonFinite = 0;
  std::fill(values.begin(), values.end(), 1.0f);
  EXPECT_TRUE(readVolumeLayers(mesh, shape, 0, 4, values.data(), error, nonFinite)) << error;
  EXPECT_FALSE(readVolumeLayers(mesh, shape, 3, 2, values.data(), error, nonFinite));
  EXPECT_TRUE(testing_support::contains(error, path)) << error;
  EXPECT_TRUE(std::all_of(values.begin(), values.begin() + long(layer * 2), [](float v) { return v == 0; }));
}

} // namespace
