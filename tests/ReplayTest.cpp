// Single movies: the plan made of the record command's words, the dry run
// that brings the scene to the start of a movie, and movies recorded alone
// against the same movies of the whole chain.
#include "JobSharing.h"
#include "Progress.h"
#include "RecordPlan.h"
#include "SequenceFixture.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::filesIn;

namespace {

std::vector<std::string> namesOf(const std::vector<const SequenceInfo*>& sequences)
{
  std::vector<std::string> names;
  for (const SequenceInfo* sequence : sequences)
    names.push_back(sequence->name);
  return names;
}

TEST(Replay, WordsMakeThePlan)
{
  using Set = std::set<std::string>;
  const struct {
    std::vector<std::string> words;
    std::vector<std::vector<std::string>> sequences; // per run
    std::vector<Set> written, handOvers;
    std::vector<bool> liveAtStart;
    int frames;
  } cases[] = {
    {{"prev", "prev2"}, {{"prev", "prev2"}}, {{}}, {{}}, {true}, 30 + 80 + 30 + 45},
    {{"all"},
     {{"prev", "basin", "speed", "depth", "speed2", "prerotation", "zoomin", "zoomtime"}},
     {{}},
     {{}},
     {true},
     1124},
    {{"part0-1"}, {{"prev"}}, {{"part0-1.mpg"}}, {{}}, {true}, 30},
    // Sorted into presentation order, with or without the suffix, twice named once.
    {{"part4-3.mpg", "part2-1", "part4-3"},
     {{"prev", "basin", "speed", "depth"}},
     {{"part2-1.mpg", "part4-3.mpg"}},
     {{"part0-3.mpg", "part4-2.mpg"}},
     {false},
     91 + 49},
    {{"part5-2", "part5-3"},
     {{"prev", "basin", "speed", "depth", "speed2"}},
     {{"part5-2.mpg", "part5-3.mpg"}},
     {{"part5-1.mpg", "part5-2.mpg"}},
     {false},
     75 + 30},
    {{"part8-3"},
     {{"prev", "basin", "speed", "depth", "speed2", "prerotation", "zoomin", "zoomtime"}},
     {{"part8-3.mpg"}},
     {{"part7-2.mpg"}},
     {false},
     90},
    // "Prev. Video 2" is not played by "Do all": its movie comes from the
    // state the sequence before it leaves, on a scene of its own.
    {{"part1-1", "part0-2"},
     {{"prev"}, {"prev", "prev2"}},
     {{"part0-2.mpg"}, {"part1-1.mpg"}},
     {{"part0-1.mpg"}, {"part0-3.mpg"}},
     {false, false},
     80 + 45},
  };
  for (const auto& c : cases) {
    const RecordPlan plan = planRecording(c.words);
    const std::string label = c.words.front();
    ASSERT_EQ(plan.runs.size(), c.sequences.size()) << label;
    EXPECT_EQ(framesOf(plan, MovieCounts()), c.frames) << label;
    for (size_t r = 0; r < plan.runs.size(); ++r) {
      const RecordRun& run = plan.runs[r];
      EXPECT_EQ(namesOf(run.sequences), c.sequences[r]) << label << " run " << r;
      EXPECT_EQ(run.select, !c.written[r].empty()) << label << " run " << r;
      EXPECT_EQ(run.written, c.written[r]) << label << " run " << r;
      EXPECT_EQ(run.handOvers, c.handOvers[r]) << label << " run " << r;
      EXPECT_EQ(run.liveAtStart, c.liveAtStart[r]) << label << " run " << r;
    }
  }
}

TEST(Replay, WordsThatMakeNoPlan)
{
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
    {{}, "no sequence named"},
    {{"part9-2"}, "unknown sequence 'part9-2'; valid names are: prev prev2 basin"},
    {{"part8-1.mpg"}, "unknown sequence 'part8-1.mpg'"}, // part 8 has no first movie
    {{"prev", "part0-2"}, "name either sequences or movies"},
  };
  for (const auto& c : cases) {
    try {
      planRecording(c.words);
      ADD_FAILURE() << "no error for " << ::testing::PrintToString(c.words);
    } catch (const PlanError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// Longest first, each to the worker with the least work so far; each
// worker's movies in presentation order.
TEST(Replay, MoviesAreSharedLongestFirst)
{
  using Shares = std::vector<std::vector<std::string>>;
  EXPECT_EQ(shareMovies({"part3-1.mpg", "part3-2.mpg", "part0-1.mpg"}, 2),
            (Shares{{"part3-1.mpg"}, {"part0-1.mpg", "part3-2.mpg"}}));
  EXPECT_EQ(shareMovies({"part2-1.mpg", "part0-2.mpg", "part7-1.mpg", "part6-1.mpg"}, 2),
            (Shares{{"part2-1.mpg", "part6-1.mpg"}, {"part0-2.mpg", "part7-1.mpg"}}));
  EXPECT_EQ(shareMovies({"part0-1.mpg"}, 3), (Shares{{"part0-1.mpg"}})) << "no idle workers";
  EXPECT_EQ(moviesForJobs({"part8-4", "all", "part0-1.mpg"}).size(), doAllMovies().size());
  EXPECT_THROW(moviesForJobs({"prev"}), PlanError);
}

TEST(Replay, TableKeepsTheDoAllOrderAndItsMovies)
{
  std::vector<std::string> movies;
  for (const MovieOfSequence& m : doAllMovies())
    movies.push_back(m.movie->name);
  const std::vector<std::string> expected = {
    "part0-1.mpg", "part0-2.mpg", "part0-3.mpg", "part2-1.mpg", "part3-1.mpg", "part3-2.mpg", "part4-1.mpg",
    "part4-2.mpg", "part4-3.mpg", "part4-4.mpg", "part5-1.mpg", "part5-2.mpg", "part5-3.mpg", "part6-1.mpg",
    "part6-2.mpg", "part7-1.mpg", "part7-2.mpg", "part8-3.mpg", "part8-4.mpg",
  };
  EXPECT_EQ(movies, expected);
  EXPECT_EQ(findMovie("part1-1").sequence, findSequence("prev2"));
  EXPECT_EQ(MovieCounts().frames(*findMovie("part7-2.mpg").movie), 41);
  EXPECT_EQ(findMovie("part7-2.mpgx").movie, nullptr);
}

// Notes the scene's state as each written movie begins, and the renders
// made for each.
struct StateAtMovies : RecordingObserver {
  explicit StateAtMovies(Scene& s) : scene(s) {}
  Scene& scene;
  std::map<std::string, std::vector<std::string>> states;
  std::map<std::string, long long> renders;
  std::string current;
  long long rendersAtBegin = 0;
  void movieBegun(const std::string& fileName) override
  {
    states[fileName] = sceneState(scene);
    current = fileName;
    rendersAtBegin = scene.recorder->counters.renders;
  }
  void movieEnded() override { renders[current] = scene.recorder->counters.renders - rendersAtBegin; }
};

class ReplayScene : public SequenceFixture {
protected:
  // Plays the sequences on a fresh scene, writing only the movies named
  // (all with none named), with each movie's beginning noted.
  StateAtMovies play(const std::vector<std::string>& sequences, const std::set<std::string>& movies,
                     const std::string& into)
  {
    rebuildScene();
    scene().recorder->setMovieDirectory(into);
    std::vector<const SequenceInfo*> chain;
    for (const std::string& name : sequences)
      chain.push_back(findSequence(name));
    StateAtMovies observer(scene());
    scene().recorder->observer = &observer;
    if (!movies.empty()) {
      const RecordRun run = replayRun(chain, movies);
      scene().recorder->writeOnly(run.written, run.handOvers, run.liveAtStart);
    }
    for (const SequenceInfo* sequence : chain)
      runSequence(scene(), *sequence);
    scene().recorder->observer = nullptr;
    return observer;
  }
};

// From a fresh Start: the state at a movie's beginning after the dry run
// equals the state there when every movie before it is recorded, the
// movie made after it is the same file, and the dry part draws nothing.
TEST_F(ReplayScene, DryRunLeavesTheRecordedState)
{
  const struct {
    std::vector<std::string> sequences;
    std::string movie;
  } cases[] = {
    {{"prev"}, "part0-3.mpg"},        // mid-sequence, after a turning border
    {{"zoomtime"}, "part8-4.mpg"},    // camera resets over the read sheet, two-pass steps
    {{"prerotation"}, "part6-2.mpg"}, // clipping ranges of turned actors, the fade
  };
  for (const auto& c : cases) {
    const std::string recorded = testing_support::freshDirectory("replay-recorded");
    const std::string replayed = testing_support::freshDirectory("replay-replayed");
    const StateAtMovies chain = play(c.sequences, {}, recorded);
    const StateAtMovies alone = play(c.sequences, {c.movie}, replayed);
    ASSERT_EQ(alone.states.size(), 1u) << c.movie;
    EXPECT_EQ(alone.states.at(c.movie), chain.states.at(c.movie)) << c.movie;
    EXPECT_EQ(filesIn(replayed), std::vector<std::string>{c.movie});
    EXPECT_TRUE(bytesOf(replayed + "/" + c.movie) == bytesOf(recorded + "/" + c.movie)) << c.movie << " differs";
    // Besides the movie's own pictures, the picture the movie before it
    // ended on, which the movie starts from (drawn twice).
    EXPECT_EQ(scene().recorder->counters.renders, alone.renders.at(c.movie) + 2) << c.movie;
    // The table's render counts are those of a recording.
    for (const std::string& name : c.sequences)
      for (const MovieFile& movie : findSequence(name)->movies)
        EXPECT_EQ(chain.renders.at(movie.name), MovieCounts(scene().run).renders(movie)) << movie.name;
  }
}

// A sequence recorded alone starts from the first picture, with no time
// step named: the wall pushed through the volume is there, of no value,
// its outline drawn, and its movies are made.
TEST_F(ReplayScene, ASequenceAloneBeforeAnyStepIsRecorded)
{
  const std::string dir = testing_support::freshDirectory("replay-zoomin-alone");
  EXPECT_NO_THROW(play({"zoomin"}, {}, dir));
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"part7-1.mpg", "part7-2.mpg"}));
  EXPECT_TRUE(scene().sectionReader->PlanesRead().empty()) << "no plane read of no step";
  double bounds[6];
  scene().sectionOutline->GetOutput()->GetBounds(bounds);
  EXPECT_EQ(bounds[0], bounds[1]) << "the wall's outline, across x";
  EXPECT_LT(bounds[2], bounds[3]);
  EXPECT_LT(bounds[4], bounds[5]);
}

