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
#include <thread>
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

std::string demoDataDir()
{
  return ONDALUME_TEST_DATA;
}

// Whatever an earlier call left under the same name is deleted first, so two tests running at once
// must not share a name.
std::string freshDirectory(const std::string& name)
{
  const fs::path dir = fs::path(ONDALUME_TEST_WORK) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string bytesOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> filesIn(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != ".ondalume-manifest")
      names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order; sorting lets tests compare the result with a fixed
  // list.
  std::sort(names.begin(), names.end());
  return names;
}

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

// The mark is matched anywhere in the name, so "a.partial.mp4" is found as well as "a.partial".
std::vector<std::string> partialFilesIn(const std::string& dir)
{
  std::vector<std::string> found;
  for (const std::string& name : filesIn(dir))
    if (contains(name, ".partial"))
      found.push_back(name);
  return found;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::microseconds interval)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

bool processEnded(pid_t pid)
{
  // "pid (comm) S ...": the state follows the last parenthesis.
  const std::string stat = bytesOf("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

std::string ondalumeProgram()
{
  return ONDALUME_PROGRAM;
}

RunResult run(const std::vector<std::string>& argv)
{
  return runChild(argv);
}

// Parses ffprobe's key=value lines, split at the first '='. A key that never appears leaves its
// field at the default, so a movie that yields no such lines comes back with zero size and zero
// frames.
MovieInfo probeMovie(const std::string& path)
{
  // With -count_frames ffprobe reads the stream through to count its frames, rather than relying
  // on a count stored in the container.
  const RunResult r = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "format=format_name:stream=codec_name,width,height,nb_read_frames", "-of", "default=noprint_wrappers=1",
                           path});
  MovieInfo info;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "format_name")
      info.container = value;
    else if (key == "codec_name")
      info.codec = value;
    else if (key == "width")
      info.width = std::stoi(value);
    else if (key == "height")
      info.height = std::stoi(value);
    else if (key == "nb_read_frames")
      info.frames = std::stoi(value);
  }
  return info;
}

std::vector<Picture> decodeMovie(const std::string& path)
{
  const MovieInfo info = probeMovie(path);
  // The process id keeps test programs running at the same time from overwriting each other's
  // decoded frames.
  const std::string raw = fs::path(ONDALUME_TEST_WORK) / ("decoded-" + std::to_string(getpid()) + ".rgb");
  run({"ffmpeg", "-v", "error", "-y", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", raw});
  std::ifstream in(raw, std::ios::binary);
  std::vector<Picture> frames;
  // Raw video has no headers, so the probed size alone tells where a frame ends: 768 x 624 takes
  // 1437696 bytes. A size of zero skips the loop and gives no frames.
  const size_t bytes = size_t(info.width) * info.height * 3;
  while (bytes > 0) {
    Picture p{info.width, info.height, std::vector<uint8_t>(bytes)};
    // A short read marks the end of the file; an incomplete last frame is dropped.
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
  // Without pixel data an empty picture is returned, which psnr() scores 0.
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
  // Pictures of different sizes, or empty ones, score 0 and so fail any positive minimum.
  if (a.width != b.width || a.height != b.height || a.rgb.empty())
    return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  // Identical pictures would otherwise divide by a zero error below.
  if (sum == 0)
    return std::numeric_limits<double>::infinity();
  // The mean is over colour bytes, not pixels. If every byte is off by 8, the mean square is 64
  // and the result about 30.07 dB, just above the default minimum of 30; off by 9 gives about
  // 29.05 dB and fails.
  const double mse = sum / double(a.rgb.size());
  return 10 * std::log10(255.0 * 255.0 / mse);
}

std::string compareWithBaseline(const Picture& picture, const std::string& name, double minimumPsnr)
{
  const fs::path baseline = fs::path(ONDALUME_BASELINES) / (name + ".png");
  const fs::path candidate = fs::path(ONDALUME_TEST_WORK) / "new-baselines" / (name + ".png");
  fs::create_directories(candidate.parent_path());
  // Written before any check, so the file that either failure message points to exists.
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
