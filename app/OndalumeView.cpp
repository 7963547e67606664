#include "OndalumeView.h"

#include "Recording.h"
#include "Resource.h"
#include "Scene.h"
#include "Sequences.h"
#include "framework/FrameWindow.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>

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

void COndalumeView::run(const std::function<void()>& command)
{
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    command();
    QApplication::restoreOverrideCursor();
  } catch (const SceneMissing&) {
    QApplication::restoreOverrideCursor();
    if (FrameWindow* frame = parentFrame())
      frame->setMessageText("Press \"Start\" first: there is no scene yet.");
  } catch (const std::exception& e) {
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
  run([] {
    const PanelOperations& operations = panelOperations();
    for (const SequenceInfo* sequence : doAllSequences())
      operationOf(operations, *sequence)();
  });
}
