// Raw volume files damaged: Fortran record markers a little off, and
// hundreds of seeded damages to a small layout's files and run file, each
// taken through the check and the readers: read, or refused naming the
// file, and never a crash or a hang (the sanitizer build runs them too).
#include "LayoutRuns.h"
#include "ReadThrough.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;
using read_through::readThrough;

namespace {

void writeBytes(const std::string& path, const std::string& bytes)
{
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string littleEndian32(uint32_t value)
{
  std::string out;
  for (int i = 0; i < 4; ++i)
    out += char(value >> (8 * i) & 0xff);
  return out;
}

// Layouts of Fortran records and the file and volume whose markers are
// damaged: one volume a file, and the last of three behind a header.
struct MarkedLayout {
  Layout layout;
  const char* file;
  long long header, record;
  int volume;  // of the file, from 0
  size_t step; // the index of the step it holds
};

TEST(RawFiles, RecordMarkersALittleOffAreRefusedAndTheExactOnesRead)
{
  const MarkedLayout layouts[] = {
    {{"markers-float32", "records = \"fortran\"\n"}, "speed_010.bin", 0, 12 * 8 * 5 * 4, 0, 1},
    {{"markers-packed", "type = \"float64\"\nheader = 1024\nrecords = \"fortran\"\n", "", "[speed]\nsteps_per_file = 3\n"},
     "speed_020.bin", 1024, 12 * 8 * 5 * 8, 2, 5},
  };
  const std::vector<std::vector<float>> expected = volumesOf(written(Layout{"markers-plain"}));
  for (const MarkedLayout& m : layouts) {
    SCOPED_TRACE(m.layout.name);
    const RunDescription run = written(m.layout);
    const std::string path = run.dataDirectory + "/" + m.file;
    ASSERT_EQ(run.speedPath(m.step), path);
    const std::string original = testing_support::bytesOf(path);
    const long long leading = m.header + m.volume * (m.record + 8), trailing = leading + 4 + m.record;
    for (const long long at : {leading, trailing}) {
      for (const int off : {-8, -4, -1, 0, 1, 4, 8}) {
        SCOPED_TRACE((at == leading ? "the leading marker " : "the trailing marker ") + std::to_string(off));
        std::string bytes = original;
        bytes.replace(size_t(at), 4, littleEndian32(uint32_t(m.record + off)));
        writeBytes(path, bytes);
        const VolumeShape shape{12, 8, 5, true};
        std::vector<float> volume(size_t(shape.samples()));
        std::string error;
        size_t nonFinite = 0;
        const bool read = readVolume(run.speedSource(m.step), shape, volume.data(), error, nonFinite);
        const std::vector<std::string> problems = runFileProblems(run);
        if (off == 0) {
          EXPECT_TRUE(read) << error;
          EXPECT_TRUE(volume == expected[m.step + 1]);
          EXPECT_EQ(problems, std::vector<std::string>{});
          continue;
        }
        const std::string says = path + ": volume " + std::to_string(m.volume + 1) + ": the record marker at byte " +
                                 std::to_string(at) + " says " + std::to_string(m.record + off) +
                                 " bytes; the record holds " + std::to_string(m.record);
        EXPECT_FALSE(read) << "the read";
        EXPECT_TRUE(contains(error, says)) << error;
        ASSERT_EQ(problems.size(), 1u) << "the check";
        EXPECT_TRUE(contains(problems[0], says)) << problems[0];
      }
    }
    writeBytes(path, original);
  }
}

// Seeded damage of a small layout of Fortran records behind a header,
// three steps a file: its files' bytes flipped, cut, lengthened, their
// markers and header changed, and its run file's layout changed. Each
// damaged directory is read whole or refused with messages that each name
// a file of it.
TEST(RawFiles, SurviveHundredsOfSeededDamages)
{
  const Layout layout{"raw-mutants", "type = \"float64\"\nheader = 16\nrecords = \"fortran\"\n", "",
                      "[speed]\nsteps_per_file = 3\n"};
  const RunDescription run = written(layout);
  const std::string dir = run.dataDirectory, runFile = dir + "/run.toml";
  const std::vector<std::string> files = {"run.toml", "mesh.bin", "speed_005.bin", "speed_020.bin"};
  std::vector<std::string> originals;
  for (const std::string& name : files)
    originals.push_back(testing_support::bytesOf(dir + "/" + name));
  ASSERT_TRUE(readThrough(dir).read) << "the layout as written";

  const unsigned seed = 20270104;
  std::mt19937 random(seed);
  const auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  const long long record = 12 * 8 * 5 * 8;
  const uint32_t markers[] = {0, 1, uint32_t(record - 8), uint32_t(record - 1), uint32_t(record + 1),
                              uint32_t(record + 8), uint32_t(2 * record), 0x7fffffff, 0x80000000u, 0xffffffffu};
  // Lines of a layout that the run file may be given instead of its own.
  const char* const layoutLines[] = {
    "header = 0\n", "header = 15\n", "header = 17\n", "header = 1099511627776\n", "header = -1\n",
    "type = \"float32\"\n", "records = \"none\"\n", "byte_order = \"big\"\n", "values_per_point = 2\n",
    "layers = \"surface_first\"\n", "samples = [12, 8, 4]\n", "samples = [1000000, 1000000, 2]\n",
    "samples = [12, 8, 0]\n", "samples = [24, 8, 5]\n", "steps_per_file = 2\n", "steps_per_file = 4\n",
    "steps_per_file = 0\n", "steps_per_file = 100000\n", "last = 25\n", "last = 35\n",
  };
  const std::vector<std::function<std::string(std::string)>> damages{
    [&](std::string b) { // a few bytes changed
      for (size_t n = 1 + below(4); n > 0; --n)
        b[below(b.size())] = char(below(256));
      return b;
    },
    [&](std::string b) { return b.substr(0, below(b.size())); }, // cut
    [&](std::string b) { return b + std::string(1 + below(2 * record), char(below(256))); }, // lengthened
    [&](std::string b) { // a marker changed, where one of the volumes has it
      const size_t volume = below(3), trailing = below(2);
      const size_t at = 16 + volume * size_t(record + 8) + trailing * size_t(4 + record);
      if (at + 4 <= b.size())
        b.replace(at, 4, littleEndian32(markers[below(std::size(markers))]));
      return b;
    },
    [&](std::string b) { // the header changed
      b.replace(below(16), 1, 1, char(below(256)));
      return b;
    },
  };
  int variants = 0, read = 0, refused = 0;
  for (int round = 0; round < 40 && !HasFailure(); ++round) {
    for (size_t f = 0; f < files.size(); ++f) {
      for (size_t d = 0; d < damages.size(); ++d) {
        ++variants;
        std::string bytes = originals[f];
        if (f == 0) { // the run file: a line of another layout put in
          const std::string line = layoutLines[below(std::size(layoutLines))];
          const std::string key = line.substr(0, line.find(' '));
          const std::string table = key == "samples" ? "[grid]\n" : key == "steps_per_file" ? "[speed]\n"
                                                         : key == "last"                  ? "[steps]\n"
                                                                                          : "[values]\n";
          bytes.insert(bytes.find(table) + table.size(), line);
          const size_t twice = bytes.find(key + " =", bytes.find(key + " =") + 1);
          if (twice != std::string::npos) // the layout's own line of that key goes
            bytes.erase(twice, bytes.find('\n', twice) - twice + 1);
        } else {
          bytes = damages[d](bytes);
        }
        const std::string path = dir + "/" + files[f];
        writeBytes(path, bytes);
        const read_through::Outcome outcome = readThrough(dir);
        writeBytes(path, originals[f]);
        if (outcome.read) {
          ++read;
          continue;
        }
        ++refused;
        // A damaged data file is the one named; a damaged run file's
        // layout may be refused by the run file or by a file it reads.
        for (const std::string& message : outcome.messages)
          EXPECT_TRUE(contains(message, f == 0 ? dir + "/" : path))
            << "seed " << seed << ", variant " << variants << ", " << files[f] << ": " << message;
        if (HasFailure())
          break;
      }
    }
  }
  std::printf("%d damaged raw layouts (seed %u): %d read, %d refused\n", variants, seed, read, refused);
  EXPECT_GT(read, 0) << "a value changed is still read";
  EXPECT_GT(refused, 0);
}

} // namespace
