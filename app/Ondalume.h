// The application object and the About box.
#pragma once

#include "framework/Application.h"
#include "framework/ModalDialog.h"

class COndalumeApp : public Application {
public:
  COndalumeApp();

  void OnAppAbout();

protected:
  bool initInstance() override;

private:
  void applyMovieFormatSetting();
};

class CAboutDlg : public ModalDialog {
public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
