// The presentation page in a real browser: headless Chromium opens it from
// file://, every movie becomes playable with its length, the keys step
// through the movies, pause, replay, change the speed and go full screen
// (and Esc leaves it), and the strip of posters hides, never cuts a poster
// and never covers the movie. Screenshots are kept in the build tree for
// review.
#include "BrowserCheck.h"
#include "PresentationPage.h"
#include "Sequences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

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

namespace {
// All 19 movies of "Do all" (one short movie under each name, of the
// recorded movies' size), and the page over them, in a fresh directory.
std::string wholePresentation(const std::string& name)
{
  const std::string dir = freshDirectory(name);
  makeMovie(dir + "/one.mp4", 5, "768x624");
  for (const MovieOfSequence& m : doAllMovies())
    fs::copy_file(dir + "/one.mp4", dir + "/" + movieFileName(m.movie->name, parseMovieFormat("mp4")));
  fs::remove(dir + "/one.mp4");
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());
  return dir;
}
}

// The whole presentation, more than the strip holds, at a projector's
// and a laptop's window size: the keys, the signs, the speeds, full screen
// and the strip, which lies below the movie's picture.
TEST(PresentationBrowser, PresentsTheWholePresentationFromTheKeys)
{
  const std::string dir = wholePresentation("browser-keys");
  const size_t movies = doAllMovies().size();
  for (const auto& [size, width, height] : {std::tuple{"1920,1080", 1920, 1080}, std::tuple{"1280,800", 1280, 800}}) {
    SCOPED_TRACE(size);
    const browser_check::SelfTest t = browser_check::runSelfTest(dir + "/index.html", "browser-keys", size);
    EXPECT_EQ(t.videos.size(), movies);
    browser_check::expectPresenting(t, int(movies));
    browser_check::expectStripBesideThePicture(t, width, height);
    browser_check::screenshot(dir + "/index.html", dir + "/../browser-keys-" + std::string(size).replace(4, 1, "x") + ".png",
                              "browser-keys", size);
  }
}

// Full screen asked for by a user's key, which the browser grants: the
// movie alone; Esc (which reaches the page, the browser leaving it to the
// page) and F leave it, and so does the browser leaving by itself. The
// speed keys pressed as a user does.
TEST(PresentationBrowser, FullScreenFromAUsersKeysAndEscLeavesIt)
{
  const std::string dir = wholePresentation("browser-fullscreen");
  std::vector<std::string> argv =
      browser_check::chromium(freshDirectory("browser-fullscreen-profile"));
  argv.push_back("--autoplay-policy=no-user-gesture-required");
  chromium_pipe::Tab tab(argv, browser_check::fileUrl(dir + "/index.html"), 1280, 800);
  // The page once data-fullscreen is what is wanted and the movie (of a
  // fifth of a second) has ended, or as it stands after 3 s: that
  // attribute, data-presenting, whether the document is in the browser's
  // full screen, whether the title bar and the strip are seen, the sign
  // seen, and the movie's speed. The pointer moves first, so that the strip
  // is not resting.
  const auto state = [&](const std::string& wanted) {
    return tab.evaluate(R"js(new Promise((resolve) => {
      const started = Date.now();
      const shown = (id) => { const e = document.getElementById(id);
                              return e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden"; };
      const look = () => {
        const b = document.body;
        if ((b.dataset.fullscreen === )js" + chromium_pipe::quoted(wanted) + R"js( && b.dataset.state === "ended") ||
            Date.now() - started > 3000) {
          // The strip rests after 3 s without the pointer moving.
          document.dispatchEvent(new MouseEvent("mousemove", {bubbles: true}));
          resolve(b.dataset.fullscreen + " presenting=" + b.dataset.presenting + " document=" +
                  (document.fullscreenElement ? 1 : 0) + " titlebar=" + (shown("titlebar") ? 1 : 0) + " strip=" +
                  (shown("strip") ? 1 : 0) + " " + b.dataset.state + " sign=" +
                  (shown("sign") ? document.getElementById("sign").dataset.kind : "none") + " rate=" +
                  document.querySelector("#stage video.current").playbackRate);
        } else
          setTimeout(look, 50);
      };
      look();
    }))js");
  };
  const struct {
    const char* key;
    const char* code;
    int keyCode;
    const char* expected;
  } cases[] = {
    {"ArrowRight", "ArrowRight", 39, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1"},
    {"f", "KeyF", 70, "on presenting=1 document=1 titlebar=0 strip=0 ended sign=none rate=1"},
    {"Escape", "Escape", 27, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1"},
    {"f", "KeyF", 70, "on presenting=1 document=1 titlebar=0 strip=0 ended sign=none rate=1"},
    {"[", "BracketLeft", 219, "on presenting=1 document=1 titlebar=0 strip=0 ended sign=none rate=0.75"},
    {"f", "KeyF", 70, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=0.75"},
    {"]", "BracketRight", 221, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1"},
    {"]", "BracketRight", 221, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1.5"},
    {"=", "Equal", 187, "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1"},
    {"f", "KeyF", 70, "on presenting=1 document=1 titlebar=0 strip=0 ended sign=none rate=1"},
  };
  for (const auto& c : cases) {
    tab.press(c.key, c.code, c.keyCode);
    const std::string expected(c.expected);
    EXPECT_EQ(state(expected.substr(0, expected.find(' '))), expected) << "after " << c.key;
  }
  // The browser leaving full screen by itself (its own way out).
  tab.evaluate("document.exitFullscreen().then(() => 'left')");
  EXPECT_EQ(state("off"), "off presenting=0 document=0 titlebar=1 strip=1 ended sign=ended rate=1");
}
