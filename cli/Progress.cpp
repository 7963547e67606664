#include "Progress.h"

#include "JobProtocol.h"
#include "Sequences.h"
#include "ShownText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

std::string clockText(double seconds)
{
  // Rounded to the nearest second before splitting, so 59.6 gives 1:00 and not 0:60. Minutes are
  // not carried into hours: 3725 s reads 62:05.
  const int s = int(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

namespace {
double steadySeconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ProgressLine::ProgressLine(int totalFrames, bool terminal, ProgressClock clock)
  : total_(totalFrames), terminal_(terminal), clock_(clock ? std::move(clock) : steadySeconds), start_(clock_())
{
}

double ProgressLine::elapsed() const
{
  return clock_() - start_;
}

void ProgressLine::draw(const std::string& what, const std::string& after) const
{
  if (!terminal_)
    return;
  const int width = 24;
  // Integer share of the 24 cells: 50 of 200 frames give 24 * 50 / 200 = 6 marks. A total of zero
  // must not reach the division.
  std::string bar(size_t(total_ > 0 ? width * done_ / total_ : 0), '#');
  bar.resize(size_t(width), '.');
  const double spent = elapsed();
  // The remaining time assumes the average pace so far: 50 of 200 frames in 30 s leave 30 * 150 /
  // 50 = 90 s, shown as 1:30. Before the first frame there is no pace, hence the question mark.
  std::fprintf(stderr, "\r\033[K[%s] %s  elapsed %s  remaining %s%s", bar.c_str(), what.c_str(),
               clockText(spent).c_str(), done_ > 0 ? clockText(spent * (total_ - done_) / done_).c_str() : "?",
               after.c_str());
  std::fflush(stderr);
}

void ProgressLine::clear() const
{
  if (terminal_)
    std::fprintf(stderr, "\r\033[K");
}

void ProgressLine::summary() const
{
  std::fprintf(stderr, "%d frames in %s\n", done_, clockText(elapsed()).c_str());
}

Progress::Progress(int totalFrames, bool terminal, MovieCounts counts)
  : status(totalFrames, terminal), counts(std::move(counts))
{
}

void Progress::sequenceStarted(const std::string& name)
{
  sequence = name;
}

void Progress::movieBegun(const std::string& fileName)
{
  movie = fileName;
  movieFrames = 0;
  movieTotal = counts.frames(fileName);
  movieStart = status.elapsed();
  draw();
}

void Progress::frameWritten()
{
  status.frameWritten();
  ++movieFrames;
  // Frames are counted every time, but the line is redrawn only when over 0.1 s have passed since
  // draw() last ran.
  if (status.elapsed() - lastDraw > 0.1)
    draw();
}

void Progress::movieEnded()
{
  const double seconds = status.elapsed() - movieStart;
  status.clear();
  std::fprintf(stderr, "%-12s %-12s %3d frames  %5.1f s\n", sequence.c_str(), movie.c_str(), movieFrames,
               seconds);
  std::fflush(stderr);
  // An empty name makes draw() print nothing until the next movie begins, so a warning between
  // movies does not bring back the finished one.
  movie.clear();
}

void Progress::warning(const std::string& text)
{
  status.clear();
  std::fprintf(stderr, "ondalume: warning: %s\n", shownLines(text).c_str());
  std::fflush(stderr);
  draw();
}

void Progress::draw()
{
  lastDraw = status.elapsed();
  if (movie.empty())
    return;
  char what[256];
  std::snprintf(what, sizeof what, "%-11s %s frame %d/%d", sequence.c_str(), movie.c_str(), movieFrames,
                movieTotal);
  status.draw(what);
}

void Progress::finish()
{
  status.summary();
}

namespace {

std::string shown(const std::string& label, const std::string& name)
{
  return label.empty() ? name : label + " " + name;
}

// A message on the one line it is shown on.
std::string oneLine(std::string message)
{
  std::replace(message.begin(), message.end(), '\n', ' ');
  std::replace(message.begin(), message.end(), '\t', ' ');
  return message;
}

} // namespace

JobsProgress::JobsProgress(const RecordRequest& request, const std::vector<RecordJob>& jobs, bool terminal)
  : status(0, terminal), failures(request.unusable), request(request)
{
  int frames = 0;
  for (const RecordJob& job : jobs)
    frames += framesOf(job);
  status = ProgressLine(frames, terminal);
  for (const auto& [who, message] : request.unusable)
    std::fprintf(stderr, "%s: %s\n", shownText(who).c_str(), shownLines(message).c_str());
}

void JobsProgress::draw() const
{
  char what[64];
  std::snprintf(what, sizeof what, "%d/%d frames", status.done(), status.total());
  std::string names = " ;";
  for (const auto& r : running)
    names += " " + r.second.name;
  status.draw(what, names);
}

void JobsProgress::failed(const std::string& who, const std::string& why)
{
  failures.emplace_back(who, oneLine(why));
  status.clear();
  std::fprintf(stderr, "%-12s failed: %s\n", shownText(who).c_str(), shownText(failures.back().second).c_str());
}

void JobsProgress::line(const std::string& text, int worker)
{
  const std::optional<JobEvent> event = parseEvent(text);
  if (!event)
    return draw();
  const std::string name = shown(event->label, event->movie);
  switch (event->kind) {
  case JobEvent::Kind::Begin:
    running[worker] = {name, status.elapsed(), 0};
    break;
  case JobEvent::Kind::Partial:
    break;
  case JobEvent::Kind::Frame:
    status.frameWritten();
    ++running[worker].frames;
    break;
  case JobEvent::Kind::End: {
    const double seconds = status.elapsed() - running[worker].since;
    running.erase(worker);
    status.clear();
    std::fprintf(stderr, "%-12s %5.1f s\n", name.c_str(), seconds);
    break;
  }
  case JobEvent::Kind::Fail: {
    // Its frames were not written after all, nor will they be.
    const auto r = running.find(worker);
    status.takeBack(r != running.end() ? r->second.frames : 0, framesOf(event->label, event->movie));
    running.erase(worker);
    failed(event->label.empty() ? event->movie : event->label + ": " + event->movie, event->message);
    break;
  }
  case JobEvent::Kind::Warning:
    if (warned.insert(event->message).second) {
      status.clear();
      std::fprintf(stderr, "ondalume: warning: %s\n", shownText(oneLine(event->message)).c_str());
    }
    break;
  case JobEvent::Kind::Error:
    failures.emplace_back("a worker", oneLine(event->message));
    status.clear();
    std::fprintf(stderr, "%-12s failed: %s\n", "a worker", shownText(failures.back().second).c_str());
    break;
  }
  draw();
}

void JobsProgress::workerStopped(int worker, const std::string& why, bool again)
{
  const auto r = running.find(worker);
  std::string movie;
  if (r != running.end()) {
    status.takeBack(r->second.frames, 0);
    movie = " while recording " + r->second.name;
    running.erase(r);
  }
  status.clear();
  std::fprintf(stderr, "a worker %s%s%s\n", shownText(why).c_str(), shownText(movie).c_str(),
               again ? "; a new worker records its movies" : "");
  draw();
}

void JobsProgress::notWritten(const RecordJob& job, const std::string& why)
{
  status.takeBack(0, framesOf(job));
  const std::string file = movieFileName(job.movie, request.settings.format);
  failed(job.data.empty() ? file : job.data + ": " + file, why);
  draw();
}

int JobsProgress::framesOf(const RecordJob& job) const
{
  // A job of no data set of the request is its worker's to report.
  return job.dataSet < request.dataSets.size() ? request.dataSets[job.dataSet].counts.frames(job.movie) : 0;
}

int JobsProgress::framesOf(const std::string& label, const std::string& movie) const
{
  // An event names its data set by label, not by index, so it is looked up; an unknown label
  // counts no frames.
  const DataSet* set = request.dataSetLabelled(label);
  return set ? set->counts.frames(movie) : 0;
}

int JobsProgress::finish(bool workerFailed)
{
  status.clear();
  status.summary();
  for (const auto& [name, message] : failures)
    std::fprintf(stderr, "ondalume: %s failed: %s\n", shownText(name).c_str(), shownLines(message).c_str());
  if (workerFailed && failures.empty())
    std::fprintf(stderr, "ondalume: a worker stopped before its movies were done\n");
  return workerFailed || !failures.empty() ? 1 : 0;
}
