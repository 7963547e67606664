// A modal dialog made from a dialog template. Its buttons end it with
// their control id.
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

private:
  std::map<int, QWidget*> controls_;
};
