#include "RecordPlan.h"

#include "Options.h"
#include "Recording.h"
#include "BuildScene.h"
#include "MovieNeeds.h"

#include <algorithm>

namespace {
std::string validNames()
{
  std::string names;
  for (const SequenceInfo& sequence : allSequences())
    names += " " + sequence.name;
  names += " all, or a movie such as " + doAllMovies().back().movie->name;
  return names;
}
} // namespace

std::vector<const MovieFile*> moviesWritten(const RecordPlan& plan)
{
  std::vector<const MovieFile*> movies;
  for (const RecordRun& run : plan.runs)
    for (const SequenceInfo* sequence : run.sequences)
      for (const MovieFile& movie : sequence->movies)
        if (!run.select || run.written.count(movie.name))
          movies.push_back(&movie);
  return movies;
}

int framesOf(const RecordPlan& plan, const MovieCounts& counts)
{
  int frames = 0;
  for (const MovieFile* movie : moviesWritten(plan))
    frames += counts.frames(*movie);
  return frames;
}

RecordRun replayRun(const std::vector<const SequenceInfo*>& chain, const std::set<std::string>& movies)
{
  RecordRun run;
  run.select = true;
  run.written = movies;
  // The chain up to the last sequence with a movie wanted.
  size_t end = 0;
  for (size_t i = 0; i < chain.size(); ++i)
    for (const MovieFile& movie : chain[i]->movies)
      if (movies.count(movie.name))
        end = i + 1;
  run.sequences.assign(chain.begin(), chain.begin() + long(end));
  // Sequences that set all they show need none before them: those
  // without a movie wanted are left out.
  if (std::all_of(run.sequences.begin(), run.sequences.end(), [](const SequenceInfo* s) { return s->startsAfresh; }))
    run.sequences.erase(std::remove_if(run.sequences.begin(), run.sequences.end(),
                                       [&movies](const SequenceInfo* s) {
                                         return std::none_of(s->movies.begin(), s->movies.end(),
                                                             [&](const MovieFile& m) { return movies.count(m.name) > 0; });
                                       }),
                        run.sequences.end());
  const MovieFile* previous = nullptr;
  for (const SequenceInfo* sequence : run.sequences)
    for (const MovieFile& movie : sequence->movies) {
      if (movies.count(movie.name) && previous)
        run.handOvers.insert(previous->name);
      previous = &movie;
    }
  run.liveAtStart = !run.sequences.empty() && movies.count(run.sequences.front()->movies.front().name) > 0;
  return run;
}

RecordPlan planRecording(const std::vector<std::string>& words)
{
  if (words.empty())
    throw PlanError("no sequence named; try 'ondalume record all'");
  std::vector<const SequenceInfo*> sequences;
  std::set<std::string> movies;
  for (const std::string& word : words) {
    if (word == "all") {
      const auto list = doAllSequences();
      sequences.insert(sequences.end(), list.begin(), list.end());
    } else if (const SequenceInfo* sequence = findSequence(word)) {
      sequences.push_back(sequence);
    } else if (const MovieOfSequence m = findMovie(word); m.movie) {
      movies.insert(m.movie->name);
    } else {
      throw PlanError("unknown sequence '" + options::shownWord(word) + "'; valid names are:" + validNames());
    }
  }
  if (!sequences.empty() && !movies.empty())
    throw PlanError("name either sequences or movies, not both: a movie is recorded as \"Do all\" makes it, "
                    "a sequence from where the one named before it left the scene");

  RecordPlan plan;
  if (!sequences.empty()) {
    RecordRun run;
    run.sequences = sequences;
    plan.runs.push_back(run);
    return plan;
  }

  // The movies of "Do all" come from one chain. A sequence outside it
  // starts, as on the panel, from what the sequences before it in the
  // presentation leave, on a scene of its own.
  std::set<std::string> inDoAll;
  for (const MovieOfSequence& m : doAllMovies())
    if (movies.count(m.movie->name))
      inDoAll.insert(m.movie->name);
  if (!inDoAll.empty())
    plan.runs.push_back(replayRun(doAllSequences(), inDoAll));
  for (const SequenceInfo& sequence : allSequences()) {
    if (sequence.inDoAll)
      continue;
    std::set<std::string> own;
    for (const MovieFile& movie : sequence.movies)
      if (movies.count(movie.name))
        own.insert(movie.name);
    if (own.empty())
      continue;
    std::vector<const SequenceInfo*> chain;
    for (const SequenceInfo& before : allSequences()) {
      if (&before == &sequence)
        break;
      if (before.inDoAll)
        chain.push_back(&before);
    }
    chain.push_back(&sequence);
    plan.runs.push_back(replayRun(chain, own));
  }
  return plan;
}

std::vector<std::string> wordsForRun(const std::vector<std::string>& words, const RunDescription& run,
                                     std::vector<std::string>& leftOut)
{
  const auto refuse = [&run](const std::vector<MovieLeftOut>& unmade) {
    std::string reasons;
    for (const std::string& line : leftOutLines(run, unmade))
      reasons += (reasons.empty() ? "" : "\n") + line;
    throw UnmadeMovieError("the run cannot make " + reasons);
  };
  std::vector<std::string> out;
  bool sequenceNamed = false, allNarrowed = false;
  for (const std::string& word : words) {
    if (word == "all") {
      const std::vector<MovieLeftOut> unmade = moviesLeftOut(run, doAllMovies());
      if (unmade.empty()) {
        out.push_back(word);
        continue;
      }
      allNarrowed = true;
      for (const MovieOfSequence& m : moviesMade(run, doAllMovies()))
        out.push_back(m.movie->name);
      for (const std::string& line : leftOutLines(run, unmade))
        leftOut.push_back(line);
    } else if (const SequenceInfo* sequence = findSequence(word)) {
      std::vector<MovieOfSequence> movies;
      for (const MovieFile& movie : sequence->movies)
        movies.push_back({sequence, &movie});
      if (const std::vector<MovieLeftOut> unmade = moviesLeftOut(run, movies); !unmade.empty())
        refuse(unmade);
      sequenceNamed = true;
      out.push_back(word);
    } else {
      if (const MovieOfSequence m = findMovie(word); m.movie)
        if (const std::string missing = missingFor(run, *m.movie); !missing.empty())
          refuse({{m, missing}});
      out.push_back(word);
    }
  }
  if (allNarrowed && sequenceNamed)
    throw PlanError("the run cannot make every movie of \"Do all\", so 'all' stands for the movies it can make: "
                    "name movies with it, not sequences");
  return out;
}

void MoviesDone::movieBegun(const std::string& fileName)
{
  const MovieOfSequence m = findMovieOfFile(fileName);
  current = m.movie ? m.movie->name : fileName;
  next.movieBegun(fileName);
}

void MoviesDone::movieEnded()
{
  movies.insert(current);
  next.movieEnded();
}

void runRecordPlan(const RecordPlan& plan, const DataSet& set, const RecordSettings& settings,
                   RecordingObserver* observer)
{
  // Each run starts, as "Do all" after Start, from a fresh scene.
  for (const RecordRun& run : plan.runs) {
    const ScenePtr scene = buildScene(set.run, offScreenSurface(), settings.frame);
    Recorder& recorder = recorderOf(*scene);
    recorder.setMovieDirectory(set.output);
    recorder.format = settings.format;
    recorder.observer = observer;
    if (run.select)
      recorder.writeOnly(run.written, run.handOvers, run.liveAtStart);
    for (const SequenceInfo* sequence : run.sequences) {
      if (observer)
        observer->sequenceStarted(sequence->name);
      runSequence(*scene, *sequence);
    }
  }
}
