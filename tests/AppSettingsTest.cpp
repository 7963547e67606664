// The Settings dialog and what follows from it: the dialog opened from the
// File menu and the panel, its entries checked as the command line checks
// them (the error shown in the dialog, the settings kept), OK storing and
// applying them, a new size drawn from the next "Start"; "Do all" at the
// chosen size writing the movies, the page and the deck and saying so; and
// a frame larger than the screen drawn at its full size off-screen while
// the window on the screen fits it.
#include "AppTestSupport.h"
#include "DeckCheck.h"
#include "Recorder.h"
#include "DesktopRenderSurface.h"
#include "Resource.h"
#include "Scene.h"
#include "SettingsDlg.h"
#include "TestSupport.h"
#include "framework/CommandIds.h"
#include "framework/StatusBar.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <X11/Xlib.h> // after Qt: its macros clash with Qt's names

using namespace app_testing;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// What a person types into the dialog's fields.
struct Entries {
  std::string format, size, deck, directory;
};

// What became of one use of the dialog.
struct Outcome {
  bool opened = false;
  bool closed = false; // by the button pressed
  Entries shown;       // the fields as the dialog opened
  QString error, note;
};

// Opens the dialog (from the File menu, or with the panel's button), has
// the test do what it wants with it, then presses OK or Cancel.
Outcome useDialog(StartedApp& started, const std::function<void(CSettingsDlg&)>& use, int button = ids::buttonOk,
                  bool fromPanel = false)
{
  Outcome outcome;
  outcome.opened = withModal(
    [&] {
      if (fromPanel)
        QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(IDC_SETTINGS)), Qt::LeftButton);
      else
        started.frame().menuAction(IDC_SETTINGS)->trigger();
    },
    [&](QWidget* modal) {
      auto* dialog = dynamic_cast<CSettingsDlg*>(modal);
      ASSERT_NE(dialog, nullptr) << "another window opened: " << modal->windowTitle().toStdString();
      outcome.shown = {dialog->formatList()->currentData().toString().toStdString(),
                       dialog->sizeEdit()->text().toStdString(), dialog->deckEdit()->text().toStdString(),
                       dialog->directoryEdit()->text().toStdString()};
      if (use)
        use(*dialog);
      QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(button)), Qt::LeftButton);
      outcome.closed = !dialog->isVisible();
      outcome.error = dialog->errorLabel()->text();
      outcome.note = dialog->sizeNote()->text();
    });
  return outcome;
}

// Types the entries into the fields, as a person would.
std::function<void(CSettingsDlg&)> enter(const Entries& entries)
{
  return [entries](CSettingsDlg& dialog) {
    const int index = dialog.formatList()->findData(QString::fromStdString(entries.format));
    ASSERT_GE(index, 0) << entries.format;
    dialog.formatList()->setCurrentIndex(index);
    for (auto [edit, text] : {std::pair{dialog.sizeEdit(), entries.size}, std::pair{dialog.deckEdit(), entries.deck},
                              std::pair{dialog.directoryEdit(), entries.directory}}) {
      edit->clear();
      QTest::keyClicks(edit, QString::fromStdString(text));
    }
  };
}

QString stored(const char* key)
{
  return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
}

// Each test starts from no saved settings.
void forgetSettings()
{
  ensureQtApplication();
  QSettings(settingsFile(), QSettings::IniFormat).remove("Settings");
}

void click(StartedApp& started, int id)
{
  QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(id)), Qt::LeftButton);
}

// What checkFrameSize says of a size, as the command line shows it.
std::string sizeRefusal(const std::string& size, const std::string& format)
{
  try {
    checkFrameSize(parseFrameSize(size), parseMovieFormat(format));
  } catch (const FrameSizeError& e) {
    return e.what();
  }
  return "(taken)";
}

// The one sequence the tests of "Do all" play for real ("prev": three
// movies); the others are passed over, so that the page, the deck and the
// report are made over those three as they would be over all nineteen.
void playOnlyPrev(COndalumeView& view)
{
  view.operations().play = [&view](const SequenceInfo& sequence) {
    if (sequence.name == "prev")
      runSequence(*view.scene(), sequence);
  };
}

