// The main frame and the application: menu and accelerator tables, the
// status bar's prompts and indicators, the About box, the File commands on
// the empty document and the recent-file list in the settings.
#include "AppTestSupport.h"
#include "TestSupport.h"
#include "framework/RecentFileList.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <X11/XKBlib.h> // after Qt: its macros clash with Qt's names

using namespace app_testing;

namespace {

// One expected menu item. The text holds the mnemonic ampersand and, after the tab, the shortcut,
// since all of it is part of the QAction's text and is compared as a whole.
struct MenuRow {
  const char* menu;
  const char* text;
  int id;
  bool enabled;
};

// Every item with its state in a fresh application: the Edit commands have
// no handler and are disabled; the recent-file placeholder is grayed.
const MenuRow menuTable[] = {
  {"&File", "&New\tCtrl+N", 57600, true},
  {"&File", "&Open...\tCtrl+O", 57601, true},
  {"&File", "&Save\tCtrl+S", 57603, true},
  {"&File", "Save &As...", 57604, true},
  {"&File", "Se&ttings...", 1011, true},
  {"&File", "E&xit", 57665, true},
  {"&Edit", "&Undo\tCtrl+Z", 57643, false},
  {"&Edit", "Cu&t\tCtrl+X", 57635, false},
  {"&Edit", "&Copy\tCtrl+C", 57634, false},
  {"&Edit", "&Paste\tCtrl+V", 57637, false},
  {"&View", "&Status Bar", 59393, true},
  {"&View", "&Peak Speed Map", 1012, true},
  {"&Help", "&About Ondalume...", 57664, true},
};

// Finds the item's menu through the action's QObject parent. An action with any other parent gives
// an empty string, which matches no row of the table and so fails the comparison.
QString menuOf(QAction* action)
{
  auto* menu = qobject_cast<QMenu*>(action->parent());
  return menu ? menu->title() : QString();
}

// Each name has a directory of its own, so files made one after another don't disturb each other.
// Only the path is returned; the file itself is not created here.
std::string tempFile(const std::string& name)
{
  return testing_support::freshDirectory("app-files-" + name) + "/" + name;
}

// Points the File dialogs at the given names, in turn.
void answerFileDialogs(Application& app, std::vector<std::string> names)
{
  // The lambda owns its copy of the names and its own counter, hence mutable. With two names the
  // first call gives names[0], the second names[1], and later calls an empty string. Both
  // parameters are ignored, so the order of the calls alone decides the answer.
  app.fileNamePrompt = [names, next = size_t(0)](bool, const QString&) mutable {
    return next < names.size() ? QString::fromStdString(names[next++]) : QString();
  };
}

} // namespace

TEST(MainFrame, MenuItemsCommandIdsAndStates)
{
  StartedApp started;
  // Brings the items' states up to date first, as the loop below reads isEnabled straight from the
  // actions.
  started.frame().updateMenuItems();
  QStringList titles;
  for (QAction* action : started.frame().menuBar()->actions())
    titles << action->text();
  EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&View", "&Help"}));
  for (const MenuRow& row : menuTable) {
    SCOPED_TRACE(row.text);
    QAction* action = started.frame().menuAction(row.id);
    // Stops the test here, because the checks after it dereference the action.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), row.text);
    EXPECT_EQ(menuOf(action), row.menu);
    EXPECT_EQ(action->isEnabled(), row.enabled);
  }
  // The placeholder is looked up apart from the table, and only its text is checked. The
  // recent-file test below expects the same id to be hidden once files are listed.
  QAction* recent = started.frame().menuAction(57616);
  ASSERT_NE(recent, nullptr);
  EXPECT_EQ(recent->text(), "Recent File");
}

// Thirteen key sequences lead to nine commands: undo, cut, copy and paste have two each, such as
// Ctrl+Z and Alt+Backspace for 57643. Handlers put on the view note the id that arrives, so no
// real command has to run.
TEST(MainFrame, AcceleratorsReachTheirCommands)
{
  struct Row {
    QKeySequence keys;
    int id;
  };
  const Row table[] = {
    {QKeySequence("Ctrl+N"), 57600},     {QKeySequence("Ctrl+O"), 57601},    {QKeySequence("Ctrl+S"), 57603},
    {QKeySequence("Ctrl+Z"), 57643},     {QKeySequence("Ctrl+X"), 57635},    {QKeySequence("Ctrl+C"), 57634},
    {QKeySequence("Ctrl+V"), 57637},     {QKeySequence("Alt+Backspace"), 57643}, {QKeySequence("Shift+Del"), 57635},
    {QKeySequence("Ctrl+Ins"), 57634},   {QKeySequence("Shift+Ins"), 57637}, {QKeySequence("F6"), 57680},
    {QKeySequence("Shift+F6"), 57681},
  };
  StartedApp started;
  std::vector<int> reached;
  // The id is captured by value because the loop variable is gone by the time a key is pressed,
  // while reached is shared by all the handlers.
  for (int id : {57600, 57601, 57603, 57643, 57635, 57634, 57637, 57680, 57681})
    started.view().commands().on(id, [&reached, id] { reached.push_back(id); }); // first on the route
  // Qt delivers a window's shortcuts only while that window is active, so the frame is activated
  // before the first key is sent.
  started.frame().activateWindow();
  QApplication::setActiveWindow(&started.frame());
  for (const Row& row : table) {
    SCOPED_TRACE(row.keys.toString().toStdString());
    // Emptied for each row, so the comparison with a single id fails both when no command was
    // reached and when a key reached two.
    reached.clear();
    QTest::keySequence(started.frame().activeView(), row.keys);
    EXPECT_EQ(reached, std::vector<int>{row.id});
  }
}

