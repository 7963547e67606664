// Ties one document, one frame and one view together: the first document
// made creates all three, and New and Open reuse them afterwards.
#pragma once

#include "FrameWindow.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Document;
class FormView;

// The seven newline-separated fields of a document-template string.
enum class TemplateField {
  windowTitle,
  docName,
  fileNewName,
  filterName,
  filterExt,
  regFileTypeId,
  regFileTypeName,
};

class SingleDocumentTemplate {
public:
  struct Classes {
    std::function<std::unique_ptr<Document>()> document;
    std::function<FrameWindow*()> frame;
    std::function<FormView*()> view;
  };

  SingleDocumentTemplate(int resourceId, QString templateString, FrameResources resources, Classes classes);
  ~SingleDocumentTemplate();

  int resourceId() const { return resourceId_; }
  QString field(TemplateField field) const;

  // A new document for an empty path, else the file opened as the
  // document; null when that fails.
  Document* openDocumentFile(const QString& path);

  Document* document() const { return document_.get(); }
  FrameWindow* frame() const { return frame_; }

private:
  bool createFrame();

  int resourceId_;
  QString templateString_;
  FrameResources resources_;
  Classes classes_;
  std::unique_ptr<Document> document_;
  QPointer<FrameWindow> frame_;
};