// Whether a top-level X window is on the screen now.
bool onScreen(Window window)
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  bool viewable = false;
  for (unsigned i = 0; i < count; ++i)
    if (children[i] == window) {
      XWindowAttributes attributes{};
      XGetWindowAttributes(display, window, &attributes);
      viewable = attributes.map_state == IsViewable;
    }
  XFree(children);
  XCloseDisplay(display);
  return viewable;
}

Window windowOf(Scene& scene)
{
  return reinterpret_cast<Window>(scene.renderWindow->GetGenericWindowId());
}

} // namespace

TEST(SettingsDialog, OpensFromTheMenuAndThePanelShowingTheSettingsInUse)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-open");
  StartedApp started({}, [&](COndalumeApp& app) {
    app.recording.format = parseMovieFormat("webm");
    app.recording.formatGiven = true;
    app.recording.frame = {1024, 768};
    app.recording.frameGiven = true;
  });
  started.app.deckFile = dir + "/talk.pptx";
  started.app.outputDirectory = dir;
  QAction* item = started.frame().menuAction(IDC_SETTINGS);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), "Se&ttings...");
  auto* button = qobject_cast<QPushButton*>(started.view().control(IDC_SETTINGS));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), "Settings...");
  for (bool fromPanel : {false, true}) {
    SCOPED_TRACE(fromPanel ? "panel" : "menu");
    const Outcome outcome = useDialog(started, nullptr, ids::buttonCancel, fromPanel);
    ASSERT_TRUE(outcome.opened);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.shown.format, "webm");
    EXPECT_EQ(outcome.shown.size, "1024x768");
    EXPECT_EQ(outcome.shown.deck, dir + "/talk.pptx");
    EXPECT_EQ(outcome.shown.directory, dir);
    EXPECT_NE(outcome.note.indexOf("\"Start\""), -1) << outcome.note.toStdString();
  }
}

TEST(SettingsDialog, OkStoresTheSettingsAndAppliesThem)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-ok");
  StartedApp started;
  const Entries entries = {"mp4", "1280x720", dir + "/talk.pptx", dir};
  const Outcome outcome = useDialog(started, enter(entries));
  ASSERT_TRUE(outcome.opened);
  EXPECT_TRUE(outcome.closed) << outcome.error.toStdString();
  EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();

  EXPECT_EQ(stored("Settings/MovieFormat"), "mp4");
  EXPECT_EQ(stored("Settings/FrameSize"), "1280x720");
  EXPECT_EQ(stored("Settings/Deck").toStdString(), dir + "/talk.pptx");
  EXPECT_EQ(stored("Settings/OutputDirectory").toStdString(), dir);
  EXPECT_EQ(started.app.recording.format.name, "mp4");
  EXPECT_EQ(started.app.recording.frame, (FrameSize{1280, 720}));
  EXPECT_EQ(started.app.deckFile, dir + "/talk.pptx");
  EXPECT_EQ(started.app.outputDirectory, dir);

  // The next start of the program reads them back.
  StartedApp again;
  EXPECT_EQ(again.app.recording.format.name, "mp4");
  EXPECT_EQ(again.app.recording.frame, (FrameSize{1280, 720}));
  EXPECT_EQ(again.app.deckFile, dir + "/talk.pptx");
  EXPECT_EQ(again.app.outputDirectory, dir);
}

