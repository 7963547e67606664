// The small run of the tests written in one layout or another, and its
// volumes read back: for the tests of the layouts and of the readers that
// read them.
#pragma once

#include "DemoData.h"
#include "RunFile.h"
#include "SavedData.h"
#include "SmallRun.h"
#include "TestSupport.h"
#include "VolumeRead.h"

#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace layout_runs {

// A directory of the test suite running: test programs run side by side
// write the same layouts.
inline std::string suiteDirectory(const std::string& name)
{
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return testing_support::freshDirectory(std::string(test ? test->test_suite_name() : "layouts") + "-" + name);
}

// A layout of the small run: lines added to its [values] table, its speed
// line replaced, tables added at the end.
struct Layout {
  const char* name;
  const char* values = "";
  const char* speed = "";
  const char* tables = "";
};

inline std::string runText(const Layout& layout)
{
  std::string text = smallRun;
  // Lines for [values] go after its byte order, or in its place.
  const std::string order = "byte_order = \"little\"\n";
  const bool ordered = std::string(layout.values).rfind("byte_order", 0) == 0;
  text.replace(text.find(order), order.size(), ordered ? layout.values : order + layout.values);
  if (*layout.speed) {
    const std::string line = "speed = \"speed_{step:03}.bin\"\n";
    text.replace(text.find(line), line.size(), layout.speed);
  }
  return text + layout.tables;
}

// The small world written in the layout, into a fresh directory.
inline RunDescription written(const Layout& layout, const std::string& text)
{
  const std::string dir = suiteDirectory(std::string("layout-") + layout.name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir));
  return loadRun(dir);
}
inline RunDescription written(const Layout& layout)
{
  return written(layout, runText(layout));
}

// The mesh and every step's speed, each read whole from its files.
inline std::vector<std::vector<float>> volumesOf(const RunDescription& run)
{
  const VolumeShape shape{run.samples[0], run.samples[1], run.samples[2], true};
  std::vector<std::vector<float>> volumes;
  const auto take = [&](const VolumeSource& source) {
    std::vector<float> volume(size_t(shape.samples()));
    std::string error;
    size_t nonFinite = 0;
    EXPECT_TRUE(readVolume(source, shape, volume.data(), error, nonFinite)) << error;
    volumes.push_back(std::move(volume));
  };
  take(run.meshSource());
  for (size_t i = 0; i < run.steps.size(); ++i)
    take(run.speedSource(i));
  return volumes;
}

inline const Layout plain{"plain"};

// The top layer of a volume of the small run.
inline std::vector<float> surfaceOf(const std::vector<float>& volume)
{
  const size_t layer = 12 * 8;
  return std::vector<float>(volume.end() - long(layer), volume.end());
}

// The wall at x index column of a volume of the small run, y fastest.
inline std::vector<float> wallOf(const std::vector<float>& volume, int column)
{
  std::vector<float> wall;
  for (size_t row = 0; row < volume.size() / 12; ++row)
    wall.push_back(volume[row * 12 + size_t(column)]);
  return wall;
}

// The recording of a data directory is refused: exit 1, a message that
// holds each part, and nothing written.
inline void expectRecordingRefused(const std::string& dir, const std::vector<std::string>& message)
{
  const std::string out = suiteDirectory("layout-refused");
  const auto result =
    testing_support::run({testing_support::ondalumeProgram(), "record", "--data", dir, "--output", out, "all"});
  EXPECT_EQ(result.status, 1) << result.output;
  for (const std::string& part : message)
    EXPECT_TRUE(testing_support::contains(result.output, part))
      << "expected: " << part << "\ngot: " << result.output;
  EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
}

// A data directory refused alike by the check and by the recording of
// movie: exit 1 from both, a message naming the run file's line that
// holds each part, and nothing written.
inline void expectCheckAndRecordingRefused(const std::string& dir, const std::vector<std::string>& message,
                                           const std::string& movie = "part3-1")
{
  const std::string out = suiteDirectory("refused-movies");
  for (const std::vector<std::string>& command : {std::vector<std::string>{"record", "--data", dir, "--output", out,
                                                                            movie},
                                                  std::vector<std::string>{"check", "--data", dir}}) {
    SCOPED_TRACE(command[0]);
    std::vector<std::string> argv{testing_support::ondalumeProgram()};
    argv.insert(argv.end(), command.begin(), command.end());
    const auto result = testing_support::run(argv);
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_TRUE(testing_support::contains(result.output, "run.toml:")) << result.output;
    for (const std::string& part : message)
      EXPECT_TRUE(testing_support::contains(result.output, part))
        << "expected: " << part << "\ngot: " << result.output;
  }
  EXPECT_EQ(testing_support::filesIn(out), std::vector<std::string>{}) << "nothing is written";
}

// check lists the run's files with line among them, and its listing reads
// back as the same run: every step read from the same files.
inline void expectListedAndReadBack(const RunDescription& run, const std::string& line)
{
  const auto result = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(testing_support::contains(result.output, line)) << result.output;
  const std::string text = result.output.substr(0, result.output.find("\n# mesh:"));
  const RunDescription again = parseRun(text, "again.toml", run.dataDirectory);
  for (size_t s = 0; s < run.steps.size(); ++s)
    EXPECT_EQ(stepSource(again, s), stepSource(run, s)) << text;
}

} // namespace layout_runs
