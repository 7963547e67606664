#include "FrameSize.h"

#include <cstdlib>

namespace {
const int smallestWidth = 320, smallestHeight = 240;
const int largestSide = 4096;
const long largestBlocks = 36864; // H.264 level 5.1: frames PowerPoint and players take

long blocksOf(int pixels)
{
  // Rounds up, since a partly filled block counts whole: 1080 pixels make 68 blocks, not 67.5.
  return (pixels + 15) / 16;
}

// A whole positive number of at most five digits, else -1.
int sideOf(const std::string& digits)
{
  // Refuses signs and spaces too; the limit of five digits keeps atoi within the range of int.
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return -1;
  return std::atoi(digits.c_str());
}
} // namespace

bool operator==(const FrameSize& a, const FrameSize& b)
{
  return a.width == b.width && a.height == b.height;
}

bool operator!=(const FrameSize& a, const FrameSize& b)
{
  return !(a == b);
}

std::string frameSizeText(const FrameSize& size)
{
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

FrameSize parseFrameSize(const std::string& text)
{
  const std::string times = "\u00d7";
  std::string::size_type at = text.find_first_of("xX");
  // For "1920x1080" at is 4 and after is 5. The sign × takes more than one byte, so it is searched
  // for as a whole string and skipped by its length. With no separator, after is not used.
  std::string::size_type after = at + 1;
  if (at == std::string::npos && (at = text.find(times)) != std::string::npos)
    after = at + times.size();
  const FrameSize size{at == std::string::npos ? -1 : sideOf(text.substr(0, at)),
                       at == std::string::npos ? -1 : sideOf(text.substr(after))};
  if (size.width <= 0 || size.height <= 0)
    throw FrameSizeError("expected WIDTHxHEIGHT in pixels, e.g. 1920x1080");
  return size;
}

namespace {
void checkShape(const FrameSize& size)
{
  if (size.width % 2 || size.height % 2)
    throw FrameSizeError("width and height must be even (the colours are stored for 2 x 2 pixels)");
  if (size.width < smallestWidth || size.height < smallestHeight)
    throw FrameSizeError("smaller than " + std::to_string(smallestWidth) + "x" + std::to_string(smallestHeight) +
                         ", too small for the titles and legends");
}

// levelTitle names the codec's level the bound is, when it is one.
void checkLargest(const FrameSize& size, const std::string& levelTitle)
{
  // Both bounds are needed: 4096x4096 passes on each side but has 65536 blocks, while 4096x2304
  // has 256 x 144 = 36864, just allowed.
  if (size.width > largestSide || size.height > largestSide ||
      blocksOf(size.width) * blocksOf(size.height) > largestBlocks)
    throw FrameSizeError("larger than players take (at most " + std::to_string(largestSide) +
                         " on a side and 4096x2304 in all" + (levelTitle.empty() ? "" : ", " + levelTitle) + ")");
}

// The 3-D view is framed by its height: a narrower frame would cut its
// sides off.
void checkWidth(const FrameSize& size)
{
  // Compares the ratios by cross-multiplying, which avoids rounding: 1200x1024 gives 748800
  // against 786432 and is refused. The least width is then rounded up to 1261 and on to the even
  // 1262, so that the suggested width passes checkShape.
  if (long(size.width) * defaultFrameSize.height < long(size.height) * defaultFrameSize.width) {
    const long least =
      (long(size.height) * defaultFrameSize.width + defaultFrameSize.height - 1) / defaultFrameSize.height;
    throw FrameSizeError("narrower than the scene's 768:624 frame; at this height the width must be at least " +
                         std::to_string(least + least % 2));
  }
}

// The formats that take the program's largest frame, for the message of a
// format that does not.
std::string formatsTakingLargest()
{
  std::vector<std::string> names;
  for (const MovieFormat& format : movieFormats())
    if (format.levels.empty())
      names.push_back(format.name);
  std::string text;
  // Two names read "a or b", three "a, b or c".
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}
} // namespace

void checkFrameSize(const FrameSize& size)
{
  checkShape(size);
  checkLargest(size, "");
  checkWidth(size);
}

void checkFrameSize(const FrameSize& size, const MovieFormat& format)
{
  checkShape(size);
  if (!format.levels.empty() && !codecLevel(size, format)) {
    const CodecLevel& largest = format.levels.back();
    throw FrameSizeError(format.codecTitle + " takes at most " + std::to_string(largest.width) + "x" +
                         std::to_string(largest.height) + " (" + largest.title + ", the largest frame of " +
                         format.codecTitle + "'s levels); --format " + formatsTakingLargest() +
                         " takes up to 4096x2304");
  }
  checkLargest(size, format.largestFrameLevel);
  checkWidth(size);
}

const CodecLevel* codecLevel(const FrameSize& size, const MovieFormat& format)
{
  // The levels must be listed from smallest to largest: the first fit is then the lowest level,
  // and checkFrameSize names the last one as the largest. The pointer returned leads into the
  // format's own list, so it is valid only as long as that list is.
  for (const CodecLevel& level : format.levels)
    if (size.width <= level.width && size.height <= level.height)
      return &level;
  return nullptr;
}

int encoderThreads(const MovieFormat& format, int width, int height)
{
  const EncoderSettings& settings = format.settings;
  const bool large = width > defaultFrameSize.width || height > defaultFrameSize.height;
  return large && settings.largeFrameThreads > 0 ? settings.largeFrameThreads : settings.threads;
}
