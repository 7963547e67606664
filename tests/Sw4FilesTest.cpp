// SW4 volume images damaged: hundreds of seeded changes to a small run's
// images (the header's fields, a patch's, the bytes, the length, a
// curvilinear patch's z), of one patch, of two and with a curvilinear
// top, each taken through the check and the readers: read,
// or refused naming the image, and never a crash or a hang (the sanitizer
// build runs them too).
#include "LayoutRuns.h"
#include "PlaneFileSamples.h"
#include "ReadThrough.h"
#include "InputFormat.h"
#include "VolumeRead.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using testing_support::contains;
using read_through::readThrough;

namespace {

void writeBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

template <class T> void put(std::string& bytes, size_t at, T value)
{
  if (at + sizeof value <= bytes.size())
    std::memcpy(&bytes[at], &value, sizeof value);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The small run as SW4 images (refinedTop 0: one patch; 2: the top two
// spacings at the grid's, the rest at twice it; or a curvilinear top), in
// a fresh directory whose run file reads the grid and the times from them.
std::string writtenImages(const std::string& name, const demo::Sw4Patches& patches)
{
  std::string text = replaced(smallRun, "byte_order = \"little\"", "format = \"sw4\"");
  text = replaced(text, "mesh = \"mesh.bin\"", "mesh = \"mesh.3Dimg\"");
  text = replaced(text, "speed = \"speed_{step:03}.bin\"",
                  "velocity = [\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", \"uz_{step}.3Dimg\"]");
  const std::string dir = testing_support::freshDirectory(name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir), {}, patches);
  for (const char* given : {"samples = [12, 8, 5]\n", "spacing = 50000\n", "time = 0.5\n"})
    text = replaced(text, given, "");
  std::ofstream(dir + "/run.toml") << text;
  return dir;
}

// A patch's sizes past any volume, their product past what 64 bits hold
// too, are refused as such.
TEST(Sw4Files, PatchSizesPastAnyVolumeAreRefused)
{
  const std::string dir = writtenImages("sw4-sizes", 0);
  const std::string path = dir + "/mesh.3Dimg", original = testing_support::bytesOf(path);
  const int32_t sizes[][3] = {{1 << 30, 1 << 30, 1 << 30}, {INT32_MAX, INT32_MAX, INT32_MAX}, {65536, 65536, 65536}};
  for (const auto& n : sizes) {
    const std::string points = std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " + std::to_string(n[2]);
    SCOPED_TRACE(points);
    std::string bytes = original;
    for (int a = 0; a < 3; ++a)
      put(bytes, 61 + 20 + 8 * size_t(a), n[a]);
    writeBytes(path, bytes);
    const read_through::Outcome outcome = readThrough(dir);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_TRUE(contains(outcome.messages[0], path + ": SW4 volume image: patch 1: " + points +
                                                  " points: not a volume this program reads"))
      << outcome.messages[0];
  }
}

TEST(Sw4Files, SurviveHundredsOfSeededDamages)
{
  // The header: precision, patches, time, plane, coordinate, mode, grid
  // info, date (61 bytes); then 40 bytes a patch: h, zmin, and the first
  // and last index along each axis.
  constexpr size_t headerBytes = 61, patchBytes = 40;
  const unsigned seed = 20270105;
  std::mt19937 random(seed);
  const auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const int32_t whole[] = {0, 1, 2, 3, 4, 5, 8, 11, 12, 13, 15, 16, 64, 65, -1, -4, 1 << 30, INT32_MAX, INT32_MIN,
                           0x04000000, 0x08000000};
  const double real[] = {0, -0.0, 1, -1, 1e-300, 1e300, nan, inf, -inf, 25000, 50000, 100000, -160000, -159999.5,
                         -60000, 1e9, -1e9, 5e-324};
  const std::vector<std::function<void(std::string&, size_t patches)>> damages{
    [&](std::string& b, size_t) { // a whole-number field of the header
      const size_t fields[] = {0, 4, 16, 28, 32};
      put(b, fields[below(std::size(fields))], whole[below(std::size(whole))]);
    },
    [&](std::string& b, size_t) { put(b, below(2) ? 8 : 20, real[below(std::size(real))]); }, // its time or coordinate
    [&](std::string& b, size_t patches) { // a patch's h or zmin
      put(b, headerBytes + below(patches) * patchBytes + 8 * below(2), real[below(std::size(real))]);
    },
    [&](std::string& b, size_t patches) { // a patch's index
      put(b, headerBytes + below(patches) * patchBytes + 16 + 4 * below(6), whole[below(std::size(whole))]);
    },
    [&](std::string& b, size_t) { // a few bytes anywhere
      for (size_t n = 1 + below(4); n > 0; --n)
        b[below(b.size())] = char(below(256));
    },
    [&](std::string& b, size_t) { b.resize(below(b.size())); },                          // cut
    [&](std::string& b, size_t) { b.append(1 + below(800), char(below(256))); },         // lengthened
    [&](std::string& b, size_t) { b.resize(below(headerBytes + 2 * patchBytes + 1)); }, // cut in the tables
    [&](std::string& b, size_t) { // one of the last 12 x 8 x 3 numbers: a curvilinear patch's z
      put(b, b.size() - 4 * (1 + below(12 * 8 * 3)), float(real[below(std::size(real))]));
    },
    [&](std::string& b, size_t patches) { // a patch's size changed, and the file's length with it
      const size_t at = headerBytes + below(patches) * patchBytes + 20 + 8 * below(3);
      int32_t n;
      std::memcpy(&n, &b[at], 4);
      const int32_t changed[] = {n - 1, n + 1, 2 * n, n / 2, 2, 3};
      put(b, at, changed[below(std::size(changed))]);
      size_t bytes = headerBytes + patches * patchBytes;
      for (size_t p = 0; p < patches; ++p) {
        int32_t size[3];
        for (size_t a = 0; a < 3; ++a)
          std::memcpy(&size[a], &b[headerBytes + p * patchBytes + 20 + 8 * a], 4);
        bytes += size_t(size[0]) * size_t(size[1]) * size_t(size[2]) * 4;
      }
      b.resize(bytes, char(below(256)));
    },
  };

  int variants = 0, read = 0, refused = 0;
  demo::Sw4Patches curvilinear;
  curvilinear.curvilinear = 2;
  curvilinear.relief = 1;
  for (const demo::Sw4Patches& made : {demo::Sw4Patches(0), demo::Sw4Patches(2), curvilinear}) {
    const std::string dir = writtenImages("sw4-mutants", made);
    ASSERT_TRUE(readThrough(dir).read) << "the images as written, refinedTop " << made.refinedTop
                                       << ", curvilinear " << made.curvilinear;
    const size_t patches = made.refinedTop || made.curvilinear ? 2 : 1;
    for (const char* name : {"mesh.3Dimg", "ux_5.3Dimg", "uy_20.3Dimg", "uz_30.3Dimg"}) {
      const std::string path = dir + "/" + name;
      const std::string original = testing_support::bytesOf(path);
      for (int round = 0; round < 15 && !HasFailure(); ++round) {
        for (const auto& damage : damages) {
          ++variants;
          std::string bytes = original;
          damage(bytes, patches);
          writeBytes(path, bytes);
          const read_through::Outcome outcome = readThrough(dir);
          if (outcome.read) {
            ++read;
            continue;
          }
          ++refused;
          for (const std::string& message : outcome.messages)
            EXPECT_TRUE(contains(message, path)) << "seed " << seed << ", variant " << variants << ": " << message;
          if (HasFailure())
            break;
        }
      }
      writeBytes(path, original);
    }
  }
  std::printf("%d damaged SW4 images (seed %u): %d read, %d refused\n", variants, seed, read, refused);
  EXPECT_GT(read, 0) << "a value or the date changed is still read";
  EXPECT_GT(refused, 0);
}

// Plane images of each plane, of one patch and (sections) of two, or a
// curvilinear one on a Cartesian one, damaged
// as the volume images above, a few hundred variants: each checked,
// described and read as the plane it should be, read or refused naming
// the image.
TEST(Sw4Files, PlaneImagesSurviveHundredsOfSeededDamages)
{
  namespace samples = plane_file_samples;
  constexpr size_t headerBytes = 61, patchBytes = 32;
  const unsigned seed = 20270104;
  std::mt19937 random(seed);
  const auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const int32_t whole[] = {0, 1, 2, 3, 4, 6, 25, 26, 27, 64, 65, -1, -2, 1 << 30, INT32_MAX, INT32_MIN};
  const double real[] = {0, -0.0, 1, -1, 1e-300, 1e300, nan, inf, -inf, 250, 500, 125, 1e9, -1e9, 5e-324};
  const std::vector<std::function<void(std::string&, size_t patches)>> damages{
    [&](std::string& b, size_t) { // precision, patches, plane, mode or grid info
      const size_t fields[] = {0, 4, 16, 28, 32};
      put(b, fields[below(std::size(fields))], whole[below(std::size(whole))]);
    },
    [&](std::string& b, size_t) { put(b, below(2) ? 8 : 20, real[below(std::size(real))]); }, // time, coordinate
    [&](std::string& b, size_t patches) { // a patch's h or zmin
      put(b, headerBytes + below(patches) * patchBytes + 8 * below(2), real[below(std::size(real))]);
    },
    [&](std::string& b, size_t patches) { // a patch's index
      put(b, headerBytes + below(patches) * patchBytes + 16 + 4 * below(4), whole[below(std::size(whole))]);
    },
    [&](std::string& b, size_t) { // a few bytes anywhere
      for (size_t n = 1 + below(4); n > 0; --n)
        b[below(b.size())] = char(below(256));
    },
    [&](std::string& b, size_t) { b.resize(below(b.size())); },                  // cut
    [&](std::string& b, size_t) { b.append(1 + below(400), char(below(256))); }, // lengthened
    [&](std::string& b, size_t patches) { // a patch's size changed, and the file's length with it
      const size_t at = headerBytes + below(patches) * patchBytes + 20 + 8 * below(2);
      int32_t n;
      std::memcpy(&n, &b[at], 4);
      const int32_t changed[] = {n - 1, n + 1, 2 * n, n / 2, 1, 2};
      put(b, at, changed[below(std::size(changed))]);
      size_t bytes = headerBytes + patches * patchBytes;
      for (size_t p = 0; p < patches; ++p) {
        int32_t size[2];
        for (size_t a = 0; a < 2; ++a)
          std::memcpy(&size[a], &b[headerBytes + p * patchBytes + 20 + 8 * a], 4);
        bytes += size_t(size[0]) * size_t(size[1]) * 4;
      }
      b.resize(std::min<size_t>(bytes, 1 << 20), char(below(256)));
    },
  };

  const std::string dir = testing_support::freshDirectory("sw4-plane-mutants");
  const std::string path = dir + "/plane.sw4img";
  int variants = 0, read = 0, refused = 0;
  // A refusal names the image first.
  const auto named = [&](const std::string& message) {
    ++refused;
    EXPECT_EQ(message.rfind(path, 0), 0u) << "seed " << seed << ", variant " << variants << ": " << message;
  };
  for (const samples::Plane& plane : samples::planes)
    for (const char* patches : {"one", "refined", "curvilinear"}) {
      const bool one = patches[0] == 'o';
      if (!one && plane.normal == 2)
        continue; // a surface image holds one patch
      samples::Sw4File file = samples::sw4Plane(plane);
      VolumeShape shape = plane.shape;
      int ni, nj;
      samples::planeSizes(plane, ni, nj);
      if (patches[0] == 'r') {
        // Depths 0 to 500 m at 250, 500 to 1500 m at 500.
        file.patches = {{2 * samples::spacing, 2 * samples::spacing, (ni + 1) / 2, 3}, {samples::spacing, 0, ni, 3}};
        shape.nz = 7;
      } else if (patches[0] == 'c') {
        // Depths 0 to 500 m curvilinear, a column's z 250 m apart, down
        // to 1500 m Cartesian.
        file.patches = {{samples::spacing, 2 * samples::spacing, ni, 5}, {samples::spacing, 0, ni, 3}};
        file.gridInfo = 1;
        for (const float depth : {0.0f, 250.0f, 500.0f})
          file.z.insert(file.z.end(), size_t(ni), depth);
        shape.nz = 7;
      }
      const std::string original = samples::sw4Bytes(file);
      VolumeSource source;
      source.files = {path};
      source.layout.format = findInputFormat("sw4");
      const int grid[3] = {shape.nx, shape.ny, shape.nz};
      std::vector<float> values(size_t(shape.samples()));
      writeBytes(path, original);
      std::string error;
      size_t nonFinite = 0;
      ASSERT_TRUE(readVolume(source, shape, values.data(), error, nonFinite)) << "the image as written: " << error;
      for (int round = 0; round < 15 && !HasFailure(); ++round)
        for (const auto& damage : damages) {
          ++variants;
          std::string bytes = original;
          damage(bytes, file.patches.size());
          writeBytes(path, bytes);
          try {
            source.layout.format->checkFile(path, source, grid);
            source.layout.format->describeStep(source, "step 1", grid, 1);
          } catch (const std::exception& e) {
            named(e.what());
            continue;
          }
          if (readVolume(source, shape, values.data(), error, nonFinite) &&
              readVolumeLayer(source, shape, shape.nz - 1, values.data(), error, nonFinite))
            ++read;
          else
            named(error);
        }
    }
  std::printf("%d damaged SW4 plane images (seed %u): %d read, %d refused\n", variants, seed, read, refused);
  EXPECT_GT(read, 0) << "a value or the date changed is still read";
  EXPECT_GT(refused, 0);
  std::filesystem::remove_all(dir);
}

} // namespace