// The choosers fill the fields; a relative name is kept as the absolute
// path it names now, and an empty deck and directory mean none and the
// working directory.
TEST(SettingsDialog, ChoosersFillTheFieldsAndNamesAreKeptAbsolute)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-choose");
  fs::create_directories(dir + "/talk");
  const auto previous = fs::current_path();
  fs::current_path(dir);
  StartedApp started;
  QString deckField, directoryField;
  const Outcome chosen = useDialog(started, [&](CSettingsDlg& dialog) {
    dialog.chooseDeck = [](const QString&) { return QString("talk/slides"); };
    dialog.chooseDirectory = [](const QString&) { return QString("talk"); };
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(IDC_DECK_BROWSE)), Qt::LeftButton);
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog.control(IDC_OUTPUT_BROWSE)), Qt::LeftButton);
    deckField = dialog.deckEdit()->text();
    directoryField = dialog.directoryEdit()->text();
  });
  EXPECT_TRUE(chosen.closed) << chosen.error.toStdString();
  EXPECT_EQ(deckField, "talk/slides.pptx") << "the deck's extension is added";
  EXPECT_EQ(directoryField, "talk");
  EXPECT_EQ(started.app.deckFile, dir + "/talk/slides.pptx");
  EXPECT_EQ(started.app.outputDirectory, dir + "/talk");

  const Outcome cleared = useDialog(started, enter({"mpeg2", "768x624", "", ""}));
  EXPECT_TRUE(cleared.closed) << cleared.error.toStdString();
  EXPECT_EQ(started.app.deckFile, "");
  EXPECT_EQ(started.app.outputDirectory, "");
  EXPECT_EQ(stored("Settings/Deck"), "");
  fs::current_path(previous);
}

// Each bad entry is told in the dialog, which stays open; the settings
// stay as they were, stored and in use. Cancel after good entries keeps
// them too.
TEST(SettingsDialog, BadEntriesAreShownInTheDialogAndChangeNothing)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-bad");
  fs::create_directories(dir + "/out");
  { std::ofstream(dir + "/file.txt") << "not a directory"; }
  const Entries good = {"mp4", "1280x720", dir + "/talk.pptx", dir + "/out"};
  struct Case {
    const char* what;
    Entries entries;
    std::string shown; // in the dialog's error
    int button = ids::buttonOk;
  };
  const Case cases[] = {
    {"odd width", {"mp4", "1281x720", "", ""}, sizeRefusal("1281x720", "mp4")},
    {"beyond MPEG-2", {"mpeg2", "2560x1440", "", ""}, sizeRefusal("2560x1440", "mpeg2")},
    {"too small", {"webm", "300x200", "", ""}, sizeRefusal("300x200", "webm")},
    {"narrower than the scene", {"mp4", "640x720", "", ""}, sizeRefusal("640x720", "mp4")},
    {"not a size", {"mp4", "large", "", ""}, sizeRefusal("large", "mp4")},
    {"no size", {"mp4", "", "", ""}, sizeRefusal("", "mp4")},
    {"deck not .pptx", {"mp4", "1280x720", dir + "/talk.ppt", ""}, "give a name ending in .pptx"},
    {"deck in no folder", {"mp4", "1280x720", dir + "/nowhere/talk.pptx", ""}, "cannot write the deck"},
    {"deck is a directory", {"mp4", "1280x720", dir + "/out.pptx", ""}, std::strerror(EISDIR)},
    {"no such directory", {"mp4", "1280x720", "", dir + "/missing"}, "does not exist"},
    {"directory is a file", {"mp4", "1280x720", "", dir + "/file.txt"}, "not a directory"},
    {"good, but cancelled", good, "", ids::buttonCancel},
  };
  fs::create_directories(dir + "/out.pptx");

  StartedApp started;
  const RecordSettings before = started.app.recording;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = useDialog(started, enter(c.entries), c.button);
    ASSERT_TRUE(outcome.opened);
    if (c.button == ids::buttonOk) {
      EXPECT_FALSE(outcome.closed) << "OK took a bad entry";
      EXPECT_FALSE(outcome.error.isEmpty());
      EXPECT_NE(outcome.error.indexOf(QString::fromStdString(c.shown)), -1)
        << outcome.error.toStdString() << " does not tell " << c.shown;
    } else {
      EXPECT_TRUE(outcome.closed);
    }
    for (const char* key : {"Settings/MovieFormat", "Settings/FrameSize", "Settings/Deck", "Settings/OutputDirectory"})
      EXPECT_FALSE(QSettings(settingsFile(), QSettings::IniFormat).contains(key)) << key;
    EXPECT_EQ(started.app.recording.format, before.format);
    EXPECT_EQ(started.app.recording.frame, before.frame);
    EXPECT_EQ(started.app.deckFile, "");
    EXPECT_EQ(started.app.outputDirectory, "");
  }
}

