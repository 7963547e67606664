// The scene's render window on the desktop: a top-level X window of its
// own beside the control panel, whose events reach VTK's interactor from
// Qt's event loop, so that the panel and the window both stay live.
//
// A frame larger than the screen (1920x1080 on a 1600x1000 screen) is drawn
// off-screen at its full size, exactly as the command line draws it, so the
// movies are the same; the screen shows a window of its own (the monitor)
// with each picture scaled down to fit, whose pointer, wheel and keys reach
// the interactor at the frame's coordinates.
#pragma once

#include "BuildScene.h"
#include "FrameSize.h"

#include <QRect>

#include <memory>

class QWidget;

class DesktopRenderSurface {
public:
  DesktopRenderSurface();
  ~DesktopRenderSurface();
  DesktopRenderSurface(const DesktopRenderSurface&) = delete;
  DesktopRenderSurface& operator=(const DesktopRenderSurface&) = delete;

  // What buildScene makes the window and interactor with, for pictures of
  // that size: on screen when the window fits the screen, else off-screen
  // with the monitor. Nothing changes here until the window is made.
  RenderSurface surface(const FrameSize& frame = defaultFrameSize);

  // Whether a window of that size, with its frame, fits the panel's
  // screen as it is.
  static bool fitsScreen(const FrameSize& frame);
  // Where the monitor of a frame that does not fit goes: beside the panel
  // when there is room for it at half the screen's scale or more, else
  // over it; its size has the frame's proportions.
  static QRect monitorPlace(const FrameSize& frame);

  // Whether the scene is drawn off-screen and shown scaled down.
  bool scaledDown() const { return scaledDown_; }
  // The window showing the scaled pictures (null unless scaledDown()).
  QWidget* monitor() const;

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
  class Monitor;
  void hide();
  // The window of the scene being built, made at its full size: on the
  // screen, or off-screen when scaledDown, for serve() to show in the
  // monitor. How it is shown is the state of this surface from here on.
  vtkSmartPointer<vtkRenderWindow> makeWindow(const FrameSize& frame, bool scaledDown);
  // Its interactor, whose exit key and close button only put the window
  // away.
  vtkSmartPointer<vtkRenderWindowInteractor> makeInteractor();

  Scene* scene_ = nullptr;
  bool shown_ = false;
  bool scaledDown_ = false; // for the scene the surface made last
  FrameSize frame_;         // of that scene
  std::unique_ptr<Pump> pump_;
  std::unique_ptr<Monitor> monitor_;
};
