// Seeded damage of a small NetCDF-3 file and a small HDF5 file, each
// variant checked as check checks a step's file and, when it passes, read:
// it is read or refused with a message naming the file, never a crash, a
// hang or another exception (the sanitizer build sees any access out of
// bounds or leak on the way). A failure names the seed of its variant.
#include "GridFileSamples.h"
#include "PlaneFileSamples.h"

#include "InputError.h"
#include "InputFormat.h"
#include "TestSupport.h"
#include "VolumeRead.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace grid_file_samples;

namespace {

// One kind of damage, drawn from the variant's own generator.
using Damage = std::function<void(std::string& bytes, std::mt19937& random)>;

size_t below(std::mt19937& random, size_t n)
{
  return std::uniform_int_distribution<size_t>(0, n - 1)(random);
}

// Writes a number of width bytes at, in the file's byte order.
void putNumber(std::string& bytes, size_t at, unsigned long long value, int width, bool bigEndian)
{
  for (int i = 0; i < width && at + size_t(i) < bytes.size(); ++i)
    bytes[at + size_t(i)] = char(value >> (8 * (bigEndian ? width - 1 - i : i)) & 0xff);
}

// The damages of a file whose header's fields are width bytes wide, in
// that byte order, in its first headerBytes; lengths its dimensions'.
std::vector<std::pair<const char*, Damage>> damages(size_t headerBytes, int width, bool bigEndian,
                                                    const std::vector<unsigned long long>& lengths)
{
  const unsigned long long extremes[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fffffffull, 0x80000000ull, 0xffffffffull,
                                         0x7fffffffffffffffull, ~0ull};
  return {
    {"bytes changed",
     [](std::string& b, std::mt19937& r) {
       for (size_t n = 1 + below(r, 4); n > 0; --n)
         b[below(r, b.size())] = char(below(r, 256));
     }},
    {"cut", [](std::string& b, std::mt19937& r) { b.resize(below(r, b.size())); }},
    {"a header field set to an extreme",
     [=](std::string& b, std::mt19937& r) {
       const size_t at = below(r, std::min(headerBytes, b.size()) / size_t(width)) * size_t(width);
       putNumber(b, at, extremes[below(r, std::size(extremes))], width, bigEndian);
     }},
    {"a length changed",
     [=](std::string& b, std::mt19937& r) {
       // Every place in the header a dimension's length is written.
       std::vector<size_t> places;
       for (size_t at = 0; at + size_t(width) <= std::min(headerBytes, b.size()); ++at)
         for (const unsigned long long length : lengths) {
           std::string number(size_t(width), '\0');
           putNumber(number, 0, length, width, bigEndian);
           if (b.compare(at, size_t(width), number) == 0)
             places.push_back(at);
         }
       const unsigned long long changed[] = {0, 1, 2, 4, 6, 11, 13, 1000, 2000000, 0xffffffffull, ~0ull};
       if (!places.empty())
         putNumber(b, places[below(r, places.size())], changed[below(r, std::size(changed))], width, bigEndian);
     }},
    {"bytes removed",
     [](std::string& b, std::mt19937& r) {
       const size_t at = below(r, b.size());
       b.erase(at, 1 + below(r, 16));
     }},
    {"bytes repeated",
     [](std::string& b, std::mt19937& r) {
       const size_t at = below(r, b.size());
       b.insert(at, b.substr(at, 1 + below(r, 16)));
     }},
  };
}

struct Tally {
  int read = 0, refused = 0;
};

// The variant checked and read as a run's step file of every time it
// holds, as check and the recording do.
void checkVariant(const std::string& path, const std::string& format, const std::string& variable, int times,
                  Tally& tally, const VolumeShape& shape = {12, 8, 5, true})
{
  VolumeSource source;
  source.files = {path};
  source.layout.format = findInputFormat(format);
  source.layout.variable = variable;
  const int grid[3] = {shape.nx, shape.ny, shape.nz};
  std::vector<float> values(size_t(shape.samples()));
  for (int t = 0; t < times; ++t) {
    source.volume = t;
    try {
      source.layout.format->checkFile(path, source, grid);
    } catch (const InputError& e) {
      ++tally.refused;
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
      EXPECT_GT(message.size(), path.size() + 2) << message;
      return;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "refused without naming the file: " << e.what();
      return;
    }
    std::string error;
    size_t nonFinite = 0;
    if (!readVolume(source, shape, values.data(), error, nonFinite)) {
      ++tally.refused;
      EXPECT_EQ(error.rfind(path, 0), 0u) << error;
      return;
    }
  }
  ++tally.read;
}

std::string bytesWritten(const std::function<void(const std::string&)>& write, const std::string& path)
{
  write(path);
  return testing_support::bytesOf(path);
}

void damageAndCheck(const std::string& name, const std::string& format, const std::string& variable, int times,
                    const std::string& good, size_t headerBytes, int width, bool bigEndian,
                    const std::vector<unsigned long long>& lengths, unsigned firstSeed,
                    const std::vector<unsigned>& moreSeeds = {}, const VolumeShape& shape = {12, 8, 5, true},
                    unsigned variants = 1000)
{
  const std::string dir = testing_support::freshDirectory("gridfile-damage-" + format);
  const std::string path = dir + "/" + name;
  Tally whole;
  std::ofstream(path, std::ios::binary) << good;
  checkVariant(path, format, variable, times, whole, shape);
  ASSERT_EQ(whole.read, 1) << "the undamaged file is read";

  const auto kinds = damages(headerBytes, width, bigEndian, lengths);
  Tally tally;
  const auto started = std::chrono::steady_clock::now();
  std::vector<unsigned> seeds = moreSeeds;
  for (unsigned seed = firstSeed; seed < firstSeed + variants; ++seed)
    seeds.push_back(seed);
  for (const unsigned seed : seeds) {
    if (testing::Test::HasFailure())
      break;
    std::mt19937 random(seed);
    const auto& kind = kinds[below(random, kinds.size())];
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + kind.first);
    std::string bytes = good;
    kind.second(bytes, random);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    checkVariant(path, format, variable, times, tally, shape);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s: %zu damaged files of %zu bytes: %d read, %d refused, in %.2f s\n", format.c_str(), seeds.size(),
              good.size(), tally.read, tally.refused, seconds);
  EXPECT_GT(tally.refused, 0);
  EXPECT_GT(tally.read, 0) << "some damage (a changed value) leaves a readable file";
}

