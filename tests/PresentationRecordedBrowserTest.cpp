// A recorded presentation as a browser shows it: `ondalume record --format
// mp4` writes the movies, their posters and the page, and headless Chromium
// plays every movie with its length, the strip of their posters below the
// picture.
#include "BrowserCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace testing_support;

TEST(PresentationRecordedBrowser, RecordedMp4PresentationPlays)
{
  const std::string dir = freshDirectory("browser-recorded");
  const RunResult r = run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", dir, "--format", "mp4",
                           "prev", "basin"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> movies = {"part0-1.mp4", "part0-2.mp4", "part0-3.mp4", "part2-1.mp4"};
  for (const std::string& movie : movies)
    EXPECT_TRUE(fs::exists(fs::path(dir) / fs::path(movie).replace_extension(".png"))) << movie;
  const browser_check::SelfTest t = browser_check::runSelfTest(dir + "/index.html", "browser-recorded", "1280,800");
  browser_check::expectPlayable(t, movies);
  browser_check::expectStripBesideThePicture(t, 1280, 800);
  browser_check::screenshot(dir + "/index.html", dir + "/../browser-recorded.png", "browser-recorded");
}
