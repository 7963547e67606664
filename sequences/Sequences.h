// The movie sequences, one per button of the control panel, and the list
// that "Do all" plays.
#pragma once

#include <array>
#include <string>
#include <vector>

class vtkActor;

void recordStateOverview();         // "Prev. Video"
void recordBasinLocation();         // "Prev. Video 2"
void recordBasinRotation();         // "Basin Video"
void recordSurfaceSpeed();          // "Speed Video"
void recordDepthSweep();            // "Modification 1"
void recordSurfaceSpeedContinued(); // "Speed Video 2"
void recordPreRotation();           // "Pre-rotation V."
void recordZoomIn();                // "Zoom-in Video"
void recordZoomAndTime();           // "Zoom+time V."

// The eight sequences of the presentation, in order ("Prev. Video 2" is
// not one of them).
void doAll();

// A whole number of degrees as the captions' angle: 6.28 stands for a turn.
double captionAngle(int degrees);

// basinActor, surfaceActor, sectionActor, volumeOutlineActor,
// sectionOutlineActor: the order in which they are turned and scaled.
std::array<vtkActor*, 5> fiveActors();
void scaleFiveActors(double factor);

// The main renderer confined to the band between the legends and the title.
void setBandViewport();

struct MovieFile {
  std::string name;
  int frames;
};

struct SequenceInfo {
  std::string name;   // command-line name
  std::string button; // caption of its button
  void (*run)();
  std::vector<MovieFile> movies;
};

// Every sequence, in the order of the movie files.
const std::vector<SequenceInfo>& allSequences();
const SequenceInfo* findSequence(const std::string& name);
// The "Do all" list, in order.
std::vector<const SequenceInfo*> doAllSequences();

// Runs one sequence; after an error its unfinished movie is dropped and the
// error passes on.
void runSequence(const SequenceInfo& sequence);
