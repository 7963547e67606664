// Progress of a recording on standard error: a live bar on a terminal, one
// line per movie file otherwise.
#pragma once

#include "Recording.h"

#include <chrono>
#include <string>

// Seconds as minutes:seconds, "1:05".
std::string clockText(double seconds);

class Progress : public RecordingObserver {
public:
  Progress(int totalFrames, bool terminal);

  void sequenceStarted(const std::string& name) override;
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override;
  void movieEnded() override;
  void finish();

private:
  void draw();
  double elapsed() const;

  int total, done = 0;
  bool terminal;
  std::string sequence, movie;
  int movieFrames = 0, movieTotal = 0;
  std::chrono::steady_clock::time_point start, movieStart, lastDraw;
};
