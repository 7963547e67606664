// The main frame: menu bar, accelerators and a status bar with the message
// pane and the lock-key indicators.
#pragma once

#include "framework/FrameWindow.h"
#include "framework/StatusBar.h"

class CMainFrame : public FrameWindow {
public:
  CMainFrame() = default;

protected:
  int onCreate() override;

private:
  StatusBar* m_wndStatusBar = nullptr;
};
