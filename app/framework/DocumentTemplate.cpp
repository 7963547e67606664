/*
 * Creates document, frame and view on the first open and reuses them for later ones. A null frame_
 * is what marks an open as the first, so a failed first attempt must leave it null for the next
 * call to start over.
 */
#include "DocumentTemplate.h"

#include "Document.h"
#include "FormView.h"

SingleDocumentTemplate::SingleDocumentTemplate(int resourceId, QString templateString, FrameResources resources,
                                               Classes classes)
  : resourceId_(resourceId), templateString_(std::move(templateString)), resources_(std::move(resources)),
    classes_(std::move(classes))
{
}

SingleDocumentTemplate::~SingleDocumentTemplate()
{
  delete frame_; // the view goes with it, before the document it shows
}

QString SingleDocumentTemplate::field(TemplateField field) const
{
  return templateString_.section('\n', int(field), int(field));
}

bool SingleDocumentTemplate::createFrame()
{
  document_ = classes_.document();
  FrameWindow* frame = classes_.frame();
  if (!frame->loadFrame(resources_)) {
    delete frame;
    document_.reset();
    return false;
  }
  FormView* view = classes_.view();
  view->setDocument(document_.get());
  frame->setView(view);
  // Stored only after loadFrame has succeeded; until then the local pointer is the only handle to
  // the frame.
  frame_ = frame;
  return true;
}

Document* SingleDocumentTemplate::openDocumentFile(const QString& path)
{
  const bool first = !frame_;
  if (first && !createFrame())
    return nullptr;
  const bool ok = path.isEmpty() ? document_->onNewDocument() : document_->onOpenDocument(path);
  if (!ok) {
    if (first) {
      // The frame goes first because its view holds a raw pointer to the document. Deleting it
      // also clears the QPointer.
      delete frame_;
      document_.reset();
    }
    return nullptr;
  }
  if (!path.isEmpty())
    document_->setPathName(path);
  frame_->activeView()->onInitialUpdate();
  return document_.get();
}
