// Resource numbers of the program: its strings, menu, accelerators, icons,
// dialogs and controls.
#pragma once

#include "framework/DialogTemplate.h"
#include "framework/FrameWindow.h"
#include "framework/StringTable.h"

#include <QIcon>

constexpr int IDR_MAINFRAME = 128; // menu, accelerators, icon, document string
constexpr int IDR_ONDALTYPE = 129; // the document-type icon
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_ONDALUME_FORM = 101;
constexpr int IDD_SETTINGS = 102;

// The control panel's own buttons; each sequence's button comes with its
// row of the presentation table (Sequences.h).
constexpr int IDC_START = 1001;
constexpr int IDC_DO_ALL = 1009;
// The Settings dialog, from the panel's button and the File menu.
constexpr int IDC_SETTINGS = 1011;
// File > Open Story...: a story's shots for "Do all" in place of the presentation's.
constexpr int IDC_OPEN_STORY = 1013;

// The Settings dialog's fields.
constexpr int IDC_MOVIE_FORMAT = 1020;
constexpr int IDC_FRAME_SIZE = 1021;
constexpr int IDC_SIZE_NOTE = 1022;
constexpr int IDC_DECK = 1023;
constexpr int IDC_DECK_BROWSE = 1024;
constexpr int IDC_OUTPUT_DIRECTORY = 1025;
constexpr int IDC_OUTPUT_BROWSE = 1026;
constexpr int IDC_SETTINGS_ERROR = 1027;

const StringTable& stringTable();
const MenuTemplate& mainMenu();
const AcceleratorTable& mainAccelerators();
const DialogTemplate& aboutBoxTemplate();
const DialogTemplate& controlPanelTemplate();
const DialogTemplate& settingsDialogTemplate();
QIcon resourceIcon(int id);