// After "Start" the format and the directory apply to the scene at once;
// a new size is drawn from the next "Start", which the dialog says.
TEST(SettingsDialog, NewSizeIsDrawnFromTheNextStart)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-next-start");
  StartedApp started;
  click(started, IDC_START);
  Scene* first = started.view().scene();
  ASSERT_NE(first, nullptr);
  const Window firstWindow = windowOf(*first);
  EXPECT_TRUE(processEventsUntil([&] { return onScreen(firstWindow); }));

  const Outcome outcome = useDialog(started, enter({"mp4", "1280x720", "", dir}));
  EXPECT_TRUE(outcome.closed) << outcome.error.toStdString();
  EXPECT_NE(outcome.note.indexOf("768x624"), -1) << outcome.note.toStdString();
  EXPECT_NE(outcome.note.indexOf("next \"Start\""), -1) << outcome.note.toStdString();
  EXPECT_EQ(started.view().scene(), first);
  EXPECT_EQ(first->renderWindow->GetSize()[0], 768);
  EXPECT_EQ(first->recorder->format.name, "mp4");
  EXPECT_EQ(first->recorder->movieDirectoryName(), dir);

  click(started, IDC_START);
  Scene* second = started.view().scene();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->renderWindow->GetSize()[0], 1280);
  EXPECT_EQ(second->renderWindow->GetSize()[1], 720);
  const Picture picture = grabWindow(second->renderWindow);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
  EXPECT_EQ(second->recorder->format.name, "mp4");
  EXPECT_EQ(second->recorder->movieDirectoryName(), dir);
  EXPECT_TRUE(processEventsUntil([&] { return onScreen(windowOf(*second)); }));
  EXPECT_FALSE(onScreen(firstWindow)) << "the window of the scene replaced is still there";

  // Too large for the screen: the monitor in place of the last window.
  ASSERT_TRUE(useDialog(started, enter({"mp4", "1920x1080", "", dir})).closed);
  const Window secondWindow = windowOf(*second);
  click(started, IDC_START);
  ASSERT_NE(started.view().renderSurface().monitor(), nullptr);
  EXPECT_TRUE(started.view().renderSurface().monitor()->isVisible());
  QApplication::processEvents();
  EXPECT_FALSE(onScreen(secondWindow)) << "the window of the scene replaced is still there";
  ASSERT_TRUE(useDialog(started, enter({"mp4", "1280x720", "", dir})).closed);
  click(started, IDC_START);
  EXPECT_EQ(started.view().renderSurface().monitor(), nullptr);
  second = started.view().scene();

  // The same size again: "Start" only shows the window.
  click(started, IDC_START);
  EXPECT_EQ(started.view().scene(), second);
}

// "Do all" with mp4 at 1280x720 and a deck, set in the dialog: the movies
// at that size in the chosen directory, the same bytes as the command
// line's, the page and the deck over them, and the status bar and a box
// that leaves the panel free saying what was written where.
TEST(DoAll, WritesWhatTheSettingsSayAndTellsWhatAndWhere)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-do-all");
  const std::string headless = freshDirectory("settings-do-all-headless");
  const std::string deck = dir + "/talk.pptx";
  StartedApp started;
  ASSERT_TRUE(useDialog(started, enter({"mp4", "1280x720", deck, dir})).closed);
  click(started, IDC_START);
  ASSERT_NE(started.view().scene(), nullptr);
  playOnlyPrev(started.view());
  click(started, IDC_DO_ALL);

  const std::vector<std::string> names = {"part0-1", "part0-2", "part0-3"};
  const MovieInfo info = probeMovie(dir + "/part0-2.mp4");
  EXPECT_EQ(info.codec, "h264");
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 720);
  EXPECT_EQ(info.frames, 80);
  ASSERT_EQ(run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", headless, "--format", "mp4",
                 "--size", "1280x720", "prev"})
              .status,
            0);
  std::vector<std::string> movies, posters;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(bytesOf(dir + "/" + name + ".mp4") == bytesOf(headless + "/" + name + ".mp4")) << "the files differ";
    movies.push_back(dir + "/" + name + ".mp4");
    posters.push_back(dir + "/" + name + ".png");
  }
  EXPECT_TRUE(fs::exists(dir + "/index.html"));
  deck_check::expectWellMadeDeck(deck, movies, posters,
                                 {"Prev. Video \u2013 part0-1", "Prev. Video \u2013 part0-2", "Prev. Video \u2013 part0-3"});

  const QString expected =
    QString::fromStdString("3 movies in " + dir + "; open " + dir + "/index.html to present; the deck " + deck);
  EXPECT_EQ(started.view().doAllReport(), expected);
  EXPECT_EQ(started.frame().messageBar()->message(), expected);
  QMessageBox* box = started.view().doAllReportBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), expected);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the box holds the panel";
  QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  EXPECT_TRUE(processEventsUntil([&] { return started.view().doAllReportBox() == nullptr; }));
}

