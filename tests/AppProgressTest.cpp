// The panel while a command records: the status bar names the movie and
// frame, the buttons stay disabled until the command ends, and a click made
// meanwhile runs nothing.
#include "AppTestSupport.h"
#include "CommandProgress.h"
#include "BuiltInRun.h"
#include "RunDescription.h"
#include "Sequences.h"
#include "TestSupport.h"
#include "framework/StatusBar.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

using namespace app_testing;

namespace {

QPushButton* button(const StartedApp& started, int id)
{
  return qobject_cast<QPushButton*>(started.view().control(id));
}

// Whether the status bar's message is shown whole: the label showing it
// is wide enough for its text in the label's font.
bool messageWhole(const StartedApp& started)
{
  StatusBar* bar = started.frame().messageBar();
  for (QLabel* label : bar->findChildren<QLabel*>())
    if (label->text() == bar->message() && label->isVisible())
      return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
  return false;
}

bool allButtonsEnabled(const StartedApp& started, bool enabled)
{
  for (int id = 1000; id <= 1010; ++id)
    if (button(started, id)->isEnabled() != enabled)
      return false;
  return true;
}

} // namespace

TEST(CommandProgress, TextNamesMovieAndFrameFromThePresentationTable)
{
  struct Case {
    int movies;                     // 0 for one button's sequence
    std::vector<std::string> begun; // movies begun, in order
    int framesOfLast;               // frames written of the last
    const char* expected;
    bool shownAtOnce; // a movie's start and its last frame are never skipped
  };
  const Case cases[] = {
    {0, {"part4-2.mpg"}, 12, "part4-2.mpg: frame 12/50", false},
    {0, {"part0-1.mpg"}, 0, "part0-1.mpg: frame 0/30", true},
    {0, {"part0-3.mpg"}, 30, "part0-3.mpg: frame 30/30", true},
    {19, {"part0-1.mpg", "part0-2.mpg", "part0-3.mpg", "part2-1.mpg", "part3-1.mpg", "part3-2.mpg", "part4-1.mpg",
          "part4-2.mpg"},
     12, "8/19 \u00b7 part4-2.mpg: 12/50", false},
    {19, {"part8-4.mpg"}, 60, "1/19 \u00b7 part8-4.mpg: 60/60", true},
    // Files of other formats: the name written, the movie's frames.
    {0, {"part4-2.mp4"}, 12, "part4-2.mp4: frame 12/50", false},
    {19, {"part0-1.webm", "part0-2.webm"}, 80, "2/19 \u00b7 part0-2.webm: 80/80", true},
  };
  const MovieCounts builtIn;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    QString last;
    CommandProgress progress([&](const QString& text) { last = text; }, c.movies, builtIn);
    for (size_t i = 0; i < c.begun.size(); ++i) {
      progress.movieBegun(c.begun[i]);
      if (i + 1 < c.begun.size())
        progress.movieEnded();
    }
    for (int i = 0; i < c.framesOfLast; ++i)
      progress.frameWritten();
    EXPECT_EQ(progress.text().toStdString(), c.expected);
    if (c.shownAtOnce) {
      EXPECT_EQ(last.toStdString(), c.expected);
    }
  }

  // The frames are those of the scene's run: of 44 saved steps, part3-1
  // plays 10, 15 frames each.
  RunDescription longer = defaultRun("");
  longer.steps.clear();
  for (int i = 0; i < 44; ++i)
    longer.steps.push_back(10 + 5 * i);
  const MovieCounts counts(longer);
  CommandProgress progress([](const QString&) {}, 0, counts);
  progress.movieBegun("part3-1.mp4");
  EXPECT_EQ(progress.text().toStdString(), "part3-1.mp4: frame 0/150");
}

