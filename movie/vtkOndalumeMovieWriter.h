// Movie writer of VTK's movie-writer family, on FFmpeg's libraries: writes
// the movie in the format set (MovieFormat.h; the default format unless
// set), whatever the file's name, converting RGB to YUV 4:2:0 itself
// (Yuv420.h).
//
// Start / Write / End as for every VTK movie writer: each Write encodes the
// current image of the input (a bottom-up RGB image, such as a window
// grabber's) as one frame. Frames are converted and encoded on two threads
// of their own, in order, while the caller draws the next picture; an
// image unchanged since the last frame is not copied again.
//
// The movie is written under a temporary name in the same directory, made
// at the first frame, and renamed to its final name only by a successful
// End (FileReplace.h), so a failed recording never replaces a good movie
// of an earlier run nor leaves a half file.
// Errors set GetError() and GetErrorMessage(); the writer then ignores
// further frames and End removes the temporary file.
#pragma once

#include "MovieFormat.h"

#include <memory>
#include <string>

#include <vtkDataArray.h>
#include <vtkGenericMovieWriter.h>
#include <vtkWeakPointer.h>

class FileReplacement;
class FrameEncoder;

class vtkOndalumeMovieWriter : public vtkGenericMovieWriter {
public:
  static vtkOndalumeMovieWriter* New();
  vtkTypeMacro(vtkOndalumeMovieWriter, vtkGenericMovieWriter);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // For the movies started after it.
  void SetFormat(const MovieFormat& format) { this->Format = format; }
  const MovieFormat& GetFormat() const { return this->Format; }

  void Start() override;
  void Write() override;
  void End() override;

  const std::string& GetErrorMessage() const { return this->ErrorMessage; }
  int GetFramesWritten() const { return this->Frames; }

  // Seconds spent, process-wide: fetching input images (the window grab)
  // on the caller's thread, and converting plus encoding on the encoder
  // thread.
  static double GrabSeconds();
  static double EncodeSeconds();
  // The encoder threads' processor time, for the movies finished so far.
  static double EncodeProcessorSeconds();

protected:
  vtkOndalumeMovieWriter();
  ~vtkOndalumeMovieWriter() override;

private:
  void Fail(const std::string& message);
  bool OpenTemporary();
  void Abandon();

  std::unique_ptr<FileReplacement> Output; // the movie under its temporary name
  std::unique_ptr<FrameEncoder> EncoderThread;
  // The pixels of the last frame, and their image's time then. Weak: an
  // array freed since, whose address a new array may take, is no repeat.
  vtkWeakPointer<vtkDataArray> LastPicture;
  vtkMTimeType LastPictureTime = 0;
  MovieFormat Format = defaultMovieFormat();
  std::string FinalName;
  std::string ErrorMessage;
  int Frames = 0;
  bool Started = false;

  vtkOndalumeMovieWriter(const vtkOndalumeMovieWriter&) = delete;
  void operator=(const vtkOndalumeMovieWriter&) = delete;
};
