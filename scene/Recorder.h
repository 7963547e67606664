// The recording state of one scene: the window grabber and the movie
// writer, where the movies go, who is told of progress, the render counters,
// and which movies of a run are written and which only played through.
//
// A movie that is not written is played "dry": its script runs as always,
// so the scene ends where a recording would leave it, but nothing is drawn,
// grabbed or encoded.
#pragma once

#include <set>
#include <string>

#include <vtkCallbackCommand.h>
#include <vtkRenderWindow.h>
#include <vtkSmartPointer.h>
#include <vtkWindowToImageFilter.h>

#include "MovieFormat.h"
#include "vtkOndalumeMovieWriter.h"

// Told of the recording's progress (the command line's progress bar). Only
// movies that are written are told.
class RecordingObserver {
public:
  virtual ~RecordingObserver() = default;
  virtual void sequenceStarted(const std::string& name) { (void)name; }
  virtual void movieBegun(const std::string& fileName) { (void)fileName; }
  virtual void frameWritten() {}
  virtual void movieEnded() {}
  // Something odd in the input that did not stop the recording (a volume
  // with some samples NaN or infinite), naming the file: on standard error
  // unless the observer shows it its own way.
  virtual void warning(const std::string& text);
};

// Counters for the benchmark: render calls made by the sequences and the
// seconds spent in them.
struct RenderCounters {
  long long renders = 0;
  double seconds = 0;
  double floorSeconds = 0;    // the same pictures drawn again (floorProbe)
  double readBackSeconds = 0; // the captured ones read back again (floorProbe)
};

class Recorder {
public:
  explicit Recorder(vtkRenderWindow* window);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Directory the movies are written to; empty for the working directory.
  void setMovieDirectory(const std::string& dir) { movieDirectory = dir; }
  const std::string& movieDirectoryName() const { return movieDirectory; }
  std::string moviePath(const std::string& fileName) const;

  // The format the movies are written in: the file of a movie named
  // "partX-Y.mpg" takes the format's extension.
  MovieFormat format = defaultMovieFormat();

  RecordingObserver* observer = nullptr;
  RenderCounters counters;
  // Each picture drawn twice and each captured one read twice, the second
  // time counted in floorSeconds and readBackSeconds: the benchmark's floor.
  bool floorProbe = false;

  vtkSmartPointer<vtkWindowToImageFilter> grabber;
  vtkSmartPointer<vtkOndalumeMovieWriter> writer;

  // Renders the window has made since the recorder was made, whoever asked
  // for them.
  long long windowRenders() const { return renders; }

  // Whether the window must be read again for the next frame: it was drawn
  // since the last grab, or the grabber is new. Notes the grab.
  bool takeStaleFrame();

  // Writes only the movies named; the others are played dry. After each
  // movie of handOvers the window is brought to the picture that movie
  // ended on, since the written movie after it starts from that window
  // (a movie drawing in part of the window keeps the rest). live: whether
  // the run starts with drawing (its first movie is written).
  void writeOnly(const std::set<std::string>& movies, const std::set<std::string>& handOvers, bool live);
  // Every movie written (the default).
  void writeAll();

  // Whether renders are made now.
  bool live() const { return drawing; }
  // Whether the movie begun last is being written.
  bool writing() const { return writingMovie; }

  // The sequences' steps, as far as the selection concerns them.
  void movieBegun(const std::string& fileName);
  // True when the window must be drawn now: the movie that ended hands
  // over to a written one and the picture it ended on was not drawn.
  bool movieEnded();
  void renderSkipped() { pictureOwed = true; }
  void rendered() { pictureOwed = false; }

private:
  vtkSmartPointer<vtkRenderWindow> window;
  vtkSmartPointer<vtkCallbackCommand> renderCount;
  long long renders = 0;

  std::string movieDirectory;

  // The grabber and window render count of the last grab: a picture held
  // for several frames is read from the window once.
  vtkWindowToImageFilter* lastGrabber = nullptr;
  long long rendersAtLastGrab = -1;

  bool selecting = false;
  std::set<std::string> written, handOver;
  bool drawing = true;
  bool writingMovie = false;
  bool pictureOwed = false;
  std::string currentMovie;
};
