// SW4 volume images (Sw4Image.h): each holds its grid, its quantity and
// its time; a velocity's components are three images a step. A plane's
// files are plane images, read where the shape asked for is one sample
// thick across the plane: of the speed (magdudt, hmagdudt) or of its
// components.
#include "Formats.h"

#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "RawVolume.h"
#include "Sw4Image.h"
#include "VolumeBuffers.h"

#include <algorithm>
#include <cmath>

namespace {

// The plane a shape one sample thick across stands for (Sw4Image.h):
// 2 a surface (nz 1), 0 a section x = const (nx 1), 1 a section y =
// const (ny 1); -1 a volume.
int planeOf(int nx, int ny, int nz)
{
  return nz == 1 ? 2 : nx == 1 ? 0 : ny == 1 ? 1 : -1;
}

// What a step's images must hold: one image of the speed (magdudt, or
// hmagdudt for the horizontal speed) or one of each component; "" when
// the mode is right. Plane images only: volume images are checked as the
// run is described (describeStep).
std::string planeModeProblem(const Sw4Image& image, size_t component, size_t components)
{
  const std::string mode = sw4PlaneModeName(image.mode);
  if (components == 1) {
    if (image.mode == sw4PlaneMode("magdudt") || image.mode == sw4PlaneMode("hmagdudt"))
      return "";
    if (image.mode == sw4PlaneMode("hmaxdudt") || image.mode == sw4PlaneMode("vmaxdudt"))
      return image.file + ": an image of " + mode + ", the running peak of the speed, where the speed (magdudt or "
                                                    "hmagdudt) is expected";
    return image.file + ": an image of " + mode + ", where the speed (magdudt or hmagdudt) is expected";
  }
  const int expected = sw4PlaneMode(std::string("u") + "xyz"[component]);
  if (image.mode == expected)
    return "";
  return image.file + ": an image of " + mode + ", where " + sw4PlaneModeName(expected) + " is expected";
}

// The images' headers and patches, read and checked: volume images, or
// plane images of the plane a shape one sample thick across says
// (planeOf), each of the mode the step needs of it.
bool readHeaders(const std::vector<std::string>& paths, int plane, std::vector<Sw4Image>& images, std::string& error)
{
  for (const std::string& path : paths) {
    try {
      images.push_back(plane < 0 ? readSw4Image(path) : readSw4Plane(path, plane));
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
    if (plane >= 0)
      if (const std::string problem = planeModeProblem(images.back(), images.size() - 1, paths.size());
          !problem.empty()) {
        error = problem;
        return false;
      }
  }
  return true;
}

// Volume images: each read and checked against the grid; of one patch
// each, read as raw files; of several, put together on the grid one after
// another (components in a pooled volume of their own, then summed).
// Plane images alike, always through their patches (a surface on the
// topography has its z coordinates after the values); images with a
// curvilinear patch too, resampled onto the grid.
bool readImages(const std::vector<std::string>& paths, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  std::vector<Sw4Image> images;
  const int plane = planeOf(shape.nx, shape.ny, shape.nz);
  if (!readHeaders(paths, plane, images, error))
    return false;
  for (const Sw4Image& image : images) {
    if (image.samples(0) != shape.nx || image.samples(1) != shape.ny || image.samples(2) != shape.nz) {
      error = image.file + ": a grid of " + gridText(image.samples(0), image.samples(1), image.samples(2)) +
              ", not the run's " + gridText(shape.nx, shape.ny, shape.nz);
      return false;
    }
  }
  bool onePatchAlike = plane < 0;
  for (const Sw4Image& image : images)
    onePatchAlike = onePatchAlike && image.patches.size() == 1 && sw4Layout(image) == sw4Layout(images[0]);
  if (onePatchAlike)
    return readRawVolume(paths, sw4Layout(images[0]), 0, shape, into, error, nonFinite);

  const size_t samples = size_t(shape.samples());
  vtkSmartPointer<vtkFloatArray> own = images.size() > 1 ? newVolumeArray(shape.samples()) : nullptr;
  float* values = own ? own->GetPointer(0) : into;
  for (size_t c = 0; c < images.size(); ++c) {
    if (!readSw4Values(images[c], values, error))
      return false;
    if (!own)
      break;
    for (size_t n = 0; n < samples; ++n)
      into[n] = c == 0 ? values[n] * values[n] : into[n] + values[n] * values[n];
  }
  if (own)
    for (size_t n = 0; n < samples; ++n)
      into[n] = std::sqrt(into[n]);
  for (size_t n = 0; n < samples; ++n)
    nonFinite += !std::isfinite(into[n]);
  return true;
}

// An image's line for "check": its header and patches, or what is wrong.
std::string imageText(const std::string& path)
{
  try {
    return readSw4Image(path).text();
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

class Sw4Format : public InputFormat {
public:
  const char* name() const override { return "sw4"; }
  const char* title() const override { return "SW4"; }
  const char* note() const override { return "SW4 volume images"; }
  std::vector<const char*> keys() const override { return {}; }
  const char* describedBy() const override { return "SW4 volume images"; }
  bool namesQuantity() const override { return true; }
  void readKeys(LayoutKeys&, VolumeLayout&) const override {}
  std::string keysText(const VolumeLayout&, const VolumeLayout&, bool) const override { return ""; }
  std::string layoutText(const VolumeLayout&) const override { return "SW4 volume images"; }
  bool describesItself() const override { return true; }

  // The grid as the image has it: x and y from the run's origin, z up
  // from the deepest layer to the top patch's top (SW4's z points down).
  MeshFacts describeMesh(const std::string& path, const VolumeLayout&, const std::string& quantity) const override
  {
    const Sw4Image mesh = readSw4Image(path);
    if (mesh.mode != sw4Mode(quantity))
      throw InputError(mesh.file + ": an image of " + sw4ModeName(mesh.mode) + ", where the mesh is " + quantity +
                       " (mesh.quantity)");
    MeshFacts facts;
    facts.gridKnown = true;
    for (int a = 0; a < 3; ++a)
      facts.samples[a] = mesh.samples(a);
    const double h = mesh.finest();
    facts.spacing = h;
    facts.origin[2] = -(mesh.gridTop() + (facts.samples[2] - 1) * h);
    facts.gridGiven = "the grid is the mesh image's (" + gridText(facts.samples[0], facts.samples[1], facts.samples[2]) +
                      " at " + shortNumber(h) + " m)";
    return facts;
  }

  FieldProblem speedProblem(const SpeedSetup& setup) const override
  {
    if (!setup.components)
      return {"files.speed", "SW4 writes no speed magnitude: name the ux, uy and uz images in files.velocity"};
    if (setup.stepsPerFile != 1)
      return {"speed.steps_per_file", "an SW4 volume image holds one time"};
    if (!setup.timesField.empty())
      return {setup.timesField, "the SW4 images hold their times: leave it out"};
    return {};
  }

  // The components' images: ux, uy and uz at one time, each with its grid
  // for the run to compare with the mesh's.
  StepFacts describeStep(const VolumeSource& source, const std::string& step, const int grid[3],
                         size_t) const override
  {
    if (const int plane = planeOf(grid[0], grid[1], grid[2]); plane >= 0)
      return describePlaneStep(source, step, plane);
    StepFacts facts;
    double time = 0;
    for (size_t c = 0; c < source.files.size(); ++c) {
      const Sw4Image component = readSw4Image(source.files[c]);
      const std::string stepFile = step + ": " + component.file;
      const int expected = sw4Mode(std::string("u") + "xyz"[c]);
      if (component.mode != expected)
        throw InputError(stepFile + ": an image of " + sw4ModeName(component.mode) + ", where " +
                         sw4ModeName(expected) + " is expected");
      FileGrid grid{component.file, {component.samples(0), component.samples(1), component.samples(2)},
                    component.finest(), component.gridTop()};
      facts.grids.push_back(grid);
      if (c > 0 && component.time != time)
        throw InputError(stepFile + ": time " + shortNumber(component.time) + ", where the x component's, " +
                         source.files[0] + ", is " + shortNumber(time));
      time = component.time;
    }
    facts.times = {time};
    return facts;
  }

  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override
  {
    const int plane = planeOf(grid[0], grid[1], grid[2]);
    const Sw4Image image = plane < 0 ? readSw4Image(path) : readSw4Plane(path, plane);
    // A plane's file of the speed, or of the component its place says.
    const size_t component = size_t(std::find(source.files.begin(), source.files.end(), path) - source.files.begin());
    if (plane >= 0 && component < source.filesRead())
      if (const std::string problem = planeModeProblem(image, component, source.filesRead()); !problem.empty())
        throw InputError(problem);
    if (image.samples(0) != grid[0] || image.samples(1) != grid[1] || image.samples(2) != grid[2])
      throw InputError(path + ": a grid of " + gridText(image.samples(0), image.samples(1), image.samples(2)) +
                       ", not the run's " + gridText(grid[0], grid[1], grid[2]));
  }

  // A plane image's grid (across 2: z = const, the surface's; 0 or 1 a
  // section's), from the grid's first point as the volume images' are: a
  // section's coordinate is where it stands.
  static FileGrid gridOf(const Sw4Image& image, int across)
  {
    FileGrid grid{image.file, {image.samples(0), image.samples(1), image.samples(2)}, image.finest(),
                  image.gridTop()};
    if (across < 2) {
      grid.place = image.coordinate;
      grid.placeFromFirst = true;
    }
    return grid;
  }

  FileGrid planeGrid(const std::string& path, const VolumeLayout&, int across) const override
  {
    return gridOf(readSw4Plane(path, across), across);
  }

  std::string planeText(const std::string& path, const VolumeLayout&, int across) const override
  {
    const Sw4Image image = readSw4Plane(path, across);
    return std::string("SW4 plane images (") + "xyz"[across] + " = " + shortNumber(image.coordinate) + "), " +
           sw4PlaneModeName(image.mode);
  }

  // A plane's images at one time: the speed's, or its components' each
  // of its mode, with their grids for the run to compare with the plane's.
  static StepFacts describePlaneStep(const VolumeSource& source, const std::string& step, int plane)
  {
    StepFacts facts;
    double time = 0;
    const std::vector<std::string> paths = source.readFiles();
    for (size_t c = 0; c < paths.size(); ++c) {
      const Sw4Image image = readSw4Plane(paths[c], plane);
      if (const std::string problem = planeModeProblem(image, c, paths.size()); !problem.empty())
        throw InputError(step + ": " + problem);
      facts.grids.push_back(gridOf(image, plane));
      if (c > 0 && image.time != time)
        throw InputError(step + ": " + image.file + ": time " + shortNumber(image.time) + ", where the x component's, " +
                         paths[0] + ", is " + shortNumber(time));
      time = image.time;
    }
    facts.times = {time};
    return facts;
  }

  std::string meshLine(const std::string& path, const VolumeLayout&, const std::string& quantity) const override
  {
    return "mesh: 1 SW4 volume image of " + quantity + ": " + imageText(path);
  }

  std::string speedLine(const SpeedFileSet& set, const VolumeLayout&) const override
  {
    std::string speed = "speed: " + plural(set.filesAStep, "SW4 volume image", "SW4 volume images") + " a step (" +
                        plural(set.files, "file", "files") + "), the first " + imageText(set.firstPath) +
                        "; times from " + shortNumber(set.firstTime) + " to " + shortNumber(set.lastTime);
    speed += set.from == SpeedFrom::Horizontal ? "; |v| = \u221a(ux\u00b2+uy\u00b2), the horizontal speed"
                                               : "; |v| = \u221a(ux\u00b2+uy\u00b2+uz\u00b2)";
    return speed;
  }

  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override
  {
    return readImages(source.readFiles(), shape, into, error, nonFinite);
  }

  // The surface is the top patch's first layer, at the finest spacing;
  // another layer of several patches, or any under a curvilinear patch
  // (resampled in z), is taken from the whole.
  bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into, std::string& error,
                 size_t& nonFinite) const override
  {
    if (planeOf(shape.nx, shape.ny, shape.nz) >= 0)
      return InputFormat::readLayer(source, shape, layer, into, error, nonFinite);
    const std::vector<std::string> paths = source.readFiles();
    std::vector<Sw4Image> images;
    if (!readHeaders(paths, -1, images, error))
      return false;
    const Sw4Patch& top = images[0].top();
    if (!images[0].curvilinear() &&
        (images[0].patches.size() == 1 || (layer == shape.nz - 1 && top.ni == shape.nx && top.nj == shape.ny))) {
      VolumeLayout raw = sw4Layout(images[0]);
      const VolumeShape patch{top.ni, top.nj, top.nk, shape.lowerLeft};
      return readRawLayers(paths, raw, 0, top.offset, patch, layer - (shape.nz - top.nk), 1, into, error,
                           nonFinite);
    }
    return InputFormat::readLayer(source, shape, layer, into, error, nonFinite);
  }

  // Images of one patch alike are raw files (components combined row by
  // row): a range of their layers is read alone. Images of several
  // patches are read whole: a layer of the grid may be interpolated from
  // a coarser patch's.
  bool layersReadAlone(const VolumeSource& source) const override
  {
    std::vector<Sw4Image> images;
    std::string error;
    if (!readHeaders(source.readFiles(), -1, images, error))
      return false;
    for (const Sw4Image& image : images)
      if (image.patches.size() != 1 || sw4Layout(image) != sw4Layout(images[0]))
        return false;
    return true;
  }

  bool readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                  std::string& error, size_t& nonFinite) const override
  {
    if (planeOf(shape.nx, shape.ny, shape.nz) >= 0 || !layersReadAlone(source))
      return InputFormat::readLayers(source, shape, first, layers, into, error, nonFinite);
    std::vector<Sw4Image> images;
    if (!readHeaders(source.readFiles(), -1, images, error))
      return false;
    const Sw4Patch& top = images[0].top();
    if (top.ni != shape.nx || top.nj != shape.ny || top.nk != shape.nz) {
      error = images[0].file + ": a grid of " + gridText(top.ni, top.nj, top.nk) + ", not the run's " +
              gridText(shape.nx, shape.ny, shape.nz);
      return false;
    }
    return readRawLayers(source.readFiles(), sw4Layout(images[0]), 0, top.offset, shape, first, layers, into, error,
                         nonFinite);
  }
};

} // namespace

const InputFormat& sw4Format()
{
  static const Sw4Format format;
  return format;
}
