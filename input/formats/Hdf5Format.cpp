// HDF5 files: a dataset on the run's grid (GridFile.h), read through the
// HDF5 library.
#include "Formats.h"
#include "GridFileFormat.h"

#include "Hdf5Structure.h"
#include "InputError.h"

#include <algorithm>

#include <hdf5.h>

namespace {

struct Hid {
  hid_t id;
  herr_t (*close)(hid_t);
  ~Hid()
  {
    if (id >= 0)
      close(id);
  }
};

// What a type that holds no numbers holds ("strings"), or "" for numbers.
std::string h5NotNumbers(hid_t type)
{
  switch (H5Tget_class(type)) {
  case H5T_INTEGER:
  case H5T_FLOAT:
    return "";
  case H5T_STRING:
    return "strings";
  case H5T_COMPOUND:
    return "compound values";
  case H5T_ENUM:
    return "enumerated values";
  case H5T_ARRAY:
    return "arrays";
  case H5T_VLEN:
    return "variable-length values";
  case H5T_OPAQUE:
    return "opaque values";
  case H5T_REFERENCE:
    return "references";
  case H5T_BITFIELD:
    return "bit fields";
  case H5T_TIME:
    return "times";
  default:
    return "values of no known type";
  }
}

// What is wrong with a type for reading numbers from it: what it holds
// when not numbers, or a layout no number has (a damaged size or field:
// the library's conversions would read past their buffers); "" when none.
std::string h5TypeProblem(hid_t type)
{
  if (std::string held = h5NotNumbers(type); !held.empty())
    return held + ", not numbers";
  const size_t bytes = H5Tget_size(type);
  const bool floating = H5Tget_class(type) == H5T_FLOAT;
  const size_t bits = 8 * bytes, precision = H5Tget_precision(type);
  const int offset = H5Tget_offset(type);
  bool sound = (bytes == 2 || bytes == 4 || bytes == 8 || (bytes == 1 && !floating)) && precision > 0 &&
               offset >= 0 && size_t(offset) + precision <= bits;
  if (sound && floating) {
    size_t sign = 0, exponentAt = 0, exponentBits = 0, mantissaAt = 0, mantissaBits = 0;
    sound = H5Tget_fields(type, &sign, &exponentAt, &exponentBits, &mantissaAt, &mantissaBits) >= 0 &&
            sign < precision && exponentAt + exponentBits <= precision && mantissaAt + mantissaBits <= precision &&
            exponentBits > 0 && mantissaBits > 0;
  }
  return sound ? "" : "numbers of " + std::to_string(bytes) + " bytes laid out as no number is";
}

// A dataset's values, or none, for a one-dimensional dataset of that name;
// InputError when it holds more than most (a dataset may declare any
// length, its values never written).
std::vector<double> h5Values(hid_t file, const std::string& name, hsize_t most, const std::string& path)
{
  std::vector<double> values;
  if (H5Lexists(file, name.c_str(), H5P_DEFAULT) <= 0)
    return values;
  Hid set{H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose};
  Hid space{H5Dget_space(set.id), H5Sclose};
  if (set.id < 0 || H5Sget_simple_extent_ndims(space.id) != 1)
    return values;
  hsize_t length = 0;
  H5Sget_simple_extent_dims(space.id, &length, nullptr);
  Hid type{H5Dget_type(set.id), H5Tclose};
  if (const std::string problem = type.id < 0 ? "no type" : h5TypeProblem(type.id); !problem.empty())
    throw InputError(path + ": dataset " + name + ": " + problem);
  if (length > most)
    throw InputError(path + ": dataset " + name + ": " + std::to_string(length) + " values, for " +
                     std::to_string(most) + " at most");
  values.resize(size_t(length));
  if (H5Dread(set.id, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
    values.clear();
  return values;
}

std::string h5Text(hid_t object, const char* name)
{
  if (H5Aexists(object, name) <= 0)
    return "";
  Hid attribute{H5Aopen(object, name, H5P_DEFAULT), H5Aclose};
  Hid type{H5Aget_type(attribute.id), H5Tclose};
  // A unit or a direction: a few words, not a damaged size.
  if (H5Tget_class(type.id) != H5T_STRING || H5Tis_variable_str(type.id) > 0 || H5Tget_size(type.id) > 4096)
    return "";
  std::string text(H5Tget_size(type.id), '\0');
  H5Aread(attribute.id, type.id, text.data());
  return text.substr(0, text.find('\0'));
}

// The dataset's fill value, where one is defined: its creation's, else a
// _FillValue attribute of one number (as NetCDF's convention writes it);
// and whether its values were ever given storage.
void takeFill(GridVariable& g, hid_t set)
{
  H5D_space_status_t status;
  if (H5Dget_space_status(set, &status) >= 0 && status == H5D_SPACE_STATUS_NOT_ALLOCATED)
    g.neverStored = true;
  Hid creation{H5Dget_create_plist(set), H5Pclose};
  H5D_fill_value_t defined;
  float fill = 0;
  if (creation.id >= 0 && H5Pfill_value_defined(creation.id, &defined) >= 0 && defined == H5D_FILL_VALUE_USER_DEFINED &&
      H5Pget_fill_value(creation.id, H5T_NATIVE_FLOAT, &fill) >= 0) {
    g.hasFill = true;
    g.fill = fill;
    return;
  }
  if (H5Aexists(set, "_FillValue") <= 0)
    return;
  Hid attribute{H5Aopen(set, "_FillValue", H5P_DEFAULT), H5Aclose};
  Hid space{H5Aget_space(attribute.id), H5Sclose};
  Hid type{H5Aget_type(attribute.id), H5Tclose};
  if (type.id < 0 || !h5TypeProblem(type.id).empty() || H5Sget_simple_extent_npoints(space.id) != 1 ||
      H5Aread(attribute.id, H5T_NATIVE_FLOAT, &fill) < 0)
    return;
  g.hasFill = true;
  g.fill = fill;
}

// Whether the dataset's values pass through filters (compression) as they
// are stored.
bool filtered(hid_t set)
{
  Hid creation{H5Dget_create_plist(set), H5Pclose};
  return creation.id >= 0 && H5Pget_nfilters(creation.id) > 0;
}

// The rank of the file's dataset of that name; -1 without one.
int h5Rank(hid_t file, const char* name)
{
  if (H5Lexists(file, name, H5P_DEFAULT) <= 0)
    return -1;
  Hid set{H5Dopen2(file, name, H5P_DEFAULT), H5Dclose};
  Hid space{set.id >= 0 ? H5Dget_space(set.id) : -1, H5Sclose};
  return space.id >= 0 ? H5Sget_simple_extent_ndims(space.id) : -1;
}

// One number of an attribute or a scalar dataset; false when it holds
// another type or count.
bool h5Number(hid_t object, hid_t space, hid_t type, double& value, bool attribute)
{
  if (type < 0 || !h5TypeProblem(type).empty() || H5Sget_simple_extent_npoints(space) != 1)
    return false;
  return (attribute ? H5Aread(object, H5T_NATIVE_DOUBLE, &value)
                    : H5Dread(object, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value)) >= 0;
}

// A section's place (normal 0: x, 1: y): a scalar dataset "x" or "y",
// else the dataset's attribute of that name.
void takePlaceOf(GridVariable& g, hid_t file, hid_t set)
{
  const char name[2] = {"xy"[g.normal], '\0'};
  double metres = 0;
  if (h5Rank(file, name) == 0) {
    Hid place{H5Dopen2(file, name, H5P_DEFAULT), H5Dclose};
    Hid space{H5Dget_space(place.id), H5Sclose};
    Hid type{H5Dget_type(place.id), H5Tclose};
    if (!h5Number(place.id, space.id, type.id, metres, false))
      throw InputError(g.file + ": dataset " + name + ": not a number: the section's place is a number of metres");
    takePlace(g, metres, std::string("scalar dataset ") + name);
    return;
  }
  if (H5Aexists(set, name) <= 0)
    return;
  Hid attribute{H5Aopen(set, name, H5P_DEFAULT), H5Aclose};
  Hid space{H5Aget_space(attribute.id), H5Sclose};
  Hid type{H5Aget_type(attribute.id), H5Tclose};
  if (!h5Number(attribute.id, space.id, type.id, metres, true))
    throw InputError(g.file + ": dataset " + g.variable + ": attribute " + name +
                     ": not one number: the section's place is a number of metres");
  takePlace(g, metres, "dataset " + g.variable + ": attribute " + name);
}

GridVariable describeHdf5(const std::string& path, const std::string& variable, long long fileBytes)
{
  GridVariable g;
  g.file = path;
  g.variable = variable;
  if (const std::string damage = hdf5StructureDamage(path); !damage.empty())
    throw InputError(path + ": not an HDF5 file it can read: " + damage);
  if (H5Fis_hdf5(path.c_str()) <= 0)
    throw InputError(path + ": not an HDF5 file it can read");
  Hid file{H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose};
  if (file.id < 0)
    throw InputError(path + ": cannot open as HDF5");
  if (H5Lexists(file.id, variable.c_str(), H5P_DEFAULT) <= 0)
    throw InputError(path + ": no dataset '" + variable + "'");
  Hid set{H5Dopen2(file.id, variable.c_str(), H5P_DEFAULT), H5Dclose};
  Hid space{H5Dget_space(set.id), H5Sclose};
  Hid type{H5Dget_type(set.id), H5Tclose};
  const int rank = H5Sget_simple_extent_ndims(space.id);
  hsize_t dims[4] = {};
  // The file's coordinate datasets name its axes: a plane's lacks the one
  // it stands across (a "time" dataset beside two of x, y and z; a
  // scalar x or y is a section's place, not an axis); else the
  // dimensions are a volume's, or (y, x) of two.
  bool has[3];
  for (int a = 0; a < 3; ++a)
    has[a] = h5Rank(file.id, std::string(1, "xyz"[a]).c_str()) > 0;
  const bool timed = H5Lexists(file.id, "time", H5P_DEFAULT) > 0;
  int normal = -1;
  if (has[0] + has[1] + has[2] == 2 && (rank == 2 || (rank == 3 && timed)))
    normal = !has[0] ? 0 : !has[1] ? 1 : 2;
  else if (rank == 2)
    normal = 2;
  if (rank != 3 && rank != 4 && !(normal >= 0 && rank == 2))
    throw InputError(path + ": dataset " + variable + ": " + std::to_string(rank) +
                     " dimensions: expected (z, y, x) or (time, z, y, x), x varying fastest; or a plane's: (time, "
                     "y, x), (y, x), (time, z, x) or (time, z, y)");
  H5Sget_simple_extent_dims(space.id, dims, nullptr);
  const size_t t = normal >= 0 ? size_t(rank - 2) : rank == 4 ? 1 : 0;
  g.normal = normal;
  if (const std::string problem = h5TypeProblem(type.id); !problem.empty())
    throw InputError(path + ": dataset " + variable + ": " + problem);
  // Each axis's dimension: z, y, x after the time, but the plane's normal.
  int dimOf[3] = {-1, -1, -1};
  for (int a = 2, d = int(t); a >= 0; --a)
    if (a != normal)
      dimOf[a] = d++;
  unsigned long long declared[3];
  for (int a = 0; a < 3; ++a)
    declared[a] = dimOf[a] < 0 ? 1 : dims[dimOf[a]];
  boundGrid(path, "dataset " + variable, declared);
  if (t)
    boundTimes(path, "dataset " + variable, dims[0], fileBytes);
  g.times = t ? size_t(dims[0]) : 1;
  takeFill(g, set.id);
  g.compressed = filtered(set.id);
  for (int a = 0; a < 3; ++a)
    g.samples[a] = int(declared[a]);
  g.type = H5Tget_class(type.id) == H5T_FLOAT ? std::to_string(H5Tget_size(type.id) * 8) + "-bit float" : "numbers";
  std::vector<double> coordinate[3];
  for (int a = 0; a < 3; ++a)
    if (a != normal)
      coordinate[a] = h5Values(file.id, std::string(1, "xyz"[a]), hsize_t(maximumSamplesASide), path);
  for (int a = 0; a < 3; ++a)
    if (!coordinate[a].empty() && coordinate[a].size() != size_t(g.samples[a]))
      throw InputError(path + ": axis " + std::string(1, "xyz"[a]) + ": " + std::to_string(coordinate[a].size()) +
                       " coordinates for " + std::to_string(g.samples[a]) + " samples");
  std::string positive;
  if (H5Lexists(file.id, "z", H5P_DEFAULT) > 0) {
    Hid z{H5Dopen2(file.id, "z", H5P_DEFAULT), H5Dclose};
    positive = h5Text(z.id, "positive");
  }
  // The times: a "time" dataset, or a "time" attribute of the dataset.
  std::vector<double> times = h5Values(file.id, "time", hsize_t(maximumSamplesASide), path);
  if (times.empty() && H5Aexists(set.id, "time") > 0) {
    Hid attribute{H5Aopen(set.id, "time", H5P_DEFAULT), H5Aclose};
    Hid space{H5Aget_space(attribute.id), H5Sclose};
    Hid type{H5Aget_type(attribute.id), H5Tclose};
    double time = 0;
    if (type.id >= 0 && h5TypeProblem(type.id).empty() && H5Sget_simple_extent_npoints(space.id) == 1 &&
        H5Aread(attribute.id, H5T_NATIVE_DOUBLE, &time) >= 0)
      times = {time};
  }
  if (H5Lexists(file.id, "time", H5P_DEFAULT) > 0) {
    Hid tset{H5Dopen2(file.id, "time", H5P_DEFAULT), H5Dclose};
    g.timeUnit = timeUnitOf(h5Text(tset.id, "units"));
  }
  takeCoordinates(g, coordinate, positive, times);
  if (g.normal == 0 || g.normal == 1)
    takePlaceOf(g, file.id, set.id);
  return g;
}

bool readHdf5(const GridVariable& g, const GridFileFormat::Block& block, float* into, std::string& error)
{
  Hid file{H5Fopen(g.file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose};
  Hid set{file.id >= 0 ? H5Dopen2(file.id, g.variable.c_str(), H5P_DEFAULT) : -1, H5Dclose};
  if (set.id < 0) {
    error = g.file + ": cannot read the dataset " + g.variable;
    return false;
  }
  Hid space{H5Dget_space(set.id), H5Sclose};
  const int rank = H5Sget_simple_extent_ndims(space.id);
  std::vector<hsize_t> start, count;
  if (rank == 4 || (g.normal >= 0 && rank == 3)) {
    start.push_back(block.time);
    count.push_back(1);
  }
  // The layers, rows and columns the dataset has: a plane lacks one.
  const hsize_t first[3] = {hsize_t(block.firstLayer), hsize_t(block.firstRow), 0};
  const hsize_t counts[3] = {hsize_t(block.layers), hsize_t(block.rows), hsize_t(g.samples[0])};
  for (int d = 0; d < 3; ++d)
    if (2 - d != g.normal) {
      start.push_back(first[d]);
      count.push_back(counts[d]);
    }
  H5Sselect_hyperslab(space.id, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr);
  const hsize_t values = hsize_t(block.layers) * hsize_t(block.rows) * hsize_t(g.samples[0]);
  Hid memory{H5Screate_simple(1, &values, nullptr), H5Sclose};
  if (H5Dread(set.id, H5T_NATIVE_FLOAT, memory.id, space.id, H5P_DEFAULT, into) < 0) {
    error = g.file + ": cannot read the dataset " + g.variable;
    return false;
  }
  return true;
}

// Whether none of the chunks that hold a step of a dataset chunked along
// its time was ever given storage: the step reads as the fill value, the
// library's default 0 where the dataset defines none. Looked for up to
// the first chunk stored, the first for a written step.
bool stepNeverStored(const GridVariable& g, size_t time)
{
  Hid file{H5Fopen(g.file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose};
  Hid set{file.id >= 0 ? H5Dopen2(file.id, g.variable.c_str(), H5P_DEFAULT) : -1, H5Dclose};
  Hid creation{set.id >= 0 ? H5Dget_create_plist(set.id) : -1, H5Pclose};
  if (creation.id < 0 || H5Pget_layout(creation.id) != H5D_CHUNKED || H5Pget_chunk(creation.id, 0, nullptr) != 4)
    return false;
  hsize_t chunk[4] = {};
  H5Pget_chunk(creation.id, 4, chunk);
  const hsize_t extent[3] = {hsize_t(g.samples[2]), hsize_t(g.samples[1]), hsize_t(g.samples[0])};
  if (chunk[1] == 0 || chunk[2] == 0 || chunk[3] == 0)
    return false;
  hsize_t offset[4] = {time - time % std::max<hsize_t>(chunk[0], 1), 0, 0, 0};
  // Chunks of a few samples each on a large grid: not told, past a million.
  long long looked = 0;
  for (offset[1] = 0; offset[1] < extent[0]; offset[1] += chunk[1])
    for (offset[2] = 0; offset[2] < extent[1]; offset[2] += chunk[2])
      for (offset[3] = 0; offset[3] < extent[2]; offset[3] += chunk[3]) {
        if (++looked > 1000000)
          return false;
        unsigned filters = 0;
        haddr_t address = HADDR_UNDEF;
        hsize_t bytes = 0;
        if (H5Dget_chunk_info_by_coord(set.id, offset, &filters, &address, &bytes) < 0 || address != HADDR_UNDEF)
          return false;
      }
  return true;
}

class Hdf5Format : public GridFileFormat {
public:
  const char* name() const override { return "hdf5"; }
  const char* title() const override { return "HDF5"; }
  const char* variableWord() const override { return "dataset"; }

protected:
  GridVariable describe(const std::string& path, const std::string& variable, long long fileBytes) const override
  {
    return describeHdf5(path, variable, fileBytes);
  }
  bool readBlock(const GridVariable& grid, const Block& block, float* into, std::string& error) const override
  {
    return readHdf5(grid, block, into, error);
  }
  bool neverStored(const GridVariable& grid, size_t time) const override
  {
    return grid.neverStored || stepNeverStored(grid, time);
  }
};

} // namespace

const InputFormat& hdf5Format()
{
  static const Hdf5Format format;
  return format;
}
