#include "GridFile.h"

#include "InputError.h"
#include "MessageText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include <hdf5.h>
#include <netcdf.h>

namespace {

std::string lower(std::string text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The axis a dimension stands for, by its coordinate's "axis" attribute or
// else by its name: 'X', 'Y', 'Z', 'T', or 0.
char axisOf(const std::string& name, const std::string& axisAttribute)
{
  if (!axisAttribute.empty())
    return char(std::toupper(static_cast<unsigned char>(axisAttribute[0])));
  const std::string n = lower(name);
  struct Names {
    char axis;
    std::vector<std::string> names;
  };
  static const Names known[] = {{'X', {"x", "lon", "longitude", "easting"}},
                                {'Y', {"y", "lat", "latitude", "northing"}},
                                {'Z', {"z", "depth", "height", "level", "altitude", "elevation"}},
                                {'T', {"t", "time"}}};
  for (const Names& k : known)
    if (std::find(k.names.begin(), k.names.end(), n) != k.names.end())
      return k.axis;
  return 0;
}

// The spacing of evenly spaced coordinates; InputError naming the axis when
// they are not.
double spacingOf(const std::vector<double>& values, const std::string& file, const std::string& axis)
{
  const double step = values[1] - values[0];
  for (size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i] - values[i - 1] - step) > 1e-6 * std::fabs(step) || step == 0)
      throw InputError(file + ": axis " + axis + ": unevenly spaced: " + shortNumber(values[i] - values[i - 1]) +
                       " from index " + std::to_string(i - 1) + ", " + shortNumber(step) + " from index 0");
  return step;
}

// The unit of a CF time's "units" ("seconds since 2026-01-01" -> "s").
std::string timeUnitOf(const std::string& units)
{
  const std::string word = lower(units.substr(0, units.find(' ')));
  if (word.rfind("second", 0) == 0 || word == "s")
    return "s";
  if (word.rfind("minute", 0) == 0)
    return "min";
  if (word.rfind("hour", 0) == 0)
    return "h";
  if (word.rfind("day", 0) == 0)
    return "d";
  return "";
}

// What the axes' coordinates say, put into the grid (shared by both
// formats): x, y, z values by axis, the z axis's "positive" attribute.
void takeCoordinates(GridVariable& g, const std::vector<double> coordinate[3], const std::string& positive,
                     const std::vector<double>& times)
{
  if (!coordinate[2].empty() && coordinate[2].size() > 1) {
    const double dz = spacingOf(coordinate[2], g.file, "z");
    // Depths grow down (positive = "down"); heights up. The layers come
    // from the surface when the first is the highest.
    const bool down = lower(positive) == "down";
    const auto up = [down](double z) { return down ? -z : z; };
    g.surfaceFirst = up(coordinate[2][1]) < up(coordinate[2][0]);
    g.layerOrderKnown = true;
    if (!coordinate[0].empty() && !coordinate[1].empty() && coordinate[0].size() > 1 && coordinate[1].size() > 1) {
      const double dx = spacingOf(coordinate[0], g.file, "x"), dy = spacingOf(coordinate[1], g.file, "y");
      if (std::fabs(dx - dy) > 1e-6 * dx || std::fabs(std::fabs(dz) - dx) > 1e-6 * dx)
        throw InputError(g.file + ": axes x, y and z: spacings " + shortNumber(dx) + ", " + shortNumber(dy) + " and " +
                         shortNumber(std::fabs(dz)) + " m: the grid needs one spacing");
      g.coordinates = true;
      g.spacing = dx;
      g.origin[0] = coordinate[0].front();
      g.origin[1] = coordinate[1].front();
      g.origin[2] = g.surfaceFirst ? up(coordinate[2].back()) : up(coordinate[2].front());
    }
  }
  g.timeValues = times;
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      throw InputError(g.file + ": time: " + shortNumber(times[i]) + " at index " + std::to_string(i) + " follows " +
                       shortNumber(times[i - 1]) + ": the times go backwards");
}

// --- NetCDF ---

struct Netcdf {
  int id = -1;
  ~Netcdf()
  {
    if (id >= 0)
      nc_close(id);
  }
};

std::string ncText(int id, int var, const char* name)
{
  size_t length = 0;
  nc_type type;
  if (nc_inq_att(id, var, name, &type, &length) != NC_NOERR || type != NC_CHAR)
    return "";
  std::string text(length, '\0');
  nc_get_att_text(id, var, name, text.data());
  return text.substr(0, text.find('\0'));
}

std::vector<double> ncValues(int id, const std::string& name, size_t length)
{
  int var;
  std::vector<double> values;
  if (nc_inq_varid(id, name.c_str(), &var) != NC_NOERR)
    return values;
  values.resize(length);
  if (nc_get_var_double(id, var, values.data()) != NC_NOERR)
    values.clear();
  return values;
}

