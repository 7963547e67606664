// The control panel through the real view: each button's caption, place
// and operation, the "Do all" list, the frame fitted to the form, the
// guard before "Start", the report of a failed command and what a run
// cannot make.
#include "AppTestSupport.h"
#include "BuiltInRun.h"
#include "Resource.h"
#include "Scene.h"
#include "TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace app_testing;

namespace {

// Null when the view has no such control or when it isn't a push button, so tests check the result
// before using it.
QPushButton* button(const StartedApp& started, int id)
{
  return qobject_cast<QPushButton*>(started.view().control(id));
}

// Sends a real press and release through Qt's event handling, so a disabled button would not react
// as it would to a direct call.
void click(QPushButton* pushButton)
{
  QTest::mouseClick(pushButton, Qt::LeftButton);
}

} // namespace

// "Start" and each sequence of the presentation table: the button with
// the row's id shows its caption at its place and runs its operation once.
TEST(ControlPanel, EachButtonSitsAtItsPlaceAndRunsItsOperationOnce)
{
  StartedApp started;
  const DialogUnits units(started.view().font());
  struct Row {
    PanelButton place;
    std::string caption, operation;
  };
  // "Start" is not one of the sequences, so its row is written by hand: id 1001 at 5, 5 in dialog
  // units.
  std::vector<Row> rows = {{{1001, 5, 5}, "Start", "start"}};
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.place.onPanel())
      rows.push_back({sequence.place, sequence.button, sequence.name});
  ASSERT_EQ(rows.size(), 10u) << "Start and the nine sequences";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.caption);
    // A new recorder for each row, so its calls hold nothing but this row's click.
    RecordedOperations recorded(started.view());
    QPushButton* pushButton = button(started, row.place.id);
    ASSERT_NE(pushButton, nullptr);
    EXPECT_EQ(pushButton->text().toStdString(), row.caption);
    EXPECT_EQ(pushButton->geometry(), units.toPixels(QRect(row.place.x, row.place.y, 50, 14)));
    EXPECT_TRUE(pushButton->isVisible() && pushButton->isEnabled());
    click(pushButton);
    EXPECT_EQ(recorded.calls, std::vector<std::string>{row.operation});
  }
}

// The peak speed movie has no button: the View menu's item runs it, and
// the panel keeps its eleven buttons.
TEST(ControlPanel, ThePeakMovieIsAMenuItemNotAButton)
{
  StartedApp started;
  const SequenceInfo* peak = findSequence("peak");
  ASSERT_NE(peak, nullptr);
  // The peak sequence has an id in its place although it has no button: the panel must not know
  // the id, while the menu finds its item by it.
  EXPECT_EQ(started.view().control(peak->place.id), nullptr);
  QAction* item = started.frame().menuAction(peak->place.id);
  ASSERT_NE(item, nullptr);
  RecordedOperations recorded(started.view());
  item->trigger();
  EXPECT_EQ(recorded.calls, std::vector<std::string>{"peak"});
}

// The panel as it has always been laid out: these captions at these
// places, whatever the table's order.
TEST(ControlPanel, ButtonsKeepTheirIdsCaptionsAndPlaces)
{
  StartedApp started;
  // Written out instead of taken from the sequence table, so a change to the table's ids, captions
  // or places shows up here.
  const struct {
    int id;
    const char* caption;
    int x, y;
  } expected[] = {
    {1000, "Basin Video", 60, 40},    {1001, "Start", 5, 5},          {1002, "Zoom-in Video", 60, 125},
    {1003, "Speed Video", 60, 55},    {1004, "Pre-rotation V.", 60, 110}, {1005, "Zoom+time V.", 60, 140},
    {1006, "Modification 1", 60, 75}, {1007, "Prev. Video", 60, 5},    {1008, "Speed Video 2", 60, 90},
    {1009, "Do all", 5, 140},         {1010, "Prev. Video 2", 60, 20},  {1011, "Settings...", 5, 20},
  };
  const DialogUnits units(started.view().font());
  for (const auto& row : expected) {
    QPushButton* pushButton = button(started, row.id);
    ASSERT_NE(pushButton, nullptr) << row.id;
    EXPECT_EQ(pushButton->text(), row.caption);
    EXPECT_EQ(pushButton->geometry(), units.toPixels(QRect(row.x, row.y, 50, 14))) << row.caption;
  }
}

TEST(ControlPanel, DoAllRunsTheEightSequencesInPresentationOrder)
{
  StartedApp started;
  RecordedOperations recorded(started.view());
  QPushButton* doAll = button(started, 1009);
  ASSERT_NE(doAll, nullptr);
  EXPECT_EQ(doAll->text(), "Do all");
  EXPECT_EQ(doAll->geometry(), DialogUnits(started.view().font()).toPixels(QRect(5, 140, 50, 14)));
  click(doAll);
  // Then the page and the deck over the movies it wrote.
  const std::vector<std::string> presentation = {"prev",   "basin",       "speed",  "depth",
                                                 "speed2", "prerotation", "zoomin", "zoomtime", "present"};
  // The whole vector is compared, so a missing, repeated or misplaced step fails. "present" must
  // come last, as it works on the movies of the eight sequences.
  EXPECT_EQ(recorded.calls, presentation);
}

