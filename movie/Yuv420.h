// RGB pictures as the movies store them: Y'CbCr 4:2:0 of ITU-R BT.601 in
// studio range (Y' 16-235, Cb and Cr 16-240), each colour sample made from
// the mean of the 2 x 2 pixels it stands for (of those there are, at an odd
// edge). The same numbers as FFmpeg's converter to the nearest step in Y'
// and in flat colours; a colour sample across an edge is the plain mean
// where FFmpeg's filter reaches a little further. It costs a fraction of it.
#pragma once

#include <cstddef>
#include <cstdint>

struct Yuv420Planes {
  uint8_t* y;
  uint8_t* cb;
  uint8_t* cr;
  int yStride, cbStride, crStride;
};

// rgb: the top row of the picture, 3 bytes a pixel; rowStride: bytes from a
// row to the one below it (negative for a bottom-up picture).
void rgbToYuv420(const uint8_t* rgb, std::ptrdiff_t rowStride, int width, int height, const Yuv420Planes& out);
