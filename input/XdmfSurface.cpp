#include "XdmfSurface.h"

#include "GridFile.h"
#include "InputError.h"
#include "MessageText.h"

#include <hdf5.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;

unsigned long long XdmfArray::values() const
{
  unsigned long long n = 1;
  for (unsigned long long d : dimensions)
    n *= d;
  return n;
}

namespace {

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

std::string attribute(xmlNodePtr node, const char* name)
{
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value)
    return "";
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

std::string textOf(xmlNodePtr node)
{
  xmlChar* value = xmlNodeGetContent(node);
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  const size_t first = out.find_first_not_of(" \t\r\n");
  const size_t last = out.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

bool named(xmlNodePtr node, const char* name)
{
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::vector<xmlNodePtr> children(xmlNodePtr node, const char* name)
{
  std::vector<xmlNodePtr> out;
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
    if (named(c, name))
      out.push_back(c);
  return out;
}

xmlNodePtr child(xmlNodePtr node, const char* name)
{
  const std::vector<xmlNodePtr> all = children(node, name);
  return all.empty() ? nullptr : all.front();
}

// Whole numbers separated by blanks; false for anything else.
bool wholeNumbers(const std::string& text, std::vector<unsigned long long>& into)
{
  std::istringstream in(text);
  std::string word;
  into.clear();
  while (in >> word) {
    if (word.find_first_not_of("0123456789") != std::string::npos || word.size() > 18)
      return false;
    into.push_back(std::stoull(word));
  }
  return !into.empty();
}

struct Reader {
  std::string path, dir;
  [[noreturn]] void fail(const std::string& field, const std::string& problem) const
  {
    throw InputError(path + ": " + field + ": " + problem);
  }

  XdmfArray array(xmlNodePtr item, const std::string& field) const
  {
    XdmfArray a;
    a.field = field;
    if (!item)
      fail(field, "no DataItem");
    const std::string format = attribute(item, "Format");
    if (format != "HDF" && format != "Binary")
      fail(field + ", DataItem Format", "\"" + format + "\": expected \"HDF\" or \"Binary\"");
    if (!wholeNumbers(attribute(item, "Dimensions"), a.dimensions) || a.dimensions.size() > 2)
      fail(field + ", DataItem Dimensions",
           "\"" + attribute(item, "Dimensions") + "\": expected one or two whole numbers");
    const std::string type = attribute(item, "NumberType");
    if (type == "Float" || type.empty())
      a.type = XdmfArray::Type::Float;
    else if (type == "Int")
      a.type = XdmfArray::Type::Int;
    else if (type == "UInt")
      a.type = XdmfArray::Type::UInt;
    else
      fail(field + ", DataItem NumberType", "\"" + type + "\": expected \"Float\", \"Int\" or \"UInt\"");
    const std::string precision = attribute(item, "Precision");
    if (precision != "4" && precision != "8" && !precision.empty())
      fail(field + ", DataItem Precision", "\"" + precision + "\": expected 4 or 8");
    a.bytes = precision == "8" ? 8 : 4;
    const std::string endian = attribute(item, "Endian");
    if (!endian.empty() && endian != "Native" && endian != "Little" && endian != "Big")
      fail(field + ", DataItem Endian", "\"" + endian + "\": expected \"Native\", \"Little\" or \"Big\"");
    a.bigEndian = endian == "Big";
    std::string name = textOf(item);
    if (format == "HDF") {
      const size_t colon = name.find(":/");
      if (colon == std::string::npos)
        fail(field + ", DataItem", "\"" + name + "\": expected FILE:/DATASET");
      a.dataset = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    if (name.empty())
      fail(field + ", DataItem", "names no file");
    a.file = fs::path(name).is_absolute() ? name : (fs::path(dir) / name).string();
    return a;
  }

  // A HyperSlab item: its first child the start, stride and count of
  // each dimension (3 x 2 whole numbers), its second the array.
  XdmfSlab slab(xmlNodePtr item, const std::string& field) const
  {
    if (!item || attribute(item, "ItemType") != "HyperSlab")
      fail(field, "expected a DataItem of ItemType \"HyperSlab\" selecting the time's row");
    const std::vector<xmlNodePtr> parts = children(item, "DataItem");
    if (parts.size() != 2)
      fail(field + ", HyperSlab", "expected two DataItems, the selection and the array");
    std::vector<unsigned long long> select;
    if (!wholeNumbers(textOf(parts[0]), select) || select.size() != 6)
      fail(field + ", HyperSlab", "the selection \"" + textOf(parts[0]) +
                                    "\": expected the start, stride and count of the two dimensions");
    XdmfSlab s;
    s.array = array(parts[1], field);
    if (s.array.dimensions.size() != 2)
      fail(field + ", DataItem Dimensions", "expected two, the times and the cells");
    if (select[4] != 1)
      fail(field + ", HyperSlab", "a count of " + std::to_string(select[4]) + " rows: expected one, the time's");
    s.row = select[0];
    s.first = select[1];
    s.stride = select[3];
    s.count = select[5];
    if (s.row >= s.array.dimensions[0] || s.stride == 0 ||
        s.first + (s.count - 1) * s.stride >= s.array.dimensions[1] || s.count == 0)
      fail(field + ", HyperSlab", "the selection \"" + textOf(parts[0]) + "\" lies outside the array's " +
                                    std::to_string(s.array.dimensions[0]) + " x " +
                                    std::to_string(s.array.dimensions[1]));
    return s;
  }

  XdmfGrid grid(xmlNodePtr node, size_t number) const
  {
    const std::string name = "Grid " + std::to_string(number);
    XdmfGrid g;
    xmlNodePtr time = child(node, "Time");
    const std::string value = time ? attribute(time, "Value") : "";
    char* end = nullptr;
    g.time = std::strtod(value.c_str(), &end);
    if (value.empty() || *end || !std::isfinite(g.time))
      fail(name + ", Time Value", "\"" + value + "\": expected the time, a number");
    xmlNodePtr topology = child(node, "Topology");
    const std::string shape = topology ? attribute(topology, "TopologyType") : "";
    if (shape != "Triangle")
      fail(name + ", Topology TopologyType", "\"" + shape + "\": only triangles (\"Triangle\") are read");
    std::vector<unsigned long long> n;
    if (!wholeNumbers(attribute(topology, "NumberOfElements"), n) || n.size() != 1 || n[0] == 0)
      fail(name + ", Topology NumberOfElements", "expected the number of triangles");
    g.cells = n[0];
    g.topology = array(child(topology, "DataItem"), name + ", Topology");
    if (g.topology.dimensions != std::vector<unsigned long long>{g.cells, 3})
      fail(name + ", Topology DataItem Dimensions", "expected " + std::to_string(g.cells) + " 3");
    xmlNodePtr geometry = child(node, "Geometry");
    const std::string kind = geometry ? attribute(geometry, "GeometryType") : "";
    if (kind != "XYZ")
      fail(name + ", Geometry GeometryType", "\"" + kind + "\": expected \"XYZ\"");
    g.geometry = array(child(geometry, "DataItem"), name + ", Geometry");
    if (g.geometry.dimensions.size() != 2 || g.geometry.dimensions[1] != 3)
      fail(name + ", Geometry DataItem Dimensions", "expected the points and 3");
    g.points = g.geometry.dimensions[0];
    for (int c = 0; c < 3; ++c) {
      const std::string want = "v" + std::to_string(c + 1);
      xmlNodePtr found = nullptr;
      for (xmlNodePtr a : children(node, "Attribute"))
        if (attribute(a, "Name") == want)
          found = a;
      const std::string field = name + ", Attribute " + want;
      if (!found)
        fail(field, "missing: the velocity's components v1, v2 and v3 are read");
      if (attribute(found, "Center") != "Cell")
        fail(field + " Center", "\"" + attribute(found, "Center") + "\": expected \"Cell\", a value a triangle");
      g.velocity[c] = slab(child(found, "DataItem"), field);
      if (g.velocity[c].count != g.cells)
        fail(field, std::to_string(g.velocity[c].count) + " values, for " + std::to_string(g.cells) + " triangles");
    }
    return g;
  }
};

// The text parsed; a text cut short by a run still going read as far as
// its last closed grid, the collection closed after it. Null when it is
// not XML either way, error the parser's message of the whole.
Doc parse(const std::string& text, const std::string& path, bool& complete, std::string& error)
{
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
  const auto read = [&](const std::string& t) {
    return Doc(xmlReadMemory(t.data(), int(t.size()), path.c_str(), nullptr, options), xmlFreeDoc);
  };
  complete = true;
  Doc doc = read(text);
  if (doc)
    return doc;
  const xmlError* last = xmlGetLastError();
  error = last && last->message ? "line " + std::to_string(last->line) + ": " + last->message
                                : "not well-formed";
  while (!error.empty() && (error.back() == '\n' || error.back() == ' '))
    error.pop_back();
  const size_t closed = text.rfind("</Grid>");
  if (closed == std::string::npos)
    return Doc(nullptr, xmlFreeDoc);
  const std::string head = text.substr(0, closed + 7);
  complete = false;
  for (const char* tail : {"</Grid></Domain></Xdmf>", "</Domain></Xdmf>"})
    if (Doc cut = read(head + tail))
      return cut;
  return Doc(nullptr, xmlFreeDoc);
}

std::mutex& xmlLock()
{
  static std::mutex lock;
  return lock;
}

// A value of a binary array, its bytes in the machine's order: as a float,
// a signed or an unsigned number of F's width.
template <class F, class I, class U> double valueOf(const unsigned char* v, XdmfArray::Type type)
{
  static_assert(sizeof(F) == sizeof(I) && sizeof(I) == sizeof(U), "one width");
  F f;
  I i;
  U u;
  std::memcpy(&f, v, sizeof f);
  std::memcpy(&i, v, sizeof i);
  std::memcpy(&u, v, sizeof u);
  return type == XdmfArray::Type::Float ? double(f) : type == XdmfArray::Type::Int ? double(i) : double(u);
}

// The array's values [first, first + count) as doubles.
std::vector<double> readValues(const std::string& path, const XdmfArray& a, unsigned long long first,
                               unsigned long long count)
{
  const auto fail = [&](const std::string& problem) {
    throw InputError(path + ": " + a.field + ": " + a.file + (a.dataset.empty() ? "" : ":" + a.dataset) + ": " +
                     problem);
  };
  std::vector<double> out(count);
  if (!a.dataset.empty()) {
    std::lock_guard<std::mutex> held(gridLibraryLock());
    quietHdf5();
    if (!fs::is_regular_file(a.file))
      fail("no such file");
    const hid_t file = H5Fopen(a.file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0)
      fail("not an HDF5 file");
    const bool there = H5Lexists(file, a.dataset.c_str(), H5P_DEFAULT) > 0;
    const hid_t set = there ? H5Dopen2(file, a.dataset.c_str(), H5P_DEFAULT) : -1;
    if (set < 0) {
      H5Fclose(file);
      fail("no such dataset");
    }
    const hid_t space = H5Dget_space(set);
    const int rank = H5Sget_simple_extent_ndims(space);
    std::vector<hsize_t> dims(size_t(std::max(rank, 0)));
    if (rank > 0)
      H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    std::string problem;
    if (size_t(rank) != a.dimensions.size())
      problem = "a dataset of " + std::to_string(rank) + " dimensions, not the XDMF's " +
                std::to_string(a.dimensions.size());
    for (size_t d = 0; problem.empty() && d < dims.size(); ++d)
      if (dims[d] < a.dimensions[d])
        problem = "dimension " + std::to_string(d + 1) + " of " + std::to_string(dims[d]) + ", short of the XDMF's " +
                  std::to_string(a.dimensions[d]);
    // The XDMF's dimensions over the dataset's own (a growing run's may
    // be larger): values counted in the XDMF's shape.
    if (problem.empty() && count > 0) {
      const hsize_t rowLength = a.dimensions.size() == 2 ? a.dimensions[1] : 1;
      hsize_t start[2] = {first / rowLength, 0}, size[2] = {count / rowLength, rowLength};
      if (a.dimensions.size() == 1) {
        start[0] = first;
        size[0] = count;
      }
      const hid_t memory = H5Screate_simple(1, &count, nullptr);
      if (H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, size, nullptr) < 0 ||
          H5Dread(set, H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, out.data()) < 0)
        problem = "cannot be read as numbers";
      H5Sclose(memory);
    }
    H5Sclose(space);
    H5Dclose(set);
    H5Fclose(file);
    if (!problem.empty())
      fail(problem);
    return out;
  }
  std::error_code code;
  const auto size = fs::file_size(a.file, code);
  if (code || !fs::is_regular_file(a.file))
    fail("no such file");
  const unsigned long long need = a.values() * (unsigned long long)a.bytes;
  if (size < need)
    fail(std::to_string(size) + " bytes, short of the " + std::to_string(need) + " of its dimensions (" +
         std::to_string(a.values()) + " values of " + std::to_string(a.bytes) + " bytes)");
  std::ifstream in(a.file, std::ios::binary);
  std::vector<unsigned char> bytes(count * (unsigned long long)a.bytes);
  in.seekg(std::streamoff(first * (unsigned long long)a.bytes));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
    fail("cannot be read");
  const bool swap = a.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
  for (unsigned long long n = 0; n < count; ++n) {
    unsigned char* v = bytes.data() + n * (unsigned long long)a.bytes;
    if (swap)
      std::reverse(v, v + a.bytes);
    out[n] = a.bytes == 4 ? valueOf<float, int32_t, uint32_t>(v, a.type) : valueOf<double, int64_t, uint64_t>(v, a.type);
  }
  return out;
}

std::vector<double> slabValues(const std::string& path, const XdmfSlab& s)
{
  const unsigned long long rowLength = s.array.dimensions[1];
  const std::vector<double> row =
    readValues(path, s.array, s.row * rowLength + s.first, (s.count - 1) * s.stride + 1);
  if (s.stride == 1)
    return row;
  std::vector<double> out(s.count);
  for (unsigned long long n = 0; n < s.count; ++n)
    out[n] = row[n * s.stride];
  return out;
}

} // namespace

XdmfSurface readXdmfSurface(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw InputError(path + ": no such file, or it cannot be read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  XdmfSurface surface;
  surface.file = path;
  Reader reader{path, fs::path(path).parent_path().string()};
  std::lock_guard<std::mutex> held(xmlLock());
  std::string error;
  const Doc doc = parse(bytes.str(), path, surface.complete, error);
  if (!doc)
    throw InputError(path + ": not XML (" + error + "): expected SeisSol's XDMF");
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || !named(root, "Xdmf"))
    reader.fail("Xdmf", "no Xdmf element at the root: expected SeisSol's XDMF");
  xmlNodePtr collection = child(child(root, "Domain"), "Grid");
  if (!collection || attribute(collection, "GridType") != "Collection" ||
      attribute(collection, "CollectionType") != "Temporal")
    reader.fail("Domain, Grid", "expected a Grid of GridType \"Collection\" and CollectionType \"Temporal\"");
  const std::vector<xmlNodePtr> grids = children(collection, "Grid");
  for (size_t g = 0; g < grids.size(); ++g) {
    surface.grids.push_back(reader.grid(grids[g], g + 1));
    if (g > 0 && !(surface.grids[g].time > surface.grids[g - 1].time))
      reader.fail("Grid " + std::to_string(g + 1) + ", Time Value",
                  shortNumber(surface.grids[g].time) + " does not follow Grid " + std::to_string(g) + "'s " +
                    shortNumber(surface.grids[g - 1].time) + ": the times go backwards");
  }
  if (surface.grids.empty())
    reader.fail("Domain, Grid", "the collection holds no complete grid");
  return surface;
}

void checkXdmfArrays(const XdmfSurface& surface, const XdmfGrid& grid)
{
  readValues(surface.file, grid.topology, 0, 0);
  readValues(surface.file, grid.geometry, 0, 0);
  for (const XdmfSlab& s : grid.velocity)
    readValues(surface.file, s.array, 0, 0);
}

CellSurface xdmfCells(const XdmfSurface& surface, const XdmfGrid& grid)
{
  const std::vector<double> connect = readValues(surface.file, grid.topology, 0, grid.topology.values());
  const std::vector<double> xyz = readValues(surface.file, grid.geometry, 0, grid.geometry.values());
  CellSurface cells;
  cells.cornersPerCell = 3;
  cells.x.resize(grid.points);
  cells.y.resize(grid.points);
  for (unsigned long long p = 0; p < grid.points; ++p) {
    cells.x[p] = xyz[3 * p];
    cells.y[p] = xyz[3 * p + 1];
    if (!std::isfinite(cells.x[p]) || !std::isfinite(cells.y[p]))
      throw InputError(surface.file + ": " + grid.geometry.field + ": point " + std::to_string(p) +
                       " is not at a finite x and y");
  }
  cells.corners.resize(connect.size());
  for (size_t n = 0; n < connect.size(); ++n) {
    if (!(connect[n] >= 0 && connect[n] < double(grid.points)) || connect[n] != std::floor(connect[n]))
      throw InputError(surface.file + ": " + grid.topology.field + ": triangle " + std::to_string(n / 3) +
                       " names point " + shortNumber(connect[n]) + ", not one of the " +
                       std::to_string(grid.points) + " of the Geometry");
    cells.corners[n] = uint32_t(connect[n]);
  }
  return cells;
}

std::vector<float> xdmfSpeed(const XdmfSurface& surface, const XdmfGrid& grid, bool horizontal)
{
  std::vector<float> speed(grid.cells, 0.0f);
  std::vector<double> sum(grid.cells, 0.0);
  for (int c = 0; c < (horizontal ? 2 : 3); ++c) {
    const std::vector<double> v = slabValues(surface.file, grid.velocity[c]);
    for (size_t n = 0; n < v.size(); ++n)
      sum[n] += v[n] * v[n];
  }
  for (size_t n = 0; n < sum.size(); ++n)
    speed[n] = float(std::sqrt(sum[n]));
  return speed;
}
