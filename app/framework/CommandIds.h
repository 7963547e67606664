// Command and string ids that the layer itself knows: the standard File,
// Edit, View and Help commands, the status bar's panes and the strings the
// layer looks up by number. A program's own ids start below 57344.
#pragma once

namespace ids {

constexpr int appTitle = 57344;    // the application's name
constexpr int idleMessage = 57345; // the message pane's text when idle

constexpr int fileNew = 57600;
constexpr int fileOpen = 57601;
constexpr int fileClose = 57602;
constexpr int fileSave = 57603;
constexpr int fileSaveAs = 57604;
constexpr int fileRecentFirst = 57616; // 16 consecutive ids, one per recent file
constexpr int fileRecentLast = 57631;

constexpr int editClear = 57632;
constexpr int editClearAll = 57633;
constexpr int editCopy = 57634;
constexpr int editCut = 57635;
constexpr int editFind = 57636;
constexpr int editPaste = 57637;
constexpr int editRepeat = 57640;
constexpr int editReplace = 57641;
constexpr int editSelectAll = 57642;
constexpr int editUndo = 57643;
constexpr int editRedo = 57644;
constexpr int windowSplit = 57653;

constexpr int appAbout = 57664;
constexpr int appExit = 57665;
constexpr int nextPane = 57680;
constexpr int prevPane = 57681;

constexpr int messagePane = 0; // the stretching first pane of a status bar
constexpr int indicatorExt = 59136;
constexpr int indicatorCaps = 59137;
constexpr int indicatorNum = 59138;
constexpr int indicatorScroll = 59139;
constexpr int indicatorOvr = 59140;
constexpr int indicatorRec = 59141;

constexpr int viewStatusBar = 59393; // also the status bar's own control id

constexpr int buttonOk = 1;
constexpr int buttonCancel = 2;

} // namespace ids
