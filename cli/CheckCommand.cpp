#include "CheckCommand.h"

#include "Arguments.h"
#include "FilesDescribe.h"
#include "InputCheck.h"
#include "LabelGlyphs.h"
#include "MovieNeeds.h"
#include "RunFile.h"
#include "Sequences.h"
#include "ShownText.h"

#include <cstdio>
#include <string>
#include <vector>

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
  const std::vector<std::string> problems = runFileProblems(run);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "ondalume: %s\n", shownLines(problem).c_str());
  if (!problems.empty()) {
    std::fprintf(stderr, "ondalume: %zu problem%s with the run's files\n", problems.size(),
                 problems.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("# every file of the run is there, of the size its layout gives\n");
  return 0;
}
