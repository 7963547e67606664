// A raw volume reader that gives the same output as vtkImageReader for a
// whole-file request, but reads the file with one read() instead of one seek
// and read per row, into pooled volume memory. Given a source instead of a
// file name, it reads the volume as the source's layout says (VolumeRead.h):
// a volume among several in a file, behind a header, 64-bit, or the speed
// made of velocity components.
//
// Given a hint of the volume that will be asked for next, it reads that one
// on a second thread right after each update, so that the next update finds
// it ready.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <vtkFloatArray.h>
#include <vtkImageReader.h>
#include <vtkSmartPointer.h>

#include "ReadProblems.h"
#include "VolumeLayout.h"

// Its read problems (ReadProblems.h): a failure to read a volume, or a
// volume with no finite sample; a warning per file with some samples NaN or
// infinite (once per file for the reader's life), naming the count.
class vtkOndalumeVolumeFileReader : public vtkImageReader, public ReadProblems {
public:
  static vtkOndalumeVolumeFileReader* New();
  vtkTypeMacro(vtkOndalumeVolumeFileReader, vtkImageReader);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // Bytes read from files since the process started.
  static long long BytesRead();

  // Processor seconds spent reading and arranging volumes (on either
  // thread) since the process started (for the benchmark).
  static double SecondsReading();

  // The volume to read: its files and layout. SetFileName names a plain
  // file instead, laid out as the reader's settings say.
  void SetSource(const VolumeSource& source);
  void SetFileName(const char* name) override;

  // The volume asked for: the source, or the plain file named.
  VolumeSource CurrentSource() const { return this->Wanted(); }

  // The values of the whole volume asked for, when the output holds them
  // (null when another volume, or none, was read last).
  const float* HeldVolume();
  // Gives the output's volume back to the pool; the next update reads it
  // again.
  void ReleaseVolume();

  // Reads the volume asked for in slabs of layers, for a caller that takes
  // each in turn and keeps none: from the bottom up, slab after slab of
  // cellsPerSlab layers of cells (cellsPerSlab + 1 layers, the last slab
  // fewer), each sharing its top layer with the next one's bottom. They
  // are read into two buffers, given back at the end (a volume's memory of
  // the pool where volumes are pooled, else memory of their own), the next
  // slab on a second thread while the caller takes one. Logged
  // as one read of the volume, whose read problems are noted once, of
  // its samples each counted once. False when a slab cannot be read (the
  // failure noted).
  bool ReadInSlabs(int cellsPerSlab, const std::function<void(vtkImageData*)>& take);

  // The volumes this reader has read, in order, by name (VolumeSource::name).
  const std::vector<std::string>& FilesRead() const { return this->ReadLog; }

  // Whether volumes are read into pooled memory (the default, for volumes
  // that follow one another), or into memory of their own, given back to
  // the system when the output is released: for a volume read once, the
  // mesh of a run that saves no volume, whose memory nothing reuses.
  void SetPooledMemory(bool pooled) { this->PooledMemory = pooled; }

  // The volume likely to be asked for next (none: no files).
  void SetNextSourceHint(const VolumeSource& source) { this->NextSource = source; }
  // The same for a plain file named next ("" for none).
  void SetNextFileHint(const std::string& file);

protected:
  vtkOndalumeVolumeFileReader() = default;
  ~vtkOndalumeVolumeFileReader() override;
  void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

private:
  struct ReadAhead;
  // The volume read ahead when it is the named file, else null.
  vtkSmartPointer<vtkFloatArray> TakeReadAhead(size_t& nonFinite);
  // The failure or warning for a volume just read with count of its total
  // samples not finite.
  void NoteNonFinite(size_t count, size_t total);
  void StartReadAhead(const int extent[6]);
  // The volume asked for: the source, or the plain file named.
  VolumeSource Wanted() const;

  // An array of its own for the extent's values, or null when volumes
  // are read into pooled memory.
  vtkSmartPointer<vtkFloatArray> OwnValues(const int extent[6]) const;

  bool PooledMemory = true;
  vtkSmartPointer<vtkFloatArray> Spare; // the read-ahead volume
  std::unique_ptr<ReadAhead> Ahead;
  VolumeSource Source;
  bool HasSource = false;
  VolumeSource NextSource;
  std::set<std::string> Warned;
  std::vector<std::string> ReadLog;
  VolumeSource Held; // the volume of the output, when HoldsVolume
  bool HoldsVolume = false;
};
