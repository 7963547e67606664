// The application object and the About box.
#pragma once

#include "framework/Application.h"
#include "framework/ModalDialog.h"

#include "RecordSettings.h"
#include "SettingsDlg.h"

#include <string>

class COndalumeApp : public Application {
public:
  COndalumeApp();

  void OnAppAbout();
  // The Settings dialog; OK stores and applies what it sets.
  void OnSettings();
  // File > Open Story...: the story chosen is told over the run in use.
  void OnOpenStory();

  // Where "Start" reads the simulation's files (--data, or the build's
  // default) and its run file (--run; empty: the data directory's run.toml
  // or the defaults); the format the panel records in and the size of the
  // render window and the movies: --format and --size, else the saved
  // settings, else the defaults.
  RecordSettings recording;
  MovieFormat movieFormat() const { return recording.format; }
  FrameSize frameSize() const { return recording.frame; }
  // Settings/Deck: the PowerPoint deck "Do all" writes when the format is
  // mp4 (beside the page); empty for none.
  std::string deckFile;
  // Settings/OutputDirectory: where the panel's movies, the page and the
  // deck's movies are written; empty for the working directory.
  std::string outputDirectory;

  // What the Settings dialog shows: the settings in use.
  DesktopSettings desktopSettings() const;
  // Stores the settings (Settings/MovieFormat, FrameSize, Deck and
  // OutputDirectory) and applies them to the panel: the format, deck and
  // directory at once, the size from the next "Start" when the scene is
  // already drawn.
  void applySettings(const DesktopSettings& settings);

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
