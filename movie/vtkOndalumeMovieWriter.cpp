/*
 * Records rendered VTK images as a movie in the chosen format, leaving the encoding to a
 * FrameEncoder and the file to a FileReplacement. The calls go Start, one Write for each picture,
 * then End; the first Write opens the temporary file and the encoder, and End finishes the
 * encoding before it commits the file under its final name. The first error is kept until the next
 * Start: later Writes then do nothing, and End commits nothing.
 */
#include "vtkOndalumeMovieWriter.h"

#include "FileReplace.h"
#include "FrameEncoder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unistd.h>

#include <vtkAlgorithm.h>
#include <vtkDataArray.h>
#include <vtkErrorCode.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkPointData.h>

vtkStandardNewMacro(vtkOndalumeMovieWriter);

namespace {
using Clock = std::chrono::steady_clock;
// Summed over all writers in the process and never reset.
std::atomic<long long> grabNanoseconds{0};

long long since(Clock::time_point start)
{
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}
} // namespace

double vtkOndalumeMovieWriter::GrabSeconds()
{
  return grabNanoseconds * 1e-9;
}

double vtkOndalumeMovieWriter::EncodeSeconds()
{
  return FrameEncoder::SecondsEncoding();
}

double vtkOndalumeMovieWriter::EncodeProcessorSeconds()
{
  return FrameEncoder::ProcessorSecondsEncoding();
}

vtkOndalumeMovieWriter::vtkOndalumeMovieWriter() = default;

vtkOndalumeMovieWriter::~vtkOndalumeMovieWriter()
{
  this->Abandon();
}

void vtkOndalumeMovieWriter::Fail(const std::string& message)
{
  if (this->Error)
    return; // keep the first cause
  this->Error = 1;
  this->ErrorMessage = this->FinalName + ": " + message;
  this->SetErrorCode(vtkErrorCode::UserError);
}

void vtkOndalumeMovieWriter::Abandon()
{
  // The encoder stops writing before its file goes.
  this->EncoderThread.reset();
  // Forgotten with the encoder, so that the first frame of the next movie is sent as pixels and
  // not as a repeat of a picture its encoder never got.
  this->LastPicture = nullptr;
  this->Output.reset();
}

void vtkOndalumeMovieWriter::Start()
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
  // The slash is kept: "out/a.mpg" gives "out/", and a file in the root directory gives "/"
  // instead of an empty name.
  const std::string dir = slash == std::string::npos ? "." : this->FinalName.substr(0, slash + 1);
  if (::access(dir.c_str(), W_OK) != 0) {
    this->Fail(std::string("cannot create: ") + std::strerror(errno));
    return;
  }
  this->Started = true;
}

bool vtkOndalumeMovieWriter::OpenTemporary()
{
  this->Output = std::make_unique<FileReplacement>(this->FinalName);
  // An empty temporary name is how a failed creation shows; error() then has the reason.
  if (this->Output->temporary().empty()) {
    this->Fail("cannot create: " + this->Output->error().message());
    return false;
  }
  // Format is handed over at the first Write, so it must be set by then.
  this->EncoderThread = std::make_unique<FrameEncoder>(this->Output->temporary(), this->Format);
  return true;
}

void vtkOndalumeMovieWriter::Write()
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
  if (dims[0] % 2 || dims[1] % 2) {
    this->Fail("frame size " + std::to_string(dims[0]) + " x " + std::to_string(dims[1]) +
               " is not even in both directions");
    return;
  }
  // The same image, unchanged since the last frame (a held still), is
  // passed on as a repeat instead of a copy.
  const bool repeat = this->LastPicture && scalars == this->LastPicture.GetPointer() && image->GetMTime() == this->LastPictureTime;
  // Noted for the next Write. The array alone would not tell a held picture, as a source may draw
  // a new one into the same memory; the image's modification time tells them apart.
  this->LastPicture = scalars;
  this->LastPictureTime = image->GetMTime();
  // A null pointer stands for the repeat; the size is passed either way.
  const auto* pixels = repeat ? nullptr : static_cast<const uint8_t*>(scalars->GetVoidPointer(0));
  if (!this->EncoderThread->Push(pixels, dims[0], dims[1])) {
    this->Fail(this->EncoderThread->ErrorText());
    return;
  }
  ++this->Frames;
}

void vtkOndalumeMovieWriter::End()
{
  if (!this->Started) {
    if (!this->Error)
      this->Fail("End called before Start");
    return;
  }
  this->Started = false;
  // No encoder means that no Write got that far; if opening it failed, Fail keeps that earlier
  // cause.
  if (!this->EncoderThread) {
    this->Fail("no frames were written");
    return;
  }
  if (!this->Error && !this->EncoderThread->Finish())
    this->Fail(this->EncoderThread->ErrorText());
  this->EncoderThread.reset();
  // Commit waits until the encoder has finished and is gone. When it is skipped or fails, Abandon
  // lets go of Output uncommitted.
  if (!this->Error && !this->Output->commit())
    this->Fail("cannot rename the finished movie into place: " + this->Output->error().message());
  this->Abandon();
}

void vtkOndalumeMovieWriter::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "Format: " << this->Format.name << "\n";
  os << indent << "ErrorMessage: " << this->ErrorMessage << "\n";
  os << indent << "Frames: " << this->Frames << "\n";
  os << indent << "Started: " << this->Started << "\n";
}
