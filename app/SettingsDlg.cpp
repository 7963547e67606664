#include "SettingsDlg.h"

#include "OutputTarget.h"
#include "PresentationPage.h"
#include "Resource.h"
#include "framework/CommandIds.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>

#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
// Empty has to stay empty, since it has a meaning of its own: no deck, or the working directory.
// Other paths are tidied as text, without resolving links: from /home/a, "../b/./c.pptx" becomes
// /home/b/c.pptx.
std::string absolute(const std::string& path)
{
  return path.empty() ? path : fs::absolute(path).lexically_normal().string();
}

std::string trimmed(const std::string& text)
{
  return QString::fromStdString(text).trimmed().toStdString();
}
}

// The order of the checks matters: the size is judged against the format and the deck against the
// output directory, so the format and the directory come first.
DesktopSettings checkedSettings(const std::string& formatName, const std::string& frameSize, const std::string& deck,
                                const std::string& outputDirectory)
{
  DesktopSettings checked;
  try {
    checked.format = parseMovieFormat(formatName);
  } catch (const std::exception& e) {
    throw SettingsError(IDC_MOVIE_FORMAT, std::string("Movie format: ") + e.what());
  }

  const std::string size = trimmed(frameSize);
  try {
    checked.frame = parseFrameSize(size);
    checkFrameSize(checked.frame, checked.format);
  } catch (const FrameSizeError& e) {
    // An empty entry is shown as '' so that the message still has something between "Frame size"
    // and the colon.
    throw SettingsError(IDC_FRAME_SIZE, "Frame size " + (size.empty() ? std::string("''") : size) + ": " + e.what());
  }

  // The directory first: the deck may not be one of the files written there.
  checked.outputDirectory = absolute(trimmed(outputDirectory));
  try {
    checkOutputDirectory(checked.outputDirectory);
  } catch (const std::exception& e) {
    throw SettingsError(IDC_OUTPUT_DIRECTORY, std::string("Output directory: ") + e.what());
  }

  checked.deck = absolute(trimmed(deck));
  if (!checked.deck.empty()) {
    // An empty directory stands for the working directory, so the page's full name is built from
    // that; otherwise a deck with the same name as the page would not be compared with the right
    // file.
    const fs::path written = checked.outputDirectory.empty() ? fs::current_path() : fs::path(checked.outputDirectory);
    try {
      checkOutputTarget(checked.deck, {"the deck", ".pptx", "Deck"}, {(written / presentationPageName).string()});
    } catch (const std::exception& e) {
      throw SettingsError(IDC_DECK, e.what());
    }
  }
  return checked;
}

CSettingsDlg::CSettingsDlg(const DesktopSettings& current, std::optional<FrameSize> sceneFrame, QWidget* parent)
  : ModalDialog(settingsDialogTemplate(), parent), settings_(current), sceneFrame_(sceneFrame)
{
  chooseDeck = [this](const QString& now) {
    // Choosing a name writes nothing yet, so the file dialog does not ask about overwriting.
    return QFileDialog::getSaveFileName(this, "Deck", now, "PowerPoint deck (*.pptx)", nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };
  chooseDirectory = [this](const QString& now) {
    return QFileDialog::getExistingDirectory(this, "Output directory", now.isEmpty() ? QDir::currentPath() : now);
  };

  QComboBox* formats = formatList();
  formats->clear();
  for (const MovieFormat& format : movieFormats()) {
    // The item shows a descriptive text but carries the bare format name as its data. onButton
    // reads the data, so the shown text can change without upsetting parseMovieFormat.
    formats->addItem(QString::fromStdString(format.name + " \u2013 " + format.codecTitle + ", " + format.container),
                     QString::fromStdString(format.name));
    // The item just added is the last one, at count() - 1. If no format equals the current one,
    // the first item stays selected.
    if (format == current.format)
      formats->setCurrentIndex(formats->count() - 1);
  }
  sizeEdit()->setText(QString::fromStdString(frameSizeText(current.frame)));
  deckEdit()->setText(QString::fromStdString(current.deck));
  deckEdit()->setPlaceholderText("none");
  directoryEdit()->setText(QString::fromStdString(current.outputDirectory));
  directoryEdit()->setPlaceholderText(QDir::currentPath() + " (the working directory)");

  // The fields in their order, then OK and Cancel; the format first.
  setTabOrder(control(IDC_OUTPUT_BROWSE), control(ids::buttonOk));
  setTabOrder(control(ids::buttonOk), control(ids::buttonCancel));
  formats->setFocus();

  errorLabel()->setWordWrap(true);
  errorLabel()->setStyleSheet("color: #b00000");
  errorLabel()->clear();
  sizeNote()->setWordWrap(true);
  if (sceneFrame_)
    sizeNote()->setText(QString("The scene is drawn at %1: a new size is drawn from the next \"Start\".")
                          .arg(QString::fromStdString(frameSizeText(*sceneFrame_))));
  else
    sizeNote()->setText("\"Start\" draws the scene at this size.");
}

QComboBox* CSettingsDlg::formatList() const
{
  // The cast gives null when the control is of another class, so the template's row must keep its
  // kind; the getters below depend on their rows in the same way.
  return qobject_cast<QComboBox*>(control(IDC_MOVIE_FORMAT));
}

QLineEdit* CSettingsDlg::sizeEdit() const
{
  return qobject_cast<QLineEdit*>(control(IDC_FRAME_SIZE));
}

QLineEdit* CSettingsDlg::deckEdit() const
{
  return qobject_cast<QLineEdit*>(control(IDC_DECK));
}

QLineEdit* CSettingsDlg::directoryEdit() const
{
  return qobject_cast<QLineEdit*>(control(IDC_OUTPUT_DIRECTORY));
}

QLabel* CSettingsDlg::errorLabel() const
{
  return qobject_cast<QLabel*>(control(IDC_SETTINGS_ERROR));
}

QLabel* CSettingsDlg::sizeNote() const
{
  return qobject_cast<QLabel*>(control(IDC_SIZE_NOTE));
}

void CSettingsDlg::onButton(int id)
{
  switch (id) {
  case IDC_DECK_BROWSE: {
    const QString chosen = chooseDeck(deckEdit()->text());
    // An empty answer means cancelled and leaves the field alone. The ending is added unless
    // present in either case: "talk" becomes "talk.pptx", "TALK.PPTX" stays, and "talk.ppt"
    // becomes "talk.ppt.pptx".
    if (!chosen.isEmpty())
      deckEdit()->setText(chosen.endsWith(".pptx", Qt::CaseInsensitive) ? chosen : chosen + ".pptx");
    return;
  }
  case IDC_OUTPUT_BROWSE: {
    const QString chosen = chooseDirectory(directoryEdit()->text());
    if (!chosen.isEmpty())
      directoryEdit()->setText(chosen);
    return;
  }
  case ids::buttonOk:
    try {
      // If the check throws, the assignment does not take place and settings_ keeps its old value.
      settings_ = checkedSettings(formatList()->currentData().toString().toStdString(),
                                  sizeEdit()->text().toStdString(), deckEdit()->text().toStdString(),
                                  directoryEdit()->text().toStdString());
    } catch (const SettingsError& e) {
      errorLabel()->setText(QString::fromStdString(e.what()));
      if (QWidget* field = control(e.control)) {
        field->setFocus();
        // The format list can take the focus but has no text to select, hence the second cast.
        if (auto* edit = qobject_cast<QLineEdit*>(field))
          edit->selectAll();
      }
      // Returning without endDialog keeps the dialog open with the entries as typed.
      return;
    }
    endDialog(id);
    return;
  default:
    endDialog(id);
  }
}