// The same ids get handlers in the accelerator test; here a fresh application has none. The two
// questions must agree: the state says disabled, and routing the command reports that nobody took
// it.
TEST(MainFrame, EditCommandsAndPanesHaveNoHandler)
{
  StartedApp started;
  for (int id : {57643, 57635, 57634, 57637, 57680, 57681}) {
    EXPECT_FALSE(started.frame().commandState(id).enabled) << id;
    EXPECT_FALSE(started.frame().routeCommand(id)) << id;
  }
}

TEST(MainFrame, HighlightedItemShowsItsPromptAndReadyReturns)
{
  const std::pair<int, const char*> prompts[] = {
    {57600, "Create a new document"},
    {57603, "Save the active document"},
    {57635, "Cut the selection and put it on the Clipboard"},
    {59393, "Show or hide the status bar"},
    {57664, "Display program information, version number and copyright"},
    {57665, "Quit the application; prompts to save documents"},
    {1011, "Choose the movies' format and size, the deck and where \"Do all\" writes"},
  };
  StartedApp started;
  StatusBar* bar = started.frame().messageBar();
  EXPECT_EQ(bar->message(), "Ready");
  for (auto [id, prompt] : prompts) {
    QAction* action = started.frame().menuAction(id);
    auto* menu = qobject_cast<QMenu*>(action->parent());
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 60000));
    action->hover(); // what the pointer or the arrow keys do to an item
    EXPECT_EQ(bar->message().toStdString(), prompt);
    menu->hide();
    EXPECT_EQ(bar->message().toStdString(), "Ready");
  }
}

// The pointer moved onto each item of the open menu, as a user does, shows
// the item's prompt; the disabled Edit items too (the menus' style
// highlights them, where Fusion's own would not).
TEST(MainFrame, PointerOnAnItemShowsItsPrompt)
{
  const std::pair<int, const char*> prompts[] = {
    {57601, "Open an existing document"},
    {57643, "Undo the last action"},
    {57635, "Cut the selection and put it on the Clipboard"},
    {57634, "Copy the selection and put it on the Clipboard"},
    {57637, "Insert Clipboard contents"},
    {59393, "Show or hide the status bar"},
  };
  StartedApp started;
  StatusBar* bar = started.frame().messageBar();
  for (auto [id, prompt] : prompts) {
    SCOPED_TRACE(prompt);
    QAction* action = started.frame().menuAction(id);
    ASSERT_NE(action, nullptr);
    auto* menu = qobject_cast<QMenu*>(action->parent());
    menu->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 60000));
    // Across the menu first (a menu ignores a pointer that has not moved
    // since it opened), then onto the item. On a loaded machine the moves
    // can come before the menu takes them, so they are made again until
    // the item is the menu's active one.
    const bool reached = processEventsUntil(
      [&] {
        QTest::mouseMove(menu, QPoint(1, 1));
        QTest::mouseMove(menu, QPoint(menu->width() - 2, menu->height() - 2));
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        return menu->activeAction() == action;
      });
    EXPECT_TRUE(reached) << "the pointer never made the item active";
    EXPECT_TRUE(processEventsUntil([&] { return bar->message() == prompt; }))
      << "the status bar shows \"" << bar->message().toStdString() << "\"";
    menu->hide();
    EXPECT_TRUE(processEventsUntil([&] { return bar->message() == "Ready"; }));
  }
}

TEST(MainFrame, IndicatorsFollowTheLockKeys)
{
  StartedApp started;
  StatusBar* bar = started.frame().messageBar();
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  const auto lockCaps = [&](bool on) {
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
  };
  lockCaps(true);
  EXPECT_TRUE(processEventsUntil([&] { return bar->paneText(59137) == "CAP"; }));
  lockCaps(false);
  EXPECT_TRUE(processEventsUntil([&] { return bar->paneText(59137).isEmpty(); }));
  XCloseDisplay(display);
}

TEST(MainFrame, StatusBarToggledFromTheViewMenu)
{
  StartedApp started;
  StatusBar* bar = started.frame().messageBar();
  EXPECT_TRUE(started.frame().commandState(59393).checked);
  started.frame().routeCommand(59393);
  // isHidden tells whether the bar itself was hidden, whatever the visibility of the window around
  // it.
  EXPECT_TRUE(bar->isHidden());
  EXPECT_FALSE(started.frame().commandState(59393).checked);
  started.frame().routeCommand(59393);
  EXPECT_FALSE(bar->isHidden());
}

