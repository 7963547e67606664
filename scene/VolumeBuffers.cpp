#include "VolumeBuffers.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>

#include <vtkImageData.h>
#include <vtkPointData.h>

namespace {
struct Pool {
  std::mutex lock;
  std::map<void*, size_t> sizes;              // every block the pool made
  std::multimap<size_t, void*> free;          // blocks ready for reuse, by size
};

// Never destroyed: arrays may be freed while static objects are torn down.
Pool& pool()
{
  static Pool* instance = new Pool;
  return *instance;
}

void giveBack(void* block)
{
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  p.free.emplace(p.sizes.at(block), block);
}

void* take(size_t bytes)
{
  Pool& p = pool();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    auto found = p.free.find(bytes);
    if (found != p.free.end()) {
      void* block = found->second;
      p.free.erase(found);
      return block;
    }
  }
  // Huge pages where the system offers them: 56 faults for a volume
  // instead of 27,000.
  void* block = nullptr;
  if (::posix_memalign(&block, size_t(2) << 20, bytes) != 0)
    throw std::bad_alloc();
  ::madvise(block, bytes, MADV_HUGEPAGE);
  std::lock_guard<std::mutex> hold(p.lock);
  p.sizes.emplace(block, bytes);
  return block;
}
}

vtkSmartPointer<vtkFloatArray> newVolumeArray(vtkIdType count)
{
  auto array = vtkSmartPointer<vtkFloatArray>::New();
  array->SetArray(static_cast<float*>(take(size_t(count) * sizeof(float))), count, 0,
                  vtkFloatArray::VTK_DATA_ARRAY_USER_DEFINED);
  array->SetArrayFreeFunction(giveBack);
  return array;
}

float* attachVolumeScalars(vtkImageData* image, const int extent[6], const char* name)
{
  image->SetExtent(const_cast<int*>(extent));
  const vtkIdType count =
    vtkIdType(extent[1] - extent[0] + 1) * (extent[3] - extent[2] + 1) * (extent[5] - extent[4] + 1);
  // The image's current values go back first, so that a volume replaced by
  // the next one can lend it its memory.
  image->GetPointData()->Initialize();
  auto array = newVolumeArray(count);
  array->SetName(name);
  image->GetPointData()->SetScalars(array);
  return array->GetPointer(0);
}

int volumeBlocksAllocated()
{
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  return int(p.sizes.size());
}
