#include "Recording.h"

#include "Grid.h"
#include "InputCheck.h"
#include "vtkOndalumeMpeg2Writer.h"
#include "Scene.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <chrono>

namespace {
std::string movieDirectory;
RecordingObserver* observer = nullptr;
RenderCounters counters;
bool floorProbe = false;

// The grabber and render count of the last grab: a picture held for several
// frames is read from the window once.
vtkWindowToImageFilter* lastGrabber = nullptr;
long long rendersAtLastGrab = -1;

vtkOndalumeMpeg2Writer* currentWriter()
{
  return vtkOndalumeMpeg2Writer::SafeDownCast(theScene().movieWriter);
}

void throwOnWriterError()
{
  vtkOndalumeMpeg2Writer* writer = currentWriter();
  if (writer && writer->GetError())
    throw MovieError(writer->GetErrorMessage());
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Draw> void countedRender(Draw draw)
{
  const auto start = std::chrono::steady_clock::now();
  draw();
  counters.seconds += secondsSince(start);
  ++counters.renders;
  if (floorProbe) {
    const auto again = std::chrono::steady_clock::now();
    draw();
    counters.floorSeconds += secondsSince(again);
  }
  std::string failure = vtkOndalumeVolumeFileReader::TakeFailure();
  if (!failure.empty())
    throw InputError(failure);
}

void paintTimeBar(int index, double r, double g, double b)
{
  theScene().timeLut->SetTableValue(index, r, g, b, 1);
}
}

void setMovieDirectory(const std::string& dir)
{
  movieDirectory = dir;
}

std::string moviePath(const std::string& fileName)
{
  return movieDirectory.empty() ? fileName : movieDirectory + "/" + fileName;
}

void setRecordingObserver(RecordingObserver* o)
{
  observer = o;
}

RenderCounters renderCounters()
{
  return counters;
}

void setRenderFloorProbe(bool on)
{
  floorProbe = on;
}

void openGrabber()
{
  Scene& s = theScene();
  s.windowGrabber = Ptr<vtkWindowToImageFilter>::New();
  s.windowGrabber->SetInput(s.renderWindow);
  s.windowGrabber->ShouldRerenderOff();
  rendersAtLastGrab = -1;
}

void beginMovie(const std::string& fileName)
{
  Scene& s = theScene();
  auto writer = Ptr<vtkOndalumeMpeg2Writer>::New();
  s.movieWriter = writer;
  writer->SetFileName(moviePath(fileName).c_str());
  writer->SetInputConnection(s.windowGrabber->GetOutputPort());
  writer->Start();
  throwOnWriterError();
  if (observer)
    observer->movieBegun(fileName);
}

void captureFrame()
{
  Scene& s = theScene();
  if (s.windowGrabber != lastGrabber || counters.renders != rendersAtLastGrab) {
    s.windowGrabber->Modified();
    lastGrabber = s.windowGrabber;
    rendersAtLastGrab = counters.renders;
  }
  s.movieWriter->Write();
  throwOnWriterError();
  if (observer)
    observer->frameWritten();
}

void holdFrames(int n)
{
  for (int i = 0; i < n; ++i)
    captureFrame();
}

void endMovie()
{
  Scene& s = theScene();
  s.movieWriter->End();
  throwOnWriterError();
  s.movieWriter = nullptr;
  if (observer)
    observer->movieEnded();
}

void abandonMovie()
{
  if (Scene* s = currentScene())
    s->movieWriter = nullptr;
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
  const std::string file = timeStepFileName(step);
  checkVolumeFile(file);
  theScene().speedReader->SetFileName(file.c_str());
  // Time runs forward: the next step is read ahead on the second core.
  if (auto* reader = vtkOndalumeVolumeFileReader::SafeDownCast(theScene().speedReader))
    reader->SetNextFileHint(step + 10 <= 220 ? timeStepFileName(step + 10) : "");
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
