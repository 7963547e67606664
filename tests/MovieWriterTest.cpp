// The movie writer: frames in order, held stills, failures that keep the
// movie of an earlier run, the MPEG-2 stream's end, every format of the
// table as the format set (whatever the file's name), the H.264 and VP9
// formats against the MPEG-2 movie of the same frames, each format's
// duration against its frames, and the frame sizes each format takes,
// MPEG-2's within its levels' buffers.
#include "FrameSize.h"
#include "ImageRows.h"
#include "MovieFormat.h"
#include "Scene.h"
#include "TestSupport.h"
#include "vtkOndalumeMovieWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <system_error>

#include <vtkImageData.h>
#include <vtkTrivialProducer.h>

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::filesIn;

namespace {

// A 768 x 624 test card that changes with n, bottom-up as VTK images are,
// with a solid red block in its lower-left corner.
Ptr<vtkImageData> testCard(int n)
{
  auto image = Ptr<vtkImageData>::New();
  image->SetDimensions(768, 624, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* p = static_cast<uint8_t*>(image->GetScalarPointer());
  for (int y = 0; y < 624; ++y)
    for (int x = 0; x < 768; ++x, p += 3) {
      const bool block = x < 100 && y < 100;
      p[0] = block ? 255 : uint8_t((x + 4 * n) / 4);
      p[1] = block ? 0 : uint8_t(y * 255 / 623);
      p[2] = block ? 0 : uint8_t(((x / 48 + y / 48 + n) % 2) * 160 + 40);
    }
  return image;
}

// The same card as a movie frame: top-down.
Picture asFrame(vtkImageData* image)
{
  Picture p{768, 624, std::vector<uint8_t>(768 * 624 * 3)};
  copyRowsFlipped(static_cast<const uint8_t*>(image->GetScalarPointer()), p.rgb.data(), 768 * 3, 624);
  return p;
}

TEST(MovieWriter, RoundTripKeepsEveryFrameInOrder)
{
  const std::string dir = testing_support::freshDirectory("writer-roundtrip");
  auto producer = Ptr<vtkTrivialProducer>::New();
  auto writer = Ptr<vtkOndalumeMovieWriter>::New();
  writer->SetInputConnection(producer->GetOutputPort());
  writer->SetFileName((dir + "/cards.mpg").c_str());
  writer->Start();
  std::vector<Picture> sources;
  for (int n = 0; n < 40; ++n) {
    auto card = testCard(n % 20);
    producer->SetOutput(card);
    writer->Write();
    sources.push_back(asFrame(card));
  }
  writer->End();
  ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"cards.mpg"}) << "no temporary file left";

  const auto info = testing_support::probeMovie(dir + "/cards.mpg");
  EXPECT_EQ(info.codec, "mpeg2video");
  EXPECT_EQ(info.width, 768);
  EXPECT_EQ(info.height, 624);
  EXPECT_EQ(info.frames, 40);

  const auto decoded = testing_support::decodeMovie(dir + "/cards.mpg");
  ASSERT_EQ(decoded.size(), sources.size());
  for (size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_GE(testing_support::psnr(decoded[i], sources[i]), 35) << "frame " << i;
    // Each frame is closer to its own card than to the next one.
    EXPECT_GT(testing_support::psnr(decoded[i], sources[i]),
              testing_support::psnr(decoded[i], sources[(i + 1) % sources.size()]))
      << "frame " << i << " out of order";
  }
  // Upright: the red block of the image's lower left is at the bottom.
  const uint8_t* bottomLeft = decoded[0].at(50, 573);
  EXPECT_GT(bottomLeft[0], 200);
  EXPECT_LT(bottomLeft[1], 60);
}

