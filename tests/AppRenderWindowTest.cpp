// "Start" and the render window on the desktop: the window opens beside the
// panel, comes to the front when "Start" is pressed again, goes away with
// its close button or exit key without ending the application, and comes
// back on the same scene; the mouse moves the scene's camera meanwhile.
#include "AppTestSupport.h"
#include "BuiltInRun.h"
#include "DemoData.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "DesktopRenderSurface.h"
#include "Scene.h"
#include "TestSupport.h"

#include <QPushButton>
#include <QSettings>

#include <optional>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <X11/Xlib.h> // after Qt: its macros clash with Qt's names
#include <X11/Xutil.h>

using namespace app_testing;

namespace {

class RenderWindowTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override { XCloseDisplay(display_); }

  void pressStart()
  {
    QTest::mouseClick(qobject_cast<QPushButton*>(started_.view().control(1001)), Qt::LeftButton);
  }
  Window sceneWindow() const { return reinterpret_cast<Window>((*started_.view().scene()).renderWindow->GetGenericWindowId()); }
  bool viewable()
  {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, sceneWindow(), &attributes);
    return attributes.map_state == IsViewable;
  }
  bool waitViewable(bool wanted)
  {
    return processEventsUntil([&] { return viewable() == wanted; });
  }
  // Whether the scene's window is stacked above the panel's frame.
  bool windowAbovePanel()
  {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
    int scene = -1, panel = -1;
    for (unsigned i = 0; i < count; ++i) {
      if (children[i] == sceneWindow())
        scene = int(i);
      if (children[i] == Window(started_.frame().winId()))
        panel = int(i);
    }
    XFree(children);
    return scene > panel && panel >= 0;
  }
  void sendToWindow(XEvent event)
  {
    XSendEvent(display_, sceneWindow(), False, NoEventMask, &event);
    XFlush(display_);
  }
  void closeButton()
  {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = sceneWindow();
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    sendToWindow(event);
  }
  void exitKey()
  {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = sceneWindow();
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.keycode = XKeysymToKeycode(display_, XK_e);
    event.xkey.same_screen = True;
    sendToWindow(event);
  }

  StartedApp started_;
  Display* display_ = nullptr;
};

TEST_F(RenderWindowTest, StartOpensTheWindowAndBringsItBackAfterClosing)
{
  pressStart();
  Scene* scene = started_.view().scene();
  ASSERT_NE(scene, nullptr);
  EXPECT_TRUE(waitViewable(true));
  EXPECT_EQ(scene->renderWindow->GetSize()[0], 768);
  EXPECT_EQ(scene->renderWindow->GetSize()[1], 624);
  char* title = nullptr;
  ASSERT_TRUE(XFetchName(display_, sceneWindow(), &title));
  EXPECT_STREQ(title, "Ondalume") << "the program's name, not VTK's";
  XFree(title);

  // Pressed again: the same scene, its window in front of the panel.
  started_.frame().raise();
  QApplication::processEvents();
  XSync(display_, False);
  ASSERT_FALSE(windowAbovePanel());
  pressStart();
  XSync(display_, False);
  EXPECT_EQ(started_.view().scene(), scene);
  EXPECT_TRUE(windowAbovePanel());

  const std::pair<const char*, std::function<void()>> ways[] = {
    {"close button", [this] { closeButton(); }},
    {"exit key", [this] { exitKey(); }},
  };
  for (const auto& [way, close] : ways) {
    SCOPED_TRACE(way);
    close();
    EXPECT_TRUE(waitViewable(false));
    EXPECT_FALSE(started_.view().renderSurface().shown());
    EXPECT_TRUE(started_.frame().isVisible()) << "the application goes on";
    pressStart();
    EXPECT_TRUE(waitViewable(true));
    EXPECT_EQ(started_.view().scene(), scene);
  }
}

// The window, and with it the pictures, takes the size of the settings,
// or of --size, which wins; a size the format cannot take is left out.
TEST(RenderWindowSize, FromTheSettingsOrTheCommandLine)
{
  const struct {
    const char* saved;
    std::optional<FrameSize> given;
    int width, height;
  } cases[] = {
    {"1280x720", std::nullopt, 1280, 720},
    {"1280x720", FrameSize{1024, 768}, 1024, 768},
    {"1281x720", std::nullopt, 768, 624},
    {"", std::nullopt, 768, 624},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    ensureQtApplication();
    {
      QSettings settings(settingsFile(), QSettings::IniFormat);
      settings.setValue("Settings/FrameSize", c.saved);
    }
    StartedApp started({}, [&c](COndalumeApp& app) {
      app.recording.frameGiven = c.given.has_value();
      app.recording.frame = c.given.value_or(defaultFrameSize);
    });
    QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(1001)), Qt::LeftButton);
    Scene* scene = started.view().scene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->renderWindow->GetSize()[0], c.width);
    EXPECT_EQ(scene->renderWindow->GetSize()[1], c.height);
    const testing_support::Picture picture = testing_support::grabWindow(scene->renderWindow);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
  QSettings(settingsFile(), QSettings::IniFormat).remove("Settings/FrameSize");
}

// After Start the window is captioned by the run's talk: its presentation
// title, else its region.
TEST(RenderWindowSize, CaptionIsTheRunsTitle)
{
  const std::string dir = testing_support::freshDirectory("app-caption");
  std::string text = smallRun;
  text.replace(text.find("Small Region"), std::strlen("Small Region"), "Mountain Front Region");
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRun(dir));
  ensureQtApplication();
  StartedApp started({}, [&dir](COndalumeApp& app) { app.recording.dataDirectory = dir; });
  EXPECT_EQ(started.frame().windowTitle(), "Untitled - Ondalume");
  QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(1001)), Qt::LeftButton);
  ASSERT_NE(started.view().scene(), nullptr);
  EXPECT_EQ(started.frame().windowTitle(), "Mountain Front Region - Ondalume");
}

TEST_F(RenderWindowTest, MouseOnTheWindowMovesTheSceneCamera)
{
  pressStart();
  ASSERT_TRUE(waitViewable(true));
  double before[3], after[3];
  (*started_.view().scene()).mainCamera->GetPosition(before);

  int x, y;
  Window child;
  XTranslateCoordinates(display_, sceneWindow(), DefaultRootWindow(display_), 600, 300, &x, &y, &child);
  // A button held on the window turns the camera for as long as it is held:
  // it is held until the camera has turned, however long that takes here.
  const auto moved = [&] {
    (*started_.view().scene()).mainCamera->GetPosition(after);
    return std::hypot(after[0] - before[0], after[1] - before[1], after[2] - before[2]);
  };
  ASSERT_EQ(testing_support::run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "mousedown", "1"}).status,
            0);
  EXPECT_TRUE(processEventsUntil([&] { return moved() > 1000.0; })) << "the camera moved " << moved();
  EXPECT_EQ(testing_support::run({"xdotool", "mouseup", "1"}).status, 0);
}

} // namespace
