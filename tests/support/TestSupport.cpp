#include "TestSupport.h"
#include "BuildScene.h"
#include "ImageRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

#include <vtkImageData.h>
#include <vtkNew.h>
#include <vtkPNGReader.h>
#include <vtkPNGWriter.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

namespace fs = std::filesystem;

namespace testing_support {

std::vector<Picture> decodeMovie(const std::string& path)
{
  const MovieInfo info = probeMovie(path);
  const std::string raw = fs::path(ONDALUME_TEST_WORK) / ("decoded-" + std::to_string(getpid()) + ".rgb");
  run({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
  std::ifstream in(raw, std::ios::binary);
  std::vector<Picture> frames;
  const size_t bytes = size_t(info.width) * info.height * 3;
  while (bytes > 0) {
    Picture p{info.width, info.height, std::vector<uint8_t>(bytes)};
    if (!in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(bytes)))
      break;
    frames.push_back(std::move(p));
  }
  fs::remove(raw);
  return frames;
}

Picture readPng(const std::string& path)
{
  vtkNew<vtkPNGReader> reader;
  reader->SetFileName(path.c_str());
  reader->Update();
  vtkImageData* image = reader->GetOutput();
  int dims[3];
  image->GetDimensions(dims);
  Picture p{dims[0], dims[1], std::vector<uint8_t>(size_t(dims[0]) * dims[1] * 3)};
  const int components = image->GetNumberOfScalarComponents();
  auto* data = static_cast<uint8_t*>(image->GetScalarPointer());
  if (!data)
    return Picture{};
  // RGB of each pixel (an alpha channel dropped), still bottom-up.
  std::vector<uint8_t> rgb(p.rgb.size());
  for (size_t n = 0; n < size_t(dims[0]) * dims[1]; ++n)
    std::copy_n(data + n * components, 3, &rgb[n * 3]);
  copyRowsFlipped(rgb.data(), p.rgb.data(), size_t(dims[0]) * 3, dims[1]);
  return p;
}

void writePng(const Picture& picture, const std::string& path)
{
  vtkNew<vtkImageData> image;
  image->SetDimensions(picture.width, picture.height, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* data = static_cast<uint8_t*>(image->GetScalarPointer());
  copyRowsFlipped(picture.rgb.data(), data, size_t(picture.width) * 3, picture.height);
  vtkNew<vtkPNGWriter> writer;
  writer->SetInputData(image);
  writer->SetFileName(path.c_str());
  writer->Write();
}

Picture grabWindow(vtkRenderWindow* window)
{
  const auto grabber = newPictureGrabber(window);
  grabber->Update();
  vtkImageData* image = grabber->GetOutput();
  int dims[3];
  image->GetDimensions(dims);
  Picture p{dims[0], dims[1], std::vector<uint8_t>(size_t(dims[0]) * dims[1] * 3)};
  copyRowsFlipped(static_cast<const uint8_t*>(image->GetScalarPointer()), p.rgb.data(), size_t(dims[0]) * 3,
                  dims[1]);
  return p;
}

double psnr(const Picture& a, const Picture& b)
{
  if (a.width != b.width || a.height != b.height || a.rgb.empty())
    return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0)
    return std::numeric_limits<double>::infinity();
  const double mse = sum / double(a.rgb.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

std::string compareWithBaseline(const Picture& picture, const std::string& name, double minimumPsnr)
{
  const fs::path baseline = fs::path(ONDALUME_BASELINES) / (name + ".png");
  const fs::path candidate = fs::path(ONDALUME_TEST_WORK) / "new-baselines" / (name + ".png");
  fs::create_directories(candidate.parent_path());
  writePng(picture, candidate.string());
  if (!fs::exists(baseline))
    return "no baseline " + baseline.string() + "; review " + candidate.string() + " and copy it there";
  const double value = psnr(picture, readPng(baseline.string()));
  if (value < minimumPsnr) {
    std::ostringstream message;
    message << name << " differs from its baseline: PSNR " << value << " dB < " << minimumPsnr
            << " dB; see " << candidate.string();
    return message.str();
  }
  return "";
}

} // namespace testing_support
