// The program as a user meets it: "ondalume" on a display, "Start" and
// "Prev. Video" clicked with the pointer, and the three movies it writes
// compared frame by frame, and byte for byte, with those of the headless
// command: painting the panel while it records changes nothing written.
#include "AppTestSupport.h"
#include "TestSupport.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

using namespace app_testing;
using namespace testing_support;

namespace {

// Where a button's centre lies in the frame's client area. The program
// under test lays out the same form with the same fonts on the same
// display, so its buttons are where they are here.
QPoint buttonCentre(int id)
{
  StartedApp layout;
  QWidget* button = layout.view().control(id);
  return button->mapTo(&layout.frame(), button->rect().center());
}

std::string firstLine(const std::string& text)
{
  return text.substr(0, text.find('\n'));
}

void clickAt(const std::string& window, QPoint point)
{
  run({"xdotool", "mousemove", "--window", window, std::to_string(point.x()), std::to_string(point.y()), "click",
       "1"});
}

// Clicks at point each second until seen holds (five minutes at most): a
// click that comes before a new window takes input is lost, and one made
// while a command runs is dropped. One more "Start" only brings the render
// window forward.
bool clickUntil(const std::string& window, QPoint point, const std::function<bool()>& seen)
{
  auto nextClick = std::chrono::steady_clock::now();
  return testing_support::waitUntil(
    [&] {
      if (std::chrono::steady_clock::now() >= nextClick) {
        clickAt(window, point);
        nextClick = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      }
      return seen();
    },
    std::chrono::seconds(300), std::chrono::milliseconds(100));
}

} // namespace

TEST(Desktop, StartAndPrevVideoClickedWriteTheHeadlessMovies)
{
  const QPoint start = buttonCentre(1001);
  const QPoint prevVideo = buttonCentre(1007);
  const std::string desktopDir = freshDirectory("app-desktop");
  const std::string headlessDir = freshDirectory("app-headless");

  ChildProcess program = startInBackground({ondalumeProgram(), "--data", demoDataDir()}, desktopDir);
  const std::string frame = firstLine(run({"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(program.pid()), "--name", "^Untitled - Ondalume$"}).output);
  ASSERT_FALSE(frame.empty());
  // "Start" until its render window shows, then "Prev. Video" until its
  // first movie is begun: "Start" may still be running when its window shows.
  ASSERT_TRUE(clickUntil(frame, start, [&] {
    return !run({"xdotool", "search", "--onlyvisible", "--name", "^Ondalume$"}).output.empty();
  })) << "no render window after Start";
  ASSERT_TRUE(clickUntil(frame, prevVideo, [&] { return !filesIn(desktopDir).empty(); }))
    << "Prev. Video began no movie";
  ASSERT_TRUE(testing_support::waitUntil([&] { return std::filesystem::exists(desktopDir + "/part0-3.mpg"); },
                                         std::chrono::seconds(300)))
    << "the sequence's last movie never came";
  run({"import", "-window", "root", desktopDir + "/desktop.png"}); // for a person to look at
  EXPECT_TRUE(program.running()) << "the application goes on after the sequence";
  program.stop(SIGTERM);

  ASSERT_EQ(run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", headlessDir, "prev"}).status, 0);
  const std::pair<const char*, int> movies[] = {{"part0-1.mpg", 30}, {"part0-2.mpg", 80}, {"part0-3.mpg", 30}};
  for (auto [name, frames] : movies) {
    SCOPED_TRACE(name);
    EXPECT_EQ(probeMovie(desktopDir + "/" + name).frames, frames);
    EXPECT_TRUE(bytesOf(desktopDir + "/" + name) == bytesOf(headlessDir + "/" + name)) << "the files differ";
    const std::vector<Picture> desktop = decodeMovie(desktopDir + "/" + name);
    const std::vector<Picture> headless = decodeMovie(headlessDir + "/" + name);
    ASSERT_EQ(desktop.size(), headless.size());
    for (size_t i = 0; i < desktop.size(); ++i)
      EXPECT_GE(psnr(desktop[i], headless[i]), 40.0) << "frame " << i;
  }
  EXPECT_FALSE(std::filesystem::exists(desktopDir + "/part1-1.mpg"));
}
