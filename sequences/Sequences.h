// The movie sequences, one per button of the control panel, and the list
// that "Do all" plays.
#pragma once

#include <array>
#include <string>
#include <vector>

class vtkActor;
struct Scene;

// Each sequence plays on the scene it is given, from where the one before
// left it.
void recordStateOverview(Scene& s);
void recordBasinLocation(Scene& s);
void recordBasinRotation(Scene& s);
void recordSurfaceSpeed(Scene& s);
void recordDepthSweep(Scene& s);
void recordSurfaceSpeedContinued(Scene& s);
void recordPreRotation(Scene& s);
void recordZoomIn(Scene& s);
void recordZoomAndTime(Scene& s);

// "Do all": the sequences of the presentation, in order (see
// doAllSequences).
void doAll(Scene& s);

// A whole number of degrees as the captions' angle: 6.28 stands for a turn.
double captionAngle(int degrees);

// basinActor, surfaceActor, sectionActor, volumeOutlineActor,
// sectionOutlineActor: the order in which they are turned and scaled.
std::array<vtkActor*, 5> fiveActors(Scene& s);
void scaleFiveActors(Scene& s, double factor);

// The main renderer confined to the band between the legends and the title.
void setBandViewport(Scene& s);

struct MovieFile {
  std::string name;
  int frames;
  int renders; // pictures drawn for it: its cost
};

// A sequence's button on the control panel: its control id (the panel's
// tab order follows the ids) and its top-left corner in dialog units.
struct PanelButton {
  int id;
  int x, y;
};

struct SequenceInfo {
  std::string name;   // command-line name
  std::string button; // caption of its button
  PanelButton place;
  void (*run)(Scene&);
  std::vector<MovieFile> movies;
  bool inDoAll; // played by "Do all"
};

// The presentation: every sequence, in the order of the movie files, which
// is also the order in which "Do all" plays those that it plays.
const std::vector<SequenceInfo>& allSequences();
const SequenceInfo* findSequence(const std::string& name);
// The "Do all" list, in order.
std::vector<const SequenceInfo*> doAllSequences();

// A movie file of the presentation and the sequence that writes it.
struct MovieOfSequence {
  const SequenceInfo* sequence;
  const MovieFile* movie;
};
// The movies "Do all" writes, in order.
std::vector<MovieOfSequence> doAllMovies();
// The movie of that name ("part7-2.mpg" or "part7-2", or its file in
// another format, "part7-2.mp4"), or null.
MovieOfSequence findMovie(const std::string& name);
// The movie whose file in some format has that name ("part7-2.mp4",
// "part7-2.mpg"), or null.
MovieOfSequence findMovieOfFile(const std::string& fileName);

// Runs one sequence on the scene; after an error its unfinished movie is
// dropped and the error passes on.
void runSequence(Scene& s, const SequenceInfo& sequence);
