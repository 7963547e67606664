// The movie sequences, one per button of the control panel, and the list
// that "Do all" plays.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class vtkActor;
struct RunDescription;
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
// The peak speed at the surface, growing over the saved steps (not in "Do
// all"); it draws the same movie after any sequence, and leaves the scene
// as it found it.
void recordPeakSpeed(Scene& s);
// The peak over every saved step drawn in the window as the peak movie
// ends, for a still picture.
void drawPeakMap(Scene& s);
// The peak movie holds each step this many frames, then the final map.
constexpr int peakFramesPerStep = 10;
constexpr int peakHoldFrames = 75;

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

// The main renderer alone in the window: the others (the axes overlay's)
// taken out.
void removeOtherRenderers(Scene& s);

// The sequences were made for a grid of 750 x 375 x 100 samples; on
// another grid a wall or layer goes where it was in the region: index i of
// 750 (of 100 layers, layerAt) is index round(i last / 749) of the run's
// grid, i itself on the default grid, and a sweep keeps its frames.
// The grid the presentation was laid out on: the built-in run's.
const RunDescription& layoutGrid();
int wallAt(const RunDescription& run, int i);
int layerAt(const RunDescription& run, int k);

// The wall pushed through the volume (zoom-in) ends at x index
// wallAt(run, 300), where the close ups then draw it; when the run saves
// sections at x and none there, it ends at the one nearest instead, the
// wall the run saved for them. pushedWallAt is the wall at i of the push
// from 0 to 300: wallAt(run, i) when it ends there, else moved evenly
// onto the section.
int pushedWallEnd(const RunDescription& run);
int pushedWallAt(const RunDescription& run, int i);

// Which saved steps a movie plays. The presentation was made for a run of
// 22 saved steps; a movie that played steps first to last of those
// (counted from 0) plays the same share of any run's steps: of n steps,
// round(first n / 22) to round((last + 1) n / 22) - 1. Every step is held
// as long as before, so such a movie grows or shrinks with the run's
// number of steps; the other movies keep their frames whatever the run.
struct StepShare {
  int first, last; // of 22
};
constexpr int sharedSteps = 22;

// The shares of the movies that play time, and the single steps that the
// pre-rotation and the zoom and time start from (step 30 of the 22).
namespace shares {
constexpr StepShare speed1{0, 4}, speed2{5, 8};
constexpr StepShare continued1{9, 14}, continued2{15, 19}, continued3{20, 21};
constexpr StepShare zoomTime1{12, 17}, zoomTime2{18, 21};
constexpr int shownStep = 2;
} // namespace shares

// The step numbers of a run that a share stands for.
struct StepSpan {
  int first, last; // step numbers
  int count;       // saved steps from first to last
};
StepSpan stepsOf(const RunDescription& run, StepShare share);
// The step number of a run that step index (of 22) stands for.
int stepOf(const RunDescription& run, int index);

// What a movie draws from, beside the mesh: nothing more, the surface of
// some steps, the wall (the x = const plane at a column) of some steps and
// the surface with it, or the whole volume of a step. The steps are those
// of a share it plays, or the last of a share alone (the step a sweep
// finds loaded), or one step of its own (index of 22, stepOf).
enum class DrawsFrom { Mesh, Surface, Wall, Volume };
struct MovieDraws {
  DrawsFrom what = DrawsFrom::Mesh;
  StepShare steps = {0, -1};
  bool lastOfShare = false;
  int step = -1;          // of 22, when not a share
  int wallColumn = 300;   // of 750 (wallAt), for DrawsFrom::Wall
  // A step drawn on the way to the movie's first picture, of 22 (-1: none).
  int startStep = -1;
  // Its subject is the basin: a run without a mesh cannot make it. Those
  // that draw the basin beside the speed alone are drawn without it.
  bool basin = false;
  // A story's shot names what it draws itself: the saved steps (in place
  // of a share), the wall's plane (axis 0: x = const, 1: y = const, at a
  // grid index; -1: the close ups' column), whether the surface is drawn
  // beside the wall, and the peak map (the surface of every saved step).
  std::vector<int> stepNumbers;
  int wallAxis = 0, wallIndex = -1;
  bool surfaceBesideWall = true;
  bool peak = false;
};

// A movie file of the presentation. Its frames and the pictures drawn for
// it (its cost) depend on the run for a movie that plays time: MovieCounts
// gives them for a run.
struct MovieFile {
  std::string name;
  // For a movie that does not play time: its frames and pictures, the same
  // in every run; for one that does, those it adds after its steps.
  int fixedFrames;
  int fixedRenders;
  // For a movie that plays time: its share of the steps, and the frames
  // and pictures per step.
  StepShare steps = {0, -1};
  int framesPerStep = 0, rendersPerStep = 0;
  // What the movie shows, in a line, for the help, the page and the deck.
  std::string description;
  MovieDraws draws;
};

// A sequence's button on the control panel: its control id (the panel's
// tab order follows the ids) and its top-left corner in dialog units.
struct PanelButton {
  int id;
  int x, y; // both -1 for a sequence offered by a menu item instead
  bool onPanel() const { return x >= 0; }
};

struct SequenceInfo {
  std::string name;   // command-line name
  std::string button; // caption of its button
  PanelButton place;
  std::function<void(Scene&)> run;
  std::vector<MovieFile> movies;
  bool inDoAll; // played by "Do all"
  // Shown on the page and in the deck, after the movies of "Do all", when
  // its movies have been recorded.
  bool presentedWhenRecorded = false;
  // It sets everything it shows (a story's shot): recorded alone, it needs
  // none of the sequences before it played first.
  bool startsAfresh = false;
};

// The presentation: every sequence, in the order of the movie files, which
// is also the order in which "Do all" plays those that it plays.
const std::vector<SequenceInfo>& allSequences();
// The movies of a story of the user's own in place of the presentation's,
// from here on: set once, before anything is counted, listed or recorded
// (the lists and counts hold pointers into it).
void usePresentation(std::vector<SequenceInfo> sequences);
// Whether the presentation's own movies are in use (no story).
bool builtInPresentation();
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
// The movies the page and the deck show when they are there: those of "Do
// all", then those presented when recorded.
std::vector<MovieOfSequence> presentedMovies();
// The movie of that name ("part7-2.mpg" or "part7-2", or its file in
// another format, "part7-2.mp4"), or null.
MovieOfSequence findMovie(const std::string& name);
// The movie whose file in some format has that name ("part7-2.mp4",
// "part7-2.mpg"), or null.
MovieOfSequence findMovieOfFile(const std::string& fileName);

// The frames and pictures of every movie in one run. Whoever holds the run
// holds its counts; a run of 22 saved steps (the built-in one) gives the
// presentation's own.
class MovieCounts {
public:
  MovieCounts(); // the built-in run's
  explicit MovieCounts(const RunDescription& run);
  int frames(const MovieFile& movie) const;
  int renders(const MovieFile& movie) const;
  // By a movie's name in any format ("part3-1.mpg", "part3-1.mp4",
  // "part3-1"); 0 for a name of no movie.
  int frames(const std::string& name) const;
  int renders(const std::string& name) const;

private:
  std::map<const MovieFile*, std::pair<int, int>> counts_; // frames, renders
};

// Runs one sequence on the scene; after an error its unfinished movie is
// dropped and the error passes on.
void runSequence(Scene& s, const SequenceInfo& sequence);
