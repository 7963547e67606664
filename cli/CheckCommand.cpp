#include "CheckCommand.h"

#include "Arguments.h"
#include "FilesDescribe.h"
#include "InputCheck.h"
#include "LabelGlyphs.h"
#include "MovieNeeds.h"
#include "RunFile.h"
#include "SavedData.h"
#include "Sequences.h"
#include "ShownText.h"
#include "StoryFile.h"
#include "StoryPresentation.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each shot of the story, what it is and what the run lacks for it, as
// comments after the run's listing; the number of shots the run cannot
// make.
size_t describeStory(const std::string& path, const RunDescription& run)
{
  const Story& story = useStory(path, run);
  int frames = 0;
  for (const Shot& shot : story.shots)
    frames += shot.frames;
  std::printf("# story %s: \"%s\", %zu shot%s, %d frames (%.1f s)\n", shownText(path).c_str(),
              shownText(story.title).c_str(), story.shots.size(), story.shots.size() == 1 ? "" : "s", frames,
              frames / double(storyFramesPerSecond));
  size_t unmade = 0;
  // A shot's sequence, in order, and its one movie.
  for (size_t i = 0; i < story.shots.size(); ++i) {
    const Shot& shot = story.shots[i];
    const MovieFile& movie = allSequences()[i].movies.front();
    std::printf("# shot %s (\"%s\"):\n", shot.name.c_str(), shownText(shot.slideTitle).c_str());
    for (const std::string& line : describeShot(shot))
      std::printf("#   %s\n", shownText(line).c_str());
    if (const std::string missing = missingFor(run, movie); !missing.empty()) {
      std::printf("#   cannot be made: the run lacks %s; it saves %s\n", shownText(missing).c_str(),
                  shownText(savedText(run)).c_str());
      std::fprintf(stderr, "ondalume: %s: shot %s cannot be made: the run lacks %s\n", shownLines(path).c_str(),
                   shot.name.c_str(), shownLines(missing).c_str());
      ++unmade;
    }
  }
  return unmade;
}

} // namespace

int checkCommand(const Arguments& args)
{
  const RunDescription run = loadRun(dataDirectoryOf(args.data), args.run);
  std::fputs(run.text().c_str(), stdout);
  for (const std::string& line : fileSetDescriptions(run))
    std::printf("# %s\n", shownText(line).c_str());
  const MovieCounts counts(run);
  int frames = 0;
  const std::vector<MovieOfSequence> made = moviesMade(run, doAllMovies());
  for (const MovieOfSequence& m : made)
    frames += counts.frames(*m.movie);
  std::printf("# %zu saved steps; \"Do all\" writes %zu movies, %d frames\n", run.steps.size(), made.size(), frames);
  // Which movies the run saves enough for; comments, so that the listing
  // still reads back as the run.
  const std::vector<MovieLeftOut> unmade = moviesLeftOut(run, presentedMovies());
  if (unmade.empty())
    std::printf("# the run saves what every movie draws from\n");
  else
    std::printf("# %zu of the %zu movies cannot be made:\n", unmade.size(), presentedMovies().size());
  for (const std::string& line : leftOutLines(run, unmade))
    std::printf("# %s\n", shownText(line).c_str());
  // A label missing part of its name is drawn all the same: a warning.
  for (const std::string& warning : placeNameWarnings(run))
    std::fprintf(stderr, "ondalume: warning: %s\n", shownLines(warning).c_str());
  const size_t unmadeShots = args.story.empty() ? 0 : describeStory(args.story, run);
  const std::vector<std::string> problems = runFileProblems(run);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "ondalume: %s\n", shownLines(problem).c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "ondalume: %zu problem%s with the run's files\n", problems.size(),
                 problems.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("# every file of the run is there, of the size its layout gives\n");
  return unmadeShots == 0 ? 0 : 1;
}
