// A raw volume reader that gives the same output as vtkImageReader for a
// whole-file request, but reads the file with one read() instead of one seek
// and read per row, into pooled volume memory.
//
// Given a hint of the file that will be named next, it reads that one on a
// second thread right after each update, so that the next update finds it
// ready.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vtkFloatArray.h>
#include <vtkImageReader.h>
#include <vtkSmartPointer.h>

class vtkOndalumeVolumeFileReader : public vtkImageReader {
public:
  static vtkOndalumeVolumeFileReader* New();
  vtkTypeMacro(vtkOndalumeVolumeFileReader, vtkImageReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Bytes read from files since the process started.
  static long long BytesRead();

  // Processor seconds spent reading and arranging volumes (on either
  // thread) since the process started (for the benchmark).
  static double SecondsReading();

  // The files this reader has read, in order.
  const std::vector<std::string>& FilesRead() const { return this->ReadLog; }

  // This reader's last read failure since the previous call ("" when
  // none), naming the file; the recording checks it after each render.
  std::string TakeFailure();

  // The file likely to be named next ("" for none).
  void SetNextFileHint(const std::string& file) { this->NextFile = file; }

protected:
  vtkOndalumeVolumeFileReader() = default;
  ~vtkOndalumeVolumeFileReader() override;
  void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

private:
  struct ReadAhead;
  // The volume read ahead when it is the named file, else null.
  vtkSmartPointer<vtkFloatArray> TakeReadAhead();
  void StartReadAhead(const int extent[6]);

  vtkSmartPointer<vtkFloatArray> Spare; // the read-ahead volume
  std::unique_ptr<ReadAhead> Ahead;
  std::string NextFile;
  std::string Failure;
  std::vector<std::string> ReadLog;
};