// Replay to the last movie of "Do all" draws one picture (twice), the one
// the movie before it ended on, and reads only the volumes that bounds or that
// picture need: the mesh, the sheet of step 30 (clipping ranges while the
// scene turns over) and step 180 (that picture).
TEST_F(ReplayScene, ReplayToTheLastMovieDrawsOnePictureAndReadsWhatItNeeds)
{
  Scene& s = scene();
  // The files both readers have read, the mesh's first.
  auto filesRead = [&s] {
    std::vector<std::string> files = s.meshReader->FilesRead();
    files.insert(files.end(), s.speedReader->FilesRead().begin(), s.speedReader->FilesRead().end());
    for (vtkOndalumeSheetReader* sheet : {s.surfaceReader.Get(), s.sectionReader.Get()})
      for (const auto& plane : sheet->PlanesRead())
        files.push_back(plane.source.name());
    return files;
  };
  struct AtBegin : RecordingObserver {
    Scene* scene = nullptr;
    std::function<std::vector<std::string>()> filesRead;
    long long renders = -1;
    std::vector<std::string> files;
    std::chrono::steady_clock::time_point when;
    void movieBegun(const std::string&) override
    {
      renders = scene->recorder->counters.renders;
      files = filesRead();
      when = std::chrono::steady_clock::now();
    }
  } atBegin;
  atBegin.scene = &s;
  atBegin.filesRead = filesRead;
  s.recorder->observer = &atBegin;
  const size_t filesBefore = filesRead().size();
  const RecordRun run = replayRun(doAllSequences(), {"part8-4.mpg"});
  s.recorder->writeOnly(run.written, run.handOvers, run.liveAtStart);
  const auto start = std::chrono::steady_clock::now();
  for (const SequenceInfo* sequence : run.sequences)
    runSequence(s, *sequence);
  s.recorder->observer = nullptr;
  std::printf("replay to part8-4: %.2f s\n", std::chrono::duration<double>(atBegin.when - start).count());
  EXPECT_EQ(atBegin.renders, 2);
  // Whole volumes or planes of them: the files, each once.
  std::vector<std::string> read(atBegin.files.begin() + long(filesBefore), atBegin.files.end());
  std::sort(read.begin(), read.end());
  read.erase(std::unique(read.begin(), read.end()), read.end());
  EXPECT_EQ(read, (std::vector<std::string>{s.run.path(meshFileName), s.timeStepFile(30), s.timeStepFile(180)}));
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"part8-4.mpg"});
}

