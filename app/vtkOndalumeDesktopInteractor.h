// VTK's X interactor with its timers on Qt's event loop. The interaction
// styles animate by timers (the joystick styles turn the camera while a
// button is held); the X interactor fires them only from its own loop,
// which the desktop does not run.
#pragma once
// Includes X11 headers, whose macros clash with Qt's: include it after Qt.

#include <map>
#include <memory>

#include <vtkXRenderWindowInteractor.h>

class QTimer;

class vtkOndalumeDesktopInteractor : public vtkXRenderWindowInteractor {
public:
  static vtkOndalumeDesktopInteractor* New();
  vtkTypeMacro(vtkOndalumeDesktopInteractor, vtkXRenderWindowInteractor);
  void PrintSelf(ostream& os, vtkIndent indent) override;

protected:
  vtkOndalumeDesktopInteractor();
  ~vtkOndalumeDesktopInteractor() override;

  int InternalCreateTimer(int timerId, int timerType, unsigned long duration) override;
  int InternalDestroyTimer(int platformTimerId) override;

private:
  void Timeout(int platformTimerId);

  std::map<int, std::unique_ptr<QTimer>> Timers;
  int NextTimerId = 1;
};
