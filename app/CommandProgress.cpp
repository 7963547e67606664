#include "CommandProgress.h"

#include "Sequences.h"

#include <QCoreApplication>

#include <utility>

namespace {
// Often enough to look live, rarely enough to cost nothing next to a frame.
constexpr int paintInterval = 50; // milliseconds
}

CommandProgress::CommandProgress(std::function<void(const QString&)> show, int movies, const MovieCounts& counts)
  : show_(std::move(show)), movies_(movies), counts_(counts)
{
}

void CommandProgress::movieBegun(const std::string& fileName)
{
  ++movie_;
  fileName_ = QString::fromStdString(fileName);
  frame_ = 0;
  frames_ = counts_.frames(fileName);
  update(true);
}

void CommandProgress::frameWritten()
{
  ++frame_;
  update(frame_ == frames_);
}

void CommandProgress::movieEnded()
{
  ++ended_;
  update(true);
}

QString CommandProgress::text() const
{
  // Short enough to be read whole in the panel's status bar: with the
  // count of movies in front, the frames go without their word.
  if (movies_ > 0)
    return QString("%1/%2 \u00b7 %3: %4/%5").arg(movie_).arg(movies_).arg(fileName_).arg(frame_).arg(frames_);
  return QString("%1: frame %2/%3").arg(fileName_).arg(frame_).arg(frames_);
}

void CommandProgress::update(bool now)
{
  if (!now && sincePaint_.isValid() && sincePaint_.elapsed() < paintInterval)
    return;
  show_(text());
  // Paints and timers only: a click waits until the command is over (and
  // finds the buttons disabled until then).
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePaint_.restart();
}
