// The scene set for a shot: the home view found, the actors turned, the
// layers shown and the rest hidden, the opacities of a frame, the caption;
// and what the shot adds to the scene (the depth gauge, the title card),
// taken away after it.
#pragma once

#include "CameraPath.h"
#include "Story.h"

#include <vector>

#include <vtkActor2D.h>
#include <vtkLookupTable.h>
#include <vtkScalarBarActor.h>
#include <vtkSmartPointer.h>

struct Scene;

// What the player adds to the scene for one shot.
struct ShotStage {
  vtkSmartPointer<vtkScalarBarActor> depthGauge;
  vtkSmartPointer<vtkLookupTable> depthTable;
  vtkSmartPointer<vtkActor2D> cardTitle, cardLines;
};

// The camera of the region's first picture: the border seen from above,
// north up, framed as the scene frames it when it is built.
CameraPose homePose(Scene& s);

// Every actor as the scene was built (no turn, no scale, no shift), then
// the shot's turns at the frame; the axes overlay's arrows and letters
// likewise.
void turnLayers(Scene& s, const Shot& shot, int frame);

// The shot's layers in the main renderer (the whole window its viewport),
// the axes overlay's renderer in the window or not, all else taken away.
void showLayers(Scene& s, const Shot& shot, ShotStage& stage);

// Each layer's props at the frame's opacity (1 for those not faded).
void applyOpacities(Scene& s, const Shot& shot, const ShotStage& stage, int frame);

// Every opacity back to as drawn, and what the shot added taken away, for
// the built-in movies after a shot.
void clearStage(Scene& s, const ShotStage& stage);

// The title: the caption, with the step's time after it when shown.
void setCaption(Scene& s, const Shot& shot, int step);

// The places marked on the sheet shown before each picture, or not.
void markPlaces(Scene& s, bool shown);
