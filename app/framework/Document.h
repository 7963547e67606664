// A document: what a program saves to and loads from a file, written
// through an archive. The layer handles its name, title and file.
#pragma once

#include "CommandMap.h"

#include <QIODevice>
#include <QString>

class Archive {
public:
  Archive(QIODevice& device, bool storing) : device_(device), storing_(storing) {}
  bool isStoring() const { return storing_; }
  QIODevice& device() { return device_; }

private:
  QIODevice& device_;
  bool storing_;
};

class Document : public CommandTarget {
public:
  Document();

  QString title() const { return title_; }
  QString pathName() const { return pathName_; }
  void setPathName(const QString& path);

  virtual bool onNewDocument();
  virtual bool onOpenDocument(const QString& path);
  virtual bool onSaveDocument(const QString& path);
  virtual void serialize(Archive& archive) = 0;

  // Save and Save As: the file name comes from the prompt when there is
  // none yet (or always, for Save As). False when cancelled or failed.
  bool doSave(bool askForName);

private:
  QString title_;
  QString pathName_;
};
