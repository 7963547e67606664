#include "Recording.h"

#include <algorithm>
#include <cmath>

#include "InputCheck.h"
#include "SavedData.h"
#include "Scene.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <chrono>

namespace {
void throwOnWriterError(Recorder& r)
{
  if (r.writer && r.writer->GetError())
    throw MovieError(r.writer->GetErrorMessage());
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Draw> void countedRender(Scene& s, Draw draw)
{
  Recorder& r = *s.recorder;
  if (!r.live()) {
    r.renderSkipped();
    // Bounds asked for by the script (camera resets) may still have read a
    // volume. Of a run that leaves volumes out, such a read of a plane it
    // did not save fails by design: the movie played dry is not written,
    // and those that are were found makeable (MovieNeeds.h).
    checkVolumeReads(s, !s.run.volumeEveryStep);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  draw();
  r.rendered();
  r.counters.seconds += secondsSince(start);
  ++r.counters.renders;
  if (r.floorProbe) {
    // Until the picture is in the window, and from a window done with the
    // one before: drawing may go on beside the caller until it is read.
    s.renderWindow->WaitForCompletion();
    const auto again = std::chrono::steady_clock::now();
    draw();
    s.renderWindow->WaitForCompletion();
    r.counters.floorSeconds += secondsSince(again);
  }
  // A picture drawn for no movie written (the last of one handing over to
  // a written movie) may fail the same way; the window is as it can be.
  checkVolumeReads(s, !r.writing() && !s.run.volumeEveryStep);
}

void paintTimeBar(Scene& s, int index, double r, double g, double b)
{
  s.timeLut->SetTableValue(index, r, g, b, 1);
}

}

int timeBarEnd(const Scene& s, int step)
{
  // The bar's entries span the time from a stride before the first saved
  // step to the last (Scene.cpp); evenly saved steps end on whole runs of
  // timeEntriesPerStep entries.
  const std::vector<int>& steps = s.run.steps;
  const size_t index = s.run.savedStepIndex(step); // a step the run holds
  const long long entries = timeEntriesPerStep * (long long)steps.size();
  if (!s.run.stepTimes.empty()) {
    // Times of their own: the entry nearest the step's time.
    const double start = timeBarStart(s.run), span = s.run.stepTimes.back() - start;
    return int(std::floor(entries * (s.run.stepTimes[index] - start) / span + 0.5));
  }
  const long long start = std::max(0, steps[0] - (steps[1] - steps[0]));
  const long long span = steps.back() - start;
  return int((2 * entries * (step - start) + span) / (2 * span));
}

void checkVolumeReads(Scene& s, bool failuresDropped)
{
  ReadProblems* const readers[] = {s.meshReader, s.speedReader, s.surfaceReader, s.sectionReader};
  for (ReadProblems* reader : readers) {
    for (const std::string& text : reader->TakeWarnings()) {
      if (s.recorder->observer)
        s.recorder->observer->warning(text);
      else
        RecordingObserver().warning(text);
    }
    const std::string failure = reader->TakeFailure();
    if (!failure.empty() && !failuresDropped)
      throw InputError(failure);
  }
}

void openGrabber(Scene& s)
{
  Recorder& r = *s.recorder;
  r.grabber = newPictureGrabber(s.renderWindow);
}

void beginMovie(Scene& s, const std::string& fileName)
{
  Recorder& r = *s.recorder;
  r.movieBegun(fileName);
  if (!r.writing())
    return;
  const std::string file = movieFileName(fileName, r.format);
  r.writer = Ptr<vtkOndalumeMovieWriter>::New();
  r.writer->SetFormat(r.format);
  r.writer->SetFileName(r.moviePath(file).c_str());
  r.writer->SetInputConnection(r.grabber->GetOutputPort());
  r.writer->Start();
  throwOnWriterError(r);
  if (r.observer)
    r.observer->movieBegun(file);
}

void captureFrame(Scene& s)
{
  Recorder& r = *s.recorder;
  if (!r.writing())
    return;
  if (r.takeStaleFrame()) {
    r.grabber->Modified();
    if (r.floorProbe) {
      // The new picture read back once more, for the benchmark's floor.
      const auto again = std::chrono::steady_clock::now();
      r.grabber->Update();
      r.counters.readBackSeconds += secondsSince(again);
      r.grabber->Modified();
    }
  }
  r.writer->Write();
  throwOnWriterError(r);
  if (r.observer)
    r.observer->frameWritten();
}

void holdFrames(Scene& s, int n)
{
  for (int i = 0; i < n; ++i)
    captureFrame(s);
}

void endMovie(Scene& s)
{
  Recorder& r = *s.recorder;
  const bool written = r.writing();
  if (written) {
    r.writer->End();
    throwOnWriterError(r);
    r.writer = nullptr;
  }
  // Every movie ends on a captured picture, so the scene is as it was at
  // its last render: drawing it now gives the window that picture. Drawn
  // twice: the first picture after a dry stretch sets the legends' text a
  // little apart from the pictures after it (seen in the strips that the
  // zoom keeps), the second is the one a recording leaves.
  if (r.movieEnded())
    for (int i = 0; i < 2; ++i)
      countedRender(s, [&s] { s.renderWindow->Render(); });
  if (written && r.observer)
    r.observer->movieEnded();
}

void abandonMovie(Scene& s)
{
  s.recorder->writer = nullptr;
}

void renderTheWindow(Scene& s)
{
  countedRender(s, [&s] { s.renderWindow->Render(); });
}

void renderThroughInteractor(Scene& s)
{
  countedRender(s, [&s] { s.interactor->Render(); });
}

void loadTimeStep(Scene& s, int step, int nextStep)
{
  // A sequence played dry on the way to a later movie may pass steps of
  // which the run saves neither the volume nor the surface: it names none,
  // and the movies it leads to load the steps they draw (MovieNeeds.h).
  if (!s.recorder->live() && s.run.stepIndex(step) >= 0 && !savesSurface(s.run, step))
    return;
  const VolumeSource source = s.timeStepSource(step);
  // Unless live, named only: a later camera reset may need the sheet's
  // bounds, and the first picture drawn reads it.
  if (s.recorder->live())
    checkVolumeSource(source, s.run);
  // The sheets read their planes of it, and then the same planes of the
  // next step on a second thread; no whole volume is read unless a sheet
  // sweeps.
  s.speedReader->SetSource(source);
  const VolumeSource next =
    nextStep >= 0 && savesSurface(s.run, nextStep) ? s.timeStepSource(nextStep) : VolumeSource();
  for (vtkOndalumeSheetReader* reader : {s.surfaceReader.Get(), s.sectionReader.Get()})
    reader->SetNextSourceHint(next);
}

void markTimeBar(Scene& s, int step)
{
  const int end = timeBarEnd(s, step), entries = s.timeLut->GetNumberOfTableValues();
  const size_t index = s.run.savedStepIndex(step);
  const int from = index == 0 ? std::max(0, end - timeEntriesPerStep) : timeBarEnd(s, s.run.steps[index - 1]);
  for (int i = from; i <= end; ++i)
    if (i != entries)
      paintTimeBar(s, i, 1, 0, 0);
}

void setTimeBar(Scene& s, int last)
{
  const int entries = s.timeLut->GetNumberOfTableValues();
  // The last step's end is the bar's end: one past its last entry.
  for (int i = 0; i <= last && i < entries; ++i)
    paintTimeBar(s, i, 1, 0, 0);
  for (int i = last + 1; i < entries; ++i)
    paintTimeBar(s, i, 1, 1, 1);
}

std::vector<int> savedStepsBetween(const RunDescription& run, int first, int last)
{
  std::vector<int> steps;
  for (int step : run.steps)
    if (step >= first && step <= last)
      steps.push_back(step);
  return steps;
}

void recordTimeSteps(Scene& s, int first, int last)
{
  const std::vector<int> steps = savedStepsBetween(s.run, first, last);
  for (size_t i = 0; i < steps.size(); ++i) {
    const int step = steps[i];
    loadTimeStep(s, step, i + 1 < steps.size() ? steps[i + 1] : -1);
    markTimeBar(s, step);
    renderThroughInteractor(s);
    holdFrames(s, 15);
  }
}
