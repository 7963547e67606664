/*
 * Flips an image vertically with one memcpy per row, keeping each row's bytes in order.
 */
#include "ImageRows.h"

#include <cstring>

void copyRowsFlipped(const uint8_t* from, uint8_t* to, size_t rowBytes, int height)
{
  for (int y = 0; y < height; ++y)
    std::memcpy(to + size_t(height - 1 - y) * rowBytes, from + size_t(y) * rowBytes, rowBytes);
}