// Without a deck, in a format browsers do not play, in the working
// directory: the movies only, the directory by its path.
TEST(DoAll, ReportNamesOnlyWhatWasWritten)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-do-all-mpeg2");
  const auto previous = fs::current_path();
  fs::current_path(dir);
  StartedApp started;
  click(started, IDC_START);
  playOnlyPrev(started.view());
  click(started, IDC_DO_ALL);
  EXPECT_TRUE(fs::exists(dir + "/part0-3.mpg"));
  EXPECT_FALSE(fs::exists(dir + "/index.html"));
  EXPECT_EQ(started.view().doAllReport().toStdString(), "3 movies in " + dir);
  EXPECT_EQ(started.frame().messageBar()->message().toStdString(), "3 movies in " + dir);
  fs::current_path(previous);
}

// 1920x1080 on a smaller screen (the tests' X server is 1280x1024): the
// scene is drawn off-screen at its full size and the window on the screen
// shows it scaled down, whole on the screen, with the frame's proportions;
// the movies are the command line's at that size, byte for byte.
TEST(LargeFrame, WindowFitsTheScreenWhileTheMoviesHaveTheFullSize)
{
  forgetSettings();
  const std::string dir = freshDirectory("settings-large");
  const std::string headless = freshDirectory("settings-large-headless");
  StartedApp started;
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect free = screen->availableGeometry();
  ASSERT_TRUE(free.width() < 1920 || free.height() < 1080) << "the screen is not smaller than the frame";

  ASSERT_TRUE(useDialog(started, enter({"mpeg2", "1920x1080", "", dir})).closed);
  click(started, IDC_START);
  Scene* scene = started.view().scene();
  ASSERT_NE(scene, nullptr);
  DesktopRenderSurface& surface = started.view().renderSurface();
  EXPECT_TRUE(surface.scaledDown());
  EXPECT_TRUE(surface.shown());
  QWidget* monitor = surface.monitor();
  ASSERT_NE(monitor, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor, 60000));

  // The window on the screen: whole within it, beside the panel, smaller
  // than the frame in its proportions.
  const QRect place = monitor->frameGeometry();
  EXPECT_TRUE(free.contains(place)) << place.x() << "," << place.y() << " " << place.width() << "x" << place.height();
  EXPECT_FALSE(place.intersects(started.frame().frameGeometry())) << "over the panel";
  EXPECT_LT(monitor->width(), 1920);
  EXPECT_NEAR(double(monitor->width()) / monitor->height(), 1920.0 / 1080.0, 0.01);
  EXPECT_NE(monitor->windowTitle().indexOf("1920x1080"), -1) << monitor->windowTitle().toStdString();

  // The picture: drawn at the full size, the VTK window never on the
  // screen, and the monitor showing that picture scaled down.
  EXPECT_EQ(scene->renderWindow->GetSize()[0], 1920);
  EXPECT_EQ(scene->renderWindow->GetSize()[1], 1080);
  const Picture picture = grabWindow(scene->renderWindow);
  ASSERT_EQ(picture.width, 1920);
  ASSERT_EQ(picture.height, 1080);
  if (const auto window = reinterpret_cast<Window>(scene->renderWindow->GetGenericWindowId())) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    EXPECT_NE(attributes.map_state, IsViewable);
    XCloseDisplay(display);
  }
  QApplication::processEvents();
  const QImage shown = monitor->grab().toImage().convertToFormat(QImage::Format_RGB888);
  const QImage expected =
    QImage(picture.rgb.data(), picture.width, picture.height, 3 * picture.width, QImage::Format_RGB888)
      .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Most of the picture is black: what counts is whether the lines and
  // letters are where the picture has them.
  long long lit = 0, astray = 0, red = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x) {
      const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
      const int difference =
        std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
      lit += qRed(b) + qGreen(b) + qBlue(b) > 96 ? 1 : 0;
      astray += difference > 96 ? 1 : 0;
      red += qRed(a) > 150 && qGreen(a) < 80 ? 1 : 0;
    }
  EXPECT_GT(red, 200) << "the border is not on the screen";
  EXPECT_GT(lit, 500);
  EXPECT_LT(astray * 10, lit) << astray << " of " << lit << " pixels astray: the monitor shows another picture";

  // The movies: at the full size, and the command line's.
  click(started, 1007); // Prev. Video
  ASSERT_EQ(run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", headless, "--size", "1920x1080",
                 "prev"})
              .status,
            0);
  for (const char* name : {"part0-1.mpg", "part0-2.mpg", "part0-3.mpg"}) {
    SCOPED_TRACE(name);
    const MovieInfo movie = probeMovie(dir + "/" + name);
    EXPECT_EQ(movie.width, 1920);
    EXPECT_EQ(movie.height, 1080);
    EXPECT_TRUE(bytesOf(dir + "/" + name) == bytesOf(headless + "/" + name)) << "the files differ";
  }

  // A drag on the monitor turns the scene's camera, as on the window.
  double before[3], after[3];
  scene->mainCamera->GetPosition(before);
  const QPoint centre = monitor->rect().center();
  const auto moved = [&] {
    scene->mainCamera->GetPosition(after);
    return std::hypot(after[0] - before[0], after[1] - before[1], after[2] - before[2]);
  };
  QTest::mousePress(monitor, Qt::LeftButton, Qt::NoModifier, centre);
  for (int i = 1; i <= 10; ++i) {
    QMouseEvent move(QEvent::MouseMove, centre + QPoint(12 * i, 4 * i), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(monitor, &move);
  }
  // Held until the camera has turned, however long that takes here.
  EXPECT_TRUE(processEventsUntil([&] { return moved() > 1000.0; })) << "the camera moved " << moved();
  QTest::mouseRelease(monitor, Qt::LeftButton, Qt::NoModifier, centre + QPoint(120, 40));

  // Closed, it goes away with the application going on; "Start" brings it
  // back on the same scene.
  monitor->close();
  EXPECT_FALSE(surface.shown());
  EXPECT_FALSE(monitor->isVisible());
  EXPECT_TRUE(started.frame().isVisible());
  click(started, IDC_START);
  EXPECT_TRUE(surface.shown());
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_EQ(started.view().scene(), scene);
}

// Where a frame goes on the screen: a size that fits is drawn on the
// screen as before, one that does not is scaled down into it.
TEST(LargeFrame, OnlyAFrameLargerThanTheScreenIsScaledDown)
{
  StartedApp started;
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    FrameSize frame;
    bool fits;
  } cases[] = {
    {{768, 624}, true},
    {{free.width() - free.width() % 2, 720}, true},
    {{1920, 1080}, false},
    {{4096, 2304}, false},
    {{1024, free.height() + 2 - free.height() % 2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(frameSizeText(c.frame));
    EXPECT_EQ(DesktopRenderSurface::fitsScreen(c.frame), c.fits);
    if (c.fits)
      continue;
    const QRect place = DesktopRenderSurface::monitorPlace(c.frame);
    EXPECT_TRUE(free.contains(place));
    EXPECT_LE(place.width(), c.frame.width);
    EXPECT_LE(place.height(), c.frame.height);
    EXPECT_NEAR(double(place.width()) / place.height(), double(c.frame.width) / c.frame.height, 0.01);
    EXPECT_GE(place.width() * 2, free.width() - started.frame().frameGeometry().width()) << "needlessly small";
  }
}
