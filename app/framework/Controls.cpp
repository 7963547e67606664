/*
 * Turns the records of a dialog template into child widgets of one parent, then links the
 * focusable ones in tab order. Pixel positions come from the parent's font, so that font must be
 * set before the call. The parent owns the widgets; the returned map only finds them by id.
 */
#include "Controls.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {
QWidget* createControl(QWidget* parent, const ControlTemplate& control, const std::function<void(int)>& clicked)
{
  switch (control.kind) {
  case ControlKind::PushButton:
  case ControlKind::DefaultPushButton: {
    auto* button = new QPushButton(control.text, parent);
    button->setDefault(control.kind == ControlKind::DefaultPushButton);
    // In a dialog, push buttons are auto-default unless told otherwise, and Enter would then press
    // the focused button instead of the default one.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    const int id = control.id;
    QObject::connect(button, &QPushButton::clicked, parent, [clicked, id] { clicked(id); });
    return button;
  }
  case ControlKind::Text:
  case ControlKind::PlainText: {
    QString text = control.text;
    // A plain label would show the mnemonic marker, so it is stripped here: "&Name" becomes "Name"
    // and "&&" becomes "&".
    if (control.kind == ControlKind::Text)
      text.replace(QRegularExpression("&(.)"), "\\1");
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
  }
  case ControlKind::Icon: {
    auto* label = new QLabel(parent);
    label->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    return label;
  }
  case ControlKind::Edit: {
    auto* edit = new QLineEdit(control.text, parent);
    edit->setFocusPolicy(Qt::StrongFocus);
    return edit;
  }
  case ControlKind::DropDownList: {
    auto* list = new QComboBox(parent);
    list->setEditable(false);
    if (!control.text.isEmpty())
      list->addItems(control.text.split('\n'));
    list->setFocusPolicy(Qt::StrongFocus);
    return list;
  }
  }
  return nullptr;
}
}

std::map<int, QWidget*> createControls(QWidget* parent, const DialogTemplate& form,
                                       const std::function<void(int)>& clicked)
{
  const DialogUnits units(parent->font());
  std::map<int, QWidget*> byId;
  for (const ControlTemplate& control : form.controls) {
    QWidget* widget = createControl(parent, control, clicked);
    widget->setGeometry(units.toPixels(control.units));
    if (control.id >= 0)
      byId[control.id] = widget;
  }
  QWidget* previous = nullptr;
  // The map iterates by ascending id, which gives the tab order whatever the template order.
  // Controls with a negative id are absent and stay out of this chain.
  for (auto& [id, widget] : byId) {
    if (widget->focusPolicy() == Qt::NoFocus)
      continue;
    if (previous)
      QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
  return byId;
}
