#include "FrameEncoder.h"
#include "FrameSize.h"
#include "ThreadPriority.h"
#include "Yuv420.h"

#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <pthread.h>
#include <set>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

void FrameFree::operator()(AVFrame* frame) const
{
  av_frame_free(&frame);
}

// A bounded queue between two threads. Closing lets the taker drain what
// is left; dropping empties it and releases both sides at once.
template <class T>
class Channel {
public:
  explicit Channel(size_t capacity) : Capacity(capacity) {}

  // False when the channel was dropped.
  bool Put(T item)
  {
    std::unique_lock<std::mutex> lock(this->Lock);
    this->Changed.wait(lock, [this] { return this->Items.size() < this->Capacity || this->Dropped; });
    if (this->Dropped)
      return false;
    this->Items.push_back(std::move(item));
    this->Changed.notify_all();
    return true;
  }

  // False when the channel is closed and empty, or dropped.
  bool Take(T& item)
  {
    std::unique_lock<std::mutex> lock(this->Lock);
    this->Changed.wait(lock, [this] { return !this->Items.empty() || this->Closed || this->Dropped; });
    if (this->Dropped || this->Items.empty())
      return false;
    item = std::move(this->Items.front());
    this->Items.pop_front();
    this->Changed.notify_all();
    return true;
  }

  void Close()
  {
    std::lock_guard<std::mutex> lock(this->Lock);
    this->Closed = true;
    this->Changed.notify_all();
  }

  void Drop()
  {
    std::lock_guard<std::mutex> lock(this->Lock);
    this->Dropped = true;
    this->Items.clear();
    this->Changed.notify_all();
  }

private:
  const size_t Capacity;
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<T> Items;
  bool Closed = false, Dropped = false;
};

namespace {
using Clock = std::chrono::steady_clock;
std::atomic<long long> encodeNanoseconds{0};
// The encoder threads' processor time, each thread's whole life.
std::atomic<long long> encodeProcessorNanoseconds{0};

long long threadProcessorNanoseconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void addThreadProcessorTime()
{
  encodeProcessorNanoseconds += threadProcessorNanoseconds();
}

// The writer thread's name, which the threads an encoder starts inherit:
// FFmpeg's slice threads and libx264's own run no code of ours, and the
// processor time of those started as the codec opens is read from the
// system's count of each as it closes. Threads the codec starts and ends
// while it encodes (libx264 does) are not seen: the count is a floor.
constexpr char writerName[] = "movie-encoder";

std::set<long> threadsNamed(const std::string& name)
{
  std::set<long> ids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream comm(entry.path() / "comm");
    std::string shown;
    if (std::getline(comm, shown) && shown == name)
      ids.insert(std::stol(entry.path().filename().string()));
  }
  return ids;
}

// A thread's processor time so far; 0 when it is not there.
long long processorNanosecondsOf(long thread)
{
  std::ifstream stats("/proc/self/task/" + std::to_string(thread) + "/schedstat");
  long long onCpu = 0;
  return stats >> onCpu ? onCpu : 0;
}

