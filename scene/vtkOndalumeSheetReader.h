// The plane of a speed volume that one sheet shows, read without the rest
// of the volume: a layer (its rows lie together in the files) or a wall
// (one value a row). It follows a volume reader: its volume (the source
// named on it), grid and row order.
//
// A sheet that moves to another plane of the volume it shows (a sweep
// through the layers, a wall pushed through the volume) needs the whole:
// the volume reader then reads it once and the planes are copied from it
// while it is the volume shown. A plane of another volume is read from the
// files again, and the volume reader gives its volume back. A volume
// larger than sweepVolumeBudget is never held whole: a sweep through it
// reads each plane from the files, as a plane of another volume is read
// (its walls pushed through it several in one pass, SetSweepWalls), but
// where its files read no layer alone (VolumeRead.h).
//
// Given the volume likely shown next (the next time step), a plane read
// from the files is followed by the same plane of that volume, read on a
// second thread while the picture is drawn, and taken by the next update
// when it asks for that plane.
//
// The output is the plane alone: an image whose extent starts at 0 and
// whose origin is the plane's first sample, so that the sheet's extent,
// clipped to it, cuts the plane at its place in the volume.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <vtkImageAlgorithm.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

#include "ReadProblems.h"
#include "VolumeLayout.h"

// The most memory a sweep holds a volume in (the demo's takes 112 MB): a
// sheet through a larger one costs its plane, whatever the model's size.
constexpr long long sweepVolumeBudget = 256LL << 20;
inline bool sweepHoldsVolume(long long volumeBytes)
{
  return volumeBytes <= sweepVolumeBudget;
}

class vtkFloatArray;
class vtkImageDataGeometryFilter;
class vtkOndalumeVolumeFileReader;

// Its read problems (ReadProblems.h) name the file and the plane.
class vtkOndalumeSheetReader : public vtkImageAlgorithm, public ReadProblems {
public:
  static vtkOndalumeSheetReader* New();
  vtkTypeMacro(vtkOndalumeSheetReader, vtkImageAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // The reader of the whole volume this follows.
  void SetVolumeReader(vtkOndalumeVolumeFileReader* reader);
  // The sheet whose extent names the plane. Not held: the sheet is this
  // reader's consumer and holds it.
  void SetSlice(vtkImageDataGeometryFilter* slice);

  // The volume likely shown next; none (no files) for no read-ahead.
  void SetNextSourceHint(const VolumeSource& source) { this->NextSource = source; }

  // The walls (x indices) a sheet pushed through the volume shows next, in
  // order. Of a volume too large to hold, the first of them asked for has
  // them read in one pass, as many from there on as the budget holds, and
  // each is taken as it is shown; without them each wall is read alone.
  // None: those held are let go.
  void SetSweepWalls(std::vector<int> walls);

  // The most a sweep holds a volume in, sweepVolumeBudget unless set.
  void SetSweepVolumeBudget(long long bytes) { this->SweepBudget = bytes; }

  // Changed when the volume reader's volume or the sheet's extent changes.
  vtkMTimeType GetMTime() override;

  // The planes read from files, in order.
  struct PlaneRead {
    VolumeSource source;
    int axis;  // 0: a wall at x index, 2: a layer
    int index;
  };
  const std::vector<PlaneRead>& PlanesRead() const { return this->ReadLog; }

protected:
  vtkOndalumeSheetReader();
  ~vtkOndalumeSheetReader() override;
  int RequestInformation(vtkInformation* request, vtkInformationVector** inputVector,
                         vtkInformationVector* outputVector) override;
  int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                  vtkInformationVector* outputVector) override;

private:
  // The plane in the volume's whole extent; false unless exactly two axes vary.
  bool Plane(const int wholeExtent[6], int extent[6], int axes[3]);
  struct SheetPlane;
  struct ReadAhead;
  // The plane of source read from the files into values (any thread).
  static bool ReadPlane(const VolumeSource& source, const SheetPlane& plane, float* values, std::string& error,
                        size_t& nonFinite);
  // Notes a plane read: logged, and its failure or warning kept; false when
  // it has no finite sample.
  bool NotePlane(const VolumeSource& source, const SheetPlane& plane, bool ok, const std::string& error, size_t nonFinite);
  // The values of the plane read ahead when they are of source and plane,
  // else null; the read-ahead is over either way.
  vtkSmartPointer<vtkFloatArray> TakeReadAhead(const VolumeSource& source, const SheetPlane& plane, bool& ok,
                                               std::string& error, size_t& nonFinite);
  void StartReadAhead(const VolumeSource& shown, const SheetPlane& plane);
  struct SweptWalls;
  // The plane's values when it is one of the sweep's walls of a volume too
  // large to hold (read with those after it when not held), else null.
  vtkSmartPointer<vtkFloatArray> TakeSweptWall(const VolumeSource& source, const SheetPlane& plane, bool& ok,
                                               std::string& error, size_t& nonFinite);

  vtkSmartPointer<vtkOndalumeVolumeFileReader> Volume;
  vtkWeakPointer<vtkImageDataGeometryFilter> Slice;
  std::unique_ptr<ReadAhead> Ahead;
  std::vector<int> SweepWalls;
  long long SweepBudget = sweepVolumeBudget;
  std::unique_ptr<SweptWalls> Swept;
  VolumeSource NextSource;
  VolumeSource Last; // the volume of the plane shown last
  bool HasLast = false;
  int LastExtent[6] = {0, -1, 0, -1, 0, -1};
  std::vector<PlaneRead> ReadLog;
};
