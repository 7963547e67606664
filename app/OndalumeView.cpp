#include "OndalumeView.h"

#include "CommandProgress.h"
#include "Recording.h"
#include "RenderWindowSurface.h"
#include "Resource.h"
#include "Scene.h"
#include "Sequences.h"
#include "framework/FrameWindow.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>

#include <stdexcept>
#include <utility>

PanelOperations programOperations()
{
  return {buildScene,       recordStateOverview,         recordBasinLocation, recordBasinRotation,
          recordSurfaceSpeed, recordDepthSweep, recordSurfaceSpeedContinued, recordPreRotation,
          recordZoomIn,     recordZoomAndTime};
}

PanelOperations& panelOperations()
{
  static PanelOperations operations = programOperations();
  return operations;
}

namespace {
// The panel's operation that plays a sequence of the presentation.
const std::function<void()>& operationOf(const PanelOperations& operations, const SequenceInfo& sequence)
{
  const std::pair<void (*)(), const std::function<void()>*> byRun[] = {
    {recordStateOverview, &operations.recordStateOverview},
    {recordBasinLocation, &operations.recordBasinLocation},
    {recordBasinRotation, &operations.recordBasinRotation},
    {recordSurfaceSpeed, &operations.recordSurfaceSpeed},
    {recordDepthSweep, &operations.recordDepthSweep},
    {recordSurfaceSpeedContinued, &operations.recordSurfaceSpeedContinued},
    {recordPreRotation, &operations.recordPreRotation},
    {recordZoomIn, &operations.recordZoomIn},
    {recordZoomAndTime, &operations.recordZoomAndTime},
  };
  for (const auto& [run, operation] : byRun)
    if (run == sequence.run)
      return *operation;
  throw std::logic_error("no panel operation plays " + sequence.name);
}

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
// the movies written and the panel is painted between frames. At its end
// the buttons are enabled again and the status bar is idle.
class CommandInProgress {
public:
  CommandInProgress(FormView& view, int movies)
    : view_(view), progress_([this](const QString& text) { show(text); }, movies)
  {
    for (QPushButton* button : view_.findChildren<QPushButton*>())
      button->setEnabled(false);
    qApp->installEventFilter(&swallower_);
    holdRenderWindowEvents(true);
    if (scene_) {
      previous_ = scene_->recorder->observer;
      scene_->recorder->observer = &progress_;
    }
  }

  ~CommandInProgress()
  {
    // "Start" makes the scene; a scene that was there keeps its observer.
    if (scene_ && currentScene() == scene_)
      scene_->recorder->observer = previous_;
    // What was typed or clicked meanwhile is read now and dropped.
    QCoreApplication::processEvents();
    holdRenderWindowEvents(false);
    qApp->removeEventFilter(&swallower_);
    for (QPushButton* button : view_.findChildren<QPushButton*>())
      button->setEnabled(true);
    if (FrameWindow* frame = view_.parentFrame())
      frame->setIdleMessage();
  }

  CommandInProgress(const CommandInProgress&) = delete;
  CommandInProgress& operator=(const CommandInProgress&) = delete;

private:
  void show(const QString& text)
  {
    if (FrameWindow* frame = view_.parentFrame())
      frame->setMessageText(text);
  }

  FormView& view_;
  CommandProgress progress_;
  InputSwallower swallower_;
  Scene* scene_ = currentScene();
  RecordingObserver* previous_ = nullptr;
};
}

COndalumeView::COndalumeView() : FormView(controlPanelTemplate())
{
  const std::pair<int, void (COndalumeView::*)()> messageMap[] = {
    {IDC_BASIN_VIDEO, &COndalumeView::OnBasinVideo},
    {IDC_START, &COndalumeView::OnStart},
    {IDC_ZOOM_IN_VIDEO, &COndalumeView::OnZoomInVideo},
    {IDC_SPEED_VIDEO, &COndalumeView::OnSpeedVideo},
    {IDC_PRE_ROTATION, &COndalumeView::OnPreRotation},
    {IDC_ZOOM_TIME, &COndalumeView::OnZoomTime},
    {IDC_MODIFICATION1, &COndalumeView::OnModification1},
    {IDC_PREV_VIDEO, &COndalumeView::OnPrevVideo},
    {IDC_SPEED_VIDEO2, &COndalumeView::OnSpeedVideo2},
    {IDC_DO_ALL, &COndalumeView::OnDoAll},
    {IDC_PREV_VIDEO2, &COndalumeView::OnPrevVideo2},
  };
  for (auto [id, handler] : messageMap)
    commands().on(id, [this, handler = handler] { (this->*handler)(); });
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
    abandonMovie();
    QApplication::restoreOverrideCursor();
    QMessageBox::warning(this, "Ondalume", e.what());
  }
}

void COndalumeView::OnBasinVideo() { run(panelOperations().recordBasinRotation); }
void COndalumeView::OnStart() { run(panelOperations().buildScene); }
void COndalumeView::OnZoomInVideo() { run(panelOperations().recordZoomIn); }
void COndalumeView::OnSpeedVideo() { run(panelOperations().recordSurfaceSpeed); }
void COndalumeView::OnPreRotation() { run(panelOperations().recordPreRotation); }
void COndalumeView::OnZoomTime() { run(panelOperations().recordZoomAndTime); }
void COndalumeView::OnModification1() { run(panelOperations().recordDepthSweep); }
void COndalumeView::OnPrevVideo() { run(panelOperations().recordStateOverview); }
void COndalumeView::OnSpeedVideo2() { run(panelOperations().recordSurfaceSpeedContinued); }
void COndalumeView::OnPrevVideo2() { run(panelOperations().recordBasinLocation); }

void COndalumeView::OnDoAll()
{
  run(
    [] {
      const PanelOperations& operations = panelOperations();
      for (const SequenceInfo* sequence : doAllSequences())
        operationOf(operations, *sequence)();
    },
    int(doAllMovies().size()));
}