TEST(AboutBox, ShowsNameVersionAndClosesWithOk)
{
  StartedApp started;
  QStringList texts;
  QString caption;
  bool okClosed = false;
  // The second callable looks at the box while it is open and copies what it finds into the locals
  // above; they are checked once the box is gone.
  const bool opened = withModal([&] { started.frame().routeCommand(57664); },
                                [&](QWidget* box) {
                                  caption = box->windowTitle();
                                  for (QLabel* label : box->findChildren<QLabel*>())
                                    texts << label->text();
                                  auto* ok = box->findChild<QPushButton*>();
                                  // Records that the first push button found is the default one
                                  // and reads "OK". That the click closed the box is shown by the
                                  // last check, where no modal widget is left.
                                  okClosed = ok && ok->text() == "OK" && ok->isDefault();
                                  if (ok)
                                    QTest::mouseClick(ok, Qt::LeftButton);
                                });
  EXPECT_TRUE(opened);
  EXPECT_EQ(caption, "About Ondalume");
  EXPECT_TRUE(texts.contains("Ondalume Version 1.0")) << texts.join('|').toStdString();
  EXPECT_TRUE(okClosed);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Document, SaveWritesAnEmptyFileAndOpenReadsNothing)
{
  StartedApp started;
  EXPECT_EQ(started.frame().windowTitle(), "Untitled - Ondalume");

  const std::string saved = tempFile("saved.ondal");
  answerFileDialogs(started.app, {saved});
  EXPECT_TRUE(started.frame().routeCommand(57603)); // File Save, first time: asks a name
  ASSERT_TRUE(QFile::exists(QString::fromStdString(saved)));
  EXPECT_EQ(QFile(QString::fromStdString(saved)).size(), 0);
  EXPECT_EQ(started.frame().windowTitle(), "saved.ondal - Ondalume");

  const std::string other = tempFile("notes.txt");
  {
    // The inner block closes the file, so its bytes are on disk before the application opens it.
    QFile file(QString::fromStdString(other));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some bytes that are not a document");
  }
  // Replaces the earlier prompt together with its counter, so the next dialog starts from this
  // list's first name.
  answerFileDialogs(started.app, {other});
  started.frame().routeCommand(57601); // File Open
  EXPECT_EQ(started.frame().windowTitle(), "notes.txt - Ondalume");
  // 34 is the length of the text written above; a file emptied or saved over would have another
  // size.
  EXPECT_EQ(QFile(QString::fromStdString(other)).size(), 34) << "opening must not change the file";
}

TEST(RecentFiles, NewestFirstCappedAtFourAndKeptInTheSettings)
{
  // Entries left by an earlier run would otherwise mix with the six saved here.
  QFile::remove(settingsFile());
  std::vector<std::string> files;
  for (int i = 1; i <= 6; ++i)
    files.push_back(tempFile("doc" + std::to_string(i)));
  {
    // The first application lives only in this block and has ended before the settings are read
    // from their file.
    StartedApp started;
    answerFileDialogs(started.app, files);
    for (size_t i = 0; i < files.size(); ++i)
      started.frame().routeCommand(57604); // Save As
    started.frame().updateMenuItems();
    EXPECT_FALSE(started.frame().menuAction(57616)->isVisible()) << "the placeholder gives way to the files";
  }
  QSettings settings(settingsFile(), QSettings::IniFormat);
  settings.beginGroup("Recent File List");
  // Six files were saved but only four keys may exist. File1 is the newest, files[5] or "doc6",
  // and File4 is files[2] or "doc3"; the two oldest have dropped out.
  EXPECT_EQ(settings.childKeys(), QStringList({"File1", "File2", "File3", "File4"}));
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(settings.value(QString("File%1").arg(i)).toString().toStdString(), files[6 - i]);
  settings.endGroup();

  StartedApp again; // read back at start-up
  EXPECT_EQ(again.app.recentFileList()->files().size(), 4);
  EXPECT_EQ(again.app.recentFileList()->files().front().toStdString(), files[5]);
}

// After three names the list is /c, /b, /a. Adding /b again takes it from the middle to the front,
// giving /b, /c, /a: three entries, no duplicate, and the others keep their order.
TEST(RecentFiles, SavingAListedFileAgainMovesItUp)
{
  RecentFileList list("Recent File List", "File%1", 4);
  for (const char* name : {"/a", "/b", "/c", "/b"})
    list.add(name);
  EXPECT_EQ(list.files(), QStringList({"/b", "/c", "/a"}));
}

TEST(CommandLine, AFileNameOpensThatFileAsTheDocument)
{
  const std::string file = tempFile("given.ondal");
  // The temporary QFile creates the file and closes it at the end of the statement, so an empty
  // file is there before the application starts.
  QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);
  StartedApp started({QString::fromStdString(file)});
  EXPECT_EQ(started.frame().windowTitle(), "given.ondal - Ondalume");
}
