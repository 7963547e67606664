// "ondalume record --format": the movies of a sequence as H.264 and VP9
// files, in one process and shared out to workers, each with the frames of
// its MPEG-2 movie, and the progress naming the files written.
#include "Sequences.h"
#include "TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(MovieFormat, RecordWritesPlayableMoviesOfTheFormat)
{
  const SequenceInfo* prev = findSequence("prev");
  ASSERT_NE(prev, nullptr);
  std::vector<std::string> movieNames;
  for (const MovieFile& m : prev->movies)
    movieNames.push_back(m.name);

  const struct {
    std::string format, extension, codec;
    std::vector<std::string> words; // after --format
  } cases[] = {
    {"mp4", ".mp4", "h264", {"prev"}},
    {"webm", ".webm", "vp9", {"--jobs", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string dir = testing_support::freshDirectory("format-" + c.format);
    std::vector<std::string> argv = {testing_support::ondalumeProgram(), "record", "--data",
                                     testing_support::demoDataDir(), "--output", dir, "--format", c.format};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    if (c.words.front() == "--jobs")
      argv.insert(argv.end(), movieNames.begin(), movieNames.end());
    const RunResult r = testing_support::run(argv);
    ASSERT_EQ(r.status, 0) << r.output;

    // The movies, a poster of each and the page over them.
    std::vector<std::string> expected = {"index.html"};
    for (const MovieFile& m : prev->movies) {
      expected.push_back(m.name.substr(0, m.name.size() - 4) + c.extension);
      expected.push_back(m.name.substr(0, m.name.size() - 4) + ".png");
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(testing_support::filesIn(dir), expected);
    for (const MovieFile& m : prev->movies) {
      const std::string name = m.name.substr(0, m.name.size() - 4) + c.extension;
      const std::string file = dir + "/" + name;
      const auto info = testing_support::probeMovie(file);
      EXPECT_EQ(info.codec, c.codec) << file;
      EXPECT_EQ(info.frames, MovieCounts().frames(m)) << file;
      // The progress names the file written.
      EXPECT_NE(r.output.find(name + " "), std::string::npos) << name << ": " << r.output;
    }
    EXPECT_EQ(r.output.find(".mpg"), std::string::npos) << "a name of a file not written: " << r.output;
  }
}

} // namespace
