// The progress of a panel command in the status bar ("part4-2.mp4: frame
// 12/50", and for "Do all" "8/19 · part4-2.mp4: 12/50": the eighth movie
// of 19, its file, the frames written), with the panel kept painted while
// the command runs on the GUI thread.
#pragma once

#include "Recording.h"
#include "Sequences.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>

class CommandProgress : public RecordingObserver {
public:
  // show receives each new text. movies: how many movies the command
  // writes when it writes more than one sequence's ("Do all"), else 0.
  // counts: those of the scene's run, held by whoever holds the scene.
  CommandProgress(std::function<void(const QString&)> show, int movies, const MovieCounts& counts);

  void movieBegun(const std::string& fileName) override;
  void frameWritten() override;
  void movieEnded() override;

  // The text for the movie being written now.
  QString text() const;
  // The movies written whole so far.
  int moviesWritten() const { return ended_; }

private:
  // Shows the text and lets Qt paint, at most every few frames' time.
  void update(bool now);

  std::function<void(const QString&)> show_;
  int movies_;
  const MovieCounts& counts_;
  int movie_ = 0;
  QString fileName_;
  int frame_ = 0, frames_ = 0;
  int ended_ = 0;
  QElapsedTimer sincePaint_;
};
