/*
 * Turns a sequence of rendered VTK images into an MPEG-2 movie, encoding on a second thread while
 * the caller draws the next picture. Start checks the target, each Write copies one image into the
 * Worker's queue, and End drains the queue and renames the finished file into place. The Worker's
 * thread owns the Encoder, which converts, compresses and muxes each picture into a temporary file
 * beside the final one. Its errors come back as text at a later Write or at End, and a movie that
 * fails or is abandoned takes its temporary file with it.
 */
#include "Mpeg2Writer.h"

#include "TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <vtkAlgorithm.h>
#include <vtkDataArray.h>
#include <vtkErrorCode.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

vtkStandardNewMacro(vtkOndalumeMpeg2Writer);

namespace {
using Clock = std::chrono::steady_clock;
// Totals over all writers in the process, never reset; atomic because several encoder threads may
// add at once.
std::atomic<long long> grabNanoseconds{0};
std::atomic<long long> encodeNanoseconds{0};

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

// One encoder and muxer on one file.
class Encoder {
public:
  Encoder(std::string path, int width, int height)
    : Path(std::move(path)), Width(width), Height(height)
  {
  }
  // Frees whatever was set up, wherever a step failed. It writes no trailer, so without Finish the
  // file stays incomplete.
  ~Encoder() { this->Close(); }

  // Each returns false after setting Error.
  bool Open();
  // Needs a successful Open, and Height rows of 3 * Width bytes without padding, the bottom row
  // first.
  bool Encode(const uint8_t* rgbBottomUp);
  bool Finish();

  std::string Error;

private:
  bool Send(AVFrame* frame);
  bool Fail(const std::string& what, int code)
  {
    this->Error = what + ": " + avError(code);
    return false;
  }
  void Close();

