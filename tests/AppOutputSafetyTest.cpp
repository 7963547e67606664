// The desktop writes nothing over the files of its run, as the command
// line does not: a sequence, "Do all" and its deck, and the document, each
// named over one of the run's files, are refused before anything is drawn,
// the message box naming the file, and every file is left as it was.
#include "AppTestSupport.h"
#include "DemoData.h"
#include "Resource.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"
#include "framework/CommandIds.h"

#include <QAction>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using namespace app_testing;
using testing_support::contains;
using testing_support::snapshotOf;

namespace {

void click(StartedApp& started, int id)
{
  QTest::mouseClick(qobject_cast<QPushButton*>(started.view().control(id)), Qt::LeftButton);
}

} // namespace

TEST(DesktopOutputSafety, NothingIsWrittenOverTheRunsFiles)
{
  ensureQtApplication();
  QSettings(settingsFile(), QSettings::IniFormat).remove("Settings");
  const std::string dir = testing_support::freshDirectory("app-over-inputs");
  const std::string data = dir + "/data", out = dir + "/out";
  // Made again for each row: the second movie of "Prev. Video" is the
  // mesh's name, and the deck a step's other name.
  const auto makeFiles = [&] {
    fs::remove_all(data);
    fs::remove_all(out);
    fs::create_directories(data);
    fs::create_directories(out);
    std::string text = smallRun;
    text.replace(text.find("mesh.bin"), std::string("mesh.bin").size(), "part0-2.mpg");
    std::ofstream(data + "/run.toml") << text;
    demo::writeDataset(loadRun(data));
    fs::create_hard_link(data + "/speed_010.bin", out + "/talk.pptx");
  };

  const struct {
    const char* what;
    std::function<void(COndalumeApp&)> settings;
    std::function<void(StartedApp&)> action;
    std::vector<std::string> message; // each part is in the box
  } rows[] = {
    {"a sequence's movie over the mesh", [&](COndalumeApp& app) { app.outputDirectory = data; },
     [](StartedApp& started) { click(started, 1007); },
     {data + "/part0-2.mpg: cannot be written: that is ", "part0-2.mpg, which this recording reads",
      "choose another output directory in Settings"}},
    {"\"Do all\" into the data directory spelt another way",
     [&](COndalumeApp& app) { app.outputDirectory = out + "/../data/."; },
     [](StartedApp& started) { click(started, IDC_DO_ALL); },
     {out + "/../data/./part0-2.mpg: cannot be written: that is ", "part0-2.mpg, which this recording reads"}},
    {"the deck over a step by a hard link",
     [&](COndalumeApp& app) {
       app.outputDirectory = out;
       app.deckFile = out + "/talk.pptx";
       app.recording.format = parseMovieFormat("mp4");
     },
     [](StartedApp& started) { click(started, IDC_DO_ALL); },
     {out + "/talk.pptx: cannot write the deck: that is ", "speed_010.bin, which this recording reads"}},
    {"the document saved over the mesh", [&](COndalumeApp& app) { app.outputDirectory = out; },
     [&](StartedApp& started) {
       started.app.fileNamePrompt = [&](bool, const QString&) { return QString::fromStdString(data + "/part0-2.mpg"); };
       started.frame().menuAction(ids::fileSaveAs)->trigger();
     },
     {data + "/part0-2.mpg: cannot write the document: that is ", "part0-2.mpg, which this recording reads"}},
  };
  // From a folder of the test's own, so that a file written where it
  // should not be is seen too.
  const fs::path previous = fs::current_path();
  fs::create_directories(dir + "/working");
  fs::current_path(dir + "/working");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    makeFiles();
    StartedApp started({}, [&](COndalumeApp& app) { app.recording.dataDirectory = data; });
    row.settings(started.app); // after the saved settings are read
    EXPECT_FALSE(withModal([&] { click(started, IDC_START); }, [](QWidget*) {})) << "the run was not started";
    ASSERT_NE(started.view().scene(), nullptr);
    const auto before = snapshotOf(dir);
    std::string shown;
    const bool boxOpened = withModal([&] { row.action(started); },
                                     [&](QWidget* box) {
                                       if (auto* message = qobject_cast<QMessageBox*>(box))
                                         shown = message->text().toStdString();
                                     });
    EXPECT_TRUE(boxOpened);
    for (const std::string& part : row.message)
      EXPECT_TRUE(contains(shown, part)) << "expected: " << part << "\ngot: " << shown;
    EXPECT_TRUE(snapshotOf(dir) == before) << "a file was changed or added";
    EXPECT_FALSE(started.view().busy());
  }
  fs::current_path(previous);
}
