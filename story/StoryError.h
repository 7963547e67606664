// What refuses a story file, and the bounds it is held to.
#pragma once

#include "Story.h"

#include <cstddef>
#include <stdexcept>

// A story file that cannot be used: "FILE:LINE: field: problem", the field
// as written ("shots[3].camera[1].azimuth").
class StoryError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Bounds, as the run file has them: a talk's movie is some dozens of
// shots, a shot some dozens of keys.
constexpr size_t maximumShots = 500;
constexpr size_t maximumKeys = 500;                          // camera keys, fades or turns, or one's keys, a shot
constexpr double maximumTurnDegrees = 3600;                  // a turn's angle either way
constexpr int maximumShotFrames = 10 * 60 * storyFramesPerSecond; // ten minutes
