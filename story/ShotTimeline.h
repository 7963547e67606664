// What a shot shows at each of its frames, worked out from the shot alone:
// the eased share of a segment, the step shown, the layers' opacities and
// turns, the title card's opacity, and whether a frame shows anything new
// (a picture drawn) or holds the one before.
#pragma once

#include "Story.h"

// The share u (0 to 1) of a segment as the ease moves it.
double eased(Ease ease, double u);

// The index in shot.steps of the step shown at a frame (-1: none).
int stepIndexAt(const Shot& shot, int frame);

// A layer's opacity at a frame: its keys interpolated, the first before
// them, the last after them; 1 for a layer the shot does not fade.
double opacityAt(const Shot& shot, Layer layer, int frame);

// A turn's angle at a frame, in degrees: its keys interpolated, the first
// before them, the last after them.
double degreesAt(const ShotTurn& turn, int frame);

// The title card's opacity: rising over the fade in, 1, falling over the
// fade out; never 0 on a frame of the shot, so that its first and last
// frames show the text faintly.
double cardOpacityAt(const Shot& shot, int frame);

// Whether the camera stands elsewhere at frame than at the frame before:
// within a segment between keys that differ.
bool cameraMovesAt(const Shot& shot, int frame);

// Whether frame shows anything the frame before did not: the first frame,
// a new step, a move of the camera, an opacity or a turn changed.
bool frameChanges(const Shot& shot, int frame);
