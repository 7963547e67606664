#include "DesktopRenderSurface.h"

#include "BuildScene.h"
#include "framework/Application.h"
#include "framework/FrameWindow.h"

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkNew.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkUnsignedCharArray.h>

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

FrameWindow* panelFrame()
{
  return Application::instance() ? Application::instance()->mainFrame() : nullptr;
}

// The screen the panel is on, and what the window manager adds around a
// window there (nothing on a bare X server).
QScreen* panelScreen()
{
  if (FrameWindow* frame = panelFrame())
    if (QScreen* screen = frame->screen())
      return screen;
  return QGuiApplication::primaryScreen();
}

QMargins windowDecoration()
{
  FrameWindow* frame = panelFrame();
  if (!frame || !frame->isVisible())
    return {};
  const QRect outer = frame->frameGeometry(), inner = frame->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

QRect panelGeometry()
{
  FrameWindow* frame = panelFrame();
  return frame ? frame->frameGeometry() : QRect();
}

// The place of a window of that size (without its decoration): beside the
// panel where it fits there, else moved onto the screen so that its title
// bar stays within reach.
QPoint besideThePanel(const QSize& size)
{
  const QRect panel = panelGeometry();
  QPoint place(panel.isValid() ? panel.right() + 8 : 0, panel.isValid() ? panel.top() : 0);
  QScreen* screen = panelScreen();
  if (!screen)
    return place;
  const QRect free = screen->availableGeometry();
  const QMargins d = windowDecoration();
  const int outerWidth = size.width() + d.left() + d.right(), outerHeight = size.height() + d.top() + d.bottom();
  if (place.x() + outerWidth > free.right() + 1)
    place.setX(std::max(free.left(), free.right() + 1 - outerWidth));
  place.setY(std::clamp(place.y(), free.top(), std::max(free.top(), free.bottom() + 1 - outerHeight)));
  return place + QPoint(d.left(), d.top());
}

} // namespace

// The scaled-down view of a scene drawn off-screen: after each render the
// window's picture is read (at most every few hundredths of a second, when
// Qt's loop runs) and shown at the monitor's size with the frame's
// proportions. Reading the picture changes nothing the recorder grabs.
class DesktopRenderSurface::Monitor : public QWidget {
public:
  Monitor(DesktopRenderSurface& surface, Scene& scene, const FrameSize& frame)
    : surface_(surface), scene_(scene), frame_(frame), window_(renderWindowOf(scene))
  {
    const QRect place = monitorPlace(frame);
    const int percent = int(std::lround(100.0 * place.width() / frame.width));
    setWindowTitle(QString("Ondalume \u2013 %1 shown at %2%")
                     .arg(QString::fromStdString(frameSizeText(frame)))
                     .arg(percent));
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(place);

    refresh_.setSingleShot(true);
    refresh_.setInterval(30);
    QObject::connect(&refresh_, &QTimer::timeout, [this] { refresh(); });
    rendered_ = vtkSmartPointer<vtkCallbackCommand>::New();
    rendered_->SetClientData(this);
    rendered_->SetCallback([](vtkObject*, unsigned long, void* monitor, void*) {
      auto* self = static_cast<Monitor*>(monitor);
      if (!self->refresh_.isActive())
        self->refresh_.start();
    });
    window_->AddObserver(vtkCommand::EndEvent, rendered_);
  }

  ~Monitor() override { window_->RemoveObserver(rendered_); }

  // Reads the picture the window drew last, from the buffer it draws in
  // (an off-screen window does not swap).
  void refresh()
  {
    const int* size = window_->GetSize();
    const int width = size[0], height = size[1];
    vtkNew<vtkUnsignedCharArray> pixels;
    if (width <= 0 || height <= 0 || !window_->GetPixelData(0, 0, width - 1, height - 1, 0, pixels, 0))
      return;
    // VTK's rows go bottom-up.
    picture_ = QImage(pixels->GetPointer(0), width, height, 3 * width, QImage::Format_RGB888).mirrored();
    scaled_ = QImage();
    update();
  }

