// A raw volume reader that gives the same output as vtkImageReader for a
// whole-file request, but reads the file with one read() instead of one seek
// and read per row.
#pragma once

#include <string>
#include <vector>

#include <vtkFloatArray.h>
#include <vtkImageReader.h>
#include <vtkSmartPointer.h>

class VolumeFileReader : public vtkImageReader {
public:
  static VolumeFileReader* New();
  vtkTypeMacro(VolumeFileReader, vtkImageReader);

  // Bytes read from files since the process started.
  static long long bytesRead();

  // Seconds spent reading and arranging volumes, and the files read, in
  // order, since the process started (for the benchmark).
  static double secondsReading();
  static const std::vector<std::string>& filesRead();

  // The last read failure since the previous call ("" when none), naming
  // the file; the recording checks it after each render.
  static std::string takeFailure();

protected:
  VolumeFileReader() = default;
  void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

private:
  vtkSmartPointer<vtkFloatArray> Volume; // kept from one file to the next
};
