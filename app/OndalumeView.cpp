#include "OndalumeView.h"

#include "Recording.h"
#include "Resource.h"
#include "Scene.h"
#include "Sequences.h"
#include "framework/FrameWindow.h"

#include <QApplication>
#include <QLayout>
#include <QMessageBox>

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
    operations.recordStateOverview();
    operations.recordBasinRotation();
    operations.recordSurfaceSpeed();
    operations.recordDepthSweep();
    operations.recordSurfaceSpeedContinued();
    operations.recordPreRotation();
    operations.recordZoomIn();
    operations.recordZoomAndTime();
  });
}
