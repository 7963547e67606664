#include "OndalumeView.h"

#include "CommandProgress.h"
#include "Ondalume.h"
#include "Recording.h"
#include "DesktopRenderSurface.h"
#include "Resource.h"
#include "BuildScene.h"
#include "Grid.h"
#include "OutputTarget.h"
#include "DataSet.h"
#include "RecordingFiles.h"
#include "RunSummary.h"
#include "MovieNeeds.h"
#include "RecordPlan.h"
#include "Recorder.h"
#include "Sequences.h"
#include "StoryPresentation.h"
#include "PresentationPage.h"
#include "SlideDeck.h"
#include "framework/FrameWindow.h"
#include "framework/StatusBar.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

namespace {
// Drops the pointer's and the keyboard's input to the application: a click
// or a key made while a command runs is not kept for after it.
class InputSwallower : public QObject {
protected:
  bool eventFilter(QObject*, QEvent* event) override
  {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
      return true;
    default:
      return false;
    }
  }
};

// A command under way: the buttons are disabled, the status bar follows
// the movies written across its whole width (the lock-key panes make room
// for it) and the panel is painted between frames. At its end the buttons
// are enabled again and the status bar is idle.
class CommandInProgress {
public:
  CommandInProgress(COndalumeView& view, int movies)
    : view_(view), progress_([this](const QString& text) { show(text); }, movies, view.movieCounts())
  {
    for (QPushButton* button : view_.findChildren<QPushButton*>())
      button->setEnabled(false);
    qApp->installEventFilter(&swallower_);
    view_.renderSurface().holdEvents(true);
    showIndicators(false);
    if (scene_) {
      previous_ = recorderOf(*scene_).observer;
      recorderOf(*scene_).observer = &progress_;
    }
  }

  ~CommandInProgress()
  {
    // "Start" makes the scene; a scene that was there keeps its observer.
    if (scene_ && view_.scene() == scene_)
      recorderOf(*scene_).observer = previous_;
    // What was typed or clicked meanwhile is read now and dropped.
    QCoreApplication::processEvents();
    view_.renderSurface().holdEvents(false);
    qApp->removeEventFilter(&swallower_);
    for (QPushButton* button : view_.findChildren<QPushButton*>())
      button->setEnabled(true);
    showIndicators(true);
    if (FrameWindow* frame = view_.parentFrame())
      frame->setIdleMessage();
  }

  // The movies the command has written whole.
  int moviesWritten() const { return progress_.moviesWritten(); }

  CommandInProgress(const CommandInProgress&) = delete;
  CommandInProgress& operator=(const CommandInProgress&) = delete;

private:
  void showIndicators(bool on)
  {
    if (FrameWindow* frame = view_.parentFrame())
      if (StatusBar* bar = frame->messageBar())
        bar->showIndicators(on);
  }

  void show(const QString& text)
  {
    if (FrameWindow* frame = view_.parentFrame())
      frame->setMessageText(text);
  }

  COndalumeView& view_;
  CommandProgress progress_;
  InputSwallower swallower_;
  Scene* scene_ = view_.scene();
  RecordingObserver* previous_ = nullptr;
};
}

COndalumeView::COndalumeView() : FormView(controlPanelTemplate()), operations_(programOperations())
{
  commands().on(IDC_START, [this] { OnStart(); });
  commands().on(IDC_DO_ALL, [this] { OnDoAll(); });
  for (const SequenceInfo& sequence : allSequences())
    commands().on(sequence.place.id, [this, &sequence] { OnSequence(sequence); });
}

COndalumeView::~COndalumeView()
{
  surface_.serve(nullptr);
}

PanelOperations COndalumeView::programOperations()
{
  return {[this] { startScene(); }, [this](const SequenceInfo& sequence) { runSequence(startedScene(), sequence); },
          [this] { writePresentation(); }};
}

namespace {
COndalumeApp* theApp()
{
  return dynamic_cast<COndalumeApp*>(Application::instance());
}

// The deck is written when the movies are those PowerPoint plays.
bool writesDeck(const Recorder& recorder)
{
  const COndalumeApp* app = theApp();
  return app && !app->deckFile.empty() && recorder.format == parseMovieFormat("mp4");
}

OutputTarget deckTarget()
{
  return {"the deck", ".pptx", "Deck"};
}
}

std::vector<std::string> COndalumeView::filesWritten() const
{
  const Recorder& recorder = recorderOf(startedScene());
  return filesWrittenInto(recorder.movieDirectoryName(), recorder.format, presentationPageName);
}

void COndalumeView::checkOutputs() const
{
  if (scene_)
    checkNoOutputIsAnInput(filesWritten(), inputs_, "choose another output directory in Settings");
}

