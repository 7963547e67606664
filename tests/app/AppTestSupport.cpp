#include "AppTestSupport.h"

#include "TestSupport.h"

#include <QApplication>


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

ChildProcess startInBackground(const std::vector<std::string>& argv, const std::string& dir)
{
  ChildOptions options;
  options.argv = argv;
  options.workingDirectory = dir;
  return ChildProcess(options);
}

} // namespace app_testing