// The whole chain, recorded once for the tests below.
const std::string& chainDirectory()
{
  static const std::string dir = [] {
    const std::string d = testing_support::freshDirectory("replay-chain");
    const ScenePtr scene = buildScene(testing_support::demoDataDir());
    scene->recorder->setMovieDirectory(d);
    doAll(*scene);
    return d;
  }();
  return dir;
}

// Records the movies named as the command line does, into a fresh
// directory, and compares each with the chain's.
void expectAsInTheChain(const std::vector<std::string>& movies)
{
  const std::string chain = chainDirectory();
  const std::string dir = testing_support::freshDirectory("replay-alone");
  Progress progress(0, false, MovieCounts());
  const auto start = std::chrono::steady_clock::now();
  runRecordPlan(planRecording(movies), resolveDataSet("", testing_support::demoDataDir(), "", dir), RecordSettings{},
                &progress);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %.1f s\n", ::testing::PrintToString(movies).c_str(), seconds);
  std::vector<std::string> expected;
  for (const std::string& m : movies)
    expected.push_back(findMovie(m).movie->name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesIn(dir), expected);
  for (const std::string& m : expected)
    EXPECT_TRUE(bytesOf(dir + "/" + m) == bytesOf(chain + "/" + m)) << m << " differs from the chain's";
}