void COndalumeView::writePresentation()
{
  const Recorder& recorder = recorderOf(startedScene());
  const std::string& dir = recorder.movieDirectoryName();
  if (recorder.format.playsInBrowser) {
    writePresentationPage(dir, recorder.format, counts_, words_);
    pageWritten_ = (std::filesystem::path(RunSummary::shownDirectory(dir)) / presentationPageName).string();
  }
  if (writesDeck(recorder)) {
    writePresentationDeck(dir, recorder.format, theApp()->deckFile, counts_, words_);
    deckWritten_ = theApp()->deckFile;
  }
}

std::string COndalumeView::outputDirectory() const
{
  const COndalumeApp* app = theApp();
  return RunSummary::shownDirectory(app ? app->outputDirectory : std::string());
}

std::optional<FrameSize> COndalumeView::sceneFrame() const
{
  if (!scene_)
    return std::nullopt;
  return sceneFrame_;
}

void COndalumeView::settingsChanged()
{
  const COndalumeApp* app = theApp();
  if (!scene_ || !app)
    return;
  Recorder& recorder = recorderOf(*scene_);
  recorder.setMovieDirectory(app->outputDirectory);
  try {
    checkFrameSize(sceneFrame_, app->recording.format);
    recorder.format = app->recording.format;
  } catch (const FrameSizeError&) {
    // The format comes with the size it was chosen with, at "Start".
  }
}

void COndalumeView::startScene()
{
  const COndalumeApp* app = theApp();
  RecordSettings settings;
  if (app)
    settings = app->recording;
  else
    settings.dataDirectory = defaultDataDirectory();
  if (scene_ && sceneFrame_ == settings.frame) {
    surface_.show();
    return;
  }
  const DataSet set = resolveDataSet("", settings.dataDirectory, settings.runFile, "");
  // The story first: a broken one is told before the scene is built.
  const Story* story = settings.storyFile.empty() ? nullptr : &useStory(settings.storyFile, set.run.run);
  // A scene of another size goes before the new one is built: the two
  // would hold the volumes twice.
  if (scene_) {
    surface_.serve(nullptr);
    scene_.reset();
  }
  scene_ = buildScene(set.run, surface_.surface(settings.frame), settings.frame);
  sceneFrame_ = settings.frame;
  counts_ = set.counts;
  sceneRun_ = set.run.run;
  words_ = wordsOf(set.run.run);
  inputs_ = inputPathsOf(set);
  if (story)
    takeStory(*story, settings.storyFile, sceneRun_);
  // The window is captioned by the talk the run makes.
  if (FrameWindow* frame = parentFrame())
    frame->setWindowTitle(QString::fromStdString(words_.title) + " - Ondalume");
  recorderOf(*scene_).format = settings.format;
  recorderOf(*scene_).setMovieDirectory(app ? app->outputDirectory : std::string());
  surface_.serve(scene_.get());
}

void COndalumeView::takeStory(const Story& story, const std::string& path, const RunDescription& run)
{
  counts_ = MovieCounts(run);
  words_.title = story.title;
  inputs_ = inputPathsOf(run);
  inputs_.push_back(path);
}

void COndalumeView::openStory(const std::string& path)
{
  run([this, &path] {
    COndalumeApp* app = theApp();
    const RunDescription runInUse =
      scene_ ? sceneRun_ : resolveDataSet("", app ? app->recording.dataDirectory : defaultDataDirectory(),
                                          app ? app->recording.runFile : std::string(), "").run.run;
    takeStory(useStory(path, runInUse), path, runInUse);
    if (app)
      app->recording.storyFile = path;
    if (FrameWindow* frame = parentFrame()) {
      frame->setWindowTitle(QString::fromStdString(words_.title) + " - Ondalume");
      frame->setMessageText(QString::fromStdString("\"Do all\" records the " + std::to_string(doAllMovies().size()) +
                                                   " shots of " + path));
    }
  });
}

Scene& COndalumeView::startedScene() const
{
  if (!scene_)
    throw SceneMissing();
  return *scene_;
}

void COndalumeView::onInitialUpdate()
{
  FormView::onInitialUpdate();
  if (FrameWindow* frame = parentFrame())
    frame->layout()->activate();
  resizeParentToFit();
}

