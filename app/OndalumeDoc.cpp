#include "OndalumeDoc.h"

#include "DataSet.h"
#include "Ondalume.h"
#include "OutputTarget.h"
#include "RunFile.h"

#include <string>
#include <vector>

bool COndalumeDoc::onNewDocument()
{
  return Document::onNewDocument();
}

bool COndalumeDoc::onSaveDocument(const QString& path)
{
  if (auto* app = dynamic_cast<COndalumeApp*>(Application::instance())) {
    std::vector<std::string> inputs;
    try {
      inputs = inputPathsOf(loadRun(app->recording.dataDirectory, app->recording.runFile));
    } catch (const std::exception&) {
      // A run that cannot be read names no files; "Start" tells why.
    }
    try {
      checkOutputTarget(path.toStdString(), {"the document", "", "Save As"}, inputs);
    } catch (const std::exception& e) {
      app->reportError(QString::fromStdString(e.what()));
      return false;
    }
  }
  return Document::onSaveDocument(path);
}

void COndalumeDoc::serialize(Archive& archive)
{
  if (archive.isStoring()) {
    // nothing to write
  } else {
    // nothing to read
  }
}
