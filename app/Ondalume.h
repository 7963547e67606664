// The application object and the About box.
#pragma once

#include "framework/Application.h"
#include "framework/ModalDialog.h"

#include "FrameSize.h"
#include "MovieFormat.h"

#include <optional>
#include <string>

class COndalumeApp : public Application {
public:
  COndalumeApp();

  void OnAppAbout();

  // Where "Start" reads the simulation's files: --data, or the build's
  // default.
  std::string dataDirectory;
  // The run file (--run); empty: the data directory's run.toml or the
  // defaults.
  std::string runFile;
  // The format the panel records in: --format, else the saved setting,
  // else the default.
  std::optional<MovieFormat> chosenFormat;
  MovieFormat movieFormat() const { return chosenFormat.value_or(defaultMovieFormat()); }
  // Settings/Deck: the PowerPoint deck "Do all" writes when the format is
  // mp4 (beside the page); empty for none.
  std::string deckFile;
  // The size of the render window and the movies: --size, else the saved
  // setting, else the default.
  std::optional<FrameSize> chosenFrameSize;
  FrameSize frameSize() const { return chosenFrameSize.value_or(defaultFrameSize); }

protected:
  bool initInstance() override;

private:
  void applyMovieFormatSetting();
  void applyFrameSizeSetting();
};

class CAboutDlg : public ModalDialog {
public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};
