// Making a scene and handing it on, for the programs that record or show
// one without reaching into it: the command line and the desktop. What the
// scene holds (internal/Scene.h) is for the scene's own code and the
// sequences.
#pragma once

#include "FrameSize.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <vtkSmartPointer.h>

struct CheckedRun;
class Recorder;
struct Scene;
class vtkRenderWindow;
class vtkRenderWindowInteractor;
class vtkWindowToImageFilter;

// Where the render window lives. The default is an off-screen window of the
// size of the movie frames; the desktop shell has one that shows the window
// on screen and runs its events in the shell's own loop.
struct RenderSurface {
  std::function<vtkSmartPointer<vtkRenderWindow>()> createWindow;
  std::function<vtkSmartPointer<vtkRenderWindowInteractor>()> createInteractor;
};
RenderSurface offScreenSurface();

// A grabber of the window's last picture, read without drawing again from
// the buffer it is drawn in: an off-screen window does not swap, and an
// on-screen one keeps its picture there after swapping.
vtkSmartPointer<vtkWindowToImageFilter> newPictureGrabber(vtkRenderWindow* window);

// What a command that needs the scene meets before "Start" made one.
struct SceneMissing : std::runtime_error {
  SceneMissing() : std::runtime_error("no scene yet: press \"Start\" first") {}
};

// A scene is released where its parts are known, so that its owner needs
// no more than this header.
struct SceneDeleter {
  void operator()(Scene* scene) const;
};
using ScenePtr = std::unique_ptr<Scene, SceneDeleter>;

// Builds the scene of a checked run and draws the first picture: the red
// border seen from above under the title "Sedimentary Basins". The caller
// owns the scene; its window goes with it. The window is made frame's size.
ScenePtr buildScene(const CheckedRun& run, const RenderSurface& surface = offScreenSurface(),
                    const FrameSize& frame = defaultFrameSize);
// The same for the run in use for a data directory (its run.toml or the
// built-in run), loaded and checked here.
ScenePtr buildScene(const std::string& dataDirectory, const RenderSurface& surface = offScreenSurface(),
                    const FrameSize& frame = defaultFrameSize);

// What the scene's owner hands on: its window, the window's interactor and
// the recording state.
vtkRenderWindow* renderWindowOf(Scene& scene);
vtkRenderWindowInteractor* interactorOf(Scene& scene);
Recorder& recorderOf(Scene& scene);
