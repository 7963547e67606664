#include "Ondalume.h"

#include "MainFrm.h"
#include "OndalumeConfig.h"
#include "OndalumeDoc.h"
#include "OndalumeView.h"
#include "Grid.h"
#include "Resource.h"
#include "framework/CommandIds.h"
#include "framework/DocumentTemplate.h"

#include <QApplication>
#include <QFileDialog>

#include <cstdio>
#include <stdexcept>
#include <string>

COndalumeApp::COndalumeApp() : Application(stringTable())
{
  recording.dataDirectory = defaultDataDirectory();
  commands().on(ids::appAbout, [this] { OnAppAbout(); });
  commands().on(IDC_SETTINGS, [this] { OnSettings(); });
  commands().on(IDC_OPEN_STORY, [this] { OnOpenStory(); });
  commands().on(ids::fileNew, [this] { onFileNew(); });
  commands().on(ids::fileOpen, [this] { onFileOpen(); });
}

// Settings/MovieFormat: a format's name as --format takes it, for the
// panel's recordings; --format on the command line wins over it.
void COndalumeApp::applyMovieFormatSetting()
{
  const std::string saved = settings()->value("Settings/MovieFormat").toString().toStdString();
  if (saved.empty() || recording.formatGiven)
    return;
  try {
    // A name that does not parse throws here, before the assignment, so the format and formatGiven
    // stay as they were and the message names the format still in use.
    recording.format = parseMovieFormat(saved);
    recording.formatGiven = true;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "ondalume: Settings/MovieFormat: %s; writing %s\n", e.what(),
                 movieFormat().codecTitle.c_str());
  }
}

// Settings/FrameSize: "WIDTHxHEIGHT" as --size takes it; --size on the
// command line wins over it. A size the format cannot take is told and
// left out.
void COndalumeApp::applyFrameSizeSetting()
{
  const std::string saved = settings()->value("Settings/FrameSize").toString().toStdString();
  if (saved.empty() || recording.frameGiven)
    return;
  try {
    const FrameSize size = parseFrameSize(saved);
    checkFrameSize(size, movieFormat());
    recording.frame = size;
    recording.frameGiven = true;
  } catch (const FrameSizeError& e) {
    std::fprintf(stderr, "ondalume: Settings/FrameSize %s: %s; drawing %s\n", saved.c_str(), e.what(),
                 frameSizeText(frameSize()).c_str());
  }
}

bool COndalumeApp::initInstance()
{
  QApplication::setWindowIcon(resourceIcon(IDR_MAINFRAME));
  QApplication::setApplicationVersion(ONDALUME_VERSION);

  setRegistryKey("Local AppWizard-Generated Applications");
  loadStdProfileSettings(4);
  // The format is settled before the frame size, since applyFrameSizeSetting checks the saved size
  // against movieFormat().
  applyMovieFormatSetting();
  deckFile = settings()->value("Settings/Deck").toString().toStdString();
  outputDirectory = settings()->value("Settings/OutputDirectory").toString().toStdString();
  applyFrameSizeSetting();

  SingleDocumentTemplate::Classes classes;
  classes.document = [] { return std::make_unique<COndalumeDoc>(); };
  classes.frame = [] { return new CMainFrame; };
  classes.view = [] { return new COndalumeView; };
  addDocTemplate(std::make_unique<SingleDocumentTemplate>(
    IDR_MAINFRAME, stringTable().text(IDR_MAINFRAME),
    FrameResources{mainMenu(), mainAccelerators(), resourceIcon(IDR_MAINFRAME)}, classes));

  // A command line that cannot be carried out ends the start here, before the frame is shown.
  if (!processShellCommand(parseCommandLine()))
    return false;

  mainFrame()->show();
  return true;
}

void COndalumeApp::OnAppAbout()
{
  CAboutDlg aboutDlg(mainFrame());
  aboutDlg.doModal();
}

DesktopSettings COndalumeApp::desktopSettings() const
{
  return {recording.format, recording.frame, deckFile, outputDirectory};
}

void COndalumeApp::applySettings(const DesktopSettings& chosen)
{
  {
    auto stored = settings();
    stored->setValue("Settings/MovieFormat", QString::fromStdString(chosen.format.name));
    stored->setValue("Settings/FrameSize", QString::fromStdString(frameSizeText(chosen.frame)));
    stored->setValue("Settings/Deck", QString::fromStdString(chosen.deck));
    stored->setValue("Settings/OutputDirectory", QString::fromStdString(chosen.outputDirectory));
  }
  // Chosen now, so they count as given, as --format and --size do.
  recording.format = chosen.format;
  recording.formatGiven = true;
  recording.frame = chosen.frame;
  recording.frameGiven = true;
  deckFile = chosen.deck;
  outputDirectory = chosen.outputDirectory;
  // The view is told last, because settingsChanged reads the format and the output directory back
  // from this object.
  if (FrameWindow* frame = mainFrame())
    if (auto* view = dynamic_cast<COndalumeView*>(frame->activeView()))
      view->settingsChanged();
}

void COndalumeApp::OnSettings()
{
  auto* view = mainFrame() ? dynamic_cast<COndalumeView*>(mainFrame()->activeView()) : nullptr;
  // While a command records, a new format or directory would reach the recorder between its
  // frames, so the dialog does not open.
  if (view && view->busy())
    return;
  // Without a view, or before its scene exists, the dialog gets no scene size. Closing it with
  // anything but OK leaves the settings unchanged.
  CSettingsDlg dialog(desktopSettings(), view ? view->sceneFrame() : std::nullopt, mainFrame());
  if (dialog.doModal() == ids::buttonOk)
    applySettings(dialog.settings());
}

void COndalumeApp::OnOpenStory()
{
  auto* view = mainFrame() ? dynamic_cast<COndalumeView*>(mainFrame()->activeView()) : nullptr;
  if (!view || view->busy())
    return;
  const QString chosen = QFileDialog::getOpenFileName(mainFrame(), "Open Story", QString::fromStdString(recording.storyFile),
                                                      "Story (*.toml)");
  if (!chosen.isEmpty())
    view->openStory(chosen.toStdString());
}

CAboutDlg::CAboutDlg(QWidget* parent) : ModalDialog(aboutBoxTemplate(), parent) {}
