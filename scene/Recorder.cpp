#include "Recorder.h"
#include "ShownText.h"

#include <cstdio>

#include <vtkCommand.h>

namespace {
void countRender(vtkObject*, unsigned long, void* clientData, void*)
{
  ++*static_cast<long long*>(clientData);
}
}

void RecordingObserver::warning(const std::string& text)
{
  std::fprintf(stderr, "ondalume: warning: %s\n", shownLines(text).c_str());
  std::fflush(stderr);
}

Recorder::Recorder(vtkRenderWindow* w) : window(w)
{
  renderCount = vtkSmartPointer<vtkCallbackCommand>::New();
  renderCount->SetCallback(countRender);
  renderCount->SetClientData(&renders);
  window->AddObserver(vtkCommand::EndEvent, renderCount);
}

Recorder::~Recorder()
{
  // The observer writes to this object's renders, so it must go before a window that outlives the
  // recorder renders again.
  window->RemoveObserver(renderCount);
}

std::string Recorder::moviePath(const std::string& fileName) const
{
  return movieDirectory.empty() ? fileName : movieDirectory + "/" + fileName;
}

bool Recorder::takeStaleFrame()
{
  if (grabber == lastGrabber && renders == rendersAtLastGrab)
    return false;
  lastGrabber = grabber;
  rendersAtLastGrab = renders;
  return true;
}

void Recorder::writeOnly(const std::set<std::string>& movies, const std::set<std::string>& handOvers, bool live)
{
  selecting = true;
  written = movies;
  handOver = handOvers;
  drawing = live;
  pictureOwed = false;
}

void Recorder::writeAll()
{
  selecting = false;
  written.clear();
  handOver.clear();
  drawing = true;
}

void Recorder::movieBegun(const std::string& fileName)
{
  currentMovie = fileName;
  writingMovie = !selecting || written.count(fileName) > 0;
  if (selecting)
    drawing = writingMovie;
}

bool Recorder::movieEnded()
{
  const bool wasWritten = writingMovie;
  writingMovie = false;
  if (!selecting)
    return false;
  // Drawing resumes before the written movie that follows; a skipped last render makes the caller
  // draw the picture now.
  if (handOver.count(currentMovie)) {
    drawing = true;
    return pictureOwed;
  }
  if (wasWritten)
    drawing = false;
  return false;
}