bool COndalumeView::run(const std::function<void()>& command, int movies)
{
  // Qt paints while a command records: nothing may start another meanwhile.
  if (running_)
    return false;
  running_ = true;
  moviesWritten_ = 0;
  if (FrameWindow* frame = parentFrame())
    if (StatusBar* bar = frame->messageBar())
      bar->setToolTip(QString()); // the last report's
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    {
      CommandInProgress inProgress(*this, movies);
      command();
      moviesWritten_ = inProgress.moviesWritten();
    }
    running_ = false;
    QApplication::restoreOverrideCursor();
    return true;
  } catch (const SceneMissing&) {
    running_ = false;
    QApplication::restoreOverrideCursor();
    if (FrameWindow* frame = parentFrame())
      frame->setMessageText("Press \"Start\" first: there is no scene yet.");
  } catch (const std::exception& e) {
    running_ = false;
    if (scene_)
      abandonMovie(*scene_);
    QApplication::restoreOverrideCursor();
    QMessageBox::warning(this, "Ondalume", e.what());
  }
  return false;
}

void COndalumeView::OnStart()
{
  run(operations_.start);
}

void COndalumeView::OnSequence(const SequenceInfo& sequence)
{
  run([this, &sequence] {
    // A sequence whose movies the run does not save enough for is refused
    // with the reason, before anything is drawn.
    if (scene_) {
      std::vector<MovieOfSequence> movies;
      for (const MovieFile& movie : sequence.movies)
        movies.push_back({&sequence, &movie});
      const std::vector<MovieLeftOut> unmade = moviesLeftOut(sceneRun_, movies);
      if (!unmade.empty()) {
        std::string reasons;
        for (const std::string& line : leftOutLines(sceneRun_, unmade))
          reasons += "\n" + line;
        throw std::runtime_error("The run cannot make " + sequence.button + ":" + reasons);
      }
    }
    checkOutputs();
    operations_.play(sequence);
  });
}

void COndalumeView::OnDoAll()
{
  pageWritten_.clear();
  deckWritten_.clear();
  const bool done = run(
    [this] {
      // What is written, the deck's place too, is checked before anything
      // is recorded, as the command line checks it: a deck refused after
      // the movies would leave the talk without it.
      checkOutputs();
      if (scene_ && writesDeck(recorderOf(*scene_))) {
        std::vector<std::string> taken = inputs_;
        const std::vector<std::string> written = filesWritten();
        taken.insert(taken.end(), written.begin(), written.end());
        checkOutputTarget(theApp()->deckFile, deckTarget(), taken);
      }
      playDoAll();
      if (operations_.present)
        operations_.present();
    },
    int(scene_ ? moviesMade(sceneRun_, doAllMovies()).size() : doAllMovies().size()));
  if (done)
    reportDoAll();
}

void COndalumeView::playDoAll()
{
  leftOut_.clear();
  const std::vector<MovieLeftOut> unmade =
    scene_ ? moviesLeftOut(sceneRun_, doAllMovies()) : std::vector<MovieLeftOut>();
  if (unmade.empty()) {
    for (const SequenceInfo* sequence : doAllSequences())
      operations_.play(*sequence);
    return;
  }
  // As the command line does: the movies the run can make, each as "Do
  // all" makes it, the others played dry so that the scene they leave is
  // the one the next movie starts from.
  leftOut_ = leftOutLines(sceneRun_, unmade);
  std::set<std::string> made;
  for (const MovieOfSequence& m : moviesMade(sceneRun_, doAllMovies()))
    made.insert(m.movie->name);
  const RecordRun replay = replayRun(doAllSequences(), made);
  Recorder& recorder = recorderOf(*scene_);
  recorder.writeOnly(replay.written, replay.handOvers, replay.liveAtStart);
  struct WriteAllAfter {
    Recorder& recorder;
    ~WriteAllAfter() { recorder.writeAll(); }
  } writeAllAfter{recorder};
  for (const SequenceInfo* sequence : replay.sequences)
    operations_.play(*sequence);
}

void COndalumeView::reportDoAll()
{
  const std::string dir = outputDirectory();
  RunSummary summary;
  for (int i = 0; i < moviesWritten_; ++i)
    summary.movieWritten(dir);
  if (!pageWritten_.empty())
    summary.written(dir, "open " + pageWritten_ + " to present");
  if (!deckWritten_.empty())
    summary.written(dir, "the deck " + deckWritten_);
  QStringList lines;
  for (const std::string& line : summary.lines())
    lines << QString::fromStdString(line);
  for (const std::string& line : leftOut_)
    lines << QString::fromStdString("left out: " + line);
  doAllReport_ = lines.join('\n');

  // The status bar keeps it until the next message; the box shows it whole
  // and leaves the panel free.
  if (FrameWindow* frame = parentFrame()) {
    frame->setMessageText(doAllReport_);
    if (StatusBar* bar = frame->messageBar())
      bar->setToolTip(doAllReport_);
  }
  if (reportBox_)
    reportBox_->close();
  auto* box = new QMessageBox(QMessageBox::Information, "Ondalume", doAllReport_, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse);
  reportBox_ = box;
  box->show();
}
