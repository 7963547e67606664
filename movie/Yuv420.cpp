#include "Yuv420.h"

namespace {
// BT.601 in studio range, in 16-bit fixed point: Y' = 16 + 219/255 (0.299 R
// + 0.587 G + 0.114 B); Cb and Cr = 128 + 224/255 of the colour
// differences, scaled to +-0.5. Each chroma row sums to 0, so that a grey
// has no colour.
constexpr int yR = 16829, yG = 33039, yB = 6416;
constexpr int cbR = -9714, cbG = -19070, cbB = 28784;
constexpr int crR = 28784, crG = -24103, crB = -4681;

// Plain loops over a row, which the compiler unrolls and interleaves.
void lumaRow(const uint8_t* __restrict rgb, int width, uint8_t* __restrict y)
{
  for (int i = 0; i < width; ++i) {
    const uint8_t* p = rgb + 3 * i;
    y[i] = uint8_t((yR * p[0] + yG * p[1] + yB * p[2] + (16 << 16) + (1 << 15)) >> 16);
  }
}

// A colour sample from the sums of four pixels' components.
inline uint8_t chroma(int r, int g, int b, int cR, int cG, int cB)
{
  return uint8_t((cR * r + cG * g + cB * b + (128 << 18) + (1 << 17)) >> 18);
}

// The colour samples of two rows, a pair of pixels each; an odd last pixel
// stands for its pair.
void chromaRow(const uint8_t* __restrict top, const uint8_t* __restrict bottom, int width, uint8_t* __restrict cb,
               uint8_t* __restrict cr)
{
  const int pairs = width / 2;
  for (int i = 0; i < pairs; ++i) {
    const uint8_t* a = top + 6 * i;
    const uint8_t* c = bottom + 6 * i;
    const int r = a[0] + a[3] + c[0] + c[3], g = a[1] + a[4] + c[1] + c[4], b = a[2] + a[5] + c[2] + c[5];
    cb[i] = chroma(r, g, b, cbR, cbG, cbB);
    cr[i] = chroma(r, g, b, crR, crG, crB);
  }
  if (width % 2) {
    const uint8_t* a = top + 3 * (width - 1);
    const uint8_t* c = bottom + 3 * (width - 1);
    const int r = 2 * (a[0] + c[0]), g = 2 * (a[1] + c[1]), b = 2 * (a[2] + c[2]);
    cb[pairs] = chroma(r, g, b, cbR, cbG, cbB);
    cr[pairs] = chroma(r, g, b, crR, crG, crB);
  }
}
}

void rgbToYuv420(const uint8_t* rgb, std::ptrdiff_t rowStride, int width, int height, const Yuv420Planes& out)
{
  for (int j = 0; j < height; j += 2) {
    const bool pair = j + 1 < height;
    const uint8_t* top = rgb + rowStride * j;
    const uint8_t* bottom = pair ? top + rowStride : top; // an odd last row stands for its pair
    lumaRow(top, width, out.y + std::ptrdiff_t(out.yStride) * j);
    if (pair)
      lumaRow(bottom, width, out.y + std::ptrdiff_t(out.yStride) * (j + 1));
    chromaRow(top, bottom, width, out.cb + std::ptrdiff_t(out.cbStride) * (j / 2),
              out.cr + std::ptrdiff_t(out.crStride) * (j / 2));
  }
}