// A held still (the same image written again, unchanged) is passed to the
// encoder as a repeat; the movie must be the one fresh copies give. The
// held image is also rewritten in place between stills, as a window
// grabber's is, which must not pass for a repeat.
TEST(MovieWriter, HeldPicturesGiveTheSameMovieAsFreshCopies)
{
  const std::string dir = testing_support::freshDirectory("writer-held");
  const int cards[] = {0, 0, 0, 1, 1, 5, 5, 5, 5, 0, 0, 2, 3, 3};
  auto record = [&](const std::string& name, bool hold) {
    auto producer = Ptr<vtkTrivialProducer>::New();
    auto writer = Ptr<vtkOndalumeMovieWriter>::New();
    writer->SetInputConnection(producer->GetOutputPort());
    writer->SetFileName((dir + "/" + name).c_str());
    writer->Start();
    auto held = testCard(cards[0]);
    producer->SetOutput(held);
    for (size_t i = 0; i < std::size(cards); ++i) {
      if (!hold) {
        producer->SetOutput(testCard(cards[i]));
      } else if (i > 0 && cards[i] != cards[i - 1]) {
        auto card = testCard(cards[i]);
        std::copy_n(static_cast<uint8_t*>(card->GetScalarPointer()), 768 * 624 * 3,
                    static_cast<uint8_t*>(held->GetScalarPointer()));
        held->Modified();
      }
      writer->Write();
    }
    writer->End();
    EXPECT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
    return testing_support::bytesOf(dir + "/" + name);
  };
  const std::string held = record("held.mpg", true), fresh = record("fresh.mpg", false);
  EXPECT_FALSE(held.empty());
  EXPECT_TRUE(held == fresh) << "a held picture was encoded differently from a fresh copy of it";
  EXPECT_EQ(testing_support::probeMovie(dir + "/held.mpg").frames, int(std::size(cards)));
}

// A writer on the producer's images, started on path.
Ptr<vtkOndalumeMovieWriter> startedWriter(vtkTrivialProducer* producer, const std::string& path,
                                          const MovieFormat& format = defaultMovieFormat())
{
  auto writer = Ptr<vtkOndalumeMovieWriter>::New();
  writer->SetFormat(format);
  writer->SetInputConnection(producer->GetOutputPort());
  writer->SetFileName(path.c_str());
  writer->Start();
  return writer;
}

TEST(MovieWriter, FailureKeepsTheEarlierMovie)
{
  const std::string dir = testing_support::freshDirectory("writer-failure");
  std::ofstream(dir + "/part0-1.mpg") << "the good movie of an earlier run";
  auto producer = Ptr<vtkTrivialProducer>::New();
  producer->SetOutput(testCard(0));

  // Abandoned before End (an error elsewhere stopped the recording).
  {
    auto writer = startedWriter(producer, dir + "/part0-1.mpg");
    writer->Write();
    writer->Write();
    EXPECT_EQ(filesIn(dir).size(), 2u) << "written under a temporary name meanwhile";
  }
  // End with nothing written.
  {
    auto writer = startedWriter(producer, dir + "/part0-1.mpg");
    writer->End();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find("part0-1.mpg: no frames were written"), std::string::npos);
  }
  // End whose final rename fails: the final name is a directory. Every
  // format is written under a temporary name first.
  for (const MovieFormat& format : movieFormats()) {
    const std::string name = "taken" + format.extension;
    fs::create_directories(dir + "/" + name + "/inside");
    auto writer = startedWriter(producer, dir + "/" + name, format);
    writer->Write();
    writer->End();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find(name + ": cannot rename"), std::string::npos)
      << writer->GetErrorMessage();
    // The rename's own reason, not that of the clean-up after it.
    EXPECT_NE(writer->GetErrorMessage().find(std::make_error_code(std::errc::is_a_directory).message()),
              std::string::npos)
      << writer->GetErrorMessage();
  }
  // A directory that does not exist.
  {
    auto writer = Ptr<vtkOndalumeMovieWriter>::New();
    writer->SetFileName((dir + "/missing/part0-1.mpg").c_str());
    writer->Start();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find("missing/part0-1.mpg: cannot create"), std::string::npos);
  }

  std::ifstream in(dir + "/part0-1.mpg");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the good movie of an earlier run");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"part0-1.mpg", "taken.mp4", "taken.mpg", "taken.webm"}));
}

