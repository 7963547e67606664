#include "Recording.h"

#include "Grid.h"
#include "InputCheck.h"
#include "Scene.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <chrono>

namespace {
void throwOnWriterError()
{
  vtkOndalumeMovieWriter* writer = recorder().writer;
  if (writer && writer->GetError())
    throw MovieError(writer->GetErrorMessage());
}

// A volume that could not be read fails the picture that needed it.
void throwOnReadFailure()
{
  Scene& s = theScene();
  for (vtkOndalumeVolumeFileReader* reader : {s.meshReader.Get(), s.speedReader.Get()}) {
    const std::string failure = reader->TakeFailure();
    if (!failure.empty())
      throw InputError(failure);
  }
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Draw> void countedRender(Draw draw)
{
  Recorder& r = recorder();
  if (!r.live()) {
    r.renderSkipped();
    // Bounds asked for by the script (camera resets) may still have read a
    // volume.
    throwOnReadFailure();
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  draw();
  r.rendered();
  r.counters.seconds += secondsSince(start);
  ++r.counters.renders;
  if (r.floorProbe) {
    const auto again = std::chrono::steady_clock::now();
    draw();
    r.counters.floorSeconds += secondsSince(again);
  }
  throwOnReadFailure();
}

void paintTimeBar(int index, double r, double g, double b)
{
  theScene().timeLut->SetTableValue(index, r, g, b, 1);
}
}

Recorder& recorder()
{
  return *theScene().recorder;
}

void setMovieDirectory(const std::string& dir)
{
  recorder().setMovieDirectory(dir);
}

std::string moviePath(const std::string& fileName)
{
  return recorder().moviePath(fileName);
}

namespace {
MovieFormat chosenFormat = defaultMovieFormat();
bool formatSet = false;
}

void setMovieFormat(const MovieFormat& format)
{
  chosenFormat = format;
  formatSet = true;
}

bool movieFormatSet()
{
  return formatSet;
}

const MovieFormat& movieFormat()
{
  return chosenFormat;
}

void setRecordingObserver(RecordingObserver* o)
{
  recorder().observer = o;
}

RenderCounters renderCounters()
{
  return recorder().counters;
}

void setRenderFloorProbe(bool on)
{
  recorder().floorProbe = on;
}

void openGrabber()
{
  Recorder& r = recorder();
  r.grabber = Ptr<vtkWindowToImageFilter>::New();
  r.grabber->SetInput(theScene().renderWindow);
  r.grabber->ShouldRerenderOff();
}

void beginMovie(const std::string& fileName)
{
  Recorder& r = recorder();
  r.movieBegun(fileName);
  if (!r.writing())
    return;
  const std::string file = movieFileName(fileName, chosenFormat);
  r.writer = Ptr<vtkOndalumeMovieWriter>::New();
  r.writer->SetFormat(chosenFormat);
  r.writer->SetFileName(r.moviePath(file).c_str());
  r.writer->SetInputConnection(r.grabber->GetOutputPort());
  r.writer->Start();
  throwOnWriterError();
  if (r.observer)
    r.observer->movieBegun(file);
}

void captureFrame()
{
  Recorder& r = recorder();
  if (!r.writing())
    return;
  if (r.takeStaleFrame())
    r.grabber->Modified();
  r.writer->Write();
  throwOnWriterError();
  if (r.observer)
    r.observer->frameWritten();
}

void holdFrames(int n)
{
  for (int i = 0; i < n; ++i)
    captureFrame();
}

void endMovie()
{
  Recorder& r = recorder();
  const bool written = r.writing();
  if (written) {
    r.writer->End();
    throwOnWriterError();
    r.writer = nullptr;
  }
  // Every movie ends on a captured picture, so the scene is as it was at
  // its last render: drawing it now gives the window that picture. Drawn
  // twice: the first picture after a dry stretch sets the legends' text a
  // little apart from the pictures after it (seen in the strips that the
  // zoom keeps), the second is the one a recording leaves.
  if (r.movieEnded())
    for (int i = 0; i < 2; ++i)
      countedRender([] { theScene().renderWindow->Render(); });
  if (written && r.observer)
    r.observer->movieEnded();
}

void abandonMovie()
{
  if (Scene* s = currentScene())
    s->recorder->writer = nullptr;
}

void renderTheWindow()
{
  countedRender([] { theScene().renderWindow->Render(); });
}

void renderThroughInteractor()
{
  countedRender([] { theScene().interactor->Render(); });
}

void loadTimeStep(int step)
{
  Scene& s = theScene();
  const std::string file = timeStepFileName(step);
  if (!recorder().live()) {
    // Named only: a later camera reset may need the sheet's bounds, and
    // the first picture drawn reads it.
    s.speedReader->SetFileName(file.c_str());
    s.speedReader->SetNextFileHint("");
    return;
  }
  checkVolumeFile(file);
  s.speedReader->SetFileName(file.c_str());
  // Time runs forward: the next step is read ahead on the second core.
  s.speedReader->SetNextFileHint(step + 10 <= 220 ? timeStepFileName(step + 10) : "");
}

void markTimeBar(int step)
{
  for (int i = step - 10; i <= step; ++i)
    if (i != 220)
      paintTimeBar(i, 1, 0, 0);
}

void setTimeBar(int last)
{
  for (int i = 0; i <= last; ++i)
    paintTimeBar(i, 1, 0, 0);
  for (int i = last + 1; i < 220; ++i)
    paintTimeBar(i, 1, 1, 1);
}

void recordTimeSteps(int first, int last)
{
  for (int step = first; step <= last; step += 10) {
    loadTimeStep(step);
    markTimeBar(step);
    renderThroughInteractor();
    holdFrames(15);
  }
}
