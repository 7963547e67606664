#include "VolumeBuffers.h"
#include "ThreadPriority.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <sys/mman.h>
#include <vector>

#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkStructuredData.h>

namespace {
struct Pool {
  std::mutex lock;
  std::condition_variable prepared;
  std::map<void*, size_t> sizes;     // every block the pool made
  std::multimap<size_t, void*> free; // blocks ready for reuse, by size
  std::map<size_t, int> preparing;   // blocks still being prepared, by size
  std::thread preparer;              // the thread preparing them
};

// Never destroyed: arrays may be freed while static objects are torn down.
Pool& pool()
{
  static Pool* instance = new Pool;
  return *instance;
}

// Waits for the thread that prepares blocks, if one was started.
void joinPreparer()
{
  Pool& p = pool();
  std::thread preparer;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    preparer = std::move(p.preparer);
  }
  if (preparer.joinable())
    preparer.join();
}

// The preparing thread is joined when the process ends normally, so that it
// never runs on while the program's statics are torn down.
struct PreparerJoinedAtExit {
  ~PreparerJoinedAtExit() { joinPreparer(); }
} preparerJoinedAtExit;

void giveBack(void* block)
{
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  p.free.emplace(p.sizes.at(block), block);
}

// A fresh block. Huge pages where the system offers them: 56 faults for a
// volume instead of 27,000.
void* allocate(size_t bytes)
{
  void* block = nullptr;
  if (::posix_memalign(&block, size_t(2) << 20, bytes) != 0)
    throw std::bad_alloc();
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void* take(size_t bytes)
{
  Pool& p = pool();
  std::unique_lock<std::mutex> hold(p.lock);
  // A block being prepared is waited for rather than made twice.
  p.prepared.wait(hold, [&] { return p.free.count(bytes) > 0 || p.preparing[bytes] == 0; });
  auto found = p.free.find(bytes);
  if (found != p.free.end()) {
    void* block = found->second;
    p.free.erase(found);
    return block;
  }
  hold.unlock();
  void* block = allocate(bytes);
  hold.lock();
  p.sizes.emplace(block, bytes);
  return block;
}
}

void HugeFloatsFree::operator()(float* values) const
{
  std::free(values);
}

HugeFloats newHugeFloats(size_t count)
{
  return HugeFloats(static_cast<float*>(allocate(count * sizeof(float))));
}

vtkSmartPointer<vtkFloatArray> newVolumeArray(vtkIdType count)
{
  auto array = vtkSmartPointer<vtkFloatArray>::New();
  array->SetArray(static_cast<float*>(take(size_t(count) * sizeof(float))), count, 0,
                  vtkFloatArray::VTK_DATA_ARRAY_USER_DEFINED);
  array->SetArrayFreeFunction(giveBack);
  return array;
}

float* attachVolumeScalars(vtkImageData* image, const int extent[6], const char* name,
                           vtkSmartPointer<vtkFloatArray> values)
{
  image->SetExtent(const_cast<int*>(extent));
  // The image's current values go back first, so that a volume replaced by
  // the next one can lend it its memory.
  image->GetPointData()->Initialize();
  if (!values)
    values = newVolumeArray(vtkStructuredData::GetNumberOfPoints(extent));
  values->SetName(name);
  image->GetPointData()->SetScalars(values);
  return values->GetPointer(0);
}

void prepareVolumeBlocks(int count, size_t bytes)
{
  Pool& p = pool();
  std::unique_lock<std::mutex> hold(p.lock);
  int made = p.preparing[bytes];
  for (const auto& [block, size] : p.sizes)
    made += size == bytes;
  if (made >= count)
    return;
  p.preparing[bytes] += count - made;
  // An earlier preparation, if still running, is waited for once this one
  // has started.
  std::thread earlier = std::move(p.preparer);
  p.preparer = std::thread([bytes, missing = count - made] {
    runThisThreadInBackground();
    Pool& p = pool();
    for (int i = 0; i < missing; ++i) {
      void* block = nullptr;
      try {
        block = allocate(bytes);
        std::memset(block, 0, bytes);
      } catch (const std::bad_alloc&) {
      }
      std::lock_guard<std::mutex> hold(p.lock);
      --p.preparing[bytes];
      if (block) {
        p.sizes.emplace(block, bytes);
        p.free.emplace(bytes, block);
      }
      p.prepared.notify_all();
    }
  });
  hold.unlock();
  if (earlier.joinable())
    earlier.join();
}

int volumeBlocksAllocated()
{
  Pool& p = pool();
  std::lock_guard<std::mutex> hold(p.lock);
  return int(p.sizes.size());
}
