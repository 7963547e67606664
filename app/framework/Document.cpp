/*
 * Loads and saves a document by running the same serialize over an archive whose direction
 * differs. Saving goes from doSave through onSaveDocument, and name, recent files and caption
 * change only once the file is written. Opening leaves path and title alone, so the caller sets
 * them afterwards.
 */
#include "Document.h"

#include "Application.h"
#include "CommandIds.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

Document::Document()
{
  commands().on(ids::fileSave, [this] { doSave(false); });
  commands().on(ids::fileSaveAs, [this] { doSave(true); });
}

void Document::setPathName(const QString& path)
{
  pathName_ = QFileInfo(path).absoluteFilePath();
  title_ = QFileInfo(path).fileName();
}

bool Document::onNewDocument()
{
  pathName_.clear();
  title_ = "Untitled";
  return true;
}

bool Document::onOpenDocument(const QString& path)
{
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    Application::instance()->reportError(QString("Cannot open the document %1: %2").arg(path, file.errorString()));
    return false;
  }
  Archive archive(file, false);
  serialize(archive);
  return true;
}

bool Document::onSaveDocument(const QString& path)
{
  // QSaveFile writes to a temporary file and replaces the target on commit, so a failed save
  // leaves the previous file intact.
  QSaveFile file(path);
  bool ok = file.open(QIODevice::WriteOnly);
  if (ok) {
    Archive archive(file, true);
    serialize(archive);
    ok = file.commit();
  }
  if (!ok)
    Application::instance()->reportError(QString("Cannot save the document %1: %2").arg(path, file.errorString()));
  return ok;
}

bool Document::doSave(bool askForName)
{
  Application* app = Application::instance();
  QString path = pathName_;
  if (askForName || path.isEmpty()) {
    path = app->promptForFileName(false, path.isEmpty() ? title_ : path);
    if (path.isEmpty())
      return false;
  }
  // Returning before setPathName means a failed Save As keeps the document tied to its old file.
  if (!onSaveDocument(path))
    return false;
  setPathName(path);
  app->addToRecentFileList(pathName_);
  app->updateTitle();
  return true;
}