TEST(GridFileDamage, NetcdfClassicFilesAreReadOrRefusedByName)
{
  const std::string dir = testing_support::freshDirectory("gridfile-damage-sample");
  NcSample s;
  s.mode = 0;
  s.variable = "speed";
  s.times = 2;
  s.fillAttribute = -1.0f;
  const std::string good = bytesWritten([&](const std::string& p) { writeNetcdf(p, s); }, dir + "/speed.nc");
  // The header ends where the first values begin: the coordinates' 200
  // bytes, then two records of a time and a step.
  const size_t header = good.size() - 200 - 2 * (8 + 4 * sampleValues);
  // Seed 1402 made the library crash, unguarded: a count of 2^31 variables.
  damageAndCheck("speed.nc", "netcdf", "speed", 2, good, header, 4, true, {12, 8, 5, 2}, 1000);
}

TEST(GridFileDamage, Hdf5FilesAreReadOrRefusedByName)
{
  const std::string dir = testing_support::freshDirectory("gridfile-damage-sample");
  H5Sample s;
  s.dataset = "speed";
  s.fill = -1.0f;
  s.time = 2.5;
  const std::string good = bytesWritten([&](const std::string& p) { writeHdf5(p, s); }, dir + "/speed.h5");
  // Metadata is spread through the file: every byte may be a field. The
  // seeds beyond the range made the library crash, unguarded: a local
  // heap's address or its data's, a B-tree's child, a type's size.
  damageAndCheck("speed.h5", "hdf5", "speed", 1, good, good.size(), 8, false, {12, 8, 5}, 5000,
                 {6265, 6979, 7882, 9083, 9814, 13723});
}

// A surface of NetCDF-3 and a section x = const of HDF5, read as a volume
// one sample thick, a few hundred variants each.
TEST(GridFileDamage, PlanesAreReadOrRefusedByName)
{
  namespace planes = plane_file_samples;
  const std::string dir = testing_support::freshDirectory("gridfile-damage-planes");
  const planes::Plane& surface = planes::planes[0];
  const std::string nc =
    bytesWritten([&](const std::string& p) { planes::writeNetcdf(p, surface, 1); }, dir + "/surface.nc");
  // The coordinates x and y (10 doubles), then three records of a time and
  // a step of 6 x 4.
  const size_t header = nc.size() - 80 - 3 * (8 + 4 * 24);
  damageAndCheck("surface.nc", "netcdf", "speed", 3, nc, header, 4, true, {6, 4, 3}, 30000, {}, surface.shape, 400);
  const planes::Plane& section = planes::planes[2];
  const std::string h5 = bytesWritten([&](const std::string& p) { planes::writeHdf5(p, section); }, dir + "/x.h5");
  damageAndCheck("x.h5", "hdf5", "speed", 3, h5, h5.size(), 8, false, {4, 3, 3}, 40000, {}, section.shape, 400);
}

} // namespace
