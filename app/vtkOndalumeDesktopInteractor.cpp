/*
 * Backs VTK's timers with QTimers: each gets a platform id of its own, and its timeout is
 * translated back to VTK's timer id and raised as a TimerEvent.
 */
#include <QTimer>

#include "vtkOndalumeDesktopInteractor.h"

#include <vtkCommand.h>
#include <vtkObjectFactory.h>

vtkStandardNewMacro(vtkOndalumeDesktopInteractor);

// Defined here, where QTimer is a complete type: the header only declares it, and unique_ptr needs
// the whole type to delete it.
vtkOndalumeDesktopInteractor::vtkOndalumeDesktopInteractor() = default;
vtkOndalumeDesktopInteractor::~vtkOndalumeDesktopInteractor() = default;

int vtkOndalumeDesktopInteractor::InternalCreateTimer(int, int timerType, unsigned long duration)
{
  const int id = this->NextTimerId++;
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(timerType == OneShotTimer);
  // A duration of 0 falls back to the interactor's own TimerDuration.
  timer->setInterval(int(duration > 0 ? duration : this->TimerDuration));
  QObject::connect(timer.get(), &QTimer::timeout, [this, id] { this->Timeout(id); });
  timer->start();
  // The map owns the timer, so erasing the entry stops it, and none outlives the interactor its
  // callback points to.
  this->Timers[id] = std::move(timer);
  return id;
}

int vtkOndalumeDesktopInteractor::InternalDestroyTimer(int platformTimerId)
{
  return this->Timers.erase(platformTimerId) ? 1 : 0;
}

void vtkOndalumeDesktopInteractor::Timeout(int platformTimerId)
{
  int timerId = this->GetVTKTimerId(platformTimerId);
  // 0 means that VTK knows no timer with this platform id, so no event is raised.
  if (timerId)
    this->InvokeEvent(vtkCommand::TimerEvent, &timerId);
}

void vtkOndalumeDesktopInteractor::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Timers on Qt's loop: " << this->Timers.size() << "\n";
}
