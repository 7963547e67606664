// The presentation page in a real browser: headless Chromium opens it from
// file://, every movie becomes playable with its length, the keys step
// through the movies, pause, replay and go full screen, and the strip of
// posters hides and never cuts a poster. Screenshots are kept in the build
// tree for review.
#include "BrowserCheck.h"
#include "PresentationPage.h"
#include "Sequences.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// A movie made by the ffmpeg program with the settings a browser needs
// (H.264, yuv420p, index in front).
void makeMovie(const std::string& path, int frames, const std::string& size)
{
  const RunResult r = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=" + size + ":rate=25",
                           "-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                           "+faststart", path});
  ASSERT_EQ(r.status, 0) << r.output;
}
}

// Movies with the presentation's frame counts.
TEST(PresentationBrowser, PlaysAFixtureOfThreeMovies)
{
  const std::string dir = freshDirectory("browser-fixture");
  const std::pair<const char*, int> movies[] = {{"part0-1.mp4", 30}, {"part0-2.mp4", 80}, {"part2-1.mp4", 91}};
  for (const auto& [name, frames] : movies)
    makeMovie(dir + "/" + name, frames, "320x240");
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());
  browser_check::expectPlayable(browser_check::runSelfTest(dir + "/index.html", "browser-fixture"),
                                {"part0-1.mp4", "part0-2.mp4", "part2-1.mp4"});
  browser_check::screenshot(dir + "/index.html", dir + "/../browser-fixture.png", "browser-fixture");
}

// All 19 movies of "Do all" (one short movie under each name), more than
// the strip holds: the keys, the signs, full screen and the strip.
TEST(PresentationBrowser, PresentsTheWholePresentationFromTheKeys)
{
  const std::string dir = freshDirectory("browser-keys");
  makeMovie(dir + "/one.mp4", 5, "768x624");
  const std::vector<MovieOfSequence> all = doAllMovies();
  for (const MovieOfSequence& m : all)
    fs::copy_file(dir + "/one.mp4", dir + "/" + movieFileName(m.movie->name, parseMovieFormat("mp4")));
  fs::remove(dir + "/one.mp4");
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());

  const browser_check::SelfTest t = browser_check::runSelfTest(dir + "/index.html", "browser-keys");
  EXPECT_EQ(t.videos.size(), all.size());
  browser_check::expectPresenting(t, int(all.size()));
  for (const char* size : {"1920,1080", "1280,800"})
    browser_check::screenshot(dir + "/index.html", dir + "/../browser-keys-" + std::string(size).replace(4, 1, "x") + ".png",
                              "browser-keys", size);
}