// n test cards, changing every frame, written to path.
void writeCards(const std::string& path, int n, const MovieFormat& format = defaultMovieFormat())
{
  auto producer = Ptr<vtkTrivialProducer>::New();
  auto writer = startedWriter(producer, path, format);
  for (int i = 0; i < n; ++i) {
    producer->SetOutput(testCard(i));
    writer->Write();
  }
  writer->End();
  ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
}

// The MPEG-2 video stream ends with its sequence end code; libmpeg2 (the
// decoder of GStreamer's players) gives the last two pictures only then.
TEST(MovieWriter, GStreamerDecodesEveryFrame)
{
  const RunResult found = testing_support::run({"gst-inspect-1.0", "mpeg2dec"});
  ASSERT_EQ(found.status, 0) << "GStreamer's mpeg2dec is missing (scripts/setup installs it)";
  const std::string dir = testing_support::freshDirectory("writer-gstreamer");
  writeCards(dir + "/cards.mpg", 14);
  const std::string bytes = testing_support::bytesOf(dir + "/cards.mpg");
  EXPECT_NE(bytes.find(std::string("\0\0\x01\xB7", 4)), std::string::npos) << "no sequence end code";

  fs::create_directories(dir + "/frames");
  const RunResult r = testing_support::run(
    {"gst-launch-1.0", "-q", "filesrc", "location=" + dir + "/cards.mpg", "!", "mpegpsdemux", "!", "mpegvideoparse",
     "!", "mpeg2dec", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!", "multifilesink",
     "location=" + dir + "/frames/out-%03d.rgb"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(filesIn(dir + "/frames").size(), 14u);
  EXPECT_EQ(testing_support::probeMovie(dir + "/cards.mpg").frames, 14);
}

TEST(MovieFormat, NamesAndExtensions)
{
  const struct {
    std::string name, extension, file;
  } cases[] = {
    {"mpeg2", ".mpg", "part0-1.mpg"},
    {"mp4", ".mp4", "part0-1.mp4"},
    {"webm", ".webm", "part0-1.webm"},
  };
  ASSERT_EQ(movieFormats().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const MovieFormat& format = parseMovieFormat(c.name);
    EXPECT_EQ(format.name, c.name);
    EXPECT_EQ(&format, &movieFormats()[i]) << c.name << ": the table's order";
    EXPECT_EQ(format.extension, c.extension);
    EXPECT_EQ(movieFileName("part0-1.mpg", format), c.file);
    EXPECT_EQ(movieFileName("out.d/part0-1.mpg", format), "out.d/" + c.file);
  }
  EXPECT_EQ(defaultMovieFormat().name, "mpeg2");
  EXPECT_EQ(movieFileName("out.d/part0-1", parseMovieFormat("mp4")), "out.d/part0-1.mp4");
  for (const char* bad : {"", "MP4", "mpg", "h264"})
    EXPECT_THROW(parseMovieFormat(bad), std::invalid_argument) << bad;
  try {
    parseMovieFormat("avi");
    ADD_FAILURE() << "avi accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), "unknown movie format 'avi' (expected mpeg2, mp4 or webm)");
  }
}

// Each row of the table, given to the writer, gives a file of its muxer
// and codec, whatever the file's name says: written under another row's
// extension and under one of no format. A writer given no format writes
// the default.
TEST(MovieWriter, WritesTheFormatSetWhateverTheFileName)
{
  const std::string dir = testing_support::freshDirectory("writer-table");
  const std::vector<MovieFormat>& formats = movieFormats();
  struct Case {
    std::string file;
    const MovieFormat* set; // null: none set
    const MovieFormat& expected;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < formats.size(); ++i) {
    const MovieFormat& other = formats[(i + 1) % formats.size()];
    cases.push_back({formats[i].name + "-as" + other.extension, &formats[i], formats[i]});
    cases.push_back({formats[i].name + ".bin", &formats[i], formats[i]});
  }
  cases.push_back({"unset" + formats.back().extension, nullptr, defaultMovieFormat()});

  const int frames = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    auto producer = Ptr<vtkTrivialProducer>::New();
    auto writer = Ptr<vtkOndalumeMovieWriter>::New();
    if (c.set)
      writer->SetFormat(*c.set);
    EXPECT_EQ(writer->GetFormat().name, c.expected.name);
    writer->SetInputConnection(producer->GetOutputPort());
    writer->SetFileName((dir + "/" + c.file).c_str());
    writer->Start();
    for (int n = 0; n < frames; ++n) {
      producer->SetOutput(testCard(n));
      writer->Write();
    }
    writer->End();
    ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();

    const auto info = testing_support::probeMovie(dir + "/" + c.file);
    EXPECT_EQ(info.codec, c.expected.codec);
    // ffprobe names a container by the list of names its demuxer answers to.
    const std::string names = "," + info.container + ",";
    EXPECT_NE(names.find("," + c.expected.muxer + ","), std::string::npos) << info.container;
    EXPECT_EQ(info.frames, frames);
  }
  EXPECT_EQ(filesIn(dir).size(), cases.size()) << "no temporary file left";
}

// H.264 and VP9 movies of the same cards as an MPEG-2 movie: their codec,
// every frame, and pictures within 40 dB of the MPEG-2 movie's.
TEST(MovieWriter, OtherFormatsMatchTheMpeg2Movie)
{
  const std::string dir = testing_support::freshDirectory("writer-formats");
  const int frames = 20;
  writeCards(dir + "/cards.mpg", frames);
  const auto reference = testing_support::decodeMovie(dir + "/cards.mpg");
  ASSERT_EQ(int(reference.size()), frames);

  const struct {
    std::string file, format, codec;
  } cases[] = {{"cards.mp4", "mp4", "h264"}, {"cards.webm", "webm", "vp9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    writeCards(dir + "/" + c.file, frames, parseMovieFormat(c.format));
    const auto info = testing_support::probeMovie(dir + "/" + c.file);
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.frames, frames);
    const auto decoded = testing_support::decodeMovie(dir + "/" + c.file);
    ASSERT_EQ(decoded.size(), reference.size());
    for (size_t i = 0; i < decoded.size(); ++i)
      EXPECT_GE(testing_support::psnr(decoded[i], reference[i]), 40) << "frame " << i;
  }
  // MP4's index comes before the pictures, so that a browser plays at once.
  const std::string mp4 = testing_support::bytesOf(dir + "/cards.mp4");
  EXPECT_LT(mp4.find("moov"), mp4.find("mdat")) << "the MP4 index is not at the start";
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"cards.mp4", "cards.mpg", "cards.webm"}));
}

