// NetCDF files: a variable on the run's grid (GridFile.h), read through
// the NetCDF library.
#include "Formats.h"
#include "GridFileFormat.h"

#include "InputError.h"
#include "Netcdf3Size.h"

#include <cctype>
#include <cstdint>

#include <netcdf.h>

namespace {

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

// The values of the coordinate variable of a dimension of that length, or
// none without one; InputError when it holds another number of values
// (what the library reads is its own length, not the buffer's).
std::vector<double> ncValues(int id, const std::string& name, size_t length, const std::string& path)
{
  int var, rank = 0, dims[NC_MAX_VAR_DIMS];
  std::vector<double> values;
  if (nc_inq_varid(id, name.c_str(), &var) != NC_NOERR)
    return values;
  nc_inq_varndims(id, var, &rank);
  if (rank < 0 || rank > NC_MAX_VAR_DIMS)
    rank = NC_MAX_VAR_DIMS;
  nc_inq_vardimid(id, var, dims);
  size_t held = 1;
  for (int d = 0; d < rank; ++d) {
    size_t n = 0;
    nc_inq_dimlen(id, dims[d], &n);
    held = n != 0 && held > SIZE_MAX / n ? SIZE_MAX : held * n;
  }
  if (rank != 1 || held != length)
    throw InputError(path + ": coordinate variable " + name + ": " +
                     (rank == 1 ? std::to_string(held) + " values" : std::to_string(rank) + " dimensions") +
                     " for its dimension of " + std::to_string(length));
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

// What a type that holds no numbers holds ("strings"), or "" for numbers.
std::string ncNotNumbers(int id, nc_type type)
{
  switch (type) {
  case NC_BYTE: case NC_UBYTE: case NC_SHORT: case NC_USHORT: case NC_INT: case NC_UINT: case NC_INT64:
  case NC_UINT64: case NC_FLOAT: case NC_DOUBLE:
    return "";
  case NC_CHAR:
    return "characters";
  case NC_STRING:
    return "strings";
  default:
    break;
  }
  int kind = 0;
  if (nc_inq_user_type(id, type, nullptr, nullptr, nullptr, nullptr, &kind) == NC_NOERR)
    switch (kind) {
    case NC_COMPOUND:
      return "compound values";
    case NC_VLEN:
      return "variable-length values";
    case NC_OPAQUE:
      return "opaque values";
    case NC_ENUM:
      return "enumerated values";
    }
  return "values of type " + std::to_string(type);
}

// The default fill value of a type, for a variable without _FillValue.
double ncDefaultFill(nc_type type)
{
  switch (type) {
  case NC_BYTE: return NC_FILL_BYTE;
  case NC_UBYTE: return NC_FILL_UBYTE;
  case NC_SHORT: return NC_FILL_SHORT;
  case NC_USHORT: return NC_FILL_USHORT;
  case NC_INT: return NC_FILL_INT;
  case NC_UINT: return NC_FILL_UINT;
  case NC_INT64: return double(NC_FILL_INT64);
  case NC_UINT64: return double(NC_FILL_UINT64);
  case NC_FLOAT: return NC_FILL_FLOAT;
  default: return NC_FILL_DOUBLE;
  }
}

// The variable's fill value, read as its values are, into floats: its
// _FillValue (one number), else its type's default; none when the file
// was written without filling.
void takeFill(GridVariable& g, int id, int var, nc_type type)
{
  int noFill = 0;
  if (nc_inq_var_fill(id, var, &noFill, nullptr) == NC_NOERR && noFill)
    return;
  double fill = ncDefaultFill(type);
  nc_type attributeType;
  size_t length = 0;
  if (nc_inq_att(id, var, "_FillValue", &attributeType, &length) == NC_NOERR) {
    // The library writes every value of an attribute: one only is read.
    if (length != 1 || !ncNotNumbers(id, attributeType).empty() || nc_get_att_double(id, var, "_FillValue", &fill) != NC_NOERR)
      return;
  }
  g.hasFill = true;
  g.fill = float(fill);
}

// A section's place (normal 0: x, 1: y): a variable without dimensions
// whose axis is the normal's (by its "axis" attribute or its name), else
// the variable's attribute named "x" or "y" of one number.
void takePlaceOf(GridVariable& g, int id, int var)
{
  const char axis = "XY"[g.normal];
  int count = 0;
  nc_inq_nvars(id, &count);
  for (int v = 0; v < count; ++v) {
    char name[NC_MAX_NAME + 1];
    int rank = -1;
    nc_type type;
    if (nc_inq_var(id, v, name, &type, &rank, nullptr, nullptr) != NC_NOERR || rank != 0 ||
        axisOf(name, ncText(id, v, "axis")) != axis)
      continue;
    double metres = 0;
    if (!ncNotNumbers(id, type).empty() || nc_get_var_double(id, v, &metres) != NC_NOERR)
      throw InputError(g.file + ": variable " + name + ": not a number: the section's place is a number of metres");
    takePlace(g, metres, std::string("scalar variable ") + name);
    return;
  }
  const char attribute[2] = {char(std::tolower(axis)), '\0'};
  nc_type type;
  size_t length = 0;
  if (nc_inq_att(id, var, attribute, &type, &length) != NC_NOERR)
    return;
  double metres = 0;
  if (length != 1 || !ncNotNumbers(id, type).empty() || nc_get_att_double(id, var, attribute, &metres) != NC_NOERR)
    throw InputError(g.file + ": variable " + g.variable + ": attribute " + attribute +
                     ": not one number: the section's place is a number of metres");
  takePlace(g, metres, "variable " + g.variable + ": attribute " + attribute);
}

GridVariable describeNetcdf(const std::string& path, const std::string& variable, long long fileBytes)
{
  GridVariable g;
  g.file = path;
  g.variable = variable;
  // A NetCDF-3 file cut short reads its missing values as zeros.
  const Netcdf3Size size = netcdf3SizeOf(path);
  if (!size.damage.empty())
    throw InputError(path + ": not a NetCDF file it can read: a NetCDF-3 header that does not hold together: " +
                     size.damage);
  if (size.known && size.actual < size.declared)
    throw InputError(path + ": " + std::to_string(size.actual) + " bytes, of the " + std::to_string(size.declared) +
                     " its header declares: the file is cut short");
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
  if (const std::string held = ncNotNumbers(nc.id, type); !held.empty())
    throw InputError(path + ": variable " + variable + ": " + held + ", not numbers");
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
  // A volume's axes (z, y, x), or a plane's two of them, after the time.
  const size_t t = !axes.empty() && axes[0] == 'T' ? 1 : 0;
  const std::string space = axes.substr(t);
  const int normal = space == "ZYX" ? -1 : space == "YX" ? 2 : space == "ZX" ? 1 : space == "ZY" ? 0 : -2;
  if (normal == -2)
    throw InputError(path + ": variable " + variable + ": dimensions (" + order +
                     "): expected (z, y, x) or (time, z, y, x), x varying fastest; or a plane's: (time, y, x), "
                     "(y, x), (time, z, x) or (time, z, y)");
  g.normal = normal;
  // Each axis's dimension, none for the plane's normal.
  int dimOf[3] = {-1, -1, -1};
  for (size_t d = t; d < axes.size(); ++d)
    dimOf[axes[d] == 'X' ? 0 : axes[d] == 'Y' ? 1 : 2] = int(d);
  unsigned long long declared[3];
  for (int a = 0; a < 3; ++a)
    declared[a] = dimOf[a] < 0 ? 1 : lengths[size_t(dimOf[a])];
  boundGrid(path, "variable " + variable, declared);
  if (t)
    boundTimes(path, "variable " + variable, lengths[0], fileBytes);
  g.times = t ? lengths[0] : 1;
  takeFill(g, nc.id, var, type);
  int shuffle = 0, deflate = 0, level = 0;
  g.compressed = nc_inq_var_deflate(nc.id, var, &shuffle, &deflate, &level) == NC_NOERR && deflate;
  for (int a = 0; a < 3; ++a)
    g.samples[a] = int(declared[a]);
  std::vector<double> coordinate[3];
  for (int a = 0; a < 3; ++a)
    if (dimOf[a] >= 0)
      coordinate[a] = ncValues(nc.id, names[size_t(dimOf[a])], lengths[size_t(dimOf[a])], path);
  int zVar = -1;
  if (dimOf[2] >= 0)
    nc_inq_varid(nc.id, names[size_t(dimOf[2])].c_str(), &zVar);
  std::vector<double> times;
  if (t) {
    times = ncValues(nc.id, names[0], lengths[0], path);
    int tVar = -1;
    if (nc_inq_varid(nc.id, names[0].c_str(), &tVar) == NC_NOERR)
      g.timeUnit = timeUnitOf(ncText(nc.id, tVar, "units"));
  }
  takeCoordinates(g, coordinate, zVar >= 0 ? ncText(nc.id, zVar, "positive") : "", times);
  if (g.normal == 0 || g.normal == 1)
    takePlaceOf(g, nc.id, var);
  return g;
}

bool readNetcdf(const GridVariable& g, const GridFileFormat::Block& block, float* into, std::string& error)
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
  if (dims == 4 || (g.normal >= 0 && dims == 3)) {
    start.push_back(block.time);
    count.push_back(1);
  }
  // The layers, rows and columns the variable has: a plane lacks one.
  const size_t first[3] = {size_t(block.firstLayer), size_t(block.firstRow), 0};
  const size_t counts[3] = {size_t(block.layers), size_t(block.rows), size_t(g.samples[0])};
  for (int d = 0; d < 3; ++d)
    if (2 - d != g.normal) {
      start.push_back(first[d]);
      count.push_back(counts[d]);
    }
  if (const int status = nc_get_vara_float(nc.id, var, start.data(), count.data(), into); status != NC_NOERR) {
    error = g.file + ": cannot read " + g.variable + ": " + nc_strerror(status);
    return false;
  }
  return true;
}

class NetcdfFormat : public GridFileFormat {
public:
  const char* name() const override { return "netcdf"; }
  const char* title() const override { return "NetCDF"; }
  const char* variableWord() const override { return "variable"; }

protected:
  GridVariable describe(const std::string& path, const std::string& variable, long long fileBytes) const override
  {
    return describeNetcdf(path, variable, fileBytes);
  }
  bool readBlock(const GridVariable& grid, const Block& block, float* into, std::string& error) const override
  {
    return readNetcdf(grid, block, into, error);
  }
};

} // namespace

const InputFormat& netcdfFormat()
{
  static const NetcdfFormat format;
  return format;
}
