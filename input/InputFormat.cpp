#include "InputFormat.h"

#include "InputError.h"
#include "MessageText.h"
#include "VolumeBuffers.h"
#include "formats/Formats.h"

#include <algorithm>
#include <cmath>

const std::vector<const InputFormat*>& inputFormats()
{
  static const std::vector<const InputFormat*> table = {&rawFormat(), &sw4Format(), &netcdfFormat(), &hdf5Format(), &specfemFormat(),
                                                              &seissolFormat()};
  return table;
}

// A layout's words are its format's (the table below the layout).
const char* VolumeLayout::formatName() const
{
  return format->name();
}

std::string VolumeLayout::text() const
{
  return format->layoutText(*this);
}

const InputFormat* defaultInputFormat()
{
  return inputFormats().front();
}

const InputFormat* findInputFormat(const std::string& name)
{
  for (const InputFormat* format : inputFormats())
    if (name == format->name())
      return format;
  return nullptr;
}

std::string inputFormatList()
{
  const std::vector<const InputFormat*>& formats = inputFormats();
  std::string out;
  for (size_t i = 0; i < formats.size(); ++i) {
    out += i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ";
    out += std::string("\"") + formats[i]->name() + "\"";
    if (*formats[i]->note())
      out += std::string(" (") + formats[i]->note() + ")";
  }
  return out;
}

std::vector<std::string> layoutKeyNames()
{
  std::vector<std::string> names = {"format", "variable"};
  for (const InputFormat* format : inputFormats())
    for (const char* key : format->keys())
      if (std::find(names.begin(), names.end(), key) == names.end())
        names.push_back(key);
  return names;
}

std::string gridMismatch(const std::string& step, const std::string& file, const int samples[3], const int grid[3])
{
  if (std::equal(samples, samples + 3, grid))
    return "";
  return step + ": " + file + ": a grid of " + gridText(samples[0], samples[1], samples[2]) + ", not the mesh's " +
         gridText(grid[0], grid[1], grid[2]);
}

FileGrid InputFormat::planeGrid(const std::string& path, const VolumeLayout&, int) const
{
  throw InputError(path + ": " + title() + " files do not give their grid");
}

std::vector<float> InputFormat::readPeak(const std::string& path, const VolumeSource&, const VolumeShape&) const
{
  throw InputError(path + ": " + title() + " files hold no peak map");
}

MeshFacts InputFormat::describeMesh(const std::string&, const VolumeLayout&, const std::string&) const
{
  return {};
}

FieldProblem InputFormat::speedProblem(const SpeedSetup&) const
{
  return {};
}

StepFacts InputFormat::describeStep(const VolumeSource&, const std::string&, const int[3], size_t) const
{
  return {};
}

bool InputFormat::readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into,
                            std::string& error, size_t& nonFinite) const
{
  return readLayers(source, shape, layer, 1, into, error, nonFinite);
}

bool InputFormat::readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                             std::string& error, size_t& nonFinite) const
{
  vtkSmartPointer<vtkFloatArray> whole = newVolumeArray(shape.samples());
  if (!readVolume(source, shape, whole->GetPointer(0), error, nonFinite))
    return false;
  const size_t count = size_t(shape.nx) * shape.ny * size_t(layers);
  std::copy_n(whole->GetPointer(0) + size_t(first) * shape.nx * shape.ny, count, into);
  nonFinite = 0;
  for (size_t n = 0; n < count; ++n)
    nonFinite += !std::isfinite(into[n]);
  return true;
}

bool InputFormat::readWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                           std::string& error, size_t& nonFinite) const
{
  vtkSmartPointer<vtkFloatArray> whole = newVolumeArray(shape.samples());
  if (!readVolume(source, shape, whole->GetPointer(0), error, nonFinite))
    return false;
  const size_t nx = size_t(shape.nx), rows = size_t(shape.ny) * shape.nz;
  const float* values = whole->GetPointer(0);
  nonFinite = 0;
  for (size_t r = 0; r < rows; ++r) {
    into[r] = values[r * nx + size_t(column)];
    nonFinite += !std::isfinite(into[r]);
  }
  return true;
}
