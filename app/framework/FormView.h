// A view made from a dialog template: the controls of a form, laid out in
// dialog units of the form's font, filling its frame's client area.
#pragma once

#include "CommandMap.h"
#include "DialogTemplate.h"

#include <QWidget>

#include <map>

class Document;
class FrameWindow;

class FormView : public QWidget, public CommandTarget {
public:
  explicit FormView(DialogTemplate form);

  const DialogTemplate& form() const { return form_; }
  QWidget* control(int id) const;
  QSize sizeHint() const override;

  Document* document() const { return document_; }
  void setDocument(Document* document) { document_ = document; }
  FrameWindow* parentFrame() const;

  // Called after the view's document is made or opened.
  virtual void onInitialUpdate() {}

protected:
  // Fits the frame around the form; with shrinkOnly a frame already
  // smaller than that is not enlarged.
  void resizeParentToFit(bool shrinkOnly = true);

private:
  void buttonClicked(int id);

  DialogTemplate form_;
  std::map<int, QWidget*> controls_;
  Document* document_ = nullptr;
};
