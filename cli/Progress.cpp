#include "Progress.h"

#include "Sequences.h"

#include <cstdio>

std::string clockText(double seconds)
{
  const int s = int(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

Progress::Progress(int totalFrames, bool terminal)
  : total(totalFrames), terminal(terminal), start(std::chrono::steady_clock::now())
{
}

double Progress::elapsed() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Progress::sequenceStarted(const std::string& name)
{
  sequence = name;
}

void Progress::movieBegun(const std::string& fileName)
{
  movie = fileName;
  movieFrames = 0;
  const MovieOfSequence known = findMovieOfFile(fileName);
  movieTotal = known.movie ? known.movie->frames : 0;
  movieStart = std::chrono::steady_clock::now();
  draw();
}

void Progress::frameWritten()
{
  ++done;
  ++movieFrames;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw > std::chrono::milliseconds(100))
    draw();
}

void Progress::movieEnded()
{
  const double seconds =
    std::chrono::duration<double>(std::chrono::steady_clock::now() - movieStart).count();
  if (terminal)
    std::fprintf(stderr, "\r\033[K");
  std::fprintf(stderr, "%-12s %-12s %3d frames  %5.1f s\n", sequence.c_str(), movie.c_str(), movieFrames,
               seconds);
  std::fflush(stderr);
  movie.clear();
}

void Progress::draw()
{
  lastDraw = std::chrono::steady_clock::now();
  if (!terminal || movie.empty())
    return;
  const double spent = elapsed();
  const double remaining = done > 0 ? spent * (total - done) / done : 0;
  const int width = 24;
  const int filled = total > 0 ? width * done / total : 0;
  std::string bar(size_t(filled), '#');
  bar.resize(size_t(width), '.');
  std::fprintf(stderr, "\r\033[K[%s] %-11s %s frame %d/%d  elapsed %s  remaining %s", bar.c_str(),
               sequence.c_str(), movie.c_str(), movieFrames, movieTotal, clockText(spent).c_str(),
               done > 0 ? clockText(remaining).c_str() : "?");
  std::fflush(stderr);
}

void Progress::finish()
{
  std::fprintf(stderr, "%d frames in %s\n", done, clockText(elapsed()).c_str());
}
