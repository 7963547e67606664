// The Settings dialog: the format and size of the movies the panel
// records, the PowerPoint deck "Do all" writes and the directory it writes
// into. OK checks what was entered, as the command line checks its
// options, and shows what is wrong in the dialog itself; the dialog ends
// only on settings that can be recorded.
#pragma once

#include "FrameSize.h"
#include "MovieFormat.h"
#include "framework/ModalDialog.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;

// What the dialog sets, as the settings store it.
struct DesktopSettings {
  MovieFormat format = defaultMovieFormat();
  FrameSize frame = defaultFrameSize;
  std::string deck;            // absolute; empty: no deck
  std::string outputDirectory; // absolute; empty: the working directory
};

// A field of the dialog that cannot be taken: the message says why.
class SettingsError : public std::runtime_error {
public:
  SettingsError(int control, const std::string& message) : std::runtime_error(message), control(control) {}
  int control; // the field's control id
};

// The fields as entered, checked: the size as --size is for the format,
// the deck as --deck is (empty for none), the output directory as --output
// is (empty: the working directory). Relative names are taken from the
// working directory and kept absolute. Throws SettingsError.
DesktopSettings checkedSettings(const std::string& formatName, const std::string& frameSize,
                                const std::string& deck, const std::string& outputDirectory);

class CSettingsDlg : public ModalDialog {
public:
  // current: what the panel records with now. sceneFrame: the size the
  // scene is drawn at, when "Start" has made it (a new size waits for the
  // next "Start").
  CSettingsDlg(const DesktopSettings& current, std::optional<FrameSize> sceneFrame, QWidget* parent = nullptr);

  // After OK: what was entered, checked.
  const DesktopSettings& settings() const { return settings_; }

  // The file and directory choosers; a test puts its own answers here.
  // Each gets the field's text and returns the choice, empty when cancelled.
  std::function<QString(const QString&)> chooseDeck;
  std::function<QString(const QString&)> chooseDirectory;

  QComboBox* formatList() const;
  QLineEdit* sizeEdit() const;
  QLineEdit* deckEdit() const;
  QLineEdit* directoryEdit() const;
  // Where a field's error is shown; empty while all is well.
  QLabel* errorLabel() const;
  QLabel* sizeNote() const;

protected:
  void onButton(int id) override;

private:

  DesktopSettings settings_;
  std::optional<FrameSize> sceneFrame_;
};
