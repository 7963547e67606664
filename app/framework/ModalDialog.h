// A modal dialog made from a dialog template. Its buttons end it with
// their control id, unless the dialog takes the button itself.
#pragma once

#include "DialogTemplate.h"

#include <QDialog>

#include <map>

class ModalDialog : public QDialog {
public:
  explicit ModalDialog(DialogTemplate form, QWidget* parent = nullptr);

  // Shows the dialog and returns the id of the button that ended it, or
  // the cancel id when it was closed otherwise.
  int doModal();
  QWidget* control(int id) const;

protected:
  // A button pressed: ends the dialog with its id. A dialog that checks
  // what was entered before OK, or has buttons that open another window,
  // takes those ids here and ends the dialog with endDialog when it is done.
  virtual void onButton(int id) { endDialog(id); }
  void endDialog(int id) { done(id); }

private:
  std::map<int, QWidget*> controls_;
};
