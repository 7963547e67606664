#include "MovieFormat.h"

#include <stdexcept>

namespace {
// MPEG-2: a key frame every 12, no B-frames, constant quantiser 2 (near
// transparent pictures), one thread. H.264 and
// VP9: constant quality chosen so that every picture stays above 40 dB
// PSNR against the MPEG-2 movie's, at presets fast enough to keep pace
// with the drawing (VP9's realtime mode needs a low crf for sharp pictures
// that change every frame); two threads at most, since the drawing itself
// wants the cores (H.264 four at frames larger than the default, where
// two fall behind the drawing).
std::vector<MovieFormat> table()
{
  MovieFormat mpeg2;
  mpeg2.name = "mpeg2";
  mpeg2.extension = ".mpg";
  mpeg2.muxer = "mpeg";
  mpeg2.container = "MPEG program stream";
  mpeg2.codec = "mpeg2video";
  mpeg2.encoder = "mpeg2video";
  mpeg2.codecTitle = "MPEG-2";
  mpeg2.settings.keyFrameInterval = 12;
  mpeg2.settings.threads = 1;
  // One thread cannot keep pace with the drawing at large frames (at
  // 1920 x 1080 it needs four times the processor time of the default
  // frame): there the picture's slices are shared out.
  mpeg2.settings.largeFrameThreads = 4;
  mpeg2.settings.bFrames = 0;
  mpeg2.settings.quantiser = 2;
  mpeg2.sequenceEndCode = true;
  // Main Profile (4:2:0 pictures) at the lowest level that holds the
  // frame, with that level's decoder buffer and peak rate. High Level's
  // 1920x1152 is the largest frame of any level: larger ones are refused.
  mpeg2.levels = {
    {"Main Profile at Main Level", 720, 576, 4, 8, 15000000, 1835008},
    {"Main Profile at High-1440 Level", 1440, 1152, 4, 6, 60000000, 7340032},
    {"Main Profile at High Level", 1920, 1152, 4, 4, 80000000, 9781248},
  };

  MovieFormat mp4;
  mp4.name = "mp4";
  mp4.extension = ".mp4";
  mp4.muxer = "mp4";
  mp4.container = "MP4 container";
  mp4.codec = "h264";
  mp4.encoder = "libx264";
  mp4.codecTitle = "H.264";
  mp4.settings.keyFrameInterval = 50;
  mp4.settings.threads = 2;
  // As MPEG-2's: two threads fall behind the drawing at 1920 x 1080.
  mp4.settings.largeFrameThreads = 4;
  mp4.settings.options = {{"preset", "veryfast"}, {"crf", "17"}};
  // The index first, so that a browser starts playing at once.
  mp4.muxerOptions = {{"movflags", "+faststart"}};
  mp4.packetsLastOneFrame = true;
  mp4.largestFrameLevel = "H.264 level 5.1";
  mp4.playsInBrowser = true;

  MovieFormat webm;
  webm.name = "webm";
  webm.extension = ".webm";
  webm.muxer = "webm";
  webm.container = "WebM container";
  webm.codec = "vp9";
  webm.encoder = "libvpx-vp9";
  webm.codecTitle = "VP9";
  webm.settings.keyFrameInterval = 50;
  webm.settings.threads = 2;
  webm.settings.bitRate = 0;
  webm.settings.options = {{"crf", "12"}, {"deadline", "realtime"}, {"cpu-used", "8"}, {"row-mt", "1"}};
  webm.packetsLastOneFrame = true;
  webm.playsInBrowser = true;

  return {mpeg2, mp4, webm};
}
} // namespace

bool operator==(const MovieFormat& a, const MovieFormat& b)
{
  return a.name == b.name;
}

bool operator!=(const MovieFormat& a, const MovieFormat& b)
{
  return !(a == b);
}

const std::vector<MovieFormat>& movieFormats()
{
  static const std::vector<MovieFormat> formats = table();
  return formats;
}

const MovieFormat& defaultMovieFormat()
{
  return movieFormats().front();
}

std::string movieFormatNames()
{
  const std::vector<MovieFormat>& formats = movieFormats();
  std::string text;
  for (size_t i = 0; i < formats.size(); ++i) {
    if (i > 0)
      text += i + 1 == formats.size() ? " or " : ", ";
    text += formats[i].name;
  }
  return text;
}

const MovieFormat& parseMovieFormat(const std::string& name)
{
  for (const MovieFormat& format : movieFormats())
    if (format.name == name)
      return format;
  throw std::invalid_argument("unknown movie format '" + name + "' (expected " + movieFormatNames() + ")");
}

std::string movieFileName(const std::string& mpgName, const MovieFormat& format)
{
  const std::string::size_type dot = mpgName.rfind('.');
  const std::string::size_type slash = mpgName.find_last_of("/\\");
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? mpgName.substr(0, dot) : mpgName) + format.extension;
}
