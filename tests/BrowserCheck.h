// Opens a presentation page in headless Chromium from file:// and reads back
// what the page's self-test found (index.html?selftest), and takes a
// screenshot of it.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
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

struct SelfTest {
  bool done = false;
  std::vector<VideoState> videos;
  int start = -1, right = -1, space = -1, left = -1; // current movie after each key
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

inline SelfTest runSelfTest(const std::string& page, const std::string& work)
{
  std::vector<std::string> argv = chromium(testing_support::freshDirectory(work + "-profile"));
  argv.insert(argv.end(), {"--virtual-time-budget=8000", "--dump-dom", fileUrl(page) + "?selftest"});
  const RunResult r = testing_support::run(argv);
  SelfTest result;
  EXPECT_EQ(r.status, 0) << r.output;
  const size_t open = r.output.find("<pre id=\"selftest\"");
  if (open == std::string::npos) {
    ADD_FAILURE() << "no self-test in the page:\n" << r.output;
    return result;
  }
  const size_t close = r.output.find("</pre>", open);
  const std::string tag = r.output.substr(open, r.output.find('>', open) - open);
  result.done = tag.find("data-done=\"1\"") != std::string::npos;
  std::istringstream lines(r.output.substr(r.output.find('>', open) + 1, close - r.output.find('>', open) - 1));
  const std::regex video(R"(video (\S+) readyState=(\d+) duration=(\S+) frames=(\d+))");
  const std::regex key(R"((start|right|space|left) (-?\d+))");
  std::string line;
  std::smatch m;
  while (std::getline(lines, line)) {
    if (std::regex_match(line, m, video)) {
      result.videos.push_back({m[1], std::stoi(m[2]), std::strtod(m[3].str().c_str(), nullptr), std::stoi(m[4])});
    } else if (std::regex_match(line, m, key)) {
      const int index = std::stoi(m[2]);
      (m[1] == "start" ? result.start : m[1] == "right" ? result.right : m[1] == "space" ? result.space : result.left) =
        index;
    }
  }
  return result;
}

// Every movie listed and playable with its length, and the keys step
// through them.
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
  EXPECT_EQ(t.start, 0);
  EXPECT_EQ(t.right, 1);
  EXPECT_EQ(t.space, std::min<int>(2, int(movies.size()) - 1));
  EXPECT_EQ(t.left, t.space - 1);
}

inline void screenshot(const std::string& page, const std::string& png, const std::string& work)
{
  std::vector<std::string> argv = chromium(testing_support::freshDirectory(work + "-profile"));
  argv.insert(argv.end(), {"--window-size=1280,800", "--virtual-time-budget=3000", "--screenshot=" + png, fileUrl(page)});
  const RunResult r = testing_support::run(argv);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(std::filesystem::exists(png)) << r.output;
}

} // namespace browser_check
