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
// 4096 on a side or H.264 level 5.1's frame (36,864 blocks of 16 x 16,
// e.g. 4096 x 2304), or narrower than the scene's 768:624 frame.
void checkFrameSize(const FrameSize& size);

// Also beyond the largest side the format's encoder takes.
void checkFrameSize(const FrameSize& size, const MovieFormat& format);
