/*
 * Builds a fixed-size dialog from a template and turns the way it ends into a control id.
 */
#include "ModalDialog.h"

#include "CommandIds.h"
#include "Controls.h"

ModalDialog::ModalDialog(DialogTemplate form, QWidget* parent)
  : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
  setWindowTitle(form.caption);
  setFont(form.font());
  // Dialog units scale with the font, so the size is worked out after the font is set.
  setFixedSize(DialogUnits(font()).toPixels(form.units));
  controls_ = createControls(this, form, [this](int id) { onButton(id); });
}

int ModalDialog::doModal()
{
  const int result = exec();
  // QDialog::Rejected is 0, the result of Escape or the title bar's close button.
  return result == QDialog::Rejected ? ids::buttonCancel : result;
}

QWidget* ModalDialog::control(int id) const
{
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}
