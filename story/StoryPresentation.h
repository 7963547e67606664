// A story's shots as the movies in use: each shot a sequence of one movie,
// which "Do all" plays in the story's order, the page and the deck show
// under its slide title, and the workers, the ranks and a resumed run
// share out and skip as they do the presentation's own.
#pragma once

#include "Sequences.h"
#include "Story.h"

#include <string>
#include <vector>

struct RunDescription;

// What a shot draws from, from what it shows, for the run it is told over:
// the basins need the mesh; a sheet below the surface the volume of its
// steps; the wall its plane (and the surface beside it when the sheet
// shows); the sheet the surface; the peak map the surface of every step.
MovieDraws drawsOf(const Shot& shot, const RunDescription& run);

// One sequence a shot, in order.
std::vector<SequenceInfo> storySequences(const Story& story, const RunDescription& run);

// Reads the story file over the run (StoryError) and puts its shots in
// place of the presentation's movies (usePresentation) for the rest of
// the process; the story stays here.
const Story& useStory(const std::string& path, const RunDescription& run);
