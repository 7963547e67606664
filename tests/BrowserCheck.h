// Opens a presentation page in headless Chromium from file:// and reads back
// what the page's self-test found (page-selftest.js, run in a copy of the
// page beside it), and takes a screenshot of it.
#pragma once

#include "ChromiumPipe.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
};

struct SelfTest {
  bool done = false;
  std::vector<VideoState> videos;
  std::map<std::string, Step> steps;
  std::vector<std::string> helpKeys; // as the help lists them
  std::string fullscreen;            // what the browser said to full screen
  int postersCut = -1;               // posters not whole in the strip when current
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

inline SelfTest runSelfTest(const std::string& page, const std::string& work)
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
    }))js", std::chrono::seconds(90));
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
                        R"(presenting=(\d) auto=(\d) time=(\S+))");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, video)) {
      result.videos.push_back({m[1], std::stoi(m[2]), std::strtod(m[3].str().c_str(), nullptr), std::stoi(m[4])});
    } else if (std::regex_match(line, m, step)) {
      result.steps[m[1]] = {std::stoi(m[2]), m[3], m[4], std::stoi(m[5]), std::stoi(m[6]), std::stoi(m[7]),
                            std::stoi(m[8]), std::stoi(m[9]), std::strtod(m[10].str().c_str(), nullptr)};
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
// browser refuses it, the window without bars) hides the strip and the
// title bar; the strip hides when the pointer rests and comes back when it
// moves; every poster is whole in the strip when it is the current one.
inline void expectPresenting(const SelfTest& t, int movies)
{
  ASSERT_GE(movies, 4);
  EXPECT_TRUE(t.done) << "the page did not finish its self-test";
  const int last = movies - 1;
  const struct {
    const char* step;
    int current;
    const char* state;
    const char* sign;
    int strip, titlebar, help, presenting, autoAdvance;
  } cases[] = {
    {"start", 0, "waiting", "start", 1, 1, 0, 0, 0},
    {"begin", 0, "playing", "none", 1, 1, 0, 0, 0},
    {"right", 1, "playing", "none", 1, 1, 0, 0, 0},
    {"pagedown", 2, "playing", "none", 1, 1, 0, 0, 0},
    {"left", 1, "playing", "none", 1, 1, 0, 0, 0},
    {"space", 1, "paused", "paused", 1, 1, 0, 0, 0},
    {"k", 1, "playing", "none", 1, 1, 0, 0, 0},
    {"ended", 1, "ended", "ended", 1, 1, 0, 0, 0},
    {"replay", 1, "playing", "none", 1, 1, 0, 0, 0},
    {"advanced", 2, "playing", "none", 1, 1, 0, 0, 1},
    {"manual", 2, "playing", "none", 1, 1, 0, 0, 0},
    {"end", last, "playing", "none", 1, 1, 0, 0, 0},
    {"lastended", last, "ended", "ended", 1, 1, 0, 0, 0},
    {"home", 0, "playing", "none", 1, 1, 0, 0, 0},
    {"help", 0, "playing", "none", 1, 1, 1, 0, 0},
    {"helpclosed", 0, "playing", "none", 1, 1, 0, 0, 0},
    {"fullscreen", 0, "playing", "none", 0, 0, 0, 1, 0},
    {"window", 0, "playing", "none", 1, 1, 0, 0, 0},
    // The first movie played to its end, and stays there; the pointer
    // moved, then rests.
    {"played", 0, "ended", "ended", 1, 1, 0, 0, 0},
    {"idle", 0, "ended", "ended", 0, 1, 0, 0, 0},
    {"moved", 0, "ended", "ended", 1, 1, 0, 0, 0},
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
  }
  // R plays the movie again from its start.
  EXPECT_EQ(t.steps.count("replay") ? t.steps.at("replay").time : NAN, 0.0);
  // The last picture is held: the movie is not taken back to its start.
  if (t.steps.count("idle") && !t.videos.empty()) {
    EXPECT_NEAR(t.steps.at("idle").time, t.videos.front().duration, 0.05);
  }
  EXPECT_EQ(t.postersCut, 0);
  for (const char* key : {"\u2192", "\u2190", "PageDown", "PageUp", "Home", "End", "Space", "K", "R", "A", "F", "?", "Esc"})
    EXPECT_NE(std::find(t.helpKeys.begin(), t.helpKeys.end(), key), t.helpKeys.end()) << key << " not on the help";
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