const char* ncTypeName(nc_type type)
{
  switch (type) {
  case NC_FLOAT:
    return "32-bit float";
  case NC_DOUBLE:
    return "64-bit float";
  case NC_SHORT:
    return "16-bit integer";
  case NC_INT:
    return "32-bit integer";
  default:
    return "numbers";
  }
}

GridVariable describeNetcdf(const std::string& path, const std::string& variable)
{
  GridVariable g;
  g.format = FileFormat::Netcdf;
  g.file = path;
  g.variable = variable;
  Netcdf nc;
  if (const int status = nc_open(path.c_str(), NC_NOWRITE, &nc.id); status != NC_NOERR)
    throw InputError(path + ": not a NetCDF file it can read: " + nc_strerror(status));
  int var;
  if (nc_inq_varid(nc.id, variable.c_str(), &var) != NC_NOERR) {
    int count = 0;
    nc_inq_nvars(nc.id, &count);
    std::string names;
    for (int v = 0; v < count; ++v) {
      char name[NC_MAX_NAME + 1];
      nc_inq_varname(nc.id, v, name);
      names += std::string(names.empty() ? "" : ", ") + name;
    }
    throw InputError(path + ": no variable '" + variable + "' (the file holds: " + names + ")");
  }
  int dims = 0, ids[NC_MAX_VAR_DIMS];
  nc_type type;
  nc_inq_var(nc.id, var, nullptr, &type, &dims, ids, nullptr);
  g.type = ncTypeName(type);
  std::string order, axes;
  std::vector<size_t> lengths;
  std::vector<std::string> names;
  for (int d = 0; d < dims; ++d) {
    char name[NC_MAX_NAME + 1];
    size_t length = 0;
    nc_inq_dim(nc.id, ids[d], name, &length);
    int coordinate = -1;
    nc_inq_varid(nc.id, name, &coordinate);
    axes += axisOf(name, coordinate >= 0 ? ncText(nc.id, coordinate, "axis") : "");
    order += std::string(d ? ", " : "") + name + " " + std::to_string(length);
    lengths.push_back(length);
    names.push_back(name);
  }
  if (axes != "ZYX" && axes != "TZYX")
    throw InputError(path + ": variable " + variable + ": dimensions (" + order +
                     "): expected (z, y, x) or (time, z, y, x), x varying fastest");
  const size_t t = axes.size() == 4 ? 1 : 0;
  g.times = t ? lengths[0] : 1;
  g.samples[2] = int(lengths[t]);
  g.samples[1] = int(lengths[t + 1]);
  g.samples[0] = int(lengths[t + 2]);
  std::vector<double> coordinate[3];
  for (int a = 0; a < 3; ++a)
    coordinate[a] = ncValues(nc.id, names[t + 2 - a], lengths[t + 2 - a]);
  int zVar = -1;
  nc_inq_varid(nc.id, names[t].c_str(), &zVar);
  std::vector<double> times;
  if (t) {
    times = ncValues(nc.id, names[0], lengths[0]);
    int tVar = -1;
    if (nc_inq_varid(nc.id, names[0].c_str(), &tVar) == NC_NOERR)
      g.timeUnit = timeUnitOf(ncText(nc.id, tVar, "units"));
  }
  takeCoordinates(g, coordinate, zVar >= 0 ? ncText(nc.id, zVar, "positive") : "", times);
  return g;
}

bool readNetcdf(const GridVariable& g, size_t time, int firstLayer, int layers, float* into, std::string& error)
{
  Netcdf nc;
  int var;
  if (int status = nc_open(g.file.c_str(), NC_NOWRITE, &nc.id); status != NC_NOERR ||
                                                               (status = nc_inq_varid(nc.id, g.variable.c_str(), &var)) != NC_NOERR) {
    error = g.file + ": cannot read: " + nc_strerror(status);
    return false;
  }
  int dims = 0;
  nc_inq_varndims(nc.id, var, &dims);
  std::vector<size_t> start, count;
  if (dims == 4) {
    start.push_back(time);
    count.push_back(1);
  }
  start.insert(start.end(), {size_t(firstLayer), 0, 0});
  count.insert(count.end(), {size_t(layers), size_t(g.samples[1]), size_t(g.samples[0])});
  if (const int status = nc_get_vara_float(nc.id, var, start.data(), count.data(), into); status != NC_NOERR) {
    error = g.file + ": cannot read " + g.variable + ": " + nc_strerror(status);
    return false;
  }
  return true;
}

// --- HDF5 ---

struct Hid {
  hid_t id;
  herr_t (*close)(hid_t);
  ~Hid()
  {
    if (id >= 0)
      close(id);
  }
};

// A dataset's values, or none, for a one-dimensional dataset of that name.
std::vector<double> h5Values(hid_t file, const std::string& name)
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
  if (H5Tget_class(type.id) != H5T_STRING || H5Tis_variable_str(type.id) > 0)
    return "";
  std::string text(H5Tget_size(type.id), '\0');
  H5Aread(attribute.id, type.id, text.data());
  return text.substr(0, text.find('\0'));
}

