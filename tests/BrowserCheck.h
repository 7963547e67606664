// Opens a presentation page in headless Chromium from file:// and reads back
// what the page's self-test found (page-selftest.js, run in a copy of the
// page beside it), and takes a screenshot of it.
#pragma once

#include "ChromiumPipe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace browser_check {

struct VideoState {
  std::string src;
  int readyState = -1;
  double duration = NAN;
  int frames = 0;
};

// The page after one step of its self-test (a key, an event, a wait).
struct Step {
  int current = -1;
  std::string state; // waiting, playing, paused or ended
  std::string sign;  // the sign over the movie: none, start, paused or ended
  int strip = -1, titlebar = -1, help = -1; // shown or not
  int presenting = -1, autoAdvance = -1;
  double time = NAN; // the current movie's position
  double rate = NAN; // the current movie's playback rate
  int rateShown = -1; // the rate written on the page
  std::string fullscreen; // off, asked, on or window
};

// A box as left, top, right, bottom in CSS pixels.
struct Box {
  double left = NAN, top = NAN, right = NAN, bottom = NAN;
  double width() const { return right - left; }
  double height() const { return bottom - top; }
};

// The window, the movie's picture as drawn and the strip, at one step.
struct Layout {
  int width = 0, height = 0;
  std::string fit; // the video's object-fit
  Box picture, strip;
};

struct SelfTest {
  bool done = false;
  std::vector<VideoState> videos;
  std::map<std::string, Step> steps;
  std::vector<std::string> helpKeys; // as the help lists them
  std::string fullscreen;            // what the browser said to full screen
  int postersCut = -1;               // posters not whole in the strip when current
  std::map<std::string, Layout> layouts;
};

inline std::vector<std::string> chromium(const std::string& profile)
{
  return {"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--no-first-run", "--user-data-dir=" + profile};
}

inline std::string fileUrl(const std::string& path)
{
  return "file://" + std::filesystem::absolute(path).lexically_normal().string();
}

// A copy of the page beside it (the movies are named relative to it) with
// the self-test's script after the page's own; its path.
inline std::string pageWithSelfTest(const std::string& page)
{
  std::string html = testing_support::bytesOf(page);
  const std::string script = testing_support::bytesOf(ONDALUME_PAGE_SELFTEST);
  const size_t end = html.rfind("</body>");
  EXPECT_NE(end, std::string::npos) << page << " has no end of its body";
  EXPECT_FALSE(script.empty()) << "no self-test in " << ONDALUME_PAGE_SELFTEST;
  if (end != std::string::npos)
    html.insert(end, "<script>\n" + script + "</script>\n");
  std::filesystem::path copy(page);
  copy.replace_filename(copy.stem().string() + "-selftest.html");
  std::ofstream(copy, std::ios::binary) << html;
  return copy.string();
}

inline Box parseBox(const std::string& text)
{
  Box b;
  if (std::sscanf(text.c_str(), "%lf,%lf,%lf,%lf", &b.left, &b.top, &b.right, &b.bottom) != 4)
    b = Box();
  return b;
}

// size as "1920,1080" gives the page's viewport; "" the browser's own.
inline SelfTest runSelfTest(const std::string& page, const std::string& work, const std::string& size = "")
{
  // On the real clock, since the self-test waits for a movie to play to
  // its end; the keys it sends are not a user's, hence the autoplay switch.
  // A profile of its own: the browser's helpers may still be writing to it
  // after the browser is gone, when the screenshot's profile is made anew.
  std::vector<std::string> argv = chromium(testing_support::freshDirectory(work + "-selftest-profile"));
  argv.push_back("--autoplay-policy=no-user-gesture-required");
  // The report once the page says it is done, or as it stands after 60 s.
  const std::string report = chromium_pipe::evaluateInPage(argv, fileUrl(pageWithSelfTest(page)), R"js(
    new Promise((resolve) => {
      const started = Date.now();
      const look = () => {
        const report = document.getElementById("selftest");
        if (!report || report.dataset.done === "1" || Date.now() - started > 60000)
          resolve(report ? report.outerHTML : "");
        else
          setTimeout(look, 100);
      };
      look();
    }))js", std::chrono::seconds(90), size.empty() ? 0 : std::stoi(size), size.empty() ? 0 : std::stoi(size.substr(size.find(',') + 1)));
  SelfTest result;
  const size_t open = report.find("<pre id=\"selftest\"");
  if (open == std::string::npos) {
    ADD_FAILURE() << "no self-test in the page:\n" << report;
    return result;
  }
  const size_t close = report.find("</pre>", open);
  const std::string tag = report.substr(open, report.find('>', open) - open);
  result.done = tag.find("data-done=\"1\"") != std::string::npos;
  std::istringstream lines(report.substr(report.find('>', open) + 1, close - report.find('>', open) - 1));
  const std::regex video(R"(video (\S+) readyState=(\d+) duration=(\S+) frames=(\d+))");
  const std::regex step(R"(step (\w+) current=(-?\d+) state=(\w+) sign=(\w+) strip=(\d) titlebar=(\d) help=(\d) )"
                        R"(presenting=(\d) auto=(\d) time=(\S+) rate=(\S+) rateshown=(\d) fullscreen=(\w+))");
  const std::regex layout(R"(layout (\w+) window=(\d+)x(\d+) fit=(\S+) picture=(\S+) strip=(\S+))");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, video)) {
      result.videos.push_back({m[1], std::stoi(m[2]), std::strtod(m[3].str().c_str(), nullptr), std::stoi(m[4])});
    } else if (std::regex_match(line, m, step)) {
      result.steps[m[1]] = {std::stoi(m[2]), m[3], m[4], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]),
                            std::stoi(m[8]), std::stoi(m[9]), std::strtod(m[10].str().c_str(), nullptr),
                            std::strtod(m[11].str().c_str(), nullptr), std::stoi(m[12]), m[13]};
    } else if (std::regex_match(line, m, layout)) {
      result.layouts[m[1]] = {std::stoi(m[2]), std::stoi(m[3]), m[4], parseBox(m[5]), parseBox(m[6])};
    } else if (line.rfind("keys ", 0) == 0) {
      std::istringstream words(line.substr(5));
      for (std::string word; words >> word;)
        result.helpKeys.push_back(word);
    } else if (line.rfind("fullscreen ", 0) == 0) {
      result.fullscreen = line.substr(11);
    } else if (line.rfind("cut ", 0) == 0) {
      result.postersCut = std::stoi(line.substr(4));
    }
  }
  return result;
}

