#include "Yuv420.h"

namespace {
// BT.601 in studio range, in 16-bit fixed point: Y' = 16 + 219/255 (0.299 R
// + 0.587 G + 0.114 B); Cb and Cr = 128 + 224/255 of the colour
// differences, scaled to +-0.5. Each chroma row sums to 0, so that a grey
// has no colour.
constexpr int yR = 16829, yG = 33039, yB = 6416;
constexpr int cbR = -9714, cbG = -19070, cbB = 28784;
constexpr int crR = 28784, crG = -24103, crB = -4681;

inline uint8_t luma(const uint8_t* p)
{
  return uint8_t((yR * p[0] + yG * p[1] + yB * p[2] + (16 << 16) + (1 << 15)) >> 16);
}

// A colour sample from the sums of four pixels' components.
inline uint8_t chroma(int r, int g, int b, int cR, int cG, int cB)
{
  return uint8_t((cR * r + cG * g + cB * b + (128 << 18) + (1 << 17)) >> 18);
}
}

void rgbToYuv420(const uint8_t* rgb, std::ptrdiff_t rowStride, int width, int height, const Yuv420Planes& out)
{
  for (int j = 0; j < height; j += 2) {
    const bool pair = j + 1 < height;
    const uint8_t* top = rgb + rowStride * j;
    const uint8_t* bottom = pair ? top + rowStride : top;
    uint8_t* yTop = out.y + std::ptrdiff_t(out.yStride) * j;
    uint8_t* yBottom = yTop + out.yStride;
    uint8_t* cb = out.cb + std::ptrdiff_t(out.cbStride) * (j / 2);
    uint8_t* cr = out.cr + std::ptrdiff_t(out.crStride) * (j / 2);
    for (int i = 0; i < width; i += 2) {
      const int right = i + 1 < width ? i + 1 : i;
      const uint8_t* a = top + 3 * i;
      const uint8_t* b = top + 3 * right;
      const uint8_t* c = bottom + 3 * i;
      const uint8_t* d = bottom + 3 * right;
      yTop[i] = luma(a);
      if (right != i)
        yTop[right] = luma(b);
      if (pair) {
        yBottom[i] = luma(c);
        if (right != i)
          yBottom[right] = luma(d);
      }
      const int r = a[0] + b[0] + c[0] + d[0], g = a[1] + b[1] + c[1] + d[1], bl = a[2] + b[2] + c[2] + d[2];
      cb[i / 2] = chroma(r, g, bl, cbR, cbG, cbB);
      cr[i / 2] = chroma(r, g, bl, crR, crG, crB);
    }
  }
}
