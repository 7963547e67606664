// The formats a movie can be written in, one row each: everything the
// program knows of a format, from the name --format takes to the encoder's
// settings. Whatever names, lists or writes a format reads it here.
//
// Movies keep their ".mpg" names as identifiers everywhere (sequence
// tables, jobs, the command line); only the file written takes the
// format's extension.
#pragma once

#include <string>
#include <utility>
#include <vector>

using NamedValues = std::vector<std::pair<std::string, std::string>>;

// How the video encoder is set up, in FFmpeg's terms.
struct EncoderSettings {
  int keyFrameInterval = 12; // pictures from one key frame to the next
  int threads = 1;
  // Above 0: frames larger than the default frame are encoded on this many
  // threads, each a band of the picture's slices. At the default size and
  // below the movie is what one thread writes, byte for byte.
  int largeFrameThreads = 0;
  int bFrames = -1;        // below 0: the encoder's own choice
  int quantiser = 0;       // above 0: every picture at this constant quantiser
  long long bitRate = -1;  // below 0: the encoder's default
  NamedValues options;     // the encoder's own options, in this order
};

// A profile and level of a codec: the largest frame its players must take,
// and the decoder's buffer and the peak rate they must provide for it.
struct CodecLevel {
  std::string title;            // "Main Profile at High Level"
  int width = 0, height = 0;    // the largest frame
  int profile = -1, level = -1; // as FFmpeg numbers them
  long long peakBitRate = 0;    // bits per second
  int bufferBits = 0;           // the decoder's buffer
};

struct MovieFormat {
  std::string name;       // as --format takes it: "mp4"
  std::string extension;  // of the file written: ".mp4"
  std::string muxer;      // FFmpeg's container (muxer) name: "mp4"
  std::string container;  // the container in words, for messages: "MP4 container"
  std::string codec;      // FFmpeg's name of the video codec, as ffprobe shows it: "h264"
  std::string encoder;    // FFmpeg's encoder of that codec: "libx264"
  std::string codecTitle; // the codec in words: "H.264"
  EncoderSettings settings;
  NamedValues muxerOptions;
  // The video stream ends with an MPEG sequence end code, without which
  // some decoders hold back the last pictures.
  bool sequenceEndCode = false;
  // Every packet is given the length of one frame: a container that keeps
  // lengths would otherwise cut a last picture of no length.
  bool packetsLastOneFrame = false;
  // Whether today's web browsers play it (the presentation page's movies).
  bool playsInBrowser = false;
  // The profile's levels the movies are written at, the smallest frame
  // first: a movie takes the first that holds its frame, and a frame that
  // none holds is refused. None: the program's own largest frame is the
  // only bound.
  std::vector<CodecLevel> levels;
  // The codec's level whose frame the program's largest frame is, for the
  // message that refuses a larger one ("H.264 level 5.1"); empty when the
  // bound is not the codec's own.
  std::string largestFrameLevel;
};

// Rows are the same format when their names are.
bool operator==(const MovieFormat& a, const MovieFormat& b);
bool operator!=(const MovieFormat& a, const MovieFormat& b);

// Every format, the default first.
const std::vector<MovieFormat>& movieFormats();
const MovieFormat& defaultMovieFormat();

// The format of that name; throws std::invalid_argument listing the names
// there are.
const MovieFormat& parseMovieFormat(const std::string& name);

// The names, as a sentence lists them: "a, b or c".
std::string movieFormatNames();

// The file a movie is written to: "part0-1.mpg" -> "part0-1.mp4" in a
// format whose extension is ".mp4"; a directory part stays.
std::string movieFileName(const std::string& mpgName, const MovieFormat& format);