  // Where the picture is drawn: as large as the monitor holds it.
  QRect pictureRect() const
  {
    const QSize shown = QSize(frame_.width, frame_.height).scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
  }

protected:
  void paintEvent(QPaintEvent*) override
  {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_.isNull())
      return;
    const QRect target = pictureRect();
    if (scaled_.size() != target.size())
      scaled_ = picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(target.topLeft(), scaled_);
  }

  void closeEvent(QCloseEvent* event) override
  {
    // Put away like the on-screen window: "Start" brings it back.
    event->ignore();
    surface_.hide();
  }

  void mousePressEvent(QMouseEvent* event) override { button(event, true); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { button(event, true, 1); }
  void mouseReleaseEvent(QMouseEvent* event) override { button(event, false); }
  void mouseMoveEvent(QMouseEvent* event) override
  {
    tell(event->pos(), event->modifiers(), vtkCommand::MouseMoveEvent);
  }
  void wheelEvent(QWheelEvent* event) override
  {
    const int turn = event->angleDelta().y();
    if (turn != 0)
      tell(event->position().toPoint(), event->modifiers(),
           turn > 0 ? vtkCommand::MouseWheelForwardEvent : vtkCommand::MouseWheelBackwardEvent);
  }
  void keyPressEvent(QKeyEvent* event) override { key(event, true); }
  void keyReleaseEvent(QKeyEvent* event) override { key(event, false); }

private:
  // The point of the frame under a point of the monitor, in VTK's terms.
  void tell(const QPoint& at, Qt::KeyboardModifiers modifiers, unsigned long event, int repeat = 0)
  {
    const QRect target = pictureRect();
    if (target.isEmpty())
      return;
    const int x = std::clamp(int((at.x() - target.left()) * double(frame_.width) / target.width()), 0,
                             frame_.width - 1);
    const int y = std::clamp(int((at.y() - target.top()) * double(frame_.height) / target.height()), 0,
                             frame_.height - 1);
    vtkRenderWindowInteractor* interactor = interactorOf(scene_);
    interactor->SetEventInformationFlipY(x, y, modifiers & Qt::ControlModifier ? 1 : 0,
                                         modifiers & Qt::ShiftModifier ? 1 : 0, 0, repeat);
    interactor->SetAltKey(modifiers & Qt::AltModifier ? 1 : 0);
    interactor->InvokeEvent(event, nullptr);
  }

  void button(QMouseEvent* event, bool pressed, int repeat = 0)
  {
    unsigned long id = 0;
    switch (event->button()) {
    case Qt::LeftButton:
      id = pressed ? vtkCommand::LeftButtonPressEvent : vtkCommand::LeftButtonReleaseEvent;
      break;
    case Qt::MiddleButton:
      id = pressed ? vtkCommand::MiddleButtonPressEvent : vtkCommand::MiddleButtonReleaseEvent;
      break;
    case Qt::RightButton:
      id = pressed ? vtkCommand::RightButtonPressEvent : vtkCommand::RightButtonReleaseEvent;
      break;
    default:
      return;
    }
    tell(event->pos(), event->modifiers(), id, repeat);
  }

  void key(QKeyEvent* event, bool pressed)
  {
    const QByteArray text = event->text().toLatin1();
    const char code = text.size() == 1 ? text[0] : 0;
    vtkRenderWindowInteractor* interactor = interactorOf(scene_);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    interactor->SetKeyEventInformation(modifiers & Qt::ControlModifier ? 1 : 0, modifiers & Qt::ShiftModifier ? 1 : 0,
                                       code, event->isAutoRepeat() ? 1 : 0, code ? text.constData() : nullptr);
    interactor->SetAltKey(modifiers & Qt::AltModifier ? 1 : 0);
    interactor->InvokeEvent(pressed ? vtkCommand::KeyPressEvent : vtkCommand::KeyReleaseEvent, nullptr);
    if (pressed && code)
      interactor->InvokeEvent(vtkCommand::CharEvent, nullptr);
  }

  DesktopRenderSurface& surface_;
  Scene& scene_;
  FrameSize frame_;
  vtkSmartPointer<vtkRenderWindow> window_;
  vtkSmartPointer<vtkCallbackCommand> rendered_;
  QTimer refresh_;
  QImage picture_, scaled_;
};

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

QWidget* DesktopRenderSurface::monitor() const
{
  return monitor_.get();
}

