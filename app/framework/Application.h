// The application object: start-up and shut-down around Qt's event loop,
// the settings, the recent-file list, the document template and the
// standard File commands.
#pragma once

#include "CommandMap.h"
#include "StringTable.h"

#include <QSettings>
#include <QStringList>

#include <functional>
#include <memory>

class FrameWindow;
class RecentFileList;
class SingleDocumentTemplate;

class Application : public CommandTarget {
public:
  explicit Application(StringTable strings);
  ~Application() override;
  static Application* instance();

  // Makes the Qt application, starts, runs the event loop and shuts down;
  // returns the exit status.
  int run(int argc, char** argv);
  // Start-up inside an existing Qt application; false ends the program.
  bool start(const QStringList& arguments);
  virtual int exitInstance();

  const StringTable& strings() const { return strings_; }
  QString appName() const;
  std::unique_ptr<QSettings> settings() const;

  RecentFileList* recentFileList() const { return recentFiles_.get(); }
  void addToRecentFileList(const QString& path);
  SingleDocumentTemplate* documentTemplate() const { return template_.get(); }
  FrameWindow* mainFrame() const;

  // The caption of the main frame from the document's title.
  void updateTitle();
  void reportError(const QString& text);

  // Asks for a document file name; empty when cancelled. Replaceable so
  // that the File commands can run without a person at the dialog.
  std::function<QString(bool open, const QString& suggested)> fileNamePrompt;
  QString promptForFileName(bool open, const QString& suggested);

  // The standard File commands, for a program's command map.
  void onFileNew();
  void onFileOpen();

protected:
  virtual bool initInstance() = 0;

  void setRegistryKey(const QString& key);
  void loadStdProfileSettings(int recentFileCount);
  void addDocTemplate(std::unique_ptr<SingleDocumentTemplate> docTemplate);

  struct CommandLineInfo {
    QString fileName; // empty: a new document
  };
  CommandLineInfo parseCommandLine() const;
  bool processShellCommand(const CommandLineInfo& info);

  QStringList arguments() const { return arguments_; }

private:
  void openDocument(const QString& path);
  void onOpenRecentFile(int id);
  void saveProfileSettings() const;

  StringTable strings_;
  QString registryKey_;
  QStringList arguments_;
  std::unique_ptr<RecentFileList> recentFiles_;
  int previewPages_ = 0;
  std::unique_ptr<SingleDocumentTemplate> template_;
};
