// VTK's images run bottom-up (row 0 at the bottom), pictures and movie
// frames elsewhere top-down: the one conversion between the two.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the rows of an image of the given height, each rowBytes long, in
// reverse order: row y of from becomes row height - 1 - y of to. The two
// must not overlap.
void copyRowsFlipped(const uint8_t* from, uint8_t* to, size_t rowBytes, int height);
