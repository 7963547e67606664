// Helpers for the desktop shell's tests: a Qt application in the test
// process, a started Ondalume application with its settings in a scratch
// directory, recorded panel operations, and modal boxes answered from a
// timer.
#pragma once

#include "ChildProcess.h"
#include "MainFrm.h"
#include "Ondalume.h"
#include "OndalumeView.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace app_testing {

// Creates the Qt application once, with settings under a fresh directory.
void ensureQtApplication();
QString settingsDirectory();
// The settings file of the program, as written by Qt.
QString settingsFile();

// A started application, shut down (and its frame closed) at the end;
// beforeStart sets up what the command line would have.
struct StartedApp {
  explicit StartedApp(const QStringList& arguments = {},
                      const std::function<void(COndalumeApp&)>& beforeStart = nullptr);
  ~StartedApp();
  FrameWindow& frame() const;
  COndalumeView& view() const;
  COndalumeApp app;
};

// Panel operations of a view that only note what they run, in the order
// called ("start" or the sequence's name), then do what effects holds for
// that sequence; the view's own operations come back when it goes.
class RecordedOperations {
public:
  explicit RecordedOperations(COndalumeView& view);
  ~RecordedOperations();
  std::vector<std::string> calls;
  std::map<std::string, std::function<void()>> effects;

private:
  COndalumeView& view_;
};

// Runs action while a modal window, once it opens, is handed to inspect
// and then closed; returns whether one opened.
bool withModal(const std::function<void()>& action, const std::function<void(QWidget*)>& inspect);

// Lets Qt's loop run until condition holds; false once limit has passed,
// which is there only to end a test whose event never comes.
bool processEventsUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(60));

// A program started in the background in dir, ended at the latest when
// the returned child goes.
ChildProcess startInBackground(const std::vector<std::string>& argv, const std::string& dir);

} // namespace app_testing