// Walks Qt's focus chain from control 1000. Each step must land on the next id, so no other widget
// may sit between two buttons, and the order follows ids, not positions: "Start" at the top left
// comes second.
TEST(ControlPanel, TabOrderFollowsControlIds)
{
  StartedApp started;
  QWidget* first = started.view().control(1000);
  QWidget* widget = first;
  for (int id = 1001; id <= 1011; ++id) {
    widget = widget->nextInFocusChain();
    EXPECT_EQ(widget, started.view().control(id)) << "after control " << id - 1;
  }
}

TEST(ControlPanel, FrameShrinksToTheFormAndStaysSoAfterFileNew)
{
  StartedApp started;
  // The form in dialog units. The buttons reach 60 + 50 = 110 across and 140 + 14 = 154 down, so
  // all of them fit inside it.
  const QSize form = DialogUnits(started.view().font()).toPixels(QSize(117, 157));
  EXPECT_EQ(started.view().sizeHint(), form);
  // Lets pending layout and resize events run, so the sizes read next are the settled ones.
  QApplication::processEvents();
  EXPECT_EQ(started.view().size(), form);
  const QSize frameSize = started.frame().size();
  EXPECT_LT(frameSize.height(), form.height() + 120) << "menu and status bar only";

  started.frame().routeCommand(57600); // File New
  QApplication::processEvents();
  EXPECT_EQ(started.frame().size(), frameSize);
}

TEST(ControlPanel, SequenceBeforeStartAsksForStartAndWritesNothing)
{
  const std::string dir = testing_support::freshDirectory("app-before-start");
  // The working directory belongs to the whole process, so it is kept here and restored at the end
  // for the tests that follow.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  StartedApp started;
  for (int id : {1007, 1010, 1000, 1009}) {
    // Clears the previous button's message, so each button has to bring up the hint itself.
    started.frame().setIdleMessage();
    const bool boxOpened = withModal([&] { click(button(started, id)); }, [](QWidget*) {});
    EXPECT_FALSE(boxOpened) << "control " << id;
    EXPECT_NE(started.frame().messageBar()->message().indexOf("Press \"Start\" first"), -1) << "control " << id;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  EXPECT_EQ(started.view().scene(), nullptr);
  std::filesystem::current_path(previous);
}

TEST(ControlPanel, FailedCommandIsShownWithItsFileAndTheAppGoesOn)
{
  StartedApp started;
  RecordedOperations recorded(started.view());
  // Runs when the "speed" operation is called and makes it fail as a missing input file would.
  recorded.effects["speed"] = [] { throw InputError("/data/MZ47z_VEL_R2_001000.bin: missing"); };
  QString shown;
  const bool boxOpened = withModal([&] { click(button(started, 1003)); },
                                   [&](QWidget* box) {
                                     // Any other kind of dialog leaves shown empty, and the search
                                     // for the file name below then fails.
                                     if (auto* message = qobject_cast<QMessageBox*>(box))
                                       shown = message->text();
                                   });
  EXPECT_TRUE(boxOpened);
  EXPECT_NE(shown.indexOf("MZ47z_VEL_R2_001000.bin"), -1) << shown.toStdString();

  click(button(started, 1007)); // the panel still answers
  // The failed command is in the list too, followed by the one clicked after the box was closed.
  EXPECT_EQ(recorded.calls, (std::vector<std::string>{"speed", "prev"}));
}

// A run that saves the volume of step 30 alone: a sequence it cannot make
// is refused with the reason, and "Do all" plays the sequences up to the
// last movie it can make, then tells what it left out.
TEST(ControlPanel, WhatTheRunCannotMakeIsRefusedWithTheReason)
{
  namespace fs = std::filesystem;
  const std::string data = testing_support::freshDirectory("app-volume-30"),
                    output = testing_support::freshDirectory("app-volume-30-out");
  for (const fs::directory_entry& entry : fs::directory_iterator(testing_support::demoDataDir()))
    fs::create_symlink(entry.path(), data + "/" + entry.path().filename().string());
  std::ofstream(data + "/run.toml") << "[volume]\nsteps = [30]\n";
  StartedApp started({}, [&](COndalumeApp& app) {
    app.recording.dataDirectory = data;
    app.outputDirectory = output;
  });
  EXPECT_FALSE(withModal([&] { click(button(started, 1001)); }, [](QWidget*) {})) << "the run was not started";
  ASSERT_NE(started.view().scene(), nullptr);

  QString shown;
  const bool boxOpened = withModal([&] { click(button(started, 1006)); },
                                   [&](QWidget* box) {
                                     if (auto* message = qobject_cast<QMessageBox*>(box))
                                       shown = message->text();
                                   });
  EXPECT_TRUE(boxOpened);
  EXPECT_NE(shown.indexOf("part4-1 ... part4-4 (depth sweep): the volume of step 90"), -1) << shown.toStdString();
  EXPECT_TRUE(fs::is_empty(output));

  RecordedOperations recorded(started.view());
  withModal([&] { click(button(started, 1009)); }, [](QWidget*) {});
  const std::vector<std::string> played = {"prev",   "basin",       "speed", "depth",
                                           "speed2", "prerotation", "zoomin", "present"};
  EXPECT_EQ(recorded.calls, played);
  EXPECT_NE(started.view().doAllReport().indexOf("left out: part8-4 (zoom and time)"), -1)
    << started.view().doAllReport().toStdString();
}
