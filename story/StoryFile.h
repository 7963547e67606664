// Reading a story file (TOML) into a story checked against the run it is
// told over: every key known, every place one the run has, every step one
// it saves. The file's form is shown by the example story in the tree.
#pragma once

#include "Story.h"

#include <stdexcept>
#include <string>
#include <vector>

struct RunDescription;

// A story file that cannot be used: "FILE:LINE: field: problem", the field
// as written ("shots[3].camera[1].azimuth").
class StoryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Bounds, as the run file has them: a talk's movie is some dozens of
// shots, a shot some dozens of keys.
constexpr size_t maximumShots = 500;
constexpr size_t maximumKeys = 500;                          // camera keys, or one layer's fade keys, a shot
constexpr int maximumShotFrames = 10 * 60 * storyFramesPerSecond; // ten minutes

Story readStoryFile(const std::string& path, const RunDescription& run);

// What a shot is, in lines for check: its frames and seconds, the steps it
// plays, what it shows, its camera keys.
std::vector<std::string> describeShot(const Shot& shot);