GridVariable describeHdf5(const std::string& path, const std::string& variable)
{
  GridVariable g;
  g.format = FileFormat::Hdf5;
  g.file = path;
  g.variable = variable;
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
  if (rank != 3 && rank != 4)
    throw InputError(path + ": dataset " + variable + ": " + std::to_string(rank) +
                     " dimensions: expected (z, y, x) or (time, z, y, x), x varying fastest");
  H5Sget_simple_extent_dims(space.id, dims, nullptr);
  const size_t t = rank == 4 ? 1 : 0;
  g.times = t ? size_t(dims[0]) : 1;
  g.samples[2] = int(dims[t]);
  g.samples[1] = int(dims[t + 1]);
  g.samples[0] = int(dims[t + 2]);
  g.type = H5Tget_class(type.id) == H5T_FLOAT ? std::to_string(H5Tget_size(type.id) * 8) + "-bit float" : "numbers";
  std::vector<double> coordinate[3] = {h5Values(file.id, "x"), h5Values(file.id, "y"), h5Values(file.id, "z")};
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
  std::vector<double> times = h5Values(file.id, "time");
  if (times.empty() && H5Aexists(set.id, "time") > 0) {
    Hid attribute{H5Aopen(set.id, "time", H5P_DEFAULT), H5Aclose};
    double time = 0;
    if (H5Aread(attribute.id, H5T_NATIVE_DOUBLE, &time) >= 0)
      times = {time};
  }
  if (H5Lexists(file.id, "time", H5P_DEFAULT) > 0) {
    Hid tset{H5Dopen2(file.id, "time", H5P_DEFAULT), H5Dclose};
    g.timeUnit = timeUnitOf(h5Text(tset.id, "units"));
  }
  takeCoordinates(g, coordinate, positive, times);
  return g;
}

bool readHdf5(const GridVariable& g, size_t time, int firstLayer, int layers, float* into, std::string& error)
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
  if (rank == 4) {
    start.push_back(time);
    count.push_back(1);
  }
  start.insert(start.end(), {hsize_t(firstLayer), 0, 0});
  count.insert(count.end(), {hsize_t(layers), hsize_t(g.samples[1]), hsize_t(g.samples[0])});
  H5Sselect_hyperslab(space.id, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr);
  const hsize_t values = hsize_t(layers) * hsize_t(g.samples[1]) * hsize_t(g.samples[0]);
  Hid memory{H5Screate_simple(1, &values, nullptr), H5Sclose};
  if (H5Dread(set.id, H5T_NATIVE_FLOAT, memory.id, space.id, H5P_DEFAULT, into) < 0) {
    error = g.file + ": cannot read the dataset " + g.variable;
    return false;
  }
  return true;
}

} // namespace

const char* formatName(FileFormat format)
{
  switch (format) {
  case FileFormat::Netcdf:
    return "NetCDF";
  case FileFormat::Hdf5:
    return "HDF5";
  case FileFormat::Sw4:
    return "SW4";
  default:
    return "raw";
  }
}

std::string GridVariable::text() const
{
  std::string out = std::string(formatName(format)) + (format == FileFormat::Hdf5 ? " dataset " : " variable ") +
                    variable + ": " + type + " (";
  if (times > 1)
    out += "time " + std::to_string(times) + ", ";
  out += "z " + std::to_string(samples[2]) + ", y " + std::to_string(samples[1]) + ", x " +
         std::to_string(samples[0]) + ")";
  if (coordinates)
    out += ", spacing " + shortNumber(spacing) + " m from the coordinates";
  if (layerOrderKnown)
    out += surfaceFirst ? ", surface first" : ", surface last";
  if (!timeValues.empty())
    out += timeValues.size() == 1 ? ", time " + shortNumber(timeValues[0])
                                  : ", times " + shortNumber(timeValues.front()) + " to " + shortNumber(timeValues.back());
  return out;
}

void quietHdf5()
{
  // The library's own report of each error on the standard error (NetCDF's
  // files are HDF5 too): the errors are told by the messages here.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

std::mutex& gridLibraryLock()
{
  static std::mutex lock;
  return lock;
}

GridVariable describeGridVariable(FileFormat format, const std::string& path, const std::string& variable)
{
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  return format == FileFormat::Hdf5 ? describeHdf5(path, variable) : describeNetcdf(path, variable);
}

bool readGridLayers(const GridVariable& grid, size_t time, int firstLayer, int layers, float* into,
                    std::string& error)
{
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  return grid.format == FileFormat::Hdf5 ? readHdf5(grid, time, firstLayer, layers, into, error)
                                         : readNetcdf(grid, time, firstLayer, layers, into, error);
}
