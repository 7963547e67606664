#include "RenderWindowSurface.h"

#include "Scene.h"
#include "framework/Application.h"
#include "framework/FrameWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include <vtkCommand.h>

#include "vtkOndalumeDesktopInteractor.h" // X11 after Qt

#include <X11/Xlib.h>

namespace {

Display* sceneDisplay(Scene& s)
{
  return static_cast<Display*>(s.renderWindow->GetGenericDisplayId());
}

Window sceneWindow(Scene& s)
{
  return reinterpret_cast<Window>(s.renderWindow->GetGenericWindowId());
}

// VTK talks to the X server on a connection of its own, which Qt's loop
// does not read. This watches that connection and hands whatever arrives
// to the interactor, as the interactor's own loop would.
class InteractorPump {
public:
  InteractorPump()
  {
    // Before Qt waits, and when it wakes (a nested loop that never waits
    // still wakes), so no event is left lying in Xlib's queue.
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { pumpQueued(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { pumpQueued(); });
  }

  void pumpQueued()
  {
    if (held_)
      return;
    Scene* s = currentScene();
    if (!s || !s->interactor->GetInitialized())
      return;
    Display* display = sceneDisplay(*s);
    watch(display);
    // Events read off the socket during a render wait in Xlib's queue, where
    // the socket notifier cannot see them.
    if (XEventsQueued(display, QueuedAfterFlush) > 0)
      s->interactor->ProcessEvents();
  }

  // While held, the window's events stay queued: a command that lets Qt
  // paint while it records must not see the camera moved or the window
  // drawn between its frames.
  void hold(bool on)
  {
    held_ = on;
    if (notifier_)
      notifier_->setEnabled(!on);
    if (!on)
      pumpQueued();
  }

private:
  void watch(Display* display)
  {
    if (notifier_ && watched_ == display)
      return;
    watched_ = display;
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { pumpQueued(); });
  }

  bool held_ = false;
  Display* watched_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
};

InteractorPump* pump = nullptr;

void ensurePump()
{
  if (!pump && QCoreApplication::instance())
    pump = new InteractorPump; // lives as long as the application's loop
}

bool shown = false;

void hideWindow(Scene& s)
{
  XUnmapWindow(sceneDisplay(s), sceneWindow(s));
  XFlush(sceneDisplay(s));
  shown = false;
}

void showWindow(Scene& s)
{
  XMapRaised(sceneDisplay(s), sceneWindow(s));
  XSync(sceneDisplay(s), False);
  shown = true;
  s.interactor->Render();
}

// The exit key and the window's close button end the interactor's loop in
// a program of its own; here they only put the window away, since the
// application goes on and "Start" brings the window back.
void onExit(vtkObject*, unsigned long, void*, void*)
{
  if (Scene* s = currentScene())
    hideWindow(*s);
}
}

void installDesktopRenderSurface()
{
  ensurePump();
  RenderSurface surface;
  surface.createWindow = [] {
    shown = true;
    auto window = Ptr<vtkRenderWindow>::New();
    // Beside the panel rather than over it: a desktop without a window
    // manager would put both at its corner.
    if (FrameWindow* frame = Application::instance() ? Application::instance()->mainFrame() : nullptr) {
      const QRect panel = frame->frameGeometry();
      window->SetPosition(panel.right() + 8, panel.top());
    }
    return window;
  };
  surface.createInteractor = [] {
    auto interactor = Ptr<vtkOndalumeDesktopInteractor>::New();
    auto exit = Ptr<vtkCallbackCommand>::New();
    exit->SetCallback(onExit);
    interactor->AddObserver(vtkCommand::ExitEvent, exit);
    return Ptr<vtkRenderWindowInteractor>(interactor);
  };
  surface.show = showWindow;
  setRenderSurface(surface);
}

bool renderWindowShown()
{
  return shown;
}

void holdRenderWindowEvents(bool on)
{
  if (pump)
    pump->hold(on);
}