  std::string Path;
  int Width, Height;
  AVFormatContext* Format = nullptr;
  AVCodecContext* Codec = nullptr;
  AVStream* Stream = nullptr;
  SwsContext* Scaler = nullptr;
  AVFrame* Frame = nullptr;
  AVPacket* Packet = nullptr;
  // In frames, which are the ticks of the encoder's 1/25 s time base: picture 50 is shown at 2 s.
  int64_t NextPts = 0;
};

bool Encoder::Open()
{
  // FFmpeg's own notices (buffer sizes chosen by default and the like) are
  // not the user's concern; its errors reach the user through Error.
  av_log_set_level(AV_LOG_ERROR);
  // The muxer is named outright, as the temporary file's .partial ending tells FFmpeg nothing of
  // the container.
  int rc = avformat_alloc_output_context2(&this->Format, nullptr, "mpeg", this->Path.c_str());
  if (rc < 0)
    return this->Fail("cannot set up the MPEG program stream", rc);
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
  if (!codec) {
    this->Error = "this FFmpeg has no MPEG-2 video encoder";
    return false;
  }
  this->Stream = avformat_new_stream(this->Format, nullptr);
  this->Codec = avcodec_alloc_context3(codec);
  this->Frame = av_frame_alloc();
  this->Packet = av_packet_alloc();
  if (!this->Stream || !this->Codec || !this->Frame || !this->Packet) {
    this->Error = "out of memory";
    return false;
  }

  // 25 frames/s, a key frame every 12, no B-frames, constant quantiser 2:
  // the encoder's standard rate and near-transparent pictures.
  AVCodecContext* c = this->Codec;
  c->width = this->Width;
  c->height = this->Height;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 12;
  c->max_b_frames = 0;
  c->thread_count = 1;
  // Quality rather than a bit rate steers the encoder; FF_QP2LAMBDA turns the quantiser into the
  // lambda units that global_quality takes.
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 2;
  // Some containers want the codec's headers in the file header instead of the stream, and the
  // encoder must know before it is opened.
  if (this->Format->oformat->flags & AVFMT_GLOBALHEADER)
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(c, codec, nullptr)) < 0)
    return this->Fail("cannot open the MPEG-2 encoder", rc);
  if ((rc = avcodec_parameters_from_context(this->Stream->codecpar, c)) < 0)
    return this->Fail("cannot set up the video stream", rc);
  // Only a wish: avformat_write_header may replace it, which is why Send rescales every packet's
  // times.
  this->Stream->time_base = c->time_base;
  // The muxer sizes its buffers from the encoder's buffer properties.
  for (int i = 0; i < c->nb_coded_side_data; ++i) {
    const AVPacketSideData& side = c->coded_side_data[i];
    uint8_t* copy = av_stream_new_side_data(this->Stream, side.type, side.size);
    if (copy)
      std::memcpy(copy, side.data, side.size);
  }

  this->Frame->format = c->pix_fmt;
  this->Frame->width = c->width;
  this->Frame->height = c->height;
  if ((rc = av_frame_get_buffer(this->Frame, 0)) < 0)
    return this->Fail("cannot allocate a frame", rc);
  this->Scaler = sws_getContext(this->Width, this->Height, AV_PIX_FMT_RGB24, this->Width, this->Height,
                                AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!this->Scaler) {
    this->Error = "cannot set up the colour conversion";
    return false;
  }

  if ((rc = avio_open(&this->Format->pb, this->Path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return this->Fail("cannot create", rc);
  if ((rc = avformat_write_header(this->Format, nullptr)) < 0)
    return this->Fail("cannot write the stream header", rc);
  return true;
}

bool Encoder::Encode(const uint8_t* rgbBottomUp)
{
  // The encoder may still hold the last picture's buffer; the frame then gets a new one instead of
  // overwriting it.
  int rc = av_frame_make_writable(this->Frame);
  if (rc < 0)
    return this->Fail("cannot reuse a frame", rc);
  // Window images are bottom-up and movie frames top-down: start at the
  // last row and step backwards.
  const int stride = 3 * this->Width;
  // At 1920 x 1080 the stride is 5760 and the last row starts at 1079 * 5760 = 6215040 bytes.
  const uint8_t* source[1] = {rgbBottomUp + size_t(this->Height - 1) * stride};
  const int sourceStride[1] = {-stride};
  sws_scale(this->Scaler, source, sourceStride, 0, this->Height, this->Frame->data, this->Frame->linesize);
  this->Frame->pts = this->NextPts++;
  this->Frame->quality = this->Codec->global_quality;
  return this->Send(this->Frame);
}

// Takes one picture, or null to flush, and writes out every packet that is ready. A picture may
// yield none at first and a flush several, hence the loop.
bool Encoder::Send(AVFrame* frame)
{
  int rc = avcodec_send_frame(this->Codec, frame);
  if (rc < 0)
    return this->Fail("the MPEG-2 encoder failed", rc);
  while ((rc = avcodec_receive_packet(this->Codec, this->Packet)) >= 0) {
    // With MPEG's 90 kHz clock, picture 3 goes from 3 ticks to 3 * 3600 = 10800.
    av_packet_rescale_ts(this->Packet, this->Codec->time_base, this->Stream->time_base);
    this->Packet->stream_index = this->Stream->index;
    rc = av_interleaved_write_frame(this->Format, this->Packet);
    if (rc < 0)
      return this->Fail("cannot write", rc);
  }
  // EAGAIN asks for another picture and EOF ends a flush; both are the normal way out of the loop.
  if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
    return this->Fail("the MPEG-2 encoder failed", rc);
  // Writes are buffered, so a full disk may show only here, after the muxer reported success.
  if (this->Format->pb && this->Format->pb->error < 0)
    return this->Fail("cannot write", this->Format->pb->error);
  return true;
}

// The order counts: held-back packets, trailer, flush, then close. The error field is read before
// avio_closep, which frees the context and sets pb to null, so that Close does not close it again.
bool Encoder::Finish()
{
  if (!this->Send(nullptr))
    return false;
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

// Works on a half-built encoder, since these FFmpeg functions accept null. The file goes first:
// avformat_free_context does not close it.
void Encoder::Close()
{
  if (this->Format && this->Format->pb)
    avio_closep(&this->Format->pb);
  avformat_free_context(this->Format);
  this->Format = nullptr;
  avcodec_free_context(&this->Codec);
  av_frame_free(&this->Frame);
  av_packet_free(&this->Packet);
  sws_freeContext(this->Scaler);
  this->Scaler = nullptr;
}
} // namespace

// The encoder thread: takes frames in order from a short queue, so that the
// caller renders the next picture while this one is encoded.
struct vtkOndalumeMpeg2Writer::Worker {
  explicit Worker(std::string path) : Path(std::move(path)) {}

  ~Worker()
  {
    this->Stop();
  }

  // Queues a copy of one bottom-up RGB image; false once encoding failed.
  bool Push(const uint8_t* pixels, int width, int height)
  {
    const size_t bytes = size_t(width) * height * 3;
    std::unique_lock<std::mutex> lock(this->Lock);
    // The first image starts the thread and fixes the size the encoder is opened with.
    if (!this->Thread.joinable()) {
      this->Width = width;
      this->Height = height;
      this->Thread = std::thread([this] { this->Run(); });
    }
    // Four waiting pictures hold the caller back, so a slow encoder cannot fill the memory: at
    // 1920 x 1080 each is 6220800 bytes. Failed must end the wait too, because a thread that has
    // stopped makes no more room.
    this->Changed.wait(lock, [this] { return this->Queue.size() < 4 || this->Failed; });
    if (this->Failed)
      return false;
    std::vector<uint8_t> buffer;
    // A used buffer already has the capacity, so assign copies without allocating.
    if (!this->Spare.empty()) {
      buffer = std::move(this->Spare.back());
      this->Spare.pop_back();
    }
    buffer.assign(pixels, pixels + bytes);
    this->Queue.push_back(std::move(buffer));
    this->Changed.notify_all();
    return true;
  }

  // Encodes what is queued, flushes and closes the file.
  bool Finish()
  {
    {
      std::lock_guard<std::mutex> lock(this->Lock);
      if (!this->Thread.joinable()) {
        this->Error = "no frames were written";
        return false;
      }
      this->Ending = true;
      this->Changed.notify_all();
    }
    // Joined outside the lock, which the thread needs to finish; after it Failed can be read
    // without one.
    this->Thread.join();
    return !this->Failed;
  }

  // For an abandoned movie: the picture being encoded is completed, queued ones are dropped and no
  // trailer is written. After Finish there is no thread left to join.
  void Stop()
  {
    {
      std::lock_guard<std::mutex> lock(this->Lock);
      this->Ending = true;
      this->Dropping = true;
      this->Changed.notify_all();
    }
    if (this->Thread.joinable())
      this->Thread.join();
  }

  std::string ErrorText()
  {
    std::lock_guard<std::mutex> lock(this->Lock);
    return this->Error;
  }

private:
  void Run()
  {
    // Local to this thread, so its destructor has closed the file by the time join returns;
    // renaming and deleting rely on that.
    Encoder encoder(this->Path, this->Width, this->Height);
    bool ok = encoder.Open();
    while (ok) {
      std::vector<uint8_t> frame;
      {
        std::unique_lock<std::mutex> lock(this->Lock);
        this->Changed.wait(lock, [this] { return !this->Queue.empty() || this->Ending; });
        // Woken by Ending with pictures left, the loop goes on until the queue is empty; Dropping
        // leaves at once.
        if (this->Dropping || this->Queue.empty())
          break;
        frame = std::move(this->Queue.front());
        this->Queue.pop_front();
      }
      const auto start = Clock::now();
      ok = encoder.Encode(frame.data());
      encodeNanoseconds += since(start);
      std::lock_guard<std::mutex> lock(this->Lock);
      this->Spare.push_back(std::move(frame));
      this->Changed.notify_all();
    }
    if (ok && !this->Dropping) {
      const auto start = Clock::now();
      ok = encoder.Finish();
      encodeNanoseconds += since(start);
    }
    std::lock_guard<std::mutex> lock(this->Lock);
    if (!ok) {
      // Set under the lock and then signalled, so that a Push waiting for room returns false.
      this->Failed = true;
      this->Error = encoder.Error;
    }
    this->Changed.notify_all();
  }

  std::string Path;
  int Width = 0, Height = 0;
  std::thread Thread;
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<std::vector<uint8_t>> Queue;
  // Buffers on their way back to Push. Four queued and one being encoded make five at most.
  std::vector<std::vector<uint8_t>> Spare;
  bool Ending = false, Dropping = false, Failed = false;
  std::string Error;
};

double vtkOndalumeMpeg2Writer::GrabSeconds()
{
  return grabNanoseconds * 1e-9;
}

double vtkOndalumeMpeg2Writer::EncodeSeconds()
{
  return encodeNanoseconds * 1e-9;
}

vtkOndalumeMpeg2Writer::vtkOndalumeMpeg2Writer() = default;

vtkOndalumeMpeg2Writer::~vtkOndalumeMpeg2Writer()
{
  this->Abandon();
}

void vtkOndalumeMpeg2Writer::Fail(const std::string& message)
{
  if (this->Error)
    return; // keep the first cause
  this->Error = 1;
  this->ErrorMessage = this->FinalName + ": " + message;
  this->SetErrorCode(vtkErrorCode::UserError);
}

// The thread must stop before its file is removed. An empty name means there is no file to delete,
// as after a successful End.
void vtkOndalumeMpeg2Writer::Abandon()
{
  this->EncoderThread.reset();
  if (!this->TemporaryName.empty()) {
    std::remove(this->TemporaryName.c_str());
    forgetTemporaryFile(this->TemporaryName);
    this->TemporaryName.clear();
  }
}

void vtkOndalumeMpeg2Writer::Start()
{
  this->Abandon();
  this->Error = 0;
  this->ErrorMessage.clear();
  this->Frames = 0;
  this->Started = false;
  this->FinalName = this->FileName ? this->FileName : "";
  if (this->FinalName.empty()) {
    this->Fail("no file name given");
    return;
  }
  // Nothing is created before the first frame, so that a recording that
  // fails before it leaves no file at all; a directory that cannot take the
  // movie is reported now.
  const size_t slash = this->FinalName.rfind('/');
  // The slash is kept so that a file in the root directory gives "/" and not an empty name;
  // "out/a.mpg" gives "out/".
  const std::string dir = slash == std::string::npos ? "." : this->FinalName.substr(0, slash + 1);
  if (::access(dir.c_str(), W_OK) != 0) {
    this->Fail(std::string("cannot create: ") + std::strerror(errno));
    return;
  }
  this->Started = true;
}

bool vtkOndalumeMpeg2Writer::OpenTemporary()
{
  // A fresh name beside the final one, so that the last rename stays on
  // one file system.
  std::string pattern = this->FinalName + ".XXXXXX.partial";
  // mkstemps fills in the X's in place, so it needs a writable buffer with a final null; the 8 is
  // the length of ".partial".
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemps(name.data(), 8);
  if (fd < 0) {
    this->Fail(std::string("cannot create: ") + std::strerror(errno));
    return false;
  }
  // mkstemps makes the file private; give the movie the usual permissions.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  this->TemporaryName = name.data();
  rememberTemporaryFile(this->TemporaryName);
  this->EncoderThread = std::make_unique<Worker>(this->TemporaryName);
  return true;
}

void vtkOndalumeMpeg2Writer::Write()
{
  if (this->Error || !this->Started) {
    if (!this->Error)
      this->Fail("Write called before Start");
    return;
  }
  if (!this->EncoderThread && !this->OpenTemporary())
    return;
  const auto start = Clock::now();
  vtkAlgorithm* source = this->GetInputAlgorithm();
  if (!source) {
    this->Fail("no input image");
    return;
  }
  source->Update();
  vtkImageData* image = vtkImageData::SafeDownCast(this->GetInputDataObject(0, 0));
  grabNanoseconds += since(start);
  if (!image || !image->GetPointData()->GetScalars()) {
    this->Fail("no input image");
    return;
  }
  int dims[3];
  image->GetDimensions(dims);
  vtkDataArray* scalars = image->GetPointData()->GetScalars();
  if (scalars->GetDataType() != VTK_UNSIGNED_CHAR || scalars->GetNumberOfComponents() != 3) {
    this->Fail("input is not an RGB image");
    return;
  }
  // 4:2:0 keeps one colour sample for 2 x 2 pixels, so 641 x 480 is refused.
  if (dims[0] % 2 || dims[1] % 2) {
    this->Fail("frame size " + std::to_string(dims[0]) + " x " + std::to_string(dims[1]) +
               " is not even in both directions");
    return;
  }
  const auto* pixels = static_cast<const uint8_t*>(scalars->GetVoidPointer(0));
  // The pixels are copied, so the source may reuse its image at once. A failure reported here may
  // stem from an earlier picture, as encoding runs behind.
  if (!this->EncoderThread->Push(pixels, dims[0], dims[1])) {
    this->Fail(this->EncoderThread->ErrorText());
    return;
  }
  ++this->Frames;
}

void vtkOndalumeMpeg2Writer::End()
{
  if (!this->Started) {
    if (!this->Error)
      this->Fail("End called before Start");
    return;
  }
  // Cleared first, so that a second End or a late Write is reported as out of order.
  this->Started = false;
  if (!this->EncoderThread) {
    this->Fail("no frames were written");
    return;
  }
  if (!this->Error && !this->EncoderThread->Finish())
    this->Fail(this->EncoderThread->ErrorText());
  this->EncoderThread.reset();
  if (!this->Error && std::rename(this->TemporaryName.c_str(), this->FinalName.c_str()) != 0)
    this->Fail(std::string("cannot rename the finished movie into place: ") + std::strerror(errno));
  // Forgotten only once renamed; otherwise the name stays set and Abandon removes the file.
  if (!this->Error) {
    forgetTemporaryFile(this->TemporaryName);
    this->TemporaryName.clear();
  }
  this->Abandon();
}
