#include "AppTestSupport.h"

#include "TestSupport.h"

#include <QApplication>

#include <cerrno>
#include <string>


#include <QSettings>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace app_testing {

// One directory a test program: the desktop's test programs run side by
// side, and one that empties its settings must not empty another's.
QString settingsDirectory()
{
  static const QString dir = QString::fromStdString(
    testing_support::freshDirectory(std::string("app-settings-") + program_invocation_short_name));
  return dir;
}

QString settingsFile()
{
  return settingsDirectory() + "/Local AppWizard-Generated Applications/Ondalume.conf";
}

void ensureQtApplication()
{
  // QApplication keeps references to argc and argv, so they must outlive this call.
  static int argc = 1;
  static char name[] = "ondalume-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance())
    return;
  // Must come before the first QSettings object, since setPath does not affect existing ones.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDirectory());
  new QApplication(argc, argv);
}

StartedApp::StartedApp(const QStringList& arguments, const std::function<void(COndalumeApp&)>& beforeStart)
{
  ensureQtApplication();
  app.recording.dataDirectory = testing_support::demoDataDir();
  // Runs after the data directory is set, so it can replace it.
  if (beforeStart)
    beforeStart(app);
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

RecordedOperations::RecordedOperations(COndalumeView& view) : view_(view)
{
  view_.operations() = {[this] { calls.push_back("start"); },
                        [this](const SequenceInfo& sequence) {
                          calls.push_back(sequence.name);
                          if (const auto effect = effects.find(sequence.name); effect != effects.end())
                            effect->second();
                        },
                        [this] { calls.push_back("present"); }};
}

RecordedOperations::~RecordedOperations()
{
  // The recording lambdas capture this object, so the view must not keep them.
  view_.operations() = view_.programOperations();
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
    // Set before inspect, which may run an event loop in which the timer fires again.
    opened = true;
    inspect(modal);
    modal->close();
  });
  poll.start();
  action();
  return opened;
}

bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limit.count())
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
