// A story on the desktop: named by the settings (--story) or opened from
// the File menu, told before the scene is drawn when it is broken, then
// recorded by "Do all" in place of the presentation's movies.
#include "AppTestSupport.h"
#include "Resource.h"
#include "TestSupport.h"

#include <QAction>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace app_testing;
using testing_support::filesIn;

namespace {

void click(const StartedApp& started, int id)
{
  QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(id)), Qt::LeftButton);
}

const char* const twoShots = R"(title = "Two shots"
[[shots]]
name = "first"
slide = "A card"
seconds = 0.4
card = { title = "Two shots" }
[[shots]]
name = "second"
slide = "The surface"
show = ["border", "sheet"]
step = 20
frames = 6
)";

} // namespace

TEST(DesktopStory, ABrokenStoryIsToldThenAnOpenedOneIsWhatDoAllRecords)
{
  const std::string dir = testing_support::freshDirectory("app-story"), output = dir + "/out";
  std::filesystem::create_directories(output);
  std::ofstream(dir + "/broken.toml") << "title = \"t\"\n[[shots]]\nname = \"a\"\nframes = 0\n";
  std::ofstream(dir + "/story.toml") << twoShots;
  StartedApp started({}, [&](COndalumeApp& app) {
    app.recording.dataDirectory = testing_support::demoDataDir();
    app.recording.storyFile = dir + "/broken.toml";
  });
  started.app.outputDirectory = output; // after the saved settings are read
  EXPECT_NE(started.frame().menuAction(IDC_OPEN_STORY), nullptr);

  QString shown;
  EXPECT_TRUE(withModal([&] { click(started, IDC_START); },
                        [&](QWidget* box) {
                          if (auto* message = qobject_cast<QMessageBox*>(box))
                            shown = message->text();
                        }));
  EXPECT_NE(shown.indexOf(QString::fromStdString(dir + "/broken.toml:4: shots[0].frames")), -1) << shown.toStdString();
  EXPECT_EQ(started.view().scene(), nullptr);

  started.view().openStory(dir + "/story.toml");
  EXPECT_EQ(started.app.recording.storyFile, dir + "/story.toml");
  EXPECT_FALSE(withModal([&] { click(started, IDC_START); }, [](QWidget*) {}));
  ASSERT_NE(started.view().scene(), nullptr);
  QString failure;
  EXPECT_FALSE(withModal([&] { click(started, IDC_DO_ALL); },
                         [&](QWidget* box) {
                           if (auto* message = qobject_cast<QMessageBox*>(box))
                             failure = message->text();
                         }))
    << failure.toStdString();
  EXPECT_EQ(filesIn(output), (std::vector<std::string>{"first.mpg", "second.mpg"})) << started.view().doAllReport().toStdString();
  EXPECT_NE(started.view().doAllReport().indexOf("2 movies"), -1) << started.view().doAllReport().toStdString();
  EXPECT_EQ(started.view().movieCounts().frames("second"), 6);
  EXPECT_EQ(started.view().movieCounts().frames("first"), 10);
}
