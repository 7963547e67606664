// SW4 volume images (Sw4Image.h): each holds its grid, its quantity and
// its time; a velocity's components are three images a step.
#include "Formats.h"

#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "RawVolume.h"
#include "Sw4Image.h"
#include "VolumeBuffers.h"

#include <cmath>

namespace {

// The images' headers and patches, read and checked.
bool readHeaders(const std::vector<std::string>& paths, std::vector<Sw4Image>& images, std::string& error)
{
  for (const std::string& path : paths) {
    try {
      images.push_back(readSw4Image(path));
    } catch (const std::exception& e) {
      error = e.what();
      return false;
    }
  }
  return true;
}

// Volume images: each read and checked against the grid; of one patch
// each, read as raw files; of several, put together on the grid one after
// another (components in a pooled volume of their own, then summed).
bool readImages(const std::vector<std::string>& paths, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite)
{
  std::vector<Sw4Image> images;
  if (!readHeaders(paths, images, error))
    return false;
  for (const Sw4Image& image : images) {
    if (image.samples(0) != shape.nx || image.samples(1) != shape.ny || image.samples(2) != shape.nz) {
      error = image.file + ": a grid of " + gridText(image.samples(0), image.samples(1), image.samples(2)) +
              ", not the run's " + gridText(shape.nx, shape.ny, shape.nz);
      return false;
    }
  }
  bool onePatchAlike = true;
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
    facts.origin[2] = -(mesh.top().zmin + (facts.samples[2] - 1) * h);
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
  StepFacts describeStep(const VolumeSource& source, const std::string& step, const int[3], size_t) const override
  {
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
                    component.finest(), component.top().zmin};
      facts.grids.push_back(grid);
      if (c > 0 && component.time != time)
        throw InputError(stepFile + ": time " + shortNumber(component.time) + ", where the x component's, " +
                         source.files[0] + ", is " + shortNumber(time));
      time = component.time;
    }
    facts.times = {time};
    return facts;
  }

  void checkFile(const std::string& path, const VolumeSource&, const int grid[3]) const override
  {
    const Sw4Image image = readSw4Image(path);
    if (image.samples(0) != grid[0] || image.samples(1) != grid[1] || image.samples(2) != grid[2])
      throw InputError(path + ": a grid of " + gridText(image.samples(0), image.samples(1), image.samples(2)) +
                       ", not the run's " + gridText(grid[0], grid[1], grid[2]));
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
  // another layer of several patches is taken from the whole.
  bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into, std::string& error,
                 size_t& nonFinite) const override
  {
    const std::vector<std::string> paths = source.readFiles();
    std::vector<Sw4Image> images;
    if (!readHeaders(paths, images, error))
      return false;
    const Sw4Patch& top = images[0].top();
    if (images[0].patches.size() == 1 || (layer == shape.nz - 1 && top.ni == shape.nx && top.nj == shape.ny)) {
      VolumeLayout raw = sw4Layout(images[0]);
      const VolumeShape patch{top.ni, top.nj, top.nk, shape.lowerLeft};
      return readRawLayer(paths, raw, 0, top.offset, patch, layer - (shape.nz - top.nk), into, error, nonFinite);
    }
    return InputFormat::readLayer(source, shape, layer, into, error, nonFinite);
  }
};

} // namespace

const InputFormat& sw4Format()
{
  static const Sw4Format format;
  return format;
}
