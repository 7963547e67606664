// The control panel: eleven buttons, each running one operation of the
// scene or the movie sequences to its end.
#pragma once

#include "framework/FormView.h"

#include <functional>

// What the buttons run. The program's are the scene and sequence
// operations of the same names; a test may put its own in their place.
struct PanelOperations {
  std::function<void()> buildScene;
  std::function<void()> recordStateOverview;
  std::function<void()> recordBasinLocation;
  std::function<void()> recordBasinRotation;
  std::function<void()> recordSurfaceSpeed;
  std::function<void()> recordDepthSweep;
  std::function<void()> recordSurfaceSpeedContinued;
  std::function<void()> recordPreRotation;
  std::function<void()> recordZoomIn;
  std::function<void()> recordZoomAndTime;
};
PanelOperations programOperations();
PanelOperations& panelOperations();

class COndalumeView : public FormView {
public:
  COndalumeView();

  void onInitialUpdate() override;

  void OnBasinVideo();
  void OnStart();
  void OnZoomInVideo();
  void OnSpeedVideo();
  void OnPreRotation();
  void OnZoomTime();
  void OnModification1();
  void OnPrevVideo();
  void OnSpeedVideo2();
  void OnDoAll();
  void OnPrevVideo2();

private:
  // Runs a command with its progress in the status bar (movies: how many
  // it writes when "movie n of movies" is worth showing, else 0); a
  // command needing the scene before "Start" is refused in the status bar,
  // and any other failure is shown in a message box.
  void run(const std::function<void()>& command, int movies = 0);

  bool running_ = false;
};