// Every text the progress shows is whole in the status bar at the panel's
// default width, with the lock-key panes put away as a command does: one
// sequence's and "Do all"'s, in every format, up to the longest movie at
// its last frame.
TEST(RecordingPanel, ProgressTextIsWholeAtTheDefaultWidth)
{
  StartedApp started;
  started.frame().messageBar()->showIndicators(false);
  QApplication::processEvents();
  for (const MovieFormat& format : movieFormats())
    for (int movies : {0, int(doAllMovies().size())}) {
      const MovieCounts counts;
      CommandProgress progress([&](const QString& text) { started.frame().setMessageText(text); }, movies, counts);
      for (const MovieOfSequence& m : doAllMovies()) {
        progress.movieBegun(movieFileName(m.movie->name, format));
        for (int i = 0; i < counts.frames(*m.movie); ++i)
          progress.frameWritten();
        QApplication::processEvents();
        const std::string text = started.frame().messageBar()->message().toStdString();
        EXPECT_TRUE(testing_support::contains(text, movieFileName(m.movie->name, format))) << text;
        EXPECT_TRUE(messageWhole(started)) << text << " is cut off";
        progress.movieEnded();
      }
    }
}

TEST(RecordingPanel, StatusBarFollowsTheFramesWhileButtonsAreDisabled)
{
  const std::string dir = testing_support::freshDirectory("app-progress");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  StartedApp started;
  QTest::mouseClick(button(started, 1001), Qt::LeftButton); // Start
  ASSERT_TRUE(allButtonsEnabled(started, true));
  const QString idle = started.frame().messageBar()->message();

  // Samples of the status bar taken from Qt's loop while "Prev. Video" runs.
  struct Sample {
    QString text;
    bool buttonsDisabled;
    bool whole;
  };
  std::vector<Sample> samples;
  bool clickedMeanwhile = false;
  QTimer sampler;
  sampler.setInterval(5);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    const QString text = started.frame().messageBar()->message();
    samples.push_back({text, allButtonsEnabled(started, false), messageWhole(started)});
    if (!clickedMeanwhile && text.startsWith("part0-2.mpg")) {
      clickedMeanwhile = true;
      QTest::mouseClick(button(started, 1000), Qt::LeftButton); // "Basin Video": must not run
    }
  });
  sampler.start();
  QTest::mouseClick(button(started, 1007), Qt::LeftButton);
  sampler.stop();

  ASSERT_TRUE(std::filesystem::exists(dir + "/part0-3.mpg"));
  EXPECT_TRUE(clickedMeanwhile);
  const QRegularExpression shape("^(part0-[123]\\.mpg): frame (\\d+)/(\\d+)$");
  const std::map<QString, int> framesOf = {{"part0-1.mpg", 30}, {"part0-2.mpg", 80}, {"part0-3.mpg", 30}};
  std::map<QString, std::vector<int>> framesSeen;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.text.toStdString());
    const QRegularExpressionMatch match = shape.match(sample.text);
    ASSERT_TRUE(match.hasMatch());
    EXPECT_TRUE(sample.buttonsDisabled);
    EXPECT_TRUE(sample.whole) << "cut off at the panel's width";
    EXPECT_EQ(match.captured(3).toInt(), framesOf.at(match.captured(1)));
    framesSeen[match.captured(1)].push_back(match.captured(2).toInt());
  }
  for (const auto& [movie, frames] : framesOf) {
    SCOPED_TRACE(movie.toStdString());
    const std::vector<int>& seen = framesSeen[movie];
    ASSERT_FALSE(seen.empty()) << "the movie was never shown";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), frames);
  }
  // Part way through the longest movie, not only its ends.
  const std::vector<int>& middle = framesSeen["part0-2.mpg"];
  EXPECT_TRUE(std::any_of(middle.begin(), middle.end(), [](int frame) { return frame > 0 && frame < 80; }));

  EXPECT_TRUE(allButtonsEnabled(started, true));
  int panes = 0;
  for (QLabel* label : started.frame().messageBar()->findChildren<QLabel*>())
    panes += label->isVisible() ? 1 : 0;
  EXPECT_EQ(panes, 4) << "the message and the three lock-key panes again";
  EXPECT_EQ(started.frame().messageBar()->message(), idle);
  EXPECT_EQ(idle, "Ready");
  QApplication::processEvents();
  EXPECT_FALSE(std::filesystem::exists(dir + "/part2-1.mpg")) << "the click made during the recording ran";
  std::filesystem::current_path(previous);
}
