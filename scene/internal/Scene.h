// The visualisation scene: every pipeline, actor, colour scale, legend,
// renderer, camera and window of the movies, under the names by which the
// sequences use them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>
#include <vtkActor2D.h>
#include <vtkArrowSource.h>
#include <vtkCallbackCommand.h>
#include <vtkCamera.h>
#include <vtkCaptionActor2D.h>
#include <vtkFlyingEdges3D.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkOutlineFilter.h>
#include <vtkOutlineSource.h>
#include <vtkPolyDataMapper.h>
#include <vtkPropAssembly.h>
#include <vtkRenderWindow.h>
#include <vtkRenderWindowInteractor.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActor.h>
#include <vtkSmartPointer.h>
#include <vtkTextMapper.h>
#include <vtkTrivialProducer.h>
#include <vtkWindowToImageFilter.h>

#include "BuildScene.h"
#include "FrameSize.h"
#include "vtkOndalumeLegendBar.h"
#include "Recorder.h"
#include "InputCheck.h"
#include "RunDescription.h"
#include "vtkOndalumeSheetReader.h"
#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeSliceMapper.h"
#include "vtkOndalumeVolumeFileReader.h"

template <class T> using Ptr = vtkSmartPointer<T>;

// The time bar shows each saved step as a run of this many table entries,
// the last shared with the next step's.
constexpr int timeEntriesPerStep = 10;

// The time the time bar starts at: a stride before the first saved step
// (0 when the steps start at their stride), never below 0.
double timeBarStart(const RunDescription& run);

struct Scene {
  // The run the scene shows (and the directory its files are read from).
  RunDescription run;
  // The speed volume of a saved step of the run: its (first) file, and
  // what it is read from.
  std::string timeStepFile(int step) const;
  VolumeSource timeStepSource(int step) const;

  // The size the window draws the pictures at, and the layout's measures
  // for it. The 3-D view fills any frame: the camera keeps its vertical
  // angle, so a wider frame shows more at the sides, as a wider window
  // does. Text, line widths and the 2-D overlays keep their size relative
  // to the height (scale: height / 624); the legend bars, laid across the
  // frame, stretch to its width; the axes overlay and the depth gauge keep
  // their place at the left and right edges in that measure. At 768 x 624
  // every measure is the layout's own number.
  FrameSize frame;
  double scale() const { return frame.height / double(defaultFrameSize.height); }
  // A size in pixels or points at the default height, at this frame's.
  int scaled(int at624) const;
  // A width given as a fraction of the 768-pixel frame, as a fraction of
  // this frame's width for the same size relative to the height.
  double widthFraction(double at768) const;

  // Basin: the iso-surface of the velocity mesh at 2500 m/s, with as many
  // triangles as the frame can show (BasinSurface.h). Once it is made, the
  // mesh's volume is let go.
  Ptr<vtkOndalumeVolumeFileReader> meshReader;
  Ptr<vtkFlyingEdges3D> basinContour;
  Ptr<vtkPolyDataAlgorithm> basinSurface;
  Ptr<vtkPolyDataMapper> basinMapper;
  Ptr<vtkActor> basinActor;

  // State border.
  Ptr<vtkTrivialProducer> borderReader; // the border as read by readBorderFile
  Ptr<vtkPolyDataMapper> borderMapper;
  Ptr<vtkActor> borderActor;

  // Speed colour scale and its legend.
  Ptr<vtkLookupTable> speedLut;
  Ptr<vtkScalarBarActor> speedBar;

  // Speed of one time step: the surface sheet and the vertical wall, each
  // read as the plane it shows; the whole volume when a sheet sweeps
  // through it (vtkOndalumeSheetReader.h).
  Ptr<vtkOndalumeVolumeFileReader> speedReader;
  Ptr<vtkOndalumeSheetReader> surfaceReader;
  Ptr<vtkOndalumeSheetReader> sectionReader;
  Ptr<vtkOndalumeSliceGeometryFilter> surfaceSlice;
  Ptr<vtkOndalumeSliceMapper> surfaceMapper;
  Ptr<vtkActor> surfaceActor;
  Ptr<vtkOndalumeSliceGeometryFilter> sectionSlice;
  Ptr<vtkOndalumeSliceMapper> sectionMapper;
  Ptr<vtkActor> sectionActor;

