#include "Scene.h"

#include "BasinSurface.h"
#include "ColourMaps.h"
#include "Grid.h"
#include "InputCheck.h"
#include "RunFile.h"
#include "SavedData.h"
#include "vtkOndalumeImageMapToColors.h"
#include "vtkOndalumeSheetTexture.h"
#include "vtkOndalumeLegendBar.h"
#include "vtkOndalumeRenderer.h"
#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeSliceImage.h"
#include "vtkOndalumeSliceMapper.h"
#include "VolumeBuffers.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <memory>

#include <vtkAppendPolyData.h>
#include <vtkCoordinate.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>

namespace {
void placeNormalized(vtkCoordinate* coordinate, double x, double y)
{
  coordinate->SetCoordinateSystemToNormalizedViewport();
  coordinate->SetValue(x, y);
}
} // namespace

// A sheet cut from the volume, drawn as one quad under a texture of its
// samples' colours. Drawn sample by sample, its 280,000 quads cost the
// rasteriser eight times as much for the same picture: the colour table
// is applied to the samples either way, and the texture is interpolated
// linearly between their centres as the colours of the quads' corners were.
Ptr<vtkOndalumeSliceGeometryFilter> newSheet(vtkAlgorithm* volume, vtkLookupTable* lut, vtkActor* actor)
{
  auto slice = Ptr<vtkOndalumeSliceGeometryFilter>::New();
  slice->SetInputConnection(volume->GetOutputPort());
  slice->OutputTexturedQuadOn();
  auto samples = Ptr<vtkOndalumeSliceImage>::New();
  samples->SetInputConnection(volume->GetOutputPort());
  samples->SetSlice(slice);
  auto colours = Ptr<vtkOndalumeImageMapToColors>::New();
  colours->SetInputConnection(samples->GetOutputPort());
  colours->SetLookupTable(lut);
  // Four bytes a texel: the texture goes to the renderer as it is, where
  // three are widened texel by texel (five times the upload's time).
  colours->SetOutputFormatToRGBA();
  auto texture = Ptr<vtkOndalumeSheetTexture>::New();
  texture->SetInputConnection(colours->GetOutputPort());
  texture->InterpolateOn();
  texture->RepeatOff();
  texture->EdgeClampOn();
  actor->SetTexture(texture);
  return slice;
}

void placeBorder(vtkActor* border, const RunDescription& run)
{
  border->RotateX(180);
  border->RotateZ(-90);
  border->SetScale(run.borderScale[0], run.borderScale[1], 1);
  border->AddPosition(run.borderOffset[0], run.borderOffset[1], 0);
}

RenderSurface offScreenSurface()
{
  RenderSurface surface;
  surface.createWindow = [] {
    auto window = Ptr<vtkRenderWindow>::New();
    window->SetOffScreenRendering(1);
    // Nothing shows it: its pictures are read from the buffer they are
    // drawn in, not copied to a display buffer after each.
    window->SwapBuffersOff();
    return window;
  };
  surface.createInteractor = [] { return Ptr<vtkRenderWindowInteractor>::New(); };
  return surface;
}

vtkSmartPointer<vtkWindowToImageFilter> newPictureGrabber(vtkRenderWindow* window)
{
  auto grabber = Ptr<vtkWindowToImageFilter>::New();
  grabber->SetInput(window);
  grabber->ShouldRerenderOff();
  grabber->ReadFrontBufferOff();
  return grabber;
}

double timeBarStart(const RunDescription& run)
{
  if (run.stepTimes.empty())
    return std::max(0, run.steps[0] - (run.steps[1] - run.steps[0])) * run.stepTime;
  return std::max(0.0, run.stepTimes[0] - (run.stepTimes[1] - run.stepTimes[0]));
}

std::string Scene::timeStepFile(int step) const
{
  return run.speedPath(run.savedStepIndex(step));
}

VolumeSource Scene::timeStepSource(int step) const
{
  return stepSource(run, run.savedStepIndex(step));
}

int Scene::scaled(int at624) const
{
  return int(at624 * scale() + 0.5);
}

double Scene::widthFraction(double at768) const
{
  // Exactly 1 when the frame has the default's proportions.
  const double widthPerHeight = double(long(defaultFrameSize.width) * frame.height) /
                                double(long(defaultFrameSize.height) * frame.width);
  return at768 * widthPerHeight;
}