// A duration as ffprobe prints it: seconds ("1.200000") or, as Matroska
// keeps a stream's, a clock ("00:00:01.200000000"); NaN for none ("N/A").
double secondsOf(const std::string& text)
{
  double hours = 0, minutes = 0, seconds = 0;
  char end = 0;
  if (std::sscanf(text.c_str(), "%lf:%lf:%lf%c", &hours, &minutes, &seconds, &end) == 3)
    return 3600 * hours + 60 * minutes + seconds;
  if (std::sscanf(text.c_str(), "%lf%c", &seconds, &end) == 1)
    return seconds;
  return std::nan("");
}

// The container's duration of a movie and its video stream's (the stream's
// own, or the tag a container that keeps none there writes).
std::pair<double, double> durationsOf(const std::string& path)
{
  const RunResult r = testing_support::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "format=duration:stream=duration:stream_tags=DURATION", "-of",
                                            "flat", path});
  std::map<std::string, std::string> values;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq != std::string::npos && line.size() > eq + 2)
      values[line.substr(0, eq)] = line.substr(eq + 2, line.size() - eq - 3); // without the quotes
  }
  double stream = secondsOf(values["streams.stream.0.duration"]);
  if (std::isnan(stream))
    stream = secondsOf(values["streams.stream.0.tags.DURATION"]);
  return {secondsOf(values["format.duration"]), stream};
}

