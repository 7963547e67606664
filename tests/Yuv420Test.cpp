// The colour conversion of the movies: BT.601 studio range in flat colours
// and at odd edges, each colour sample the mean of its pixels, and the same
// numbers as FFmpeg's converter where they can be the same (luma
// everywhere, colour inside flat areas).
#include "Yuv420.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {
struct Converted {
  int width, height;
  std::vector<uint8_t> y, cb, cr;
  Converted(int w, int h)
    : width(w), height(h), y(size_t(w) * h), cb(size_t((w + 1) / 2) * ((h + 1) / 2)), cr(cb.size())
  {
  }
  Yuv420Planes planes() { return {y.data(), cb.data(), cr.data(), width, (width + 1) / 2, (width + 1) / 2}; }
};

Converted ours(const std::vector<uint8_t>& rgb, int width, int height)
{
  Converted c(width, height);
  rgbToYuv420(rgb.data(), 3 * width, width, height, c.planes());
  return c;
}

Converted ffmpegs(const std::vector<uint8_t>& rgb, int width, int height)
{
  Converted c(width, height);
  SwsContext* scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                      SWS_BICUBIC, nullptr, nullptr, nullptr);
  const uint8_t* source[1] = {rgb.data()};
  const int sourceStride[1] = {3 * width};
  uint8_t* planes[3] = {c.y.data(), c.cb.data(), c.cr.data()};
  const int strides[3] = {width, (width + 1) / 2, (width + 1) / 2};
  sws_scale(scaler, source, sourceStride, 0, height, planes, strides);
  sws_freeContext(scaler);
  return c;
}
}

// Every sample of a flat picture, even sizes and odd, top-down and
// bottom-up.
TEST(Yuv420, FlatColoursAreBt601StudioRange)
{
  const struct {
    uint8_t r, g, b;
    int y, cb, cr;
  } colours[] = {
    {0, 0, 0, 16, 128, 128},     {255, 255, 255, 235, 128, 128}, {128, 128, 128, 126, 128, 128},
    {255, 0, 0, 81, 90, 240},    {0, 255, 0, 145, 54, 34},       {0, 0, 255, 41, 240, 110},
  };
  for (const auto& c : colours)
    for (const auto& [width, height] : {std::pair{4, 2}, std::pair{5, 3}})
      for (const bool bottomUp : {false, true}) {
        std::vector<uint8_t> rgb;
        for (int i = 0; i < width * height; ++i)
          rgb.insert(rgb.end(), {c.r, c.g, c.b});
        Converted out(width, height);
        const uint8_t* start = bottomUp ? rgb.data() + 3 * width * (height - 1) : rgb.data();
        rgbToYuv420(start, bottomUp ? -3 * width : 3 * width, width, height, out.planes());
        const std::string what = std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) +
          " at " + std::to_string(width) + "x" + std::to_string(height);
        for (uint8_t v : out.y)
          ASSERT_EQ(v, c.y) << what;
        for (uint8_t v : out.cb)
          ASSERT_EQ(v, c.cb) << what;
        for (uint8_t v : out.cr)
          ASSERT_EQ(v, c.cr) << what;
      }
}

// A picture of random pixels, and one of flat 16 x 16 blocks of random
// colours: the luma within a step of FFmpeg's everywhere, the colour
// within a step inside the blocks, where its filter sees one colour.
TEST(Yuv420, AsFFmpegsConverterWhereItSeesTheSame)
{
  const int width = 64, height = 48;
  std::mt19937 random(7);
  std::vector<uint8_t> noise(size_t(width) * height * 3), blocks(noise.size());
  for (uint8_t& v : noise)
    v = uint8_t(random());
  std::vector<uint8_t> colours(size_t(width / 16) * (height / 16) * 3);
  for (uint8_t& v : colours)
    v = uint8_t(random());
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i)
      for (int k = 0; k < 3; ++k)
        blocks[(size_t(j) * width + i) * 3 + k] = colours[((j / 16) * (width / 16) + i / 16) * 3 + k];

  for (const auto* picture : {&noise, &blocks}) {
    const Converted a = ours(*picture, width, height), b = ffmpegs(*picture, width, height);
    for (size_t i = 0; i < a.y.size(); ++i)
      ASSERT_LE(std::abs(a.y[i] - b.y[i]), 1) << "luma sample " << i;
  }
  const Converted a = ours(blocks, width, height), b = ffmpegs(blocks, width, height);
  const int chromaWidth = width / 2;
  for (int j = 0; j < height / 2; ++j)
    for (int i = 0; i < chromaWidth; ++i) {
      if (i % 8 < 2 || i % 8 > 5 || j % 8 < 2 || j % 8 > 5)
        continue; // within FFmpeg's filter's reach of another block
      const size_t at = size_t(j) * chromaWidth + i;
      EXPECT_LE(std::abs(a.cb[at] - b.cb[at]), 1) << "Cb at " << i << "," << j;
      EXPECT_LE(std::abs(a.cr[at] - b.cr[at]), 1) << "Cr at " << i << "," << j;
    }
}

// Each colour sample of a picture whose every pixel has a colour of its
// own, against BT.601 written out: Cb and Cr of the mean of the 2 x 2
// pixels it stands for (of those there are, at an odd edge), in studio
// range, to the nearest step (the fixed point is within a hundredth of a
// step of it). Even and odd sizes, top-down and bottom-up.
TEST(Yuv420, ColourSamplesAreTheMeanOfTheirPixels)
{
  const auto studio = [](double difference, double scale) { return 128 + 224.0 / 255 * difference / scale; };
  std::mt19937 random(11);
  for (const auto& [width, height] : {std::pair{8, 6}, std::pair{7, 5}})
    for (const bool bottomUp : {false, true}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + (bottomUp ? " bottom-up" : ""));
      std::vector<uint8_t> rgb(size_t(width) * height * 3);
      for (uint8_t& v : rgb)
        v = uint8_t(random());
      Converted out(width, height);
      const uint8_t* start = bottomUp ? rgb.data() + 3 * width * (height - 1) : rgb.data();
      rgbToYuv420(start, bottomUp ? -3 * width : 3 * width, width, height, out.planes());
      const int chromaWidth = (width + 1) / 2;
      for (int j = 0; j < (height + 1) / 2; ++j)
        for (int i = 0; i < chromaWidth; ++i) {
          double sum[3] = {0, 0, 0};
          int pixels = 0;
          for (int y = 2 * j; y < std::min(2 * j + 2, height); ++y)
            for (int x = 2 * i; x < std::min(2 * i + 2, width); ++x, ++pixels) {
              // Row y of the picture as shown: from the top.
              const int row = bottomUp ? height - 1 - y : y;
              for (int k = 0; k < 3; ++k)
                sum[k] += rgb[(size_t(row) * width + x) * 3 + k];
            }
          const double r = sum[0] / pixels, g = sum[1] / pixels, b = sum[2] / pixels;
          const double luma = 0.299 * r + 0.587 * g + 0.114 * b;
          const size_t at = size_t(j) * chromaWidth + i;
          EXPECT_LE(std::abs(out.cb[at] - studio(b - luma, 1.772)), 0.51) << "Cb at " << i << "," << j;
          EXPECT_LE(std::abs(out.cr[at] - studio(r - luma, 1.402)), 0.51) << "Cr at " << i << "," << j;
        }
    }
}