void SceneDeleter::operator()(Scene* scene) const
{
  delete scene;
}

vtkRenderWindow* renderWindowOf(Scene& scene)
{
  return scene.renderWindow;
}

vtkRenderWindowInteractor* interactorOf(Scene& scene)
{
  return scene.interactor;
}

Recorder& recorderOf(Scene& scene)
{
  return *scene.recorder;
}

ScenePtr buildScene(const std::string& dataDirectory, const RenderSurface& surface, const FrameSize& frame)
{
  return buildScene(checkRun(loadRun(dataDirectory)), surface, frame);
}

ScenePtr buildScene(const CheckedRun& checked, const RenderSurface& surface, const FrameSize& frame)
{
  // The run's files were checked with the run and its border read then;
  // the mesh is read at its first use. A missing or damaged border or mesh
  // of the built-in run, which the check let through, is reported here
  // instead of drawn as an empty scene.
  const RunDescription& run = checked.run;
  for (const char* field : {"files.border", "files.mesh"})
    if (const std::string problem = checked.problemOf(field); !problem.empty())
      throw InputError(problem);
  const Ptr<vtkPolyData> border = checked.border;

  // The recording holds one volume at a time: the mesh until the basin is
  // made from it, later the time step a sheet sweeps through. Its memory is
  // made ready beside the first pictures. A run that saves no volume, or
  // volumes too large for a sweep to hold (vtkOndalumeSheetReader.h),
  // reads the mesh alone, once: into memory of its own, let go with the
  // mesh, and without the large pages of the pool, whose first touch costs
  // a large mesh several times as much on a virtual machine.
  const bool volumesHeld = !run.volumeStepList().empty() && sweepHoldsVolume(run.volumeBytes());
  if (volumesHeld)
    prepareVolumeBlocks(1, size_t(run.volumeBytes()));

  ScenePtr owned(new Scene);
  Scene& s = *owned;
  s.run = run;
  s.frame = frame;

  // Basin. The mesh and the full contour are let go once the surface drawn
  // is made from them (the release flags); the box outline needs only the
  // grid. A mesh larger than its budget is read and contoured in slabs
  // (BasinSurface.h). A run without a mesh draws no basin: its actor shows
  // an empty surface (no bounds, so the camera frames the box as before),
  // and its reader is never run.
  s.meshReader = Ptr<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(s.meshReader, run, run.meshLayout);
  if (run.hasMesh())
    s.meshReader->SetSource(run.meshSource());
  s.meshReader->SetPooledMemory(volumesHeld);
  gridRowsInFileOrder(s.meshReader);
  s.meshReader->ReleaseDataFlagOn();
  s.basinContour = Ptr<vtkFlyingEdges3D>::New();
  s.basinContour->SetValue(0, run.basinLevel);
  s.basinContour->ReleaseDataFlagOn();
  if (!run.hasMesh()) {
    const Ptr<vtkAppendPolyData> none = Ptr<vtkAppendPolyData>::New();
    none->AddInputData(Ptr<vtkPolyData>::New());
    s.basinSurface = none;
  } else if (const int slabCells = meshSlabCells(run, frame); slabCells > 0) {
    s.basinSurface = newSlabbedBasinSurface(s.meshReader, s.basinContour, run, frame, slabCells);
  } else {
    s.basinContour->SetInputConnection(s.meshReader->GetOutputPort());
    s.basinSurface = newBasinSurface(s.basinContour, run, frame);
  }
  s.basinMapper = Ptr<vtkPolyDataMapper>::New();
  s.basinMapper->SetInputConnection(s.basinSurface->GetOutputPort());
  s.basinMapper->ScalarVisibilityOff();
  s.basinActor = Ptr<vtkActor>::New();
  s.basinActor->SetMapper(s.basinMapper);

  // Border, placed into the grid's frame by its own transform. The file
  // was read and checked above; the producer hands it to the pipeline.
  s.borderReader = Ptr<vtkTrivialProducer>::New();
  s.borderReader->SetOutput(border);
  s.borderMapper = Ptr<vtkPolyDataMapper>::New();
  s.borderMapper->SetInputConnection(s.borderReader->GetOutputPort());
  s.borderActor = Ptr<vtkActor>::New();
  s.borderActor->SetMapper(s.borderMapper);
  placeBorder(s.borderActor, run);
  s.borderActor->GetProperty()->SetColor(1, 0, 0);
  s.borderActor->GetProperty()->SetLineWidth(float(s.scale()));

  // Speed colour scale.
  s.speedLut = Ptr<vtkLookupTable>::New();
  applyColourMap(s.speedLut, run.colours, run.speedRange, centimetresPerSecond(run.speedUnit));
  // A NaN speed shows as the bottom of the scale: VTK's default dark red
  // would read as a speed near the top.
  s.speedLut->SetNanColor(s.speedLut->GetTableValue(0));
  s.speedBar = Ptr<vtkOndalumeLegendBar>::New();
  s.speedBar->SetLookupTable(s.speedLut);
  const std::string speedTitle =
    run.speedUnit.empty() ? "Speed Magnitude (log scale)" : "Speed Magnitude (" + run.speedUnit + ", log scale)";
  s.speedBar->SetTitle(speedTitle.c_str());
  s.speedBar->SetOrientationToHorizontal();
  placeNormalized(s.speedBar->GetPositionCoordinate(), 0.05, 0.11);
  s.speedBar->SetWidth(0.9);
  s.speedBar->SetHeight(0.07);
  s.speedBar->SetTextPad(s.scaled(s.speedBar->GetTextPad()));

  // Speed pipeline: the sheet and the wall each read the plane they show
  // (the whole volume when they sweep through it); the wall's read feeds
  // its frame, too.
  s.speedReader = Ptr<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(s.speedReader, run, run.speedLayout);
  gridRowsInFileOrder(s.speedReader);
  s.surfaceReader = Ptr<vtkOndalumeSheetReader>::New();
  s.surfaceReader->SetVolumeReader(s.speedReader);
  s.surfaceActor = Ptr<vtkActor>::New();
  s.surfaceSlice = newSheet(s.surfaceReader, s.speedLut, s.surfaceActor);
  s.surfaceReader->SetSlice(s.surfaceSlice);
  s.surfaceSlice->SetExtent(0, run.last(0), 0, run.last(1), run.last(2), run.last(2));
  s.surfaceMapper = Ptr<vtkOndalumeSliceMapper>::New();
  s.surfaceMapper->SetInputConnection(s.surfaceSlice->GetOutputPort());
  s.surfaceMapper->SetLookupTable(s.speedLut);
  s.surfaceMapper->SetScalarRange(run.speedRange[0], run.speedRange[1]);
  s.surfaceMapper->ScalarVisibilityOn();
  s.surfaceActor->SetMapper(s.surfaceMapper);
  s.sectionActor = Ptr<vtkActor>::New();
  s.sectionReader = Ptr<vtkOndalumeSheetReader>::New();
  s.sectionReader->SetVolumeReader(s.speedReader);
  s.sectionSlice = newSheet(s.sectionReader, s.speedLut, s.sectionActor);
  s.sectionReader->SetSlice(s.sectionSlice);
  s.sectionSlice->SetExtent(0, 0, 0, run.last(1), 0, run.last(2));
  s.sectionMapper = Ptr<vtkOndalumeSliceMapper>::New();
  s.sectionMapper->SetInputConnection(s.sectionSlice->GetOutputPort());
  s.sectionMapper->SetLookupTable(s.speedLut);
  s.sectionMapper->SetScalarRange(run.speedRange[0], run.speedRange[1]);
  s.sectionMapper->ScalarVisibilityOn();
  s.sectionActor->SetMapper(s.sectionMapper);

  // Outlines.
  s.volumeOutline = Ptr<vtkOutlineSource>::New();
  s.volumeOutline->SetBounds(run.origin[0], run.origin[0] + run.last(0) * run.spacing, run.origin[1],
                             run.origin[1] + run.last(1) * run.spacing, run.origin[2],
                             run.origin[2] + run.last(2) * run.spacing);
  s.volumeOutlineMapper = Ptr<vtkPolyDataMapper>::New();
  s.volumeOutlineMapper->SetInputConnection(s.volumeOutline->GetOutputPort());
  s.volumeOutlineActor = Ptr<vtkActor>::New();
  s.volumeOutlineActor->SetMapper(s.volumeOutlineMapper);
  s.volumeOutlineActor->GetProperty()->SetColor(1, 1, 1);
  s.volumeOutlineActor->GetProperty()->SetLineWidth(float(s.scale()));
  s.sectionOutline = Ptr<vtkOutlineFilter>::New();
  s.sectionOutline->SetInputConnection(s.sectionSlice->GetOutputPort());
  s.sectionOutlineMapper = Ptr<vtkPolyDataMapper>::New();
  s.sectionOutlineMapper->SetInputConnection(s.sectionOutline->GetOutputPort());
  s.sectionOutlineActor = Ptr<vtkActor>::New();
  s.sectionOutlineActor->SetMapper(s.sectionOutlineMapper);
  s.sectionOutlineActor->GetProperty()->SetLineWidth(float(s.scale()));

  // Title.
  s.titleMapper = Ptr<vtkTextMapper>::New();
  s.titleMapper->SetInput("Sedimentary Basins");
  s.titleActor = Ptr<vtkActor2D>::New();
  s.titleActor->SetMapper(s.titleMapper);
  s.titleMapper->GetTextProperty()->SetFontSize(s.scaled(24));
  placeNormalized(s.titleActor->GetPositionCoordinate(), 0.4, 0.93);

  // Time bar: its entries are what the bar shows, so no Build(). It runs
  // from a stride before the first saved step (time 0 when the steps start
  // at their stride) to the last, in the run's time unit.
  const int timeEntries = timeEntriesPerStep * int(run.steps.size());
  s.timeLut = Ptr<vtkLookupTable>::New();
  s.timeLut->SetNumberOfTableValues(timeEntries);
  s.timeLut->SetRange(timeBarStart(run), run.timeOf(run.steps.size() - 1));
  for (int i = 0; i < timeEntries; ++i)
    s.timeLut->SetTableValue(i, 1, 1, 1, 1);
  s.timeBar = Ptr<vtkOndalumeLegendBar>::New();
  s.timeBar->SetLookupTable(s.timeLut);
  s.timeBar->SetTitle(run.timeUnit.empty() ? "Time" : ("Time (" + run.timeUnit + ")").c_str());
  s.timeBar->SetOrientationToHorizontal();
  s.timeBar->SetNumberOfLabels(11);
  // One swatch per entry (the bar's default is 64), so the bar shows
  // exactly the steps painted red.
  s.timeBar->SetMaximumNumberOfColors(timeEntries);
  placeNormalized(s.timeBar->GetPositionCoordinate(), 0.05, 0.03);
  s.timeBar->SetWidth(0.9);
  s.timeBar->SetHeight(0.07);
  s.timeBar->SetTextPad(s.scaled(s.timeBar->GetTextPad()));

  buildAxesOverlay(s);

  // Camera and main renderer: straight down on the border, y up. Only the
  // direction counts: the reset below frames the border whatever the grid.
  s.mainCamera = Ptr<vtkCamera>::New();
  s.mainCamera->SetPosition(300000, 150000, 300000);
  s.mainCamera->SetFocalPoint(300000, 150000, 40000);
  s.mainRenderer = Ptr<vtkOndalumeRenderer>::New();
  s.mainRenderer->AddActor(s.borderActor);
  s.mainRenderer->AddActor(s.titleActor);
  s.mainRenderer->SetBackground(0, 0, 0);
  s.mainRenderer->SetActiveCamera(s.mainCamera);
  // Edges are smoothed by FXAA: multisampling costs three times the render
  // on a software rasteriser for the same presentable edges. The renderer
  // confines the smoothing and the translucent blend to where the props
  // are (vtkOndalumeRenderer.h).
  s.mainRenderer->UseFXAAOn();
  s.mainRenderer->ResetCamera();

  // Window and interaction.
  s.renderWindow = surface.createWindow();
  s.renderWindow->SetMultiSamples(0);
  s.renderWindow->SetNumberOfLayers(2);
  s.renderWindow->SetSize(frame.width, frame.height);
  s.renderWindow->SetWindowName("Ondalume");
  s.renderWindow->AddRenderer(s.mainRenderer);
  s.interactor = surface.createInteractor();
  s.interactor->SetRenderWindow(s.renderWindow);
  s.interactor->Initialize();
  s.recorder = std::make_unique<Recorder>(s.renderWindow);
  if (!run.places.empty())
    addPlaceMarks(s);

  // The event loop is the caller's: the desktop shell runs its own, and
  // headless recording needs none.
  s.interactor->Render();
  return owned;
}
