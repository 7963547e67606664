#include "StoryPresentation.h"

#include "RunDescription.h"
#include "ShotPlayer.h"
#include "StoryFile.h"

MovieDraws drawsOf(const Shot& shot, const RunDescription& run)
{
  MovieDraws draws;
  if (shot.card)
    return draws;
  const ShotLayers& shown = shot.layers;
  draws.basin = shown.basins;
  draws.stepNumbers = shot.steps;
  draws.peak = shown.peak;
  const bool belowSurface = shown.sheet && shown.sheetLayer >= 0 && shown.sheetLayer != run.last(2);
  if (belowSurface) {
    draws.what = DrawsFrom::Volume;
  } else if (shown.wall) {
    draws.what = DrawsFrom::Wall;
    draws.wallAxis = shown.wallAxis;
    draws.wallIndex = shown.wallIndex;
    draws.surfaceBesideWall = shown.sheet;
  } else if (shown.sheet) {
    draws.what = DrawsFrom::Surface;
  }
  return draws;
}

std::vector<SequenceInfo> storySequences(const Story& story, const RunDescription& run)
{
  std::vector<SequenceInfo> sequences;
  for (const Shot& shot : story.shots) {
    MovieFile movie{shot.name + ".mpg", shot.frames, picturesOf(shot), {0, -1}, 0, 0, shot.description,
                    drawsOf(shot, run)};
    SequenceInfo sequence{shot.name,  shot.slideTitle, {0, -1, -1}, [shot](Scene& s) { playShot(s, shot); },
                          {movie},    true};
    sequence.startsAfresh = true;
    sequences.push_back(std::move(sequence));
  }
  return sequences;
}

const Story& useStory(const std::string& path, const RunDescription& run)
{
  static Story story;
  story = readStoryFile(path, run);
  usePresentation(storySequences(story, run));
  return story;
}
