// The application object and the About box.
#pragma once

#include "framework/Application.h"
#include "framework/ModalDialog.h"

#include <string>

class COndalumeApp : public Application {
public:
  COndalumeApp();

  void OnAppAbout();

  // Where "Start" reads the simulation's files: --data, or the build's
  // default.
  std::string dataDirectory;

protected:
  bool initInstance() override;

private:
  void applyMovieFormatSetting();
};

class CAboutDlg : public ModalDialog {
public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
