#include "FormView.h"

#include "Controls.h"
#include "FrameWindow.h"

FormView::FormView(DialogTemplate form) : form_(std::move(form))
{
  setFont(form_.font());
  controls_ = createControls(this, form_, [this](int id) { buttonClicked(id); });
}

QWidget* FormView::control(int id) const
{
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QSize FormView::sizeHint() const
{
  return DialogUnits(font()).toPixels(form_.units);
}

FrameWindow* FormView::parentFrame() const
{
  return dynamic_cast<FrameWindow*>(window());
}

void FormView::buttonClicked(int id)
{
  // A button's click is a command like a menu item's: the frame offers it
  // to the view first, then to the document, itself and the application.
  if (FrameWindow* frame = parentFrame())
    frame->routeCommand(id);
  else
    commands().dispatch(id);
}

void FormView::resizeParentToFit(bool shrinkOnly)
{
  FrameWindow* frame = parentFrame();
  if (!frame)
    return;
  const QSize border = frame->size() - size();
  QSize wanted = sizeHint() + border;
  if (shrinkOnly)
    wanted = wanted.boundedTo(frame->size());
  frame->resize(wanted);
}
