#include "OndalumeView.h"

#include "CommandProgress.h"
#include "Ondalume.h"
#include "Recording.h"
#include "RenderWindowSurface.h"
#include "Resource.h"
#include "BuildScene.h"
#include "Grid.h"
#include "RecordRequest.h"
#include "Sequences.h"
#include "PresentationPage.h"
#include "SlideDeck.h"
#include "framework/FrameWindow.h"
#include "framework/StatusBar.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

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

void COndalumeView::writePresentation()
{
  const Recorder& recorder = recorderOf(startedScene());
  const std::string& dir = recorder.movieDirectoryName();
  if (recorder.format.playsInBrowser)
    writePresentationPage(dir, recorder.format, counts_);
  auto* app = dynamic_cast<COndalumeApp*>(Application::instance());
  if (app && !app->deckFile.empty() && recorder.format == parseMovieFormat("mp4"))
    writePresentationDeck(dir, recorder.format, app->deckFile, counts_);
}

void COndalumeView::startScene()
{
  if (scene_) {
    surface_.show();
    return;
  }
  auto* app = dynamic_cast<COndalumeApp*>(Application::instance());
  RecordSettings settings;
  if (app)
    settings = app->recording;
  else
    settings.dataDirectory = defaultDataDirectory();
  const DataSet set = resolveDataSet("", settings.dataDirectory, settings.runFile, "");
  scene_ = buildScene(set.run, surface_.surface(), settings.frame);
  counts_ = set.counts;
  recorderOf(*scene_).format = settings.format;
  surface_.serve(scene_.get());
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

void COndalumeView::run(const std::function<void()>& command, int movies)
{
  // Qt paints while a command records: nothing may start another meanwhile.
  if (running_)
    return;
  running_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    {
      CommandInProgress inProgress(*this, movies);
      command();
    }
    running_ = false;
    QApplication::restoreOverrideCursor();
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
}

void COndalumeView::OnStart()
{
  run(operations_.start);
}

void COndalumeView::OnSequence(const SequenceInfo& sequence)
{
  run([this, &sequence] { operations_.play(sequence); });
}

void COndalumeView::OnDoAll()
{
  run(
    [this] {
      for (const SequenceInfo* sequence : doAllSequences())
        operations_.play(*sequence);
      if (operations_.present)
        operations_.present();
    },
    int(doAllMovies().size()));
}
