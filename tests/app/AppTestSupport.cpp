#include "AppTestSupport.h"

#include "TestSupport.h"

#include <QApplication>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#include <QSettings>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace app_testing {

QString settingsDirectory()
{
  static const QString dir = QString::fromStdString(testing_support::freshDirectory("app-settings"));
  return dir;
}

QString settingsFile()
{
  return settingsDirectory() + "/Local AppWizard-Generated Applications/Ondalume.conf";
}

void ensureQtApplication()
{
  static int argc = 1;
  static char name[] = "ondalume-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance())
    return;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory());
  new QApplication(argc, argv);
}

StartedApp::StartedApp(const QStringList& arguments)
{
  ensureQtApplication();
  if (!app.start(arguments))
    throw std::runtime_error("the application did not start");
}

StartedApp::~StartedApp()
{
  app.exitInstance();
}

FrameWindow& StartedApp::frame() const
{
  return *app.mainFrame();
}

COndalumeView& StartedApp::view() const
{
  return *dynamic_cast<COndalumeView*>(app.mainFrame()->activeView());
}

RecordedOperations::RecordedOperations()
{
  auto note = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
  panelOperations() = {note("buildScene"),        note("recordStateOverview"), note("recordBasinLocation"),
                       note("recordBasinRotation"), note("recordSurfaceSpeed"), note("recordDepthSweep"),
                       note("recordSurfaceSpeedContinued"), note("recordPreRotation"), note("recordZoomIn"),
                       note("recordZoomAndTime")};
}

RecordedOperations::~RecordedOperations()
{
  panelOperations() = programOperations();
}

bool withModal(const std::function<void()>& action, const std::function<void(QWidget*)>& inspect)
{
  bool opened = false;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || opened)
      return;
    opened = true;
    inspect(modal);
    modal->close();
  });
  poll.start();
  action();
  return opened;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds)
{
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds)
      return false;
    QEventLoop loop; // waits as the application's own loop does
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& argv, const std::string& dir)
{
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0)
    pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
}

BackgroundProgram::~BackgroundProgram()
{
  stop();
}

bool BackgroundProgram::running()
{
  return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0;
}

void BackgroundProgram::stop()
{
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

} // namespace app_testing
