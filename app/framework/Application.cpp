/*
 * Carries the program from start to exit and connects commands to the document template, its main
 * frame and the recent-file list. run makes the QApplication, start calls initInstance, and after
 * the event loop exitInstance saves the profile. New, Open, a recent file and the command line all
 * end in the template's openDocumentFile, after which the title is brought up to date. The
 * template and the recent list may be null, so the methods check before they use them.
 */
#include "Application.h"

#include "CommandIds.h"
#include "Document.h"
#include "DocumentTemplate.h"
#include "FrameWindow.h"
#include "RecentFileList.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace {
// The Application made last; instance() returns it, or null when there is none.
Application* current = nullptr;
}

Application::Application(StringTable strings) : strings_(std::move(strings))
{
  current = this;
  // Exit closes the main frame rather than stopping the event loop itself, so it goes the same way
  // as closing the window. Without a frame it does nothing.
  commands().on(ids::appExit, [this] {
    if (FrameWindow* frame = mainFrame())
      frame->close();
  });
  commands().onRange(ids::fileRecentFirst, ids::fileRecentLast, [this](int id) { onOpenRecentFile(id); });
}

Application::~Application()
{
  // The template goes first, while instance() and the other members still exist for whatever its
  // destruction calls.
  template_.reset();
  if (current == this)
    current = nullptr;
}

Application* Application::instance()
{
  return current;
}

int Application::run(int argc, char** argv)
{
  QApplication qt(argc, argv);
  // Qt has already taken its own options out of this list; the first entry is the program's name.
  QStringList args = QApplication::arguments();
  args.removeFirst();
  // A failed start returns 1 without exitInstance, so no settings are saved.
  if (!start(args))
    return 1;
  QApplication::exec();
  return exitInstance();
}

bool Application::start(const QStringList& args)
{
  arguments_ = args;
  QApplication::setApplicationName(appName());
  return initInstance();
}

int Application::exitInstance()
{
  saveProfileSettings();
  return 0;
}

QString Application::appName() const
{
  return strings_.text(ids::appTitle);
}

std::unique_ptr<QSettings> Application::settings() const
{
  // The place of the settings depends on registryKey_ at this moment, so setRegistryKey must come
  // before loadStdProfileSettings.
  return std::make_unique<QSettings>(registryKey_, appName());
}

void Application::setRegistryKey(const QString& key)
{
  registryKey_ = key;
  QApplication::setOrganizationName(key);
}

void Application::loadStdProfileSettings(int recentFileCount)
{
  auto s = settings();
  recentFiles_ = std::make_unique<RecentFileList>("Recent File List", "File%1", recentFileCount);
  recentFiles_->load(*s);
  previewPages_ = s->value("Settings/PreviewPages", 0).toInt();
}

void Application::saveProfileSettings() const
{
  if (!recentFiles_)
    return;
  auto s = settings();
  recentFiles_->save(*s);
  if (previewPages_ != 0)
    s->setValue("Settings/PreviewPages", previewPages_);
}

void Application::addToRecentFileList(const QString& path)
{
  if (!recentFiles_)
    return;
  recentFiles_->add(path);
  // Written at once as well as at exit, so that a second instance and a
  // crash see the same list.
  recentFiles_->save(*settings());
}

void Application::addDocTemplate(std::unique_ptr<SingleDocumentTemplate> docTemplate)
{
  template_ = std::move(docTemplate);
}

FrameWindow* Application::mainFrame() const
{
  return template_ ? template_->frame() : nullptr;
}

Application::CommandLineInfo Application::parseCommandLine() const
{
  CommandLineInfo info;
  // The first argument without a leading dash is the file; later ones are ignored, so "-x a b"
  // opens a.
  for (const QString& arg : arguments_)
    if (!arg.startsWith('-') && info.fileName.isEmpty())
      info.fileName = arg;
  return info;
}

bool Application::processShellCommand(const CommandLineInfo& info)
{
  if (!template_)
    return false;
  // An empty name asks for a new document, as in onFileNew.
  Document* document = template_->openDocumentFile(info.fileName);
  if (!document)
    return false;
  if (!info.fileName.isEmpty())
    addToRecentFileList(document->pathName());
  updateTitle();
  return true;
}

void Application::updateTitle()
{
  FrameWindow* frame = mainFrame();
  if (!frame)
    return;
  const QString windowTitle = template_->field(TemplateField::windowTitle);
  Document* document = template_->document();
  frame->setWindowTitle(document ? document->title() + " - " + windowTitle : windowTitle);
}

void Application::reportError(const QString& text)
{
  QMessageBox::critical(mainFrame(), appName(), text);
}

QString Application::promptForFileName(bool open, const QString& suggested)
{
  // When set, this function answers in place of both file dialogs.
  if (fileNamePrompt)
    return fileNamePrompt(open, suggested);
  const QString filter = "All Files (*)";
  return open ? QFileDialog::getOpenFileName(mainFrame(), "Open", QString(), filter)
              : QFileDialog::getSaveFileName(mainFrame(), "Save As", suggested, filter);
}

void Application::onFileNew()
{
  if (template_ && template_->openDocumentFile(QString()))
    updateTitle();
}

void Application::onFileOpen()
{
  const QString path = promptForFileName(true, QString());
  if (!path.isEmpty())
    openDocument(path);
}

void Application::openDocument(const QString& path)
{
  if (!template_)
    return;
  if (Document* document = template_->openDocumentFile(path)) {
    addToRecentFileList(document->pathName());
    updateTitle();
  }
}

void Application::onOpenRecentFile(int id)
{
  // There can be more ids in the range than files in the list, so the index is checked: the id
  // fileRecentFirst + 3 needs at least four files.
  const int index = id - ids::fileRecentFirst;
  if (!recentFiles_ || index >= recentFiles_->files().size())
    return;
  // The path is copied because opening the document changes the list it comes from.
  const QString path = recentFiles_->files()[index];
  if (!QFileInfo::exists(path)) {
    reportError(QString("Cannot open the document %1: it no longer exists.").arg(path));
    recentFiles_->remove(index);
    return;
  }
  openDocument(path);
}
