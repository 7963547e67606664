#include "Memory.h"

#include <malloc.h>

void keepFreedMemoryForReuse()
{
  // Blocks up to 32 MB (the largest the allocator takes this way) come from
  // the heap rather than from a mapping of their own that is unmapped when
  // freed; the heap is not trimmed until 1 GB lies free at its top.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}
