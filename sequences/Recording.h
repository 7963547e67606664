// What every movie sequence is made of: the window grabber and movie writer,
// the two ways of rendering, the hold, time steps and the time bar.
//
// In a movie that the recorder plays dry (Recorder.h) these keep only
// their effect on the scene: renders, grabs and frames are left out, and a
// time step's volume is named but not checked or read ahead.
#pragma once

#include "MovieFormat.h"
#include "Recorder.h"

struct RunDescription;
struct Scene;

#include <stdexcept>
#include <string>
#include <vector>

// A movie that could not be written; the message names the file.
class MovieError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Each works on the scene given and its recorder.

// A volume that could not be read (or holds no finite sample) fails the
// picture that needed it: throws InputError naming the file. The readers'
// warnings go to the recorder's observer first (standard error without one).
// failuresDropped: a failed read is let go instead (a picture not drawn).
void checkVolumeReads(Scene& s, bool failuresDropped = false);

// A fresh window grabber on the render window, which reads the window as
// last drawn: a picture is rendered once however many frames show it.
void openGrabber(Scene& s);

// A new movie writer on the grabber, started in the movie directory on the
// file of the movie named fileName ("part0-1.mpg") in the movie format
// ("part0-1.mp4"); the observer is told that file's name.
void beginMovie(Scene& s, const std::string& fileName);

// One frame: the window as last drawn, written. The window is read again
// only when it was drawn since the last frame: a held picture is read once.
void captureFrame(Scene& s);

// The unchanged window written n times.
void holdFrames(Scene& s, int n);

// Finishes the movie file and lets the writer go.
void endMovie(Scene& s);

// Drops an unfinished movie (after an error): its temporary file goes, and
// a movie of the same name from an earlier run stays as it was.
void abandonMovie(Scene& s);

// The two render forms; both draw the same picture.
void renderTheWindow(Scene& s);
void renderThroughInteractor(Scene& s);

// Steps are the run's saved steps (10, 20, ..., 220 by default); one that
// the run does not hold throws std::invalid_argument.

// Names the speed volume of a step on the speed reader; the next render
// reads it. The file is checked first. nextStep: the step the sequence
// shows after it (-1 for none), whose planes are read while this one is
// drawn.
void loadTimeStep(Scene& s, int step, int nextStep = -1);

// The saved steps of a run from first to last, in order.
std::vector<int> savedStepsBetween(const RunDescription& run, int first, int last);

// The time-bar entry where a step's run of entries ends: where the step's
// time falls on the bar's labelled axis, from a stride before the first
// step to the last, however unevenly the steps are saved; the step itself
// with the default run.
int timeBarEnd(const Scene& s, int step);

// Paints the step's run of time-bar entries red, from the end of the saved
// step before it: with the default run, entries step - 10 to step (there is
// no entry 220).
void markTimeBar(Scene& s, int step);

// Entries 0 to last red, the rest white (the bar up to a step: last =
// timeBarEnd of the step).
void setTimeBar(Scene& s, int last);

// The saved steps from first to last: load, mark, render through the
// interactor, hold for 15 frames.
void recordTimeSteps(Scene& s, int first, int last);