class ReplaySlow : public SequenceFixture {};

// Where a sequence hands over to the next, or a movie starts from the
// window the one before it left.
TEST_F(ReplaySlow, HandOverMoviesAloneAreTheChains)
{
  for (const std::string movie : {"part2-1", "part4-3", "part5-2", "part7-2", "part8-3", "part8-4"})
    expectAsInTheChain({movie});
  // Several in one run, played forward between them on one scene.
  expectAsInTheChain({"part8-4", "part4-3.mpg", "part7-2"});
}

// Two workers, each replaying to its first movie, make the chain's files.
TEST_F(ReplaySlow, AllInTwoJobsIsTheChain)
{
  const std::string chain = chainDirectory();
  const std::string dir = testing_support::freshDirectory("replay-jobs");
  const auto r = testing_support::run({testing_support::ondalumeProgram(), "record", "--jobs", "2", "--data",
                                       testing_support::demoDataDir(), "--output", dir, "all"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(filesIn(dir), filesIn(chain));
  for (const std::string& m : filesIn(chain))
    EXPECT_TRUE(bytesOf(dir + "/" + m) == bytesOf(chain + "/" + m)) << m << " differs from the chain's";
}

TEST_F(ReplaySlow, EveryMovieAloneIsTheChains)
{
  for (const MovieOfSequence& m : doAllMovies())
    expectAsInTheChain({m.movie->name});
}

} // namespace

// Sequences that set all they show (a story's shots) are recorded alone:
// a movie's run holds those with a movie wanted, each live.
TEST(Replay, SequencesStartingAfreshNeedNoneBefore)
{
  std::vector<SequenceInfo> shots;
  for (const char* name : {"a", "b", "c"}) {
    SequenceInfo shot{name, name, {0, -1, -1}, [](Scene&) {}, {MovieFile{std::string(name) + ".mpg", 5, 5, {0, -1}, 0, 0, "", {}}}, true};
    shot.startsAfresh = true;
    shots.push_back(shot);
  }
  const std::vector<const SequenceInfo*> chain{&shots[0], &shots[1], &shots[2]};
  const struct {
    std::set<std::string> movies;
    std::vector<std::string> sequences;
  } rows[] = {
    {{"b.mpg"}, {"b"}},
    {{"a.mpg", "c.mpg"}, {"a", "c"}},
    {{"a.mpg", "b.mpg", "c.mpg"}, {"a", "b", "c"}},
  };
  for (const auto& row : rows) {
    const RecordRun run = replayRun(chain, row.movies);
    EXPECT_EQ(namesOf(run.sequences), row.sequences);
    EXPECT_TRUE(run.liveAtStart);
    EXPECT_EQ(run.written, row.movies);
  }
  // One that does not start afresh keeps the chain before it.
  shots[2].startsAfresh = false;
  EXPECT_EQ(namesOf(replayRun(chain, {"c.mpg"}).sequences), (std::vector<std::string>{"a", "b", "c"}));
}