// Every format's movie of 30 frames lasts 30 / 25 s, its container and its
// video stream, to within half a frame: a last picture given no length of
// its own would leave it short.
TEST(MovieWriter, EachFormatLastsItsFramesAtTwentyFiveASecond)
{
  const std::string dir = testing_support::freshDirectory("writer-durations");
  const int frames = 30;
  for (const MovieFormat& format : movieFormats()) {
    SCOPED_TRACE(format.name);
    const std::string path = dir + "/cards" + format.extension;
    writeCards(path, frames, format);
    const auto [container, stream] = durationsOf(path);
    EXPECT_NEAR(container, frames / 25.0, 0.5 / 25) << "the container's duration";
    EXPECT_NEAR(stream, frames / 25.0, 0.5 / 25) << "the video stream's duration";
  }
}

// Sizes each format takes, and the message of each size it refuses: an
// MPEG-2 frame beyond High Level's is refused in MPEG-2's terms before
// anything else is said of it, and H.264's level is named for H.264 only.
TEST(FrameSize, EachFormatRefusesInItsOwnTerms)
{
  const std::string mpeg2 = "MPEG-2 takes at most 1920x1152 (Main Profile at High Level, the largest frame of MPEG-2's "
                            "levels); --format mp4 or webm takes up to 4096x2304";
  const std::string players = "larger than players take (at most 4096 on a side and 4096x2304 in all";
  const std::string h264 = players + ", H.264 level 5.1)";
  const struct {
    FrameSize size;
    std::string format; // empty: none known (a snapshot)
    std::string refused; // empty: taken
  } cases[] = {
    {{768, 624}, "mpeg2", ""},
    {{1920, 1080}, "mpeg2", ""},
    {{1920, 1152}, "mpeg2", ""},
    {{1922, 1152}, "mpeg2", mpeg2},
    {{1920, 1154}, "mpeg2", mpeg2},
    {{3840, 2160}, "mpeg2", mpeg2},
    {{4094, 4094}, "mpeg2", mpeg2},
    {{4098, 2304}, "mpeg2", mpeg2},
    {{1920, 1600}, "mpeg2", mpeg2},
    {{1000, 1152}, "mpeg2", "narrower than the scene's 768:624 frame; at this height the width must be at least 1418"},
    {{1921, 1152}, "mpeg2", "width and height must be even (the colours are stored for 2 x 2 pixels)"},
    {{3840, 2160}, "mp4", ""},
    {{4096, 2304}, "mp4", ""},
    {{4094, 4094}, "mp4", h264},
    {{4098, 2304}, "mp4", h264},
    {{4096, 2304}, "webm", ""},
    {{4094, 4094}, "webm", players + ")"},
    {{4096, 2304}, "", ""},
    {{4094, 4094}, "", players + ")"},
    {{318, 240}, "", "smaller than 320x240, too small for the titles and legends"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(frameSizeText(c.size) + " " + c.format);
    std::string refused;
    try {
      if (c.format.empty())
        checkFrameSize(c.size);
      else
        checkFrameSize(c.size, parseMovieFormat(c.format));
    } catch (const FrameSizeError& e) {
      refused = e.what();
    }
    EXPECT_EQ(refused, c.refused);
  }
}

// An MPEG-2 movie is written in Main Profile at the lowest level that
// holds its frame; H.264 and VP9 are held to none.
TEST(FrameSize, Mpeg2TakesTheLowestLevelThatHoldsTheFrame)
{
  const struct {
    FrameSize size;
    const char* title; // null: none
    int level;
    long long peakBitRate;
    int bufferBits;
  } cases[] = {
    {{720, 576}, "Main Profile at Main Level", 8, 15000000, 1835008},
    {{722, 576}, "Main Profile at High-1440 Level", 6, 60000000, 7340032},
    {{768, 624}, "Main Profile at High-1440 Level", 6, 60000000, 7340032},
    {{1440, 1152}, "Main Profile at High-1440 Level", 6, 60000000, 7340032},
    {{1442, 1080}, "Main Profile at High Level", 4, 80000000, 9781248},
    {{1920, 1152}, "Main Profile at High Level", 4, 80000000, 9781248},
    {{1920, 1154}, nullptr, 0, 0, 0},
    {{1922, 1080}, nullptr, 0, 0, 0},
  };
  const MovieFormat& mpeg2 = parseMovieFormat("mpeg2");
  for (const auto& c : cases) {
    SCOPED_TRACE(frameSizeText(c.size));
    const CodecLevel* level = codecLevel(c.size, mpeg2);
    if (!c.title) {
      EXPECT_EQ(level, nullptr) << level->title;
      continue;
    }
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->title, c.title);
    EXPECT_EQ(level->profile, 4) << "Main Profile, as FFmpeg numbers it";
    EXPECT_EQ(level->level, c.level);
    EXPECT_EQ(level->peakBitRate, c.peakBitRate);
    EXPECT_EQ(level->bufferBits, c.bufferBits);
  }
  for (const char* other : {"mp4", "webm"})
    EXPECT_EQ(codecLevel(defaultFrameSize, parseMovieFormat(other)), nullptr) << other;
}

