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

// The control panel's own buttons; each sequence's button comes with its
// row of the presentation table (Sequences.h).
constexpr int IDC_START = 1001;
constexpr int IDC_DO_ALL = 1009;

const StringTable& stringTable();
const MenuTemplate& mainMenu();
const AcceleratorTable& mainAccelerators();
const DialogTemplate& aboutBoxTemplate();
const DialogTemplate& controlPanelTemplate();
QIcon resourceIcon(int id);
