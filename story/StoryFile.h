// Reading a story file (TOML) into a story checked against the run it is
// told over: every key known, every place one the run has, every step one
// it saves. The file's form is shown by the example story in the tree.
#pragma once

#include "Story.h"
#include "StoryError.h"

#include <string>
#include <vector>

struct RunDescription;

Story readStoryFile(const std::string& path, const RunDescription& run);

// What a shot is, in lines for check: its frames and seconds, the steps it
// plays, what it shows, its camera keys.
std::vector<std::string> describeShot(const Shot& shot);
