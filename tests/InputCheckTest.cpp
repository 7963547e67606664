// The input checks made before anything is read: volume file sizes and the
// border file's header.
#include "DemoData.h"
#include "BuiltInRun.h"
#include "TestSupport.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Both limits are probed one byte off: with volumeFileBytes at 112500000, the short file has
// 112499999 bytes and the long one 112500001.
TEST(InputCheck, VolumeFileSizes)
{
  const std::string dir = testing_support::freshDirectory("inputcheck");
  const struct {
    const char* name;
    long long size; // -1: no file
    // Follows the directory and a slash in the expected text, so it must start with the file name.
    // The byte counts are literals and must change along with volumeFileBytes.
    const char* message;
  } cases[] = {
    {"missing.bin", -1, "missing.bin: cannot open: No such file or directory"},
    {"empty.bin", 0, "empty.bin: 0 bytes, expected 112500000"},
    {"short.bin", volumeFileBytes - 1, "short.bin: 112499999 bytes, expected 112500000"},
    {"long.bin", volumeFileBytes + 1, "long.bin: 112500001 bytes, expected 112500000"},
  };
  for (const auto& c : cases) {
    const std::string path = dir + "/" + c.name;
    // Size 0 still creates a file; only -1 leaves the path absent.
    if (c.size >= 0) {
      const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
      // Sets the length without writing any data, so files of over 100 MB are quick to make.
      ASSERT_EQ(::ftruncate(fd, c.size), 0);
      ::close(fd);
    }
    try {
      checkVolumeFile(path);
      ADD_FAILURE() << c.name << " passed the check";
    } catch (const InputError& e) {
      // A substring match, so the exception may put other text around the path and reason.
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
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is checked.
  std::ofstream(dir + "/bad.vtk") << "this is not a VTK file\n";
  EXPECT_NO_THROW(checkBorderFile(dir + "/good.vtk"));
  EXPECT_THROW(checkBorderFile(dir + "/bad.vtk"), InputError);
  EXPECT_THROW(checkBorderFile(dir + "/none.vtk"), InputError);
}

} // namespace
