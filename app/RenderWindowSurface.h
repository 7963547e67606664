// The scene's render window on the desktop: a top-level X window of its
// own beside the control panel, whose events reach VTK's interactor from
// Qt's event loop, so that the panel and the window both stay live.
#pragma once

#include "BuildScene.h"

#include <memory>

class DesktopRenderSurface {
public:
  DesktopRenderSurface();
  ~DesktopRenderSurface();
  DesktopRenderSurface(const DesktopRenderSurface&) = delete;
  DesktopRenderSurface& operator=(const DesktopRenderSurface&) = delete;

  // What buildScene makes the window and interactor with.
  RenderSurface surface();

  // The scene whose window this is (null before "Start").
  void serve(Scene* scene);

  // Puts the window on the screen again ("Start" pressed twice).
  void show();

  // Whether the scene's window is on the screen now.
  bool shown() const { return shown_; }

  // While on, the scene window's events (expose, mouse, keys) wait until it
  // is off again; the window then shows only what the sequences draw.
  void holdEvents(bool on);

private:
  class Pump;
  void hide();

  Scene* scene_ = nullptr;
  bool shown_ = false;
  std::unique_ptr<Pump> pump_;
};
