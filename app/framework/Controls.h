// Makes the widgets of a dialog template on a parent widget.
#pragma once

#include "DialogTemplate.h"

#include <QWidget>

#include <functional>
#include <map>

// Creates every control of the template on parent, placed in pixels, with
// the tab order by ascending control id. clicked is called with the id of
// a pressed button.
std::map<int, QWidget*> createControls(QWidget* parent, const DialogTemplate& form,
                                       const std::function<void(int id)>& clicked);