// FFmpeg's warnings and errors while alive, kept instead of printed.
class FfmpegWarnings {
public:
  FfmpegWarnings()
  {
    lines().clear();
    av_log_set_callback(&FfmpegWarnings::keep);
  }
  ~FfmpegWarnings() { av_log_set_callback(av_log_default_callback); }
  std::vector<std::string> kept()
  {
    std::lock_guard<std::mutex> hold(lock());
    return lines();
  }

private:
  static std::mutex& lock()
  {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines()
  {
    static std::vector<std::string> l;
    return l;
  }
  static void keep(void* object, int level, const char* format, va_list args)
  {
    if (level > AV_LOG_WARNING)
      return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(object, level, format, args, line, sizeof line, &prefix);
    std::lock_guard<std::mutex> hold(lock());
    lines().push_back(line);
  }
};

// A width x height card that changes with n, bottom-up: gradients, with
// noise that changes every frame on the lowest noisyRows rows, which makes
// pictures larger than a busy scene's (a third of 1920x1152 in noise makes
// pictures of 300 KB and more at MPEG-2's quantiser 2).
Ptr<vtkImageData> busyCard(int width, int height, int n, int noisyRows)
{
  auto image = Ptr<vtkImageData>::New();
  image->SetDimensions(width, height, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* p = static_cast<uint8_t*>(image->GetScalarPointer());
  uint32_t noise = 2463534242u + uint32_t(n) * 7919u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = uint8_t((x + 4 * n) * 255 / (width + 4 * n));
      p[1] = uint8_t(y * 255 / (height - 1));
      p[2] = uint8_t(((x / 48 + y / 48 + n) % 2) * 160 + 40);
      if (y < noisyRows) {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        p[1] = uint8_t(p[1] / 2 + (noise & 0x3f));
      }
    }
  return image;
}

// The sizes of the video packets of a movie, in order.
std::vector<int> packetSizes(const std::string& path)
{
  const RunResult r = testing_support::run(
    {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=size", "-of", "csv=p=0", path});
  std::vector<int> sizes;
  std::istringstream lines(r.output);
  for (int size; lines >> size;)
    sizes.push_back(size);
  return sizes;
}

// What the MPEG-2 stream says of itself: profile, level, peak rate and
// buffer, as "key=value" lines.
std::string streamLevel(const std::string& path)
{
  return testing_support::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=profile,level:stream_side_data=max_bitrate,buffer_size", "-of",
                               "default=noprint_wrappers=1", path})
    .output;
}

// FFmpeg's complaints when decoding the whole movie: none for a sound one.
std::string decodingErrors(const std::string& path)
{
  return testing_support::run({"ffmpeg", "-v", "error", "-nostdin", "-i", path, "-f", "null", "-"}).output;
}

// At MPEG-2's largest frame, pictures larger than the muxer's own buffer
// (230 KB when the encoder names none) are held within the level's buffer:
// FFmpeg says nothing, every frame decodes, and the stream names its level.
TEST(MovieWriter, Mpeg2AtItsLargestFrameStaysWithinItsLevel)
{
  const CodecLevel& high = defaultMovieFormat().levels.back();
  const std::string dir = testing_support::freshDirectory("writer-largest");
  const std::string path = dir + "/busy.mpg";
  const int frames = 14;
  std::vector<std::string> warnings;
  {
    FfmpegWarnings ffmpeg;
    auto producer = Ptr<vtkTrivialProducer>::New();
    auto writer = startedWriter(producer, path);
    for (int n = 0; n < frames; ++n) {
      producer->SetOutput(busyCard(high.width, high.height, n, high.height / 3));
      writer->Write();
    }
    writer->End();
    ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
    warnings = ffmpeg.kept();
  }
  std::string said;
  for (const std::string& line : warnings)
    said += line;
  EXPECT_TRUE(warnings.empty()) << said;

  const auto info = testing_support::probeMovie(path);
  EXPECT_EQ(info.width, high.width);
  EXPECT_EQ(info.height, high.height);
  EXPECT_EQ(info.frames, frames);
  const std::vector<int> sizes = packetSizes(path);
  ASSERT_EQ(int(sizes.size()), frames);
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  EXPECT_GT(largest, 230 * 1024) << "pictures within the muxer's own buffer prove nothing";
  EXPECT_LE(largest * 8LL, high.bufferBits);
  const std::string level = streamLevel(path);
  for (const std::string& line : std::vector<std::string>{"profile=Main", "level=" + std::to_string(high.level), "max_bitrate=" + std::to_string(high.peakBitRate),
        "buffer_size=" + std::to_string(high.bufferBits)})
    EXPECT_TRUE(testing_support::contains(level, line + "\n")) << line << " in:\n" << level;
  EXPECT_EQ(decodingErrors(path), "");
}

// The processor time of the whole process and of the calling thread.
double processSeconds(clockid_t clock)
{
  timespec t;
  clock_gettime(clock, &t);
  return double(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Frames larger than the default are encoded on more threads (MPEG-2's
// slices, libx264's own): their pictures stay within a hair of those of
// the format's threads at the default frame, and the threads' processor
// time is counted (each card is drawn before the writer takes it, so the
// process's time beside the test's own thread is the encoder's): all but
// that of the threads libx264 starts and ends while it encodes, a sixth of
// it or less here, where the threads it starts with held a fifth alone. At
// the default frame MPEG-2 keeps to one thread, whose movies the
// recordings hold byte for byte.
TEST(MovieWriter, LargeFramesAreSharedAmongThreadsTheirTimeCounted)
{
  const MovieFormat &mpeg2 = defaultMovieFormat(), &mp4 = parseMovieFormat("mp4");
  const struct {
    const MovieFormat* format;
    int width, height, threads;
  } sizes[] = {{&mpeg2, 768, 624, 1}, {&mpeg2, 320, 240, 1}, {&mpeg2, 768, 625, 4}, {&mpeg2, 769, 624, 4},
               {&mpeg2, 1920, 1080, 4}, {&mp4, 768, 624, 2}, {&mp4, 1920, 1080, 4}};
  for (const auto& c : sizes)
    EXPECT_EQ(encoderThreads(*c.format, c.width, c.height), c.threads)
      << c.format->name << " " << c.width << "x" << c.height;

  const std::string dir = testing_support::freshDirectory("writer-threads");
  const int frames = 12, width = 1920, height = 1080;
  std::vector<Ptr<vtkImageData>> cards;
  for (int n = 0; n < frames; ++n)
    cards.push_back(busyCard(width, height, n, height / 3));
  for (const MovieFormat* format : {&mpeg2, &mp4}) {
    MovieFormat fewerThreads = *format;
    fewerThreads.settings.largeFrameThreads = 0;
    const struct {
      const MovieFormat* format;
      std::string file;
    } runs[] = {{&fewerThreads, "fewer"}, {format, "shared"}};
    for (const auto& run : runs) {
      SCOPED_TRACE(format->name + " " + run.file);
      const double counted = vtkOndalumeMovieWriter::EncodeProcessorSeconds();
      const double process = processSeconds(CLOCK_PROCESS_CPUTIME_ID);
      const double own = processSeconds(CLOCK_THREAD_CPUTIME_ID);
      auto producer = Ptr<vtkTrivialProducer>::New();
      auto writer = startedWriter(producer, dir + "/" + run.file + format->extension, *run.format);
      for (const auto& card : cards) {
        producer->SetOutput(card);
        writer->Write();
      }
      writer->End();
      ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
      const double others = (processSeconds(CLOCK_PROCESS_CPUTIME_ID) - process) -
        (processSeconds(CLOCK_THREAD_CPUTIME_ID) - own);
      const double encoder = vtkOndalumeMovieWriter::EncodeProcessorSeconds() - counted;
      EXPECT_GT(encoder, (format == &mp4 ? 0.7 : 0.85) * others)
        << "the encoder's threads counted " << encoder << " s of " << others << " s";
      EXPECT_LT(encoder, 1.05 * others + 0.01) << "counted twice";
    }
    SCOPED_TRACE(format->name);
    const auto fewer = testing_support::decodeMovie(dir + "/fewer" + format->extension);
    const auto shared = testing_support::decodeMovie(dir + "/shared" + format->extension);
    ASSERT_EQ(int(fewer.size()), frames);
    ASSERT_EQ(shared.size(), fewer.size());
    for (size_t i = 0; i < fewer.size(); ++i)
      EXPECT_GE(testing_support::psnr(shared[i], fewer[i]), 40) << "frame " << i;
  }
  EXPECT_EQ(decodingErrors(dir + "/shared.mpg"), "");
}

// The program at MPEG-2's largest frame on the demo data: no message from
// FFmpeg (each begins "[its name @ 0x...]"), and a movie that decodes whole.
TEST(MovieWriter, RecordsTheDemoAtMpeg2sLargestFrameWithoutWarnings)
{
  const CodecLevel& high = defaultMovieFormat().levels.back();
  const std::string dir = testing_support::freshDirectory("writer-largest-demo");
  const RunResult r =
    testing_support::run({testing_support::ondalumeProgram(), "record", "--data", testing_support::demoDataDir(),
                          "--output", dir, "--size", frameSizeText({high.width, high.height}), "part5-3"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_FALSE(testing_support::contains(r.output, "buffer underflow")) << r.output;
  EXPECT_FALSE(testing_support::contains(r.output, " @ 0x")) << r.output;

  const std::string path = dir + "/part5-3.mpg";
  const auto info = testing_support::probeMovie(path);
  EXPECT_EQ(info.codec, "mpeg2video");
  EXPECT_EQ(info.width, high.width);
  EXPECT_EQ(info.height, high.height);
  // As many frames as the progress line says were written.
  EXPECT_GT(info.frames, 0);
  EXPECT_TRUE(std::regex_search(r.output, std::regex("part5-3\\.mpg +" + std::to_string(info.frames) + " frames")))
    << info.frames << " frames in the movie:\n" << r.output;
  EXPECT_TRUE(testing_support::contains(streamLevel(path), "level=" + std::to_string(high.level) + "\n"));
  EXPECT_EQ(decodingErrors(path), "");
}

} // namespace
