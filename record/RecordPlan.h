// What "record" is asked to make, and making it.
//
// Sequence names (and "all") play those sequences in the order given, each
// from the scene the previous one left, as on the control panel. Movie
// names ("part7-2" or "part7-2.mpg") record each movie as "Do all" makes
// it: everything before it is played dry on the scene, then the movie is
// written; several movies are made in presentation order on one scene.
#pragma once

#include "Recorder.h"
#include "DataSet.h"
#include "RecordSettings.h"
#include "Sequences.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// Sequences played on one fresh scene; with select, only the movies of
// written are made and the others are played dry.
struct RecordRun {
  std::vector<const SequenceInfo*> sequences;
  bool select = false;
  std::set<std::string> written;
  std::set<std::string> handOvers; // played dry, followed by a written movie
  bool liveAtStart = true;
};

struct RecordPlan {
  std::vector<RecordRun> runs;
};

// The movies a plan writes, in order, each as often as it is written (a
// sequence named twice writes its files twice).
std::vector<const MovieFile*> moviesWritten(const RecordPlan& plan);

// The frames a plan writes in all, counted for the run it is recorded from.
int framesOf(const RecordPlan& plan, const MovieCounts& counts);

// Words that name nothing, or sequences mixed with movies.
class PlanError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

RecordPlan planRecording(const std::vector<std::string>& words);

// A movie named that the run cannot make, told before anything is
// recorded: which, and what the run lacks for it.
class UnmadeMovieError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The words as a run can record them. "all" stays when the run can make
// every movie of "Do all"; otherwise it stands for the movies it can make,
// each recorded as "Do all" makes it, and leftOut gets a line for those
// left out and why. A movie or sequence named that the run cannot make
// throws UnmadeMovieError.
std::vector<std::string> wordsForRun(const std::vector<std::string>& words, const RunDescription& run,
                                     std::vector<std::string>& leftOut);

// The run of sequences that makes the given movies of theirs as they
// come out of that chain played from a fresh scene.
RecordRun replayRun(const std::vector<const SequenceInfo*>& chain, const std::set<std::string>& movies);

// Tells the next observer everything, and keeps the movies written whole
// ("part0-1.mpg", whatever the format's file is called).
class MoviesDone : public RecordingObserver {
public:
  explicit MoviesDone(RecordingObserver& next) : next(next) {}
  void sequenceStarted(const std::string& name) override { next.sequenceStarted(name); }
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override { next.frameWritten(); }
  void movieEnded() override;
  void warning(const std::string& text) override { next.warning(text); }

  std::set<std::string> movies;

private:
  RecordingObserver& next;
  std::string current;
};

// Plays each run on a scene of its own, built from the data set's checked
// run, the movies written into its output directory in the settings'
// format and size; observer, if any, is told of the progress.
void runRecordPlan(const RecordPlan& plan, const DataSet& set, const RecordSettings& settings,
                   RecordingObserver* observer = nullptr);
