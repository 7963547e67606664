#include "Ondalume.h"

#include "MainFrm.h"
#include "OndalumeConfig.h"
#include "OndalumeDoc.h"
#include "OndalumeView.h"
#include "RenderWindowSurface.h"
#include "Resource.h"
#include "framework/CommandIds.h"
#include "framework/DocumentTemplate.h"

#include <QApplication>

COndalumeApp::COndalumeApp() : Application(stringTable())
{
  commands().on(ids::appAbout, [this] { OnAppAbout(); });
  commands().on(ids::fileNew, [this] { onFileNew(); });
  commands().on(ids::fileOpen, [this] { onFileOpen(); });
}

bool COndalumeApp::initInstance()
{
  QApplication::setWindowIcon(resourceIcon(IDR_MAINFRAME));
  QApplication::setApplicationVersion(ONDALUME_VERSION);
  installDesktopRenderSurface();

  setRegistryKey("Local AppWizard-Generated Applications");
  loadStdProfileSettings(4);

  SingleDocumentTemplate::Classes classes;
  classes.document = [] { return std::make_unique<COndalumeDoc>(); };
  classes.frame = [] { return new CMainFrame; };
  classes.view = [] { return new COndalumeView; };
  addDocTemplate(std::make_unique<SingleDocumentTemplate>(
    IDR_MAINFRAME, stringTable().text(IDR_MAINFRAME),
    FrameResources{mainMenu(), mainAccelerators(), resourceIcon(IDR_MAINFRAME)}, classes));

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

CAboutDlg::CAboutDlg(QWidget* parent) : ModalDialog(aboutBoxTemplate(), parent) {}
