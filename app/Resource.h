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

// The control panel's buttons.
constexpr int IDC_BASIN_VIDEO = 1000;
constexpr int IDC_START = 1001;
constexpr int IDC_ZOOM_IN_VIDEO = 1002;
constexpr int IDC_SPEED_VIDEO = 1003;
constexpr int IDC_PRE_ROTATION = 1004;
constexpr int IDC_ZOOM_TIME = 1005;
constexpr int IDC_MODIFICATION1 = 1006;
constexpr int IDC_PREV_VIDEO = 1007;
constexpr int IDC_SPEED_VIDEO2 = 1008;
constexpr int IDC_DO_ALL = 1009;
constexpr int IDC_PREV_VIDEO2 = 1010;

const StringTable& stringTable();
const MenuTemplate& mainMenu();
const AcceleratorTable& mainAccelerators();
const DialogTemplate& aboutBoxTemplate();
const DialogTemplate& controlPanelTemplate();
QIcon resourceIcon(int id);
