#include "OndalumeConfig.h"
#include "Resource.h"
#include "Sequences.h"

#include "framework/CommandIds.h"

#include <QPainter>

#include <algorithm>
#include <string>
#include <QPainterPath>
#include <QPixmap>

const StringTable& stringTable()
{
  static const StringTable table = {
    {IDR_MAINFRAME, "Ondalume\n\nOndal\n\n\nOndalume.Document\nOndal Document"},
    {ids::appTitle, "Ondalume"},
    {ids::idleMessage, "Ready"},
    {ids::fileNew, "Create a new document\nNew"},
    {ids::fileOpen, "Open an existing document\nOpen"},
    {ids::fileClose, "Close the active document\nClose"},
    {ids::fileSave, "Save the active document\nSave"},
    {ids::fileSaveAs, "Save the active document with a new name\nSave As"},
    {ids::fileRecentFirst + 0, "Open this document"},
    {ids::fileRecentFirst + 1, "Open this document"},
    {ids::fileRecentFirst + 2, "Open this document"},
    {ids::fileRecentFirst + 3, "Open this document"},
    {ids::fileRecentFirst + 4, "Open this document"},
    {ids::fileRecentFirst + 5, "Open this document"},
    {ids::fileRecentFirst + 6, "Open this document"},
    {ids::fileRecentFirst + 7, "Open this document"},
    {ids::fileRecentFirst + 8, "Open this document"},
    {ids::fileRecentFirst + 9, "Open this document"},
    {ids::fileRecentFirst + 10, "Open this document"},
    {ids::fileRecentFirst + 11, "Open this document"},
    {ids::fileRecentFirst + 12, "Open this document"},
    {ids::fileRecentFirst + 13, "Open this document"},
    {ids::fileRecentFirst + 14, "Open this document"},
    {ids::fileRecentFirst + 15, "Open this document"},
    {ids::editClear, "Erase the selection\nErase"},
    {ids::editClearAll, "Erase everything\nErase All"},
    {ids::editCopy, "Copy the selection and put it on the Clipboard\nCopy"},
    {ids::editCut, "Cut the selection and put it on the Clipboard\nCut"},
    {ids::editFind, "Find the specified text\nFind"},
    {ids::editPaste, "Insert Clipboard contents\nPaste"},
    {ids::editRepeat, "Repeat the last action\nRepeat"},
    {ids::editReplace, "Replace specific text with different text\nReplace"},
    {ids::editSelectAll, "Select the entire document\nSelect All"},
    {ids::editUndo, "Undo the last action\nUndo"},
    {ids::editRedo, "Redo the previously undone action\nRedo"},
    {ids::windowSplit, "Split the active window into panes\nSplit"},
    {ids::appAbout, "Display program information, version number and copyright\nAbout"},
    {ids::appExit, "Quit the application; prompts to save documents\nExit"},
    {ids::nextPane, "Switch to the next window pane\nNext Pane"},
    {ids::prevPane, "Switch back to the previous window pane\nPrevious Pane"},
    {ids::indicatorExt, "EXT"},
    {ids::indicatorCaps, "CAP"},
    {ids::indicatorNum, "NUM"},
    {ids::indicatorScroll, "SCRL"},
    {ids::indicatorOvr, "OVR"},
    {ids::indicatorRec, "REC"},
    {ids::viewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
    {findSequence("peak")->place.id,
     "Record the peak speed at the surface over the saved steps (part9-1)\nPeak Speed Map"},
    {IDC_SETTINGS, "Choose the movies' format and size, the deck and where \"Do all\" writes\nSettings"},
    {IDC_OPEN_STORY, "Open a story of your own: \"Do all\" then records its shots\nOpen Story"},
  };
  return table;
}

const MenuTemplate& mainMenu()
{
  static const MenuTemplate menu = {
    {"&File",
     {
       {"&New\tCtrl+N", ids::fileNew},
       {"&Open...\tCtrl+O", ids::fileOpen},
       {"&Save\tCtrl+S", ids::fileSave},
       {"Save &As...", ids::fileSaveAs},
       {},
       {"Open Stor&y...", IDC_OPEN_STORY},
       {"Se&ttings...", IDC_SETTINGS},
       {},
       {"Recent File", ids::fileRecentFirst, true},
       {},
       {"E&xit", ids::appExit},
     }},
    {"&Edit",
     {
       {"&Undo\tCtrl+Z", ids::editUndo},
       {},
       {"Cu&t\tCtrl+X", ids::editCut},
       {"&Copy\tCtrl+C", ids::editCopy},
       {"&Paste\tCtrl+V", ids::editPaste},
     }},
    {"&View", {{"&Status Bar", ids::viewStatusBar}, {}, {"&Peak Speed Map", findSequence("peak")->place.id}}},
    {"&Help", {{"&About Ondalume...", ids::appAbout}}},
  };
  return menu;
}

const AcceleratorTable& mainAccelerators()
{
  // Undo, cut, copy and paste have two keys apiece, and both give the same id, so one handler
  // serves them. F6 and Shift+F6 have no menu row; this table is where their ids meet a key.
  static const AcceleratorTable table = {
    {QKeySequence(Qt::CTRL | Qt::Key_N), ids::fileNew},
    {QKeySequence(Qt::CTRL | Qt::Key_O), ids::fileOpen},
    {QKeySequence(Qt::CTRL | Qt::Key_S), ids::fileSave},
    {QKeySequence(Qt::CTRL | Qt::Key_Z), ids::editUndo},
    {QKeySequence(Qt::CTRL | Qt::Key_X), ids::editCut},
    {QKeySequence(Qt::CTRL | Qt::Key_C), ids::editCopy},
    {QKeySequence(Qt::CTRL | Qt::Key_V), ids::editPaste},
    {QKeySequence(Qt::ALT | Qt::Key_Backspace), ids::editUndo},
    {QKeySequence(Qt::SHIFT | Qt::Key_Delete), ids::editCut},
    {QKeySequence(Qt::CTRL | Qt::Key_Insert), ids::editCopy},
    {QKeySequence(Qt::SHIFT | Qt::Key_Insert), ids::editPaste},
    {QKeySequence(Qt::Key_F6), ids::nextPane},
    {QKeySequence(Qt::SHIFT | Qt::Key_F6), ids::prevPane},
  };
  return table;
}

const DialogTemplate& aboutBoxTemplate()
{
  // The icon and the two texts share the id -1, so they cannot be told apart by id; a control that
  // code must find needs a number of its own. ONDALUME_VERSION_SHORT is joined to the text before
  // it by the compiler and so must be a string literal. The OK button ends at 178 + 50 = 228,
  // which leaves a margin of 7 in the width of 235.
  static const DialogTemplate dialog = {
    IDD_ABOUTBOX,
    "About Ondalume",
    {235, 55},
    "MS Sans Serif",
    8,
    {
      {ControlKind::Icon, -1, QString(), {11, 17, 20, 20}},
      {ControlKind::PlainText, -1, "Ondalume Version " ONDALUME_VERSION_SHORT, {40, 10, 119, 8}},
      {ControlKind::Text, -1, "Copyright (C) Ondalume developers", {40, 25, 119, 8}},
      {ControlKind::DefaultPushButton, ids::buttonOk, "OK", {178, 7, 50, 14}},
    },
  };
  return dialog;
}

const DialogTemplate& controlPanelTemplate()
{
  // A lambda called on the spot fills the template, because the number of buttons depends on the
  // sequence table. The static then keeps the finished, sorted result.
  static const DialogTemplate form = [] {
    auto button = [](int id, const std::string& caption, int x, int y) {
      return ControlTemplate{ControlKind::PushButton, id, QString::fromStdString(caption), {x, y, 50, 14}};
    };
    DialogTemplate dialog = {IDD_ONDALUME_FORM, QString(), {117, 157}, "MS Sans Serif", 8, {}};
    // The order of these calls has no effect on the result, since the sort below puts Start (1001)
    // before "Do all" (1009) and Settings (1011), with the sequences' buttons wherever their ids
    // fall. Equal ids would leave their order open, as std::sort is not stable.
    dialog.controls.push_back(button(IDC_START, "Start", 5, 5));
    dialog.controls.push_back(button(IDC_DO_ALL, "Do all", 5, 140));
    dialog.controls.push_back(button(IDC_SETTINGS, "Settings...", 5, 20));
    // A sequence that is not onPanel() gets no button here. The others bring their own position,
    // which must stay clear of the three fixed buttons and inside the form's 117 by 157 units.
    for (const SequenceInfo& sequence : allSequences())
      if (sequence.place.onPanel())
        dialog.controls.push_back(button(sequence.place.id, sequence.button, sequence.place.x, sequence.place.y));
    // The tab order follows the control ids.
    std::sort(dialog.controls.begin(), dialog.controls.end(),
              [](const ControlTemplate& a, const ControlTemplate& b) { return a.id < b.id; });
    return dialog;
  }();
  return form;
}

const DialogTemplate& settingsDialogTemplate()
{
  auto text = [](int id, const char* caption, int x, int y, int width, int height = 8) {
    return ControlTemplate{ControlKind::PlainText, id, caption, {x, y, width, height}};
  };
  // A label is 8 units high and a field 14, so a label sits 3 units lower than its field to share
  // its middle: "Frame size" is at 30 and its edit at 27, both centred on 34.
  auto label = [](const char* caption, int y) {
    return ControlTemplate{ControlKind::Text, -1, caption, {7, y, 68, 8}};
  };
  auto edit = [](int id, int y, int width) { return ControlTemplate{ControlKind::Edit, id, QString(), {78, y, width, 14}}; };
  // The right-hand edge is 283 throughout, 7 short of the width: the format list ends at 78 + 205,
  // a Browse button at 242 + 41 and Cancel at 233 + 50. IDC_SIZE_NOTE and IDC_SETTINGS_ERROR start
  // empty because CSettingsDlg writes their text at run time.
  static const DialogTemplate dialog = {
    IDD_SETTINGS,
    "Settings",
    {290, 170},
    "MS Sans Serif",
    8,
    {
      label("Movie &format:", 10),
      {ControlKind::DropDownList, IDC_MOVIE_FORMAT, QString(), {78, 7, 205, 14}},
      label("Frame &size:", 30),
      edit(IDC_FRAME_SIZE, 27, 60),
      text(-1, "WIDTHxHEIGHT, e.g. 1920x1080", 143, 30, 140),
      text(IDC_SIZE_NOTE, "", 78, 43, 205, 16),
      label("&Deck:", 65),
      edit(IDC_DECK, 62, 160),
      {ControlKind::PushButton, IDC_DECK_BROWSE, "Browse...", {242, 62, 41, 14}},
      text(-1, "A .pptx file \"Do all\" writes with mp4; empty for none", 78, 78, 205),
      label("&Output directory:", 95),
      edit(IDC_OUTPUT_DIRECTORY, 92, 160),
      {ControlKind::PushButton, IDC_OUTPUT_BROWSE, "Browse...", {242, 92, 41, 14}},
      text(-1, "Where \"Do all\" writes; empty for the working directory", 78, 108, 205),
      text(IDC_SETTINGS_ERROR, "", 7, 122, 276, 24),
      {ControlKind::DefaultPushButton, ids::buttonOk, "OK", {178, 150, 50, 14}},
      {ControlKind::PushButton, ids::buttonCancel, "Cancel", {233, 150, 50, 14}},
    },
  };
  return dialog;
}

// A QPixmap needs a living QGuiApplication, so this may be called only once the application object
// exists. An id other than IDR_ONDALTYPE gets the dark blue ground; no id is refused.
QIcon resourceIcon(int id)
{
  // A wave front over the ground: the application's sign; the document's
  // icon is the same sign on white paper.
  QPixmap pixmap(32, 32);
  pixmap.fill(id == IDR_ONDALTYPE ? Qt::white : QColor(20, 40, 90));
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(230, 60, 40), 3));
  QPainterPath wave(QPointF(2, 18));
  // The second curve starts where the first one ends, at (20, 16), so the two make one unbroken
  // line.
  wave.cubicTo(QPointF(9, 4), QPointF(14, 30), QPointF(20, 16));
  wave.cubicTo(QPointF(24, 8), QPointF(27, 20), QPointF(30, 14));
  painter.drawPath(wave);
  // The ground fills the bottom six rows, 26 to 32. The wave's lowest point is near y = 20, so
  // even with its pen of 3 it stays above the ground.
  painter.fillRect(QRectF(0, 26, 32, 6), QColor(150, 110, 60));
  return QIcon(pixmap);
}
