#include "RenderWindowSurface.h"

#include "BuildScene.h"
#include "framework/Application.h"
#include "framework/FrameWindow.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <memory>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>

#include "vtkOndalumeDesktopInteractor.h" // X11 after Qt

#include <X11/Xlib.h>

namespace {

Display* sceneDisplay(Scene& s)
{
  return static_cast<Display*>(renderWindowOf(s)->GetGenericDisplayId());
}

Window sceneWindow(Scene& s)
{
  return reinterpret_cast<Window>(renderWindowOf(s)->GetGenericWindowId());
}

} // namespace

// VTK talks to the X server on a connection of its own, which Qt's loop
// does not read. This watches that connection and hands whatever arrives
// to the interactor, as the interactor's own loop would.
class DesktopRenderSurface::Pump {
public:
  explicit Pump(DesktopRenderSurface& surface) : surface_(surface)
  {
    // Before Qt waits, and when it wakes (a nested loop that never waits
    // still wakes), so no event is left lying in Xlib's queue.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
      connections_[0] = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { pumpQueued(); });
      connections_[1] = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [this] { pumpQueued(); });
    }
  }

  ~Pump()
  {
    for (const QMetaObject::Connection& connection : connections_)
      QObject::disconnect(connection);
  }

  void pumpQueued()
  {
    Scene* s = surface_.scene_;
    if (held_ || !s || !interactorOf(*s)->GetInitialized())
      return;
    Display* display = sceneDisplay(*s);
    watch(display);
    // Events read off the socket during a render wait in Xlib's queue, where
    // the socket notifier cannot see them.
    if (XEventsQueued(display, QueuedAfterFlush) > 0)
      interactorOf(*s)->ProcessEvents();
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

  // The window's connection goes with its scene.
  void forget()
  {
    notifier_.reset();
    watched_ = nullptr;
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

  DesktopRenderSurface& surface_;
  QMetaObject::Connection connections_[2];
  bool held_ = false;
  Display* watched_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
};

DesktopRenderSurface::DesktopRenderSurface() : pump_(std::make_unique<Pump>(*this)) {}

DesktopRenderSurface::~DesktopRenderSurface() = default;

void DesktopRenderSurface::serve(Scene* scene)
{
  pump_->forget();
  scene_ = scene;
  if (!scene_)
    shown_ = false;
}

void DesktopRenderSurface::hide()
{
  if (!scene_)
    return;
  XUnmapWindow(sceneDisplay(*scene_), sceneWindow(*scene_));
  XFlush(sceneDisplay(*scene_));
  shown_ = false;
}

void DesktopRenderSurface::show()
{
  if (!scene_)
    return;
  XMapRaised(sceneDisplay(*scene_), sceneWindow(*scene_));
  XSync(sceneDisplay(*scene_), False);
  shown_ = true;
  interactorOf(*scene_)->Render();
}

void DesktopRenderSurface::holdEvents(bool on)
{
  pump_->hold(on);
}

RenderSurface DesktopRenderSurface::surface()
{
  RenderSurface surface;
  surface.createWindow = [this] {
    shown_ = true;
    auto window = vtkSmartPointer<vtkRenderWindow>::New();
    // Beside the panel rather than over it: a desktop without a window
    // manager would put both at its corner.
    if (FrameWindow* frame = Application::instance() ? Application::instance()->mainFrame() : nullptr) {
      const QRect panel = frame->frameGeometry();
      window->SetPosition(panel.right() + 8, panel.top());
    }
    return window;
  };
  surface.createInteractor = [this] {
    auto interactor = vtkSmartPointer<vtkOndalumeDesktopInteractor>::New();
    // The exit key and the window's close button end the interactor's loop
    // in a program of its own; here they only put the window away, since
    // the application goes on and "Start" brings the window back.
    auto exit = vtkSmartPointer<vtkCallbackCommand>::New();
    exit->SetClientData(this);
    exit->SetCallback([](vtkObject*, unsigned long, void* surface, void*) {
      static_cast<DesktopRenderSurface*>(surface)->hide();
    });
    interactor->AddObserver(vtkCommand::ExitEvent, exit);
    return vtkSmartPointer<vtkRenderWindowInteractor>(interactor);
  };
  return surface;
}
