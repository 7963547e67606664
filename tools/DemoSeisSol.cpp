#include "DemoSeisSol.h"

#include "DemoSpecfem.h"
#include "FileReplace.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace demo {

bool seissolBinary(const std::string& xdmfPath)
{
  return fs::path(xdmfPath).stem().string().find("binary") != std::string::npos;
}

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
  if (fs::path(path).has_parent_path())
    fs::create_directories(fs::path(path).parent_path());
  FileReplacement file(path);
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

// Raw values, zero-padded to a whole number of 4096-byte blocks.
template <typename T>
void writeRaw(const std::string& path, const std::vector<T>& values)
{
  std::string bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  bytes.resize((bytes.size() / 4096 + 1) * 4096, '\0');
  writeFile(path, bytes);
}

struct Hdf5File {
  std::string path;
  hid_t id;
  explicit Hdf5File(const std::string& p) : path(p), id(H5Fcreate(p.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT))
  {
    if (id < 0)
      throw std::runtime_error(path + ": cannot write");
    H5Gclose(H5Gcreate2(id, "/mesh0", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  }
  ~Hdf5File() { H5Fclose(id); }
  void put(const char* name, hsize_t rows, hsize_t columns, hid_t fileType, hid_t memoryType, const void* data)
  {
    const hsize_t dims[2] = {rows, columns};
    const hid_t space = H5Screate_simple(2, dims, nullptr);
    const hid_t set = H5Dcreate2(id, name, fileType, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    const bool good = set >= 0 && H5Dwrite(set, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data) >= 0;
    H5Dclose(set);
    H5Sclose(space);
    if (!good)
      throw std::runtime_error(path + ": cannot write " + name);
  }
};

std::string item(const std::string& format, const std::string& type, int precision, const std::string& dims,
                 const std::string& name)
{
  return "<DataItem NumberType=\"" + type + "\" Precision=\"" + std::to_string(precision) + "\" Format=\"" + format +
         "\" Dimensions=\"" + dims + "\">" + name + "</DataItem>";
}

} // namespace

void writeSeisSolSurface(const std::string& xdmfPath, const std::vector<std::vector<float>>& surfaces,
                         const std::vector<double>& times, int nx, int ny, double spacing, double x0, double y0)
{
  static const double directions[3][3] = {{0.6, 0.48, 0.64}, {0.8, 0.0, 0.6}, {0.0, 0.28, 0.96}};
  const SpecfemFaces faces = specfemFaces(nx, ny, spacing, x0, y0);
  const size_t points = faces.x.size(), cells = points / 2;
  SeisSolCells out;
  out.geometry.assign(points * 3, 0.0);
  for (size_t p = 0; p < points; ++p) {
    out.geometry[3 * p] = faces.x[p];
    out.geometry[3 * p + 1] = faces.y[p];
  }
  // Two triangles a face, (0, 1, 2) and (0, 2, 3), and each one's centre
  // in grid spacings.
  std::vector<uint64_t>& connect = out.connect;
  SpecfemFaces centres;
  static const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (size_t f = 0; f < points / 4; ++f)
    for (const int* t : triangles) {
      double u = 0, v = 0;
      for (int n = 0; n < 3; ++n) {
        connect.push_back(4 * f + size_t(t[n]));
        u += faces.u[4 * f + size_t(t[n])] / 3;
        v += faces.v[4 * f + size_t(t[n])] / 3;
      }
      centres.u.push_back(u);
      centres.v.push_back(v);
    }
  const size_t steps = surfaces.size();
  std::vector<double>* velocity = out.velocity;
  for (int k = 0; k < 3; ++k)
    velocity[k].resize(steps * cells);
  for (size_t s = 0; s < steps; ++s) {
    const std::vector<float> speed = atCorners(centres, surfaces[s], nx, ny);
    for (size_t c = 0; c < cells; ++c)
      for (int k = 0; k < 3; ++k)
        velocity[k][s * cells + c] = speed[c] * directions[c % 3][k];
  }
  out.rows = steps;
  for (size_t s = 0; s < steps; ++s)
    out.rowOf.push_back(s);
  out.times = times;
  writeSeisSolCells(xdmfPath, out);
}

void writeSeisSolCells(const std::string& xdmfPath, const SeisSolCells& out)
{
  const bool binary = seissolBinary(xdmfPath);
  const std::vector<double>& geometry = out.geometry;
  const std::vector<uint64_t>& connect = out.connect;
  const std::vector<double>* velocity = out.velocity;
  const size_t points = geometry.size() / 3, cells = connect.size() / 3, steps = out.times.size();
  const std::string base = xdmfPath.substr(0, xdmfPath.size() - std::string(".xdmf").size());
  const std::string name = fs::path(base).filename().string();
  const std::string cellDims = std::to_string(cells), table = std::to_string(out.rows) + " " + cellDims;
  std::string topology, geometryItem, arrays[3];
  if (binary) {
    std::vector<int32_t> connect32(connect.begin(), connect.end());
    writeRaw(base + "_cell/mesh0/connect.bin", connect32);
    writeRaw(base + "_vertex/mesh0/geometry.bin", geometry);
    for (int k = 0; k < 3; ++k)
      writeRaw(base + "_cell/mesh0/v" + std::to_string(k + 1) + ".bin", velocity[k]);
    topology = item("Binary", "Int", 4, cellDims + " 3", name + "_cell/mesh0/connect.bin");
    geometryItem = item("Binary", "Float", 8, std::to_string(points) + " 3", name + "_vertex/mesh0/geometry.bin");
    for (int k = 0; k < 3; ++k)
      arrays[k] = item("Binary", "Float", 8, table, name + "_cell/mesh0/v" + std::to_string(k + 1) + ".bin");
  } else {
    {
      Hdf5File cell(base + "_cell.h5");
      cell.put("/mesh0/connect", cells, 3, H5T_STD_U64LE, H5T_NATIVE_UINT64, connect.data());
      for (int k = 0; k < 3; ++k) {
        const std::vector<float> single(velocity[k].begin(), velocity[k].end());
        cell.put(("/mesh0/v" + std::to_string(k + 1)).c_str(), out.rows, cells, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT,
                 single.data());
      }
    }
    Hdf5File vertex(base + "_vertex.h5");
    vertex.put("/mesh0/geometry", points, 3, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, geometry.data());
    topology = item("HDF", "UInt", 8, cellDims + " 3", name + "_cell.h5:/mesh0/connect");
    geometryItem = item("HDF", "Float", 8, std::to_string(points) + " 3", name + "_vertex.h5:/mesh0/geometry");
    for (int k = 0; k < 3; ++k)
      arrays[k] = item("HDF", "Float", 4, table, name + "_cell.h5:/mesh0/v" + std::to_string(k + 1));
  }
  std::string xml = "<?xml version=\"1.0\" ?>\n<!DOCTYPE Xdmf SYSTEM \"Xdmf.dtd\" []>\n<Xdmf Version=\"2.0\">\n"
                    " <Domain>\n  <Grid Name=\"TimeSeries\" GridType=\"Collection\" CollectionType=\"Temporal\">\n";
  for (size_t s = 0; s < steps; ++s) {
    char time[32];
    std::snprintf(time, sizeof time, "%.17g", out.times[s]);
    xml += "   <Grid Name=\"step_" + std::to_string(s) +
           "\" GridType=\"Uniform\">\n    <Topology TopologyType=\"Triangle\" "
           "NumberOfElements=\"" + cellDims + "\">" + topology + "</Topology>\n    <Geometry name=\"geo\" "
           "GeometryType=\"XYZ\" NumberOfElements=\"" + std::to_string(points) + "\">" + geometryItem +
           "</Geometry>\n    <Time Value=\"" + time + "\"/>\n";
    for (int k = 0; k < 3; ++k)
      xml += "    <Attribute Name=\"v" + std::to_string(k + 1) + "\" Center=\"Cell\"><DataItem ItemType=\"HyperSlab\" "
             "Dimensions=\"" + cellDims + "\"><DataItem NumberType=\"UInt\" Precision=\"4\" Format=\"XML\" "
             "Dimensions=\"3 2\">" + std::to_string(out.rowOf[s]) + " 0 1 1 1 " + cellDims + "</DataItem>" + arrays[k] +
             "</DataItem></Attribute>\n";
    xml += "   </Grid>\n";
  }
  xml += "  </Grid>\n </Domain>\n</Xdmf>\n";
  writeFile(xdmfPath, xml);
}

} // namespace demo
