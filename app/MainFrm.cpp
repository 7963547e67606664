/*
 * Adds the status bar to the main window once the base frame is created, and reports failure as
 * -1.
 */
#include "MainFrm.h"

#include "Resource.h"
#include "framework/CommandIds.h"

#include <cstdio>

namespace {
const std::vector<int> indicators = {
  ids::messagePane,
  ids::indicatorCaps,
  ids::indicatorNum,
  ids::indicatorScroll,
};
}

int CMainFrame::onCreate()
{
  // The base class goes first; if it fails, no status bar is made.
  if (FrameWindow::onCreate() == -1)
    return -1;
  m_wndStatusBar = new StatusBar(this);
  setStatusBar(m_wndStatusBar);
  if (!m_wndStatusBar->setIndicators(indicators, stringTable())) {
#ifndef NDEBUG
    std::fprintf(stderr, "%s", "Failed to create status bar\n");
#endif
    return -1;
  }
  return 0;
}