inline int currentAfter(const SelfTest& t, const std::string& step)
{
  const auto found = t.steps.find(step);
  return found == t.steps.end() ? -1 : found->second.current;
}

// Every movie listed and playable with its length, and the keys step
// through them (the first key starts the first movie, where the page
// waits).
inline void expectPlayable(const SelfTest& t, const std::vector<std::string>& movies)
{
  EXPECT_TRUE(t.done) << "the page did not finish its self-test";
  std::vector<std::string> srcs;
  for (const VideoState& v : t.videos) {
    srcs.push_back(v.src);
    EXPECT_GE(v.readyState, 1) << v.src;
    // Containers round the end to a frame or a time-base tick.
    EXPECT_NEAR(v.duration, v.frames / 25.0, 0.045) << v.src;
  }
  EXPECT_EQ(srcs, movies);
  EXPECT_EQ(currentAfter(t, "start"), 0);
  EXPECT_EQ(currentAfter(t, "begin"), 0);
  EXPECT_EQ(currentAfter(t, "right"), 1);
  EXPECT_EQ(currentAfter(t, "pagedown"), std::min<int>(2, int(movies.size()) - 1));
  EXPECT_EQ(currentAfter(t, "left"), currentAfter(t, "pagedown") - 1);
}

// What each key and event of the self-test does, on a page of at least
// four short movies (the self-test waits for the first to play to its
// end): nothing plays before the first key; the keys move, pause,
// play, replay; a movie at its end holds its last picture with a sign, or
// goes on to the next one with auto-advance; full screen (or, where the
// browser refuses it, the window without bars) shows the movie alone: no
// strip, title bar or sign, and Esc leaves it; [ ] and = change the speed,
// which stays on the next movie and is written in the title bar while it is
// not 1; the strip hides when the pointer rests and comes back when it
// moves; every poster is whole in the strip when it is the current one.
inline void expectPresenting(const SelfTest& t, int movies)
{
  ASSERT_GE(movies, 4);
  EXPECT_TRUE(t.done) << "the page did not finish its self-test";
  const int last = movies - 1;
  // The self-test's keys are not a user's, so the browser's full screen is
  // asked for and refused (after the steps, which run at once): the page
  // takes the same view in the window.
  const struct {
    const char* step;
    int current;
    const char* state;
    const char* sign;
    int strip, titlebar, help, presenting, autoAdvance;
    double rate;
    int rateShown;
    const char* fullscreen;
  } cases[] = {
    {"start", 0, "waiting", "start", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"begin", 0, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"right", 1, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"pagedown", 2, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"left", 1, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"space", 1, "paused", "paused", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"k", 1, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"ended", 1, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"replay", 1, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"advanced", 2, "playing", "none", 1, 1, 0, 0, 1, 1, 0, "off"},
    {"manual", 2, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"end", last, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"lastended", last, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"home", 0, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"help", 0, "playing", "none", 1, 1, 1, 0, 0, 1, 0, "off"},
    {"helpclosed", 0, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"fullscreen", 0, "playing", "none", 0, 0, 0, 1, 0, 1, 0, "asked"},
    {"window", 0, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    // At its end in full screen: no sign; Esc leaves and shows it.
    {"fullended", 0, "ended", "none", 0, 0, 0, 1, 0, 1, 0, "asked"},
    {"escaped", 0, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
    // The speeds.
    {"faster", 0, "ended", "ended", 1, 1, 0, 0, 0, 1.5, 1, "off"},
    {"fastest", 0, "ended", "ended", 1, 1, 0, 0, 0, 2, 1, "off"},
    {"normal", 0, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"slower", 0, "ended", "ended", 1, 1, 0, 0, 0, 0.75, 1, "off"},
    {"slowest", 0, "ended", "ended", 1, 1, 0, 0, 0, 0.25, 1, "off"},
    {"nextslow", 1, "playing", "none", 1, 1, 0, 0, 0, 0.25, 1, "off"},
    {"fullslow", 1, "playing", "none", 0, 0, 0, 1, 0, 0.25, 0, "asked"},
    {"normalagain", 1, "playing", "none", 1, 1, 0, 0, 0, 1, 0, "off"},
    // The first movie played to its end, and stays there; the pointer
    // moved, then rests.
    {"played", 0, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
    {"idle", 0, "ended", "ended", 0, 1, 0, 0, 0, 1, 0, "off"},
    {"moved", 0, "ended", "ended", 1, 1, 0, 0, 0, 1, 0, "off"},
  };
  for (const auto& c : cases) {
    const auto found = t.steps.find(c.step);
    if (found == t.steps.end()) {
      ADD_FAILURE() << "no step " << c.step;
      continue;
    }
    const Step& s = found->second;
    EXPECT_EQ(s.current, c.current) << c.step;
    if (c.state) {
      EXPECT_EQ(s.state, c.state) << c.step;
      EXPECT_EQ(s.sign, c.sign) << c.step;
    }
    EXPECT_EQ(s.strip, c.strip) << c.step;
    EXPECT_EQ(s.titlebar, c.titlebar) << c.step;
    EXPECT_EQ(s.help, c.help) << c.step;
    EXPECT_EQ(s.presenting, c.presenting) << c.step;
    EXPECT_EQ(s.autoAdvance, c.autoAdvance) << c.step;
    EXPECT_EQ(s.rate, c.rate) << c.step;
    EXPECT_EQ(s.rateShown, c.rateShown) << c.step;
    EXPECT_EQ(s.fullscreen, c.fullscreen) << c.step;
  }
  // Refused, the same view in the window.
  EXPECT_EQ(t.fullscreen, "window");
  // R plays the movie again from its start.
  EXPECT_EQ(t.steps.count("replay") ? t.steps.at("replay").time : NAN, 0.0);
  // The last picture is held: the movie is not taken back to its start.
  if (t.steps.count("idle") && !t.videos.empty()) {
    EXPECT_NEAR(t.steps.at("idle").time, t.videos.front().duration, 0.05);
  }
  EXPECT_EQ(t.postersCut, 0);
  for (const char* key : {"\u2192", "\u2190", "PageDown", "PageUp", "Home", "End", "Space", "K", "R", "A", "[", "]", "=",
                          "F", "?", "Esc"})
    EXPECT_NE(std::find(t.helpKeys.begin(), t.helpKeys.end(), key), t.helpKeys.end()) << key << " not on the help";
}

// The strip lies beside the movie's picture, never over it, in a viewport of
// width x height: at the first step, at a movie's end with its sign, and
// after the pointer moved. The picture is the movie scaled whole into its
// element (object-fit: contain), and still takes at least half the
// window's height.
inline void expectStripBesideThePicture(const SelfTest& t, int width, int height)
{
  for (const char* step : {"start", "ended", "played"}) {
    const auto found = t.layouts.find(step);
    if (found == t.layouts.end()) {
      ADD_FAILURE() << "no layout at " << step << " in " << width << "x" << height;
      continue;
    }
    const Layout& l = found->second;
    const std::string where = std::string(step) + " in " + std::to_string(width) + "x" + std::to_string(height);
    EXPECT_EQ(l.width, width) << where;
    EXPECT_EQ(l.height, height) << where;
    EXPECT_EQ(l.fit, "contain") << where;
    EXPECT_GE(l.picture.height(), height / 2.0) << where;
    EXPECT_GT(l.picture.width(), 0.0) << where;
    EXPECT_GT(l.strip.height(), 0.0) << where;
    EXPECT_LE(l.strip.bottom, height + 0.5) << where << ": the strip goes below the window";
    const double across = std::min(l.picture.right, l.strip.right) - std::max(l.picture.left, l.strip.left);
    const double down = std::min(l.picture.bottom, l.strip.bottom) - std::max(l.picture.top, l.strip.top);
    EXPECT_FALSE(across > 0.5 && down > 0.5)
        << where << ": the strip covers " << across << "x" << down << " pixels of the picture (picture "
        << l.picture.left << "," << l.picture.top << " to " << l.picture.right << "," << l.picture.bottom << ", strip "
        << l.strip.left << "," << l.strip.top << " to " << l.strip.right << "," << l.strip.bottom << ")";
  }
}

// The page as first shown (before the strip hides), at a window size such
// as "1280,800".
inline void screenshot(const std::string& page, const std::string& png, const std::string& work,
                       const std::string& size = "1280,800")
{
  std::vector<std::string> argv = chromium(testing_support::freshDirectory(work + "-profile"));
  argv.insert(argv.end(), {"--window-size=" + size, "--virtual-time-budget=2000", "--screenshot=" + png, fileUrl(page)});
  const RunResult r = testing_support::run(argv);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists(png)) << r.output;
}

} // namespace browser_check
