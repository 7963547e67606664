// The size of the movies' pictures, which is the size the render window
// draws them at (the pictures are never scaled afterwards), and the sizes
// the encoders and the players of the movies accept.
#pragma once

#include "MovieFormat.h"

#include <stdexcept>
#include <string>

struct FrameSize {
  int width = 768;
  int height = 624;
};

bool operator==(const FrameSize& a, const FrameSize& b);
bool operator!=(const FrameSize& a, const FrameSize& b);

// The size of today's movies, for which every layout was made.
constexpr FrameSize defaultFrameSize{768, 624};

// "768x624".
std::string frameSizeText(const FrameSize& size);

// A size that cannot be drawn or written; the message says why and what
// would do.
class FrameSizeError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

// "WxH" (or "W×H"), read without judging the numbers; throws FrameSizeError.
FrameSize parseFrameSize(const std::string& text);

// Throws FrameSizeError when pictures cannot be made at that size: odd
// sides (the colours are stored for 2 x 2 pixels), below 320 x 240, above
// 4096 on a side or 36,864 blocks of 16 x 16 in all (e.g. 4096 x 2304,
// H.264 level 5.1's frame, which PowerPoint and players take), or
// narrower than the scene's 768:624 frame.
void checkFrameSize(const FrameSize& size);

// Also beyond the largest frame of the format's levels (MPEG-2: 1920 x
// 1152, Main Profile at High Level), which is told before the program's
// own largest frame.
void checkFrameSize(const FrameSize& size, const MovieFormat& format);

// The level of the format's codec a movie of that size is written at: the
// first of its levels that holds the frame. Null when the format has no
// levels or none holds the frame.
const CodecLevel* codecLevel(const FrameSize& size, const MovieFormat& format);

// The threads the format's encoder runs on for frames of width x height
// (EncoderSettings::largeFrameThreads).
int encoderThreads(const MovieFormat& format, int width, int height);
