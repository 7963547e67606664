// The movie writer's second half: takes bottom-up RGB frames in order and
// writes them as a movie of the format given, on two threads of its own. One
// converts each picture to YUV 4:2:0; the other encodes and writes, so that
// the two stages overlap each other and the caller's drawing.
//
// A frame that repeats the previous picture (a held still) is passed on
// without a copy and encoded from the picture already converted.
#pragma once

#include "MovieFormat.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

template <class T>
class Channel;
struct AVFrame;
struct FrameFree {
  void operator()(AVFrame* frame) const;
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

class FrameEncoder {
public:
  // The file's name says nothing of its format: the format decides.
  FrameEncoder(std::string path, MovieFormat format);
  ~FrameEncoder(); // stops without finishing the file

  // Queues a copy of one bottom-up RGB picture, or (pixels null) the
  // previous picture again; waits while the queue is full. False once
  // encoding failed.
  bool Push(const uint8_t* pixels, int width, int height);

  // Encodes what is queued, flushes and closes the file.
  bool Finish();

  std::string ErrorText();

  // Seconds spent converting and encoding, on both threads, process-wide;
  // and the processor time of those threads, counted as each one ends.
  static double SecondsEncoding();
  static double ProcessorSecondsEncoding();

  // The most memory the pictures waiting between the stages take for
  // frames of a size. How much of it is in use depends on how far the
  // encoder is behind the drawing, and so on what else the machine runs.
  static size_t QueuedBytesAtMost(int width, int height);

private:
  void Convert();
  void Encode();
  void Failure(const std::string& error);
  void Stop();

  std::string Path;
  MovieFormat Format;
  int Width = 0, Height = 0;
  std::unique_ptr<Channel<std::vector<uint8_t>>> Pictures; // empty: the previous one again
  std::unique_ptr<Channel<FramePtr>> Converted;
  std::mutex SpareLock;
  std::vector<std::vector<uint8_t>> Spare;
  std::thread Converter, Writer;
  std::atomic<bool> Failed{false}, Stopping{false};
  std::mutex ErrorLock;
  std::string Error;
};
