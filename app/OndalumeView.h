// The control panel: "Start", "Do all" and one button per sequence of the
// presentation table, each running its operation to its end on the scene
// that the panel owns.
#pragma once

#include "DesktopRenderSurface.h"
#include "BuildScene.h"
#include "PresentationPage.h"
#include "RunDescription.h"
#include "Sequences.h"
#include "Story.h"
#include "framework/FormView.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>


// What the buttons run: the program's make and play the panel's scene; a
// test may put its own in their place.
struct PanelOperations {
  std::function<void()> start;                   // "Start"
  std::function<void(const SequenceInfo&)> play; // a sequence's button
  std::function<void()> present = nullptr;       // after "Do all": the page and the deck, if any
};

class COndalumeView : public FormView {
public:
  COndalumeView();
  ~COndalumeView() override;

  void onInitialUpdate() override;

  void OnStart();
  void OnDoAll();
  // The sequences of "Do all", writing the movies the run can make.
  void playDoAll();
  void OnSequence(const SequenceInfo& sequence);

  PanelOperations& operations() { return operations_; }
  PanelOperations programOperations();

  // Whether a command is running now.
  bool busy() const { return running_; }
  // The size the scene is drawn at, once "Start" has made it.
  std::optional<FrameSize> sceneFrame() const;
  // The application's settings changed: the format and the output
  // directory apply to the scene at once (the format only if the scene's
  // size suits it), a new frame size at the next "Start".
  void settingsChanged();
  // Tells the story of the file over the run (the scene's, else the one
  // "Start" reads): "Do all", the page and the deck are its shots from
  // then on. A story that cannot be read is shown in a message box and
  // the shots stay as they were.
  void openStory(const std::string& path);

  // What the last "Do all" wrote and where, as the status bar and the box
  // after it tell: "19 movies in /talk; open /talk/index.html to present;
  // the deck /talk/talk.pptx". Empty before one ended.
  const QString& doAllReport() const { return doAllReport_; }
  // The box telling it, while it is open (it does not block the panel).
  QMessageBox* doAllReportBox() const { return reportBox_; }

  // The scene "Start" made, or null before it, and the frames and pictures
  // of the movies in its run (the built-in run's before it).
  Scene* scene() const { return scene_.get(); }
  const MovieCounts& movieCounts() const { return counts_; }
  DesktopRenderSurface& renderSurface() { return surface_; }

private:
  // Runs a command with its progress in the status bar (movies: how many
  // it writes when "movie n of movies" is worth showing, else 0); a
  // command needing the scene before "Start" is refused in the status bar,
  // and any other failure is shown in a message box.
  // True when the command ran to its end.
  bool run(const std::function<void()>& command, int movies = 0);

  // Builds the scene from the application's data directory, or shows its
  // window again when there is one of the size chosen (a scene of another
  // size is replaced).
  void startScene();
  // The story in use (StoryPresentation.h), read from path over the run:
  // the movies counted, the talk's title and the files not to be written
  // over.
  void takeStory(const Story& story, const std::string& path, const RunDescription& run);
  Scene& startedScene() const;
  // The presentation page over the movies "Do all" wrote, when browsers
  // play their format, and the deck of the Settings/Deck setting when
  // PowerPoint does.
  void writePresentation();
  // Every file the scene's recording may write in its directory, and
  // OutputError when one of them is one of the run's files (no scene:
  // nothing to tell).
  std::vector<std::string> filesWritten() const;
  void checkOutputs() const;
  // Where the movies go: the Settings/OutputDirectory setting, or the
  // working directory; shown absolute.
  std::string outputDirectory() const;
  void reportDoAll();

  bool running_ = false;
  int moviesWritten_ = 0; // by the last command
  // What "Do all"'s presentation wrote beside the movies.
  std::string pageWritten_, deckWritten_;
  QString doAllReport_;
  std::vector<std::string> leftOut_; // the movies the last "Do all" could not make, and why
  QPointer<QMessageBox> reportBox_;
  DesktopRenderSurface surface_;
  ScenePtr scene_;
  FrameSize sceneFrame_ = defaultFrameSize; // of scene_
  MovieCounts counts_; // of the scene's run
  RunDescription sceneRun_; // what it saved tells which movies it can make
  PresentationWords words_; // the run's title and slide titles, for the page and the deck
  std::vector<std::string> inputs_; // the files of the scene's run, never written over
  PanelOperations operations_;
};
