// Raw values, laid out as the run file says: a header, Fortran record
// markers, the layers' order, 32- or 64-bit floats in either byte order,
// several values a point, several steps a file.
#include "Formats.h"

#include "InputError.h"
#include "InputFile.h"
#include "InputFormat.h"
#include "MessageText.h"
#include "RawVolume.h"
#include "TomlText.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

void readLayerOrder(LayoutKeys& keys, VolumeLayout& layout)
{
  std::string layers = layout.surfaceFirst ? "surface_first" : "surface_last";
  keys.text("layers", layers);
  if (layers != "surface_last" && layers != "surface_first")
    keys.fail("layers", "expected \"surface_last\" or \"surface_first\", not " + shortText(layers));
  layout.surfaceFirst = layers == "surface_first";
}

std::string layerOrderText(const VolumeLayout& l, const VolumeLayout& base)
{
  if (l.surfaceFirst == base.surfaceFirst)
    return "";
  return std::string("layers = \"") + (l.surfaceFirst ? "surface_first" : "surface_last") + "\"\n";
}

std::string plural(size_t n, const char* one, const char* many)
{
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// What a file of the layout should hold, for a message about its size.
std::string expectedText(const int grid[3], const VolumeLayout& l, int volumes)
{
  const long long samples = (long long)grid[0] * grid[1] * grid[2];
  const std::string gridOf = gridText(grid[0], grid[1], grid[2]);
  VolumeLayout plain;
  plain.bigEndian = l.bigEndian;
  if (l == plain && volumes == 1)
    return std::to_string(4 * samples) + " (" + gridOf + (l.bigEndian ? " big" : " little") + "-endian floats)";
  std::string out = std::to_string(l.fileBytes(samples, volumes)) + " (";
  if (l.headerBytes > 0)
    out += "a header of " + std::to_string(l.headerBytes) + " bytes and ";
  out += std::to_string(volumes) + (volumes == 1 ? " volume" : " volumes") + " of " + gridOf + " points, " +
         std::to_string(l.valuesPerPoint) + (l.valuesPerPoint == 1 ? " value" : " values") + " a point, " +
         std::to_string(l.valueBytes * 8) + "-bit " + (l.bigEndian ? "big" : "little") + "-endian" +
         (l.recordMarkers ? ", each a Fortran record with 8 bytes of markers" : "") + ")";
  return out;
}

class RawFormat : public InputFormat {
public:
  const char* name() const override { return "raw"; }
  const char* title() const override { return "raw"; }
  std::vector<const char*> keys() const override
  {
    return {"byte_order", "type", "header", "records", "layers", "values_per_point", "value"};
  }

  void readKeys(LayoutKeys& keys, VolumeLayout& layout) const override
  {
    // Raw files are of the grid's points: they have no faces.
    if (keys.given("face_points"))
      keys.fail("face_points", "the points of a face are read from SPECFEM3D moviedata (format = \"specfem\")");
    std::string order = layout.bigEndian ? "big" : "little";
    keys.text("byte_order", order);
    if (order != "big" && order != "little")
      keys.fail("byte_order", "expected \"big\" or \"little\", not " + shortText(order));
    layout.bigEndian = order == "big";

    std::string type = layout.valueBytes == 8 ? "float64" : "float32";
    keys.text("type", type);
    if (type != "float32" && type != "float64")
      keys.fail("type", "expected \"float32\" or \"float64\", not " + shortText(type));
    layout.valueBytes = type == "float64" ? 8 : 4;

    keys.whole("header", layout.headerBytes);
    if (layout.headerBytes < 0 || layout.headerBytes > (1LL << 40))
      keys.fail("header", "expected the bytes before the values, from 0 to 2^40");

    std::string records = layout.recordMarkers ? "fortran" : "none";
    keys.text("records", records);
    if (records != "none" && records != "fortran")
      keys.fail("records", "expected \"none\" or \"fortran\" (a 4-byte length before and after each volume), not " +
                             shortText(records));
    layout.recordMarkers = records == "fortran";

    readLayerOrder(keys, layout);

    long long perPoint = layout.valuesPerPoint, value = layout.value + 1;
    keys.whole("values_per_point", perPoint);
    if (perPoint < 1 || perPoint > 64)
      keys.fail("values_per_point", "expected from 1 to 64 values at each grid point");
    keys.whole("value", value);
    if (value < 1 || value > perPoint)
      keys.fail("value", "value " + std::to_string(value) + " is not one of the " + std::to_string(perPoint) +
                           " value" + (perPoint == 1 ? "" : "s") + " at each point (counted from 1)");
    layout.valuesPerPoint = int(perPoint);
    layout.value = int(value - 1);
  }

  std::string keysText(const VolumeLayout& l, const VolumeLayout& base, bool stated) const override
  {
    std::string out;
    if (stated || l.bigEndian != base.bigEndian)
      out += std::string("byte_order = \"") + (l.bigEndian ? "big" : "little") + "\"\n";
    if (stated || l.valueBytes != base.valueBytes)
      out += std::string("type = \"float") + (l.valueBytes == 8 ? "64" : "32") + "\"\n";
    if (l.headerBytes != base.headerBytes)
      out += "header = " + std::to_string(l.headerBytes) + "\n";
    if (l.recordMarkers != base.recordMarkers)
      out += std::string("records = \"") + (l.recordMarkers ? "fortran" : "none") + "\"\n";
    out += layerOrderText(l, base);
    if (l.valuesPerPoint != base.valuesPerPoint || l.value != base.value)
      out += "values_per_point = " + std::to_string(l.valuesPerPoint) + "\nvalue = " + std::to_string(l.value + 1) +
             "\n";
    return out;
  }

  std::string layoutText(const VolumeLayout& l) const override
  {
    std::string out = std::to_string(l.valueBytes * 8) + "-bit " + (l.bigEndian ? "big" : "little") + "-endian";
    if (l.surfaceFirst)
      out += ", surface first";
    if (l.headerBytes > 0)
      out += ", header " + std::to_string(l.headerBytes) + " bytes";
    if (l.recordMarkers)
      out += ", Fortran records";
    if (l.valuesPerPoint > 1)
      out += ", value " + std::to_string(l.value + 1) + " of " + std::to_string(l.valuesPerPoint) + " a point";
    return out;
  }

  // A file holds its step's volume at least, and no more than a file of
  // the layout holds: a run may show the first steps of its last file
  // alone. Fortran records must hold the volume's length.
  void checkFile(const std::string& path, const VolumeSource& source, const int grid[3]) const override
  {
    const InputFile file(path);
    file.requireRegular();
    const VolumeLayout& l = source.layout;
    const long long samples = (long long)grid[0] * grid[1] * grid[2], size = file.size();
    const int needed = source.volume + 1, most = l.stepsPerFile;
    const long long stride = l.volumeStride(samples);
    const bool whole = size >= l.headerBytes && (size - l.headerBytes) % stride == 0;
    const long long volumes = whole ? (size - l.headerBytes) / stride : -1;
    if (volumes < needed || volumes > most) {
      std::string problem = path + ": " + std::to_string(size) + " bytes, expected ";
      if (most == 1)
        problem += expectedText(grid, l, 1);
      else if (whole && volumes < needed)
        problem += expectedText(grid, l, needed) + " at least: it holds " + std::to_string(volumes) + " of the " +
                   std::to_string(most) + " volumes a file holds, and the run reads volume " + std::to_string(needed);
      else
        problem += expectedText(grid, l, most) + ", or fewer whole volumes down to " + std::to_string(needed);
      throw InputError(problem);
    }
    if (l.recordMarkers) {
      if (const std::string problem = recordMarkerProblem(file.fd(), l, samples, source.volume); !problem.empty())
        throw InputError(path + ": " + problem);
    }
  }

  std::string meshLine(const std::string&, const VolumeLayout& layout, const std::string&) const override
  {
    return "mesh: 1 file, " + layout.text();
  }

  std::string speedLine(const SpeedFileSet& set, const VolumeLayout& layout) const override
  {
    std::string speed = "speed: ";
    if (!set.components)
      speed += plural(set.files, "file", "files");
    else
      speed += plural(set.filesAStep, "component file", "component files") + " a step";
    speed += ", " + plural(size_t(set.stepsPerFile), "step a file", "steps a file");
    if (set.components)
      speed += " (" + plural(set.files, "file", "files") + ")";
    speed += ", " + layout.text();
    if (set.from == SpeedFrom::Components)
      speed += "; |v| = \u221a(vx\u00b2+vy\u00b2+vz\u00b2)";
    else if (set.from == SpeedFrom::Horizontal)
      speed += "; |v| = \u221a(vx\u00b2+vy\u00b2), the horizontal speed";
    return speed;
  }

  bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                  size_t& nonFinite) const override
  {
    return readRawVolume(source.readFiles(), source.layout, source.volume, shape, into, error, nonFinite);
  }

  bool readLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into, std::string& error,
                 size_t& nonFinite) const override
  {
    return readLayers(source, shape, layer, 1, into, error, nonFinite);
  }

  bool readLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                  std::string& error, size_t& nonFinite) const override
  {
    return readRawLayers(source.readFiles(), source.layout, source.volume,
                         source.layout.valuesOffset(shape.samples(), source.volume), shape, first, layers, into,
                         error, nonFinite);
  }

  // Every layout keeps a layer's values together: a range of layers is
  // a range of bytes (of rows holding several values a point, where the
  // layout interleaves them).
  bool layersReadAlone(const VolumeSource&) const override { return true; }

  bool readWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into, std::string& error,
                size_t& nonFinite) const override
  {
    return readRawWall(source.readFiles(), source.layout, source.volume, shape, column, into, error, nonFinite);
  }
};

} // namespace

const InputFormat& rawFormat()
{
  static const RawFormat format;
  return format;
}
