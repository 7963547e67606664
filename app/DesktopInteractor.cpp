/*
 * Runs VTK's interactor timers on Qt's event loop: each platform timer is a QTimer kept in timers_
 * under its own id, and its timeout goes back to VTK as a TimerEvent carrying the id VTK knows it
 * by.
 */
#include <QTimer>

#include "DesktopInteractor.h"

#include <vtkCommand.h>
#include <vtkObjectFactory.h>

vtkStandardNewMacro(vtkOndalumeDesktopInteractor);

vtkOndalumeDesktopInteractor::vtkOndalumeDesktopInteractor() = default;
vtkOndalumeDesktopInteractor::~vtkOndalumeDesktopInteractor() = default;

int vtkOndalumeDesktopInteractor::InternalCreateTimer(int, int timerType, unsigned long duration)
{
  const int id = nextTimerId_++;
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(timerType == OneShotTimer);
  timer->setInterval(int(duration > 0 ? duration : TimerDuration));
  QObject::connect(timer.get(), &QTimer::timeout, [this, id] { timeout(id); });
  timer->start();
  timers_[id] = std::move(timer);
  return id;
}

int vtkOndalumeDesktopInteractor::InternalDestroyTimer(int platformTimerId)
{
  return timers_.erase(platformTimerId) ? 1 : 0;
}

void vtkOndalumeDesktopInteractor::timeout(int platformTimerId)
{
  // The id is zero when VTK no longer knows the timer, and then no event is sent.
  int timerId = GetVTKTimerId(platformTimerId);
  if (timerId)
    InvokeEvent(vtkCommand::TimerEvent, &timerId);
}