  // Outlines of the volume and of the wall.
  Ptr<vtkOutlineSource> volumeOutline;
  Ptr<vtkPolyDataMapper> volumeOutlineMapper;
  Ptr<vtkActor> volumeOutlineActor;
  Ptr<vtkOutlineFilter> sectionOutline;
  Ptr<vtkPolyDataMapper> sectionOutlineMapper;
  Ptr<vtkActor> sectionOutlineActor;

  // Title and time bar.
  Ptr<vtkTextMapper> titleMapper;
  Ptr<vtkActor2D> titleActor;
  Ptr<vtkLookupTable> timeLut;
  Ptr<vtkOndalumeLegendBar> timeBar;

  // Orientation axes overlay.
  Ptr<vtkArrowSource> xArrowSource;
  Ptr<vtkPolyDataMapper> xArrowMapper;
  Ptr<vtkActor> xArrowActor;
  Ptr<vtkCaptionActor2D> xCaption;
  Ptr<vtkArrowSource> yArrowSource;
  Ptr<vtkPolyDataMapper> yArrowMapper;
  Ptr<vtkActor> yArrowActor;
  Ptr<vtkCaptionActor2D> yCaption;
  Ptr<vtkArrowSource> zArrowSource;
  Ptr<vtkPolyDataMapper> zArrowMapper;
  Ptr<vtkActor> zArrowActor;
  Ptr<vtkCaptionActor2D> zCaption;
  Ptr<vtkPropAssembly> axesAssembly;
  Ptr<vtkCamera> axesCamera;
  Ptr<vtkRenderer> axesRenderer;
  Ptr<vtkCallbackCommand> cameraSyncCommand;

  // Peak speed at the surface (PeakMap.h), made when first shown: the
  // field as an image at the surface's place, its colour scale and legend,
  // the sheet, and a border of its own in the first picture's place.
  Ptr<vtkImageData> peakField;
  Ptr<vtkTrivialProducer> peakSource;
  Ptr<vtkLookupTable> peakLut;
  Ptr<vtkScalarBarActor> peakBar;
  Ptr<vtkOndalumeSliceGeometryFilter> peakSlice;
  Ptr<vtkOndalumeSliceMapper> peakMapper;
  Ptr<vtkActor> peakActor;
  Ptr<vtkActor> peakBorderActor;

  // The run's places (Places.h), when it has any: their marks and labels,
  // placed before each picture of the main renderer over the sheet it
  // shows (PlaceMarks.cpp).
  Ptr<vtkActor2D> placeMarksActor;
  Ptr<vtkActor2D> placeOutlinesActor;
  std::vector<Ptr<vtkActor2D>> placeLabels;
  Ptr<vtkCallbackCommand> placesCommand;

  // Camera, renderer, window and interaction.
  Ptr<vtkCamera> mainCamera;
  Ptr<vtkRenderer> mainRenderer;
  Ptr<vtkRenderWindow> renderWindow;
  Ptr<vtkRenderWindowInteractor> interactor;

  // The recording state: grabber, writer, movie directory and counters.
  // Last, so that it goes first, while the window it watches is there.
  std::unique_ptr<Recorder> recorder;
};

// A sheet of the volume's samples through the colour table, drawn as one
// textured quad on actor; the slice's extent says which plane.
Ptr<vtkOndalumeSliceGeometryFilter> newSheet(vtkAlgorithm* volume, vtkLookupTable* lut, vtkActor* actor);

// Places the border actor as the first picture has it (buildScene).
void placeBorder(vtkActor* border, const RunDescription& run);

// Marks the run's places on the sheet in every picture that shows it;
// part of buildScene for a run with places.
void addPlaceMarks(Scene& scene);

// Creates the overlay's objects; part of buildScene.
void buildAxesOverlay(Scene& scene);

// Points the overlay camera along the main camera's direction of view;
// clientData is the scene (the callback of cameraSyncCommand).
void cameraSync(vtkObject* caller, unsigned long eventId, void* clientData, void* callData);