void DesktopRenderSurface::serve(Scene* scene)
{
  // The window of a scene that goes is taken off the screen here: VTK's
  // own clean-up of the scene leaves it on the screen until the program
  // ends.
  if (scene_ && scene_ != scene && !monitor_) {
    XUnmapWindow(sceneDisplay(*scene_), sceneWindow(*scene_));
    XFlush(sceneDisplay(*scene_));
  }
  pump_->forget();
  monitor_.reset();
  scene_ = scene;
  if (!scene_) {
    shown_ = false;
    return;
  }
  if (scaledDown_) {
    monitor_ = std::make_unique<Monitor>(*this, *scene_, frame_);
    monitor_->refresh();
    show();
  }
}

bool DesktopRenderSurface::fitsScreen(const FrameSize& frame)
{
  QScreen* screen = panelScreen();
  if (!screen)
    return true;
  const QSize free = screen->availableGeometry().size();
  const QMargins d = windowDecoration();
  return frame.width + d.left() + d.right() <= free.width() && frame.height + d.top() + d.bottom() <= free.height();
}

QRect DesktopRenderSurface::monitorPlace(const FrameSize& frame)
{
  QScreen* screen = panelScreen();
  const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, frame.width, frame.height);
  const QMargins d = windowDecoration();
  const QRect panel = panelGeometry();
  const int freeHeight = free.height() - d.top() - d.bottom();
  const double whole = std::min(double(free.width() - d.left() - d.right()) / frame.width,
                                double(freeHeight) / frame.height);
  const int besideLeft = panel.isValid() ? panel.right() + 8 : free.left();
  const double beside = std::min(double(free.right() + 1 - besideLeft - d.left() - d.right()) / frame.width, whole);
  const bool besideIt = beside >= whole / 2;
  const double scale = std::min(1.0, besideIt ? beside : whole);
  const QSize size(int(frame.width * scale), int(frame.height * scale));
  const int left = besideIt ? besideLeft : free.left();
  const int top = std::clamp(panel.isValid() ? panel.top() : free.top(), free.top(),
                             std::max(free.top(), free.bottom() + 1 - size.height() - d.top() - d.bottom()));
  return QRect(QPoint(left + d.left(), top + d.top()), size);
}

void DesktopRenderSurface::hide()
{
  if (!scene_)
    return;
  if (monitor_) {
    monitor_->hide();
    shown_ = false;
    return;
  }
  XUnmapWindow(sceneDisplay(*scene_), sceneWindow(*scene_));
  XFlush(sceneDisplay(*scene_));
  shown_ = false;
}

void DesktopRenderSurface::show()
{
  if (!scene_)
    return;
  if (monitor_) {
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
    shown_ = true;
    return;
  }
  XMapRaised(sceneDisplay(*scene_), sceneWindow(*scene_));
  XSync(sceneDisplay(*scene_), False);
  shown_ = true;
  interactorOf(*scene_)->Render();
}

void DesktopRenderSurface::holdEvents(bool on)
{
  pump_->hold(on);
}

RenderSurface DesktopRenderSurface::surface(const FrameSize& frame)
{
  RenderSurface surface;
  const bool scaledDown = !fitsScreen(frame);
  surface.createWindow = [this, frame, scaledDown] { return makeWindow(frame, scaledDown); };
  surface.createInteractor = [this] { return makeInteractor(); };
  return surface;
}

vtkSmartPointer<vtkRenderWindow> DesktopRenderSurface::makeWindow(const FrameSize& frame, bool scaledDown)
{
  scaledDown_ = scaledDown;
  frame_ = frame;
  // Too large for the screen: the command line's off-screen window, so
  // that the pictures are its pictures, and the monitor on the screen.
  if (scaledDown)
    return offScreenSurface().createWindow();
  shown_ = true;
  auto window = vtkSmartPointer<vtkRenderWindow>::New();
  // Beside the panel rather than over it: a desktop without a window
  // manager would put both at its corner.
  if (panelFrame()) {
    const QPoint place = besideThePanel(QSize(frame.width, frame.height));
    window->SetPosition(place.x(), place.y());
  }
  return window;
}

vtkSmartPointer<vtkRenderWindowInteractor> DesktopRenderSurface::makeInteractor()
{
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
  return interactor;
}
