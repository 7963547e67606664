// The presentation page in a real browser: headless Chromium opens it from
// file://, every movie becomes playable with its length, and the keys step
// through the movies. The screenshot is kept in the build tree for review.
#include "BrowserCheck.h"
#include "PresentationPage.h"

#include <gtest/gtest.h>

using namespace testing_support;

// Movies with the presentation's frame counts, made by the ffmpeg program
// with the settings a browser needs (H.264, yuv420p, index in front).
TEST(PresentationBrowser, PlaysAFixtureOfThreeMovies)
{
  const std::string dir = freshDirectory("browser-fixture");
  const std::pair<const char*, int> movies[] = {{"part0-1.mp4", 30}, {"part0-2.mp4", 80}, {"part2-1.mp4", 91}};
  for (const auto& [name, frames] : movies) {
    const RunResult r = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                             "-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                             "+faststart", dir + "/" + name});
    ASSERT_EQ(r.status, 0) << r.output;
  }
  writePresentationPage(dir, parseMovieFormat("mp4"));
  browser_check::expectPlayable(browser_check::runSelfTest(dir + "/index.html", "browser-fixture"),
                                {"part0-1.mp4", "part0-2.mp4", "part2-1.mp4"});
  browser_check::screenshot(dir + "/index.html", dir + "/../browser-fixture.png", "browser-fixture");
}
