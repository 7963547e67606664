// Memory for whole volumes (112 MB each), shared by every reader of the
// scene. A volume array's memory goes back to a pool when the array
// is freed, and the next volume array takes it from there: memory touched
// once is not handed back to the system, so a volume never pays the first
// touch of fresh pages twice (about 250 ms a volume on a virtual machine,
// whose host backs fresh pages only as they are touched).
#pragma once

#include <cstddef>
#include <memory>

#include <vtkFloatArray.h>
#include <vtkSmartPointer.h>

class vtkImageData;

// A float array of count values in pooled memory (contents undefined).
vtkSmartPointer<vtkFloatArray> newVolumeArray(vtkIdType count);

// Memory of count floats of its own, not pooled: in huge pages where the
// system offers them (a large slab of a mesh touched afresh costs a
// fraction of the faults), given back to the system with the pointer.
struct HugeFloatsFree {
  void operator()(float* values) const;
};
using HugeFloats = std::unique_ptr<float[], HugeFloatsFree>;
HugeFloats newHugeFloats(size_t count);

// Gives an image the extent and, as its scalars named name, values (a
// pooled array of the extent's size, new when none is given); returns the
// array's values.
float* attachVolumeScalars(vtkImageData* image, const int extent[6], const char* name,
                           vtkSmartPointer<vtkFloatArray> values = nullptr);

// Makes sure count blocks of bytes each exist, preparing the missing ones
// on a thread of its own: memory allocated and touched there, beside the
// first pictures, is ready when the first volumes are read.
void prepareVolumeBlocks(int count, size_t bytes);

// Volume-sized blocks allocated since the process started (the pool's
// reuse shows as a count that stops growing).
int volumeBlocksAllocated();