long long since(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

std::string avError(int code)
{
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Pictures waiting at each stage: enough for a held still of 15 frames to
// be handed over while the next picture is drawn.
constexpr size_t queuedPictures = 16;

// Decoders that wait for the end code (libmpeg2) hold back the last
// pictures of a stream without one.
const uint8_t sequenceEndCode[4] = {0x00, 0x00, 0x01, 0xB7};

// One encoder and muxer on one file.
class Encoder {
public:
  Encoder(std::string path, const MovieFormat& format, int width, int height)
    : Path(std::move(path)), Kind(format), Width(width), Height(height)
  {
  }
  ~Encoder() { this->Close(); }

  // Each returns false after setting Error.
  bool Open();
  bool Encode(AVFrame* picture); // a YUV 4:2:0 picture of the movie's size
  bool Finish();

  std::string Error;

private:
  bool Send(AVFrame* frame);
  bool Mux(AVPacket* packet);
  bool SetUp(AVCodecContext* c);
  bool Fail(const std::string& what, int code)
  {
    this->Error = what + ": " + avError(code);
    return false;
  }
  void Close();

  std::string Path;
  const MovieFormat& Kind;
  int Width, Height;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  AVPacket* Packet = nullptr;
  // The last packet received, written when the next one comes or, with
  // the end code added, at the end of the stream.
  AVPacket* Held = nullptr;
  int64_t NextPts = 0;
  std::vector<long> CodecThreads; // started by the codec as it opened
};

bool Encoder::SetUp(AVCodecContext* c)
{
  const EncoderSettings& settings = this->Kind.settings;
  c->width = this->Width;
  c->height = this->Height;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = settings.keyFrameInterval;
  c->thread_count = encoderThreads(this->Kind, this->Width, this->Height);
  if (settings.bFrames >= 0)
    c->max_b_frames = settings.bFrames;
  if (settings.bitRate >= 0)
    c->bit_rate = settings.bitRate;
  if (settings.quantiser > 0) {
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * settings.quantiser;
  }
  if (const CodecLevel* level = codecLevel({this->Width, this->Height}, this->Kind)) {
    c->profile = level->profile;
    c->level = level->level;
    // A frame larger than the default's is given its level's decoder
    // buffer and peak rate: the program stream's muxer then holds pictures
    // as large as the level's players must (without them it has 230 KB,
    // which a busy picture at quantiser 2 outgrows at High Level's frame),
    // and a picture that would overflow the buffer is coded again at a
    // coarser quantiser. At the default size and below the pictures are
    // far inside those 230 KB, and the movies stay byte for byte those of
    // old.
    if (this->Width > defaultFrameSize.width || this->Height > defaultFrameSize.height) {
      c->rc_buffer_size = level->bufferBits;
      c->rc_max_rate = level->peakBitRate;
    }
  }
  for (const auto& [key, value] : settings.options)
    if (av_opt_set(c->priv_data, key.c_str(), value.c_str(), 0) < 0)
      return false;
  return true;
}

bool Encoder::Open()
{
  // FFmpeg's own notices (buffer sizes chosen by default and the like) are
  // not the user's concern; its errors reach the user through Error.
  av_log_set_level(AV_LOG_ERROR);
  const std::string& name = this->Kind.codecTitle;
  // The muxer is named: the file's name says nothing of its format.
  int rc = avformat_alloc_output_context2(&this->Format, nullptr, this->Kind.muxer.c_str(), this->Path.c_str());
  if (rc < 0)
    return this->Fail("cannot set up the " + this->Kind.container, rc);
  const AVCodec* codec = avcodec_find_encoder_by_name(this->Kind.encoder.c_str());
  if (!codec) {
    this->Error = "this FFmpeg has no " + name + " video encoder";
    return false;
  }
  this->Stream = avformat_new_stream(this->Format, nullptr);
  this->Codec = avcodec_alloc_context3(codec);
  this->Packet = av_packet_alloc();
  this->Held = av_packet_alloc();
  if (!this->Stream || !this->Codec || !this->Packet || !this->Held) {
    this->Error = "out of memory";
    return false;
  }

  AVCodecContext* c = this->Codec;
  if (!this->SetUp(c)) {
    this->Error = "cannot set up the " + name + " encoder";
    return false;
  }
  if (this->Format->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const std::set<long> before = threadsNamed(writerName);
  if ((rc = avcodec_open2(c, codec, nullptr)) < 0)
    return this->Fail("cannot open the " + name + " encoder", rc);
  for (const long thread : threadsNamed(writerName))
    if (!before.count(thread))
      this->CodecThreads.push_back(thread);
  if ((rc = avcodec_parameters_from_context(this->Stream->codecpar, c)) < 0)
    return this->Fail("cannot set up the video stream", rc);
  this->Stream->time_base = c->time_base;
  // The muxer sizes its buffers from the encoder's buffer properties.
  for (int i = 0; i < c->nb_coded_side_data; ++i) {
    const AVPacketSideData& side = c->coded_side_data[i];
    uint8_t* copy = av_stream_new_side_data(this->Stream, side.type, side.size);
    if (copy)
      std::memcpy(copy, side.data, side.size);
  }

  if ((rc = avio_open(&this->Format->pb, this->Path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return this->Fail("cannot create", rc);
  AVDictionary* options = nullptr;
  for (const auto& [key, value] : this->Kind.muxerOptions)
    av_dict_set(&options, key.c_str(), value.c_str(), 0);
  rc = avformat_write_header(this->Format, &options);
  av_dict_free(&options);
  if (rc < 0)
    return this->Fail("cannot write the stream header", rc);
  return true;
}

bool Encoder::Encode(AVFrame* picture)
{
  picture->pts = this->NextPts++;
  picture->quality = this->Codec->global_quality;
  return this->Send(picture);
}

bool Encoder::Send(AVFrame* frame)
{
  const std::string failed = "the " + this->Kind.codecTitle + " encoder failed";
  int rc = avcodec_send_frame(this->Codec, frame);
  if (rc < 0)
    return this->Fail(failed, rc);
  while ((rc = avcodec_receive_packet(this->Codec, this->Packet)) >= 0) {
    if (this->Kind.packetsLastOneFrame && this->Packet->duration == 0)
      this->Packet->duration = 1;
    av_packet_rescale_ts(this->Packet, this->Codec->time_base, this->Stream->time_base);
    this->Packet->stream_index = this->Stream->index;
    if (this->Held->data && !this->Mux(this->Held))
      return false;
    av_packet_move_ref(this->Held, this->Packet);
  }
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
    return this->Fail(failed, rc);
  if (this->Format->pb && this->Format->pb->error < 0)
    return this->Fail("cannot write", this->Format->pb->error);
  return true;
}

bool Encoder::Mux(AVPacket* packet)
{
  const int rc = av_interleaved_write_frame(this->Format, packet);
  return rc >= 0 || this->Fail("cannot write", rc);
}

bool Encoder::Finish()
{
  if (!this->Send(nullptr))
    return false;
  if (this->Held->data) {
    if (this->Kind.sequenceEndCode) {
      const int size = this->Held->size;
      const int rc = av_grow_packet(this->Held, sizeof sequenceEndCode);
      if (rc < 0)
        return this->Fail("cannot end the video stream", rc);
      std::memcpy(this->Held->data + size, sequenceEndCode, sizeof sequenceEndCode);
    }
    if (!this->Mux(this->Held))
      return false;
  }
  int rc = av_write_trailer(this->Format);
  if (rc < 0)
    return this->Fail("cannot finish", rc);
  avio_flush(this->Format->pb);
  if (this->Format->pb->error < 0)
    return this->Fail("cannot write", this->Format->pb->error);
  rc = avio_closep(&this->Format->pb);
  if (rc < 0)
    return this->Fail("cannot close", rc);
  return true;
}

void Encoder::Close()
{
  // The codec's threads end with it: their time is counted before.
  for (const long thread : this->CodecThreads)
    encodeProcessorNanoseconds += processorNanosecondsOf(thread);
  this->CodecThreads.clear();
  if (this->Format && this->Format->pb)
    avio_closep(&this->Format->pb);
  avformat_free_context(this->Format);
  this->Format = nullptr;
  avcodec_free_context(&this->Codec);
  av_packet_free(&this->Packet);
  av_packet_free(&this->Held);
}
} // namespace

size_t FrameEncoder::QueuedBytesAtMost(int width, int height)
{
  // Each stage's queue and the picture each thread holds, in RGB and in
  // YUV, and the RGB pictures kept for reuse once converted.
  const size_t rgb = size_t(width) * height * 3, yuv = rgb / 2;
  return (queuedPictures + 2) * (2 * rgb + yuv);
}

FrameEncoder::FrameEncoder(std::string path, MovieFormat format)
  : Path(std::move(path)), Format(std::move(format)),
    Pictures(std::make_unique<Channel<std::vector<uint8_t>>>(queuedPictures)),
    Converted(std::make_unique<Channel<FramePtr>>(queuedPictures))
{
}

FrameEncoder::~FrameEncoder()
{
  this->Stop();
}

double FrameEncoder::SecondsEncoding()
{
  return encodeNanoseconds * 1e-9;
}

double FrameEncoder::ProcessorSecondsEncoding()
{
  return encodeProcessorNanoseconds * 1e-9;
}

bool FrameEncoder::Push(const uint8_t* pixels, int width, int height)
{
  if (this->Failed)
    return false;
  if (!this->Converter.joinable()) {
    if (!pixels) {
      this->Failure("no picture to repeat");
      return false;
    }
    this->Width = width;
    this->Height = height;
    this->Converter = std::thread([this] {
      runThisThreadInBackground();
      this->Convert();
      addThreadProcessorTime();
    });
    this->Writer = std::thread([this] {
      runThisThreadInBackground();
      pthread_setname_np(pthread_self(), writerName);
      this->Encode();
      addThreadProcessorTime();
    });
  }
  std::vector<uint8_t> picture;
  if (pixels) {
    {
      std::lock_guard<std::mutex> lock(this->SpareLock);
      if (!this->Spare.empty()) {
        picture = std::move(this->Spare.back());
        this->Spare.pop_back();
      }
    }
    picture.assign(pixels, pixels + size_t(width) * height * 3);
  }
  return this->Pictures->Put(std::move(picture)) && !this->Failed;
}

bool FrameEncoder::Finish()
{
  if (!this->Converter.joinable()) {
    this->Failure("no frames were written");
    return false;
  }
  this->Pictures->Close();
  this->Converter.join();
  this->Writer.join();
  return !this->Failed;
}

void FrameEncoder::Stop()
{
  this->Stopping = true;
  this->Pictures->Drop();
  this->Converted->Drop();
  if (this->Converter.joinable())
    this->Converter.join();
  if (this->Writer.joinable())
    this->Writer.join();
}

void FrameEncoder::Failure(const std::string& error)
{
  {
    std::lock_guard<std::mutex> lock(this->ErrorLock);
    if (this->Error.empty())
      this->Error = error;
  }
  this->Failed = true;
  this->Pictures->Drop();
  this->Converted->Drop();
}

std::string FrameEncoder::ErrorText()
{
  std::lock_guard<std::mutex> lock(this->ErrorLock);
  return this->Error;
}

// First thread: RGB to YUV 4:2:0.
void FrameEncoder::Convert()
{
  FramePtr last;
  std::vector<uint8_t> rgb;
  while (this->Pictures->Take(rgb)) {
    const auto start = Clock::now();
    FramePtr frame;
    if (rgb.empty()) {
      frame.reset(av_frame_clone(last.get()));
    } else {
      frame.reset(av_frame_alloc());
      if (frame) {
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = this->Width;
        frame->height = this->Height;
        if (av_frame_get_buffer(frame.get(), 0) < 0)
          frame.reset();
      }
      if (frame) {
        // Window images are bottom-up and movie frames top-down: start at
        // the last row and step backwards.
        const std::ptrdiff_t stride = 3 * std::ptrdiff_t(this->Width);
        rgbToYuv420(rgb.data() + (this->Height - 1) * stride, -stride, this->Width, this->Height,
                    {frame->data[0], frame->data[1], frame->data[2], frame->linesize[0], frame->linesize[1],
                     frame->linesize[2]});
        last.reset(av_frame_clone(frame.get()));
      }
      std::lock_guard<std::mutex> lock(this->SpareLock);
      this->Spare.push_back(std::move(rgb));
    }
    encodeNanoseconds += since(start);
    if (!frame) {
      this->Failure("cannot allocate a frame: out of memory");
      break;
    }
    if (!this->Converted->Put(std::move(frame)))
      break;
  }
  this->Converted->Close();
}

// Second thread: encode and write, then finish the file.
void FrameEncoder::Encode()
{
  Encoder encoder(this->Path, this->Format, this->Width, this->Height);
  bool ok = encoder.Open();
  FramePtr frame;
  while (ok && this->Converted->Take(frame)) {
    const auto start = Clock::now();
    ok = encoder.Encode(frame.get());
    frame.reset();
    encodeNanoseconds += since(start);
  }
  if (ok && !this->Stopping && !this->Failed) {
    const auto start = Clock::now();
    ok = encoder.Finish();
    encodeNanoseconds += since(start);
  }
  if (!ok)
    this->Failure(encoder.Error);
}
