// SeisSol's free-surface output as a run's surface: one XDMF of every
// time naming triangles, their points and v1, v2, v3 a cell, in HDF5
// datasets or raw binary files, each time's row picked by a hyperslab;
// the speed sampled onto the grid's points a cell at a time, the times
// the XDMF's. Each bad file is refused naming it, the field and the run's
// field, by check and by record alike, nothing written.
#include "InputCheck.h"
#include "LayoutRuns.h"
#include "SurfaceLayer.h"

#include <hdf5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::contains;
using namespace layout_runs;

namespace {
const char* const surfaceTable = "\n[volume]\nsteps = []\n\n[surface]\nformat = \"seissol\"\n"
                                 "speed = \"surface.xdmf\"\n";
// The small run's grid: 12 x 8 points 50 km apart from (-300 km, -150 km).
constexpr int nx = 12, ny = 8;
constexpr double h = 50000, firstX = -300000, firstY = -150000;
const std::vector<double> xdmfTimes = {0, 0.25, 0.75, 1.5, 2.5, 4, 6};

// Triangles over a lattice of (nx + 1) x (ny + 1) points, point (a, b) at
// grid point (a - 0.3, b - 0.2): each square (a, b) the triangles 2 (b nx
// + a), its lower right, holding grid point (a, b), and the next.
constexpr size_t cells = size_t(2 * nx * ny), points = size_t((nx + 1) * (ny + 1));
// The speed of cell c at time t.
double speedOf(size_t c, size_t t)
{
  return 1 + 0.01 * double(c) + 0.1 * double(t);
}

struct Files {
  bool binary = false;
  bool bigEndian = false;
  int valueBytes = 4;               // of v1, v2, v3
  const char* connectType = "UInt"; // 8 bytes, or "Int" of 4
  size_t times = 6;                 // rows of the arrays and grids
  // Edits of the XDMF's text, each (from, to) replaced where first found.
  std::vector<std::pair<std::string, std::string>> edits = {};
  // Then the file cut at the first of this text, where given.
  std::string cutAt = "";
};

std::string numberText(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

template <typename T>
std::string bytesOf(const std::vector<T>& values, bool bigEndian)
{
  std::string bytes(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  if (bigEndian)
    for (size_t at = 0; at < bytes.size(); at += sizeof(T))
      std::reverse(bytes.begin() + long(at), bytes.begin() + long(at + sizeof(T)));
  return bytes;
}

void putDataset(hid_t file, const char* name, hsize_t rows, hsize_t columns, hid_t type, const void* data)
{
  const hsize_t dims[2] = {rows, columns};
  const hid_t space = H5Screate_simple(2, dims, nullptr);
  const hid_t set = H5Dcreate2(file, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  ASSERT_GE(H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, data), 0);
  H5Dclose(set);
  H5Sclose(space);
}

// The arrays and the XDMF, as SeisSol writes them; a raw file padded
// with zeros past its values to a whole 512 bytes.
void writeSurface(const std::string& dir, const Files& f)
{
  std::vector<double> xyz;
  for (int b = 0; b <= ny; ++b)
    for (int a = 0; a <= nx; ++a)
      for (double c : {firstX + (a - 0.3) * h, firstY + (b - 0.2) * h, 0.0})
        xyz.push_back(c);
  std::vector<uint64_t> connect;
  for (int b = 0; b < ny; ++b)
    for (int a = 0; a < nx; ++a) {
      const uint64_t p = uint64_t(b * (nx + 1) + a), q = p + uint64_t(nx + 1);
      for (uint64_t corner : {p, p + 1, q + 1, p, q + 1, q})
        connect.push_back(corner);
    }
  std::vector<double> v[3];
  for (size_t t = 0; t < f.times; ++t)
    for (size_t c = 0; c < cells; ++c)
      for (int k = 0; k < 3; ++k)
        v[k].push_back(speedOf(c, t) * (k == 0 ? 0.36 : k == 1 ? 0.48 : 0.8));
  const std::string cellCount = std::to_string(cells), table = std::to_string(f.times) + " " + cellCount;
  const char* format = f.binary ? "Binary" : "HDF";
  const std::string endian = f.binary ? std::string(" Endian=\"") + (f.bigEndian ? "Big" : "Little") + "\"" : "";
  const auto item = [&](const char* type, int bytes, const std::string& dims, const std::string& name) {
    return std::string("<DataItem NumberType=\"") + type + "\" Precision=\"" + std::to_string(bytes) +
           "\" Format=\"" + format + "\"" + endian + " Dimensions=\"" + dims + "\">" + name + "</DataItem>";
  };
  const bool int32 = std::string(f.connectType) == "Int";
  std::string names[5]; // connect, geometry, v1, v2, v3
  if (f.binary) {
    fs::create_directories(dir + "/surface_cell/mesh0");
    fs::create_directories(dir + "/surface_vertex/mesh0");
    const auto put = [&](const std::string& name, std::string bytes) {
      bytes.resize((bytes.size() / 512 + 1) * 512, '\0');
      std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
    };
    names[0] = "surface_cell/mesh0/connect.bin";
    put(names[0], int32 ? bytesOf(std::vector<int32_t>(connect.begin(), connect.end()), f.bigEndian)
                        : bytesOf(connect, f.bigEndian));
    names[1] = "surface_vertex/mesh0/geometry.bin";
    put(names[1], bytesOf(xyz, f.bigEndian));
    for (int k = 0; k < 3; ++k) {
      names[2 + k] = "surface_cell/mesh0/v" + std::to_string(k + 1) + ".bin";
      put(names[2 + k], f.valueBytes == 8 ? bytesOf(v[k], f.bigEndian)
                                          : bytesOf(std::vector<float>(v[k].begin(), v[k].end()), f.bigEndian));
    }
  } else {
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    const hid_t cell = H5Fcreate((dir + "/surface_cell.h5").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    H5Gclose(H5Gcreate2(cell, "/mesh0", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    putDataset(cell, "/mesh0/connect", cells, 3, H5T_NATIVE_UINT64, connect.data());
    for (int k = 0; k < 3; ++k) {
      const std::string name = "/mesh0/v" + std::to_string(k + 1);
      const std::vector<float> single(v[k].begin(), v[k].end());
      if (f.valueBytes == 8)
        putDataset(cell, name.c_str(), f.times, cells, H5T_NATIVE_DOUBLE, v[k].data());
      else
        putDataset(cell, name.c_str(), f.times, cells, H5T_NATIVE_FLOAT, single.data());
      names[2 + k] = "surface_cell.h5:" + name;
    }
    H5Fclose(cell);
    const hid_t vertex = H5Fcreate((dir + "/surface_vertex.h5").c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    H5Gclose(H5Gcreate2(vertex, "/mesh0", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    putDataset(vertex, "/mesh0/geometry", points, 3, H5T_NATIVE_DOUBLE, xyz.data());
    H5Fclose(vertex);
    names[0] = "surface_cell.h5:/mesh0/connect";
    names[1] = "surface_vertex.h5:/mesh0/geometry";
  }
  std::string xml = "<?xml version=\"1.0\" ?>\n<Xdmf Version=\"2.0\">\n <Domain>\n"
                    "  <Grid Name=\"TimeSeries\" GridType=\"Collection\" CollectionType=\"Temporal\">\n";
  for (size_t t = 0; t < f.times; ++t) {
    xml += "   <Grid Name=\"step_" + std::to_string(t) + "\" GridType=\"Uniform\">\n    <Topology "
           "TopologyType=\"Triangle\" NumberOfElements=\"" + cellCount + "\">" +
           item(f.connectType, int32 ? 4 : 8, cellCount + " 3", names[0]) + "</Topology>\n    <Geometry "
           "GeometryType=\"XYZ\" NumberOfElements=\"" + std::to_string(points) + "\">" +
           item("Float", 8, std::to_string(points) + " 3", names[1]) + "</Geometry>\n    <Time Value=\"" +
           numberText(xdmfTimes[t]) + "\"/>\n";
    for (int k = 0; k < 3; ++k)
      xml += "    <Attribute Name=\"v" + std::to_string(k + 1) + "\" Center=\"Cell\"><DataItem "
             "ItemType=\"HyperSlab\" Dimensions=\"" + cellCount + "\"><DataItem NumberType=\"UInt\" Precision=\"4\" "
             "Format=\"XML\" Dimensions=\"3 2\">" + std::to_string(t) + " 0 1 1 1 " + cellCount + "</DataItem>" +
             item("Float", f.valueBytes, table, names[2 + k]) + "</DataItem></Attribute>\n";
    xml += "   </Grid>\n";
  }
  xml += "  </Grid>\n </Domain>\n</Xdmf>\n";
  xml = testing_support::edited(xml, f.edits);
  if (!f.cutAt.empty())
    xml.resize(xml.find(f.cutAt));
  std::ofstream(dir + "/surface.xdmf", std::ios::trunc) << xml;
}

// The small run with its surface as an XDMF, its times the XDMF's; then
// its run file edited: each (from, to) replaced. Its directory.
std::string seissolDirectory(const char* name, const Files& files, const std::string& extra = "",
                             const std::vector<std::pair<std::string, std::string>>& edits = {})
{
  std::string text = runText(Layout{name}) + surfaceTable + extra;
  text.replace(text.find("time = 0.5\n"), 11, "");
  const std::string dir = suiteDirectory(name);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRunFile(dir));
  writeSurface(dir, files);
  std::ofstream(dir + "/run.toml") << testing_support::edited(text, edits);
  return dir;
}
} // namespace

TEST(SeisSolFiles, TheSpeedIsSampledOntoTheGridACellAtATime)
{
  const struct {
    const char* name;
    Files files;
    const char* extra = "";
    double share = 1; // of the speed: the horizontal's 0.6
    const char* listed = "surface: SeisSol XDMF of 6 times, 192 triangles (the first's) in HDF5 datasets";
  } rows[] = {
    {"HDF5", {}},
    {"HDF5 of 64-bit values", {false, false, 8}},
    {"raw binary, zero-padded", {true, false, 8, "Int"}, "", 1,
     "surface: SeisSol XDMF of 6 times, 192 triangles (the first's) in raw binary files"},
    {"raw binary, big-endian 32-bit", {true, true, 4}, "", 1, "in raw binary files"},
    {"the horizontal speed", {}, "horizontal = true\n", 0.6},
    // A run still going: the file ends inside its seventh grid.
    {"a growing file", {false, false, 4, "UInt", 7, {}, "<Attribute Name=\"v2\" Center=\"Cell\"><DataItem "
                                                        "ItemType=\"HyperSlab\" Dimensions=\"192\"><DataItem "
                                                        "NumberType=\"UInt\" Precision=\"4\" Format=\"XML\" "
                                                        "Dimensions=\"3 2\">6 0"},
     "", 1, "surface: SeisSol XDMF of 6 complete times (a run still going)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const RunDescription run = loadRun(seissolDirectory("read", row.files, row.extra));
    EXPECT_EQ(runFileProblems(run), std::vector<std::string>{});
    ASSERT_EQ(run.steps.size(), 6u);
    for (size_t s = 0; s < run.steps.size(); ++s) {
      EXPECT_DOUBLE_EQ(run.timeOf(s), xdmfTimes[s]);
      const std::vector<float> layer = readSurfaceLayer(run, s);
      ASSERT_EQ(layer.size(), size_t(nx * ny));
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const double expected = row.share * speedOf(size_t(2 * (j * nx + i)), s);
          EXPECT_NEAR(layer[size_t(j * nx + i)], expected, 1e-6 * expected) << "at (" << i << ", " << j << ")";
        }
    }
    bool listed = false;
    for (const std::string& line : fileSetDescriptions(run))
      listed = listed || contains(line, row.listed);
    EXPECT_TRUE(listed) << row.listed;
    // The run written back reads the same.
    EXPECT_EQ(contains(run.text(), "horizontal = true\n"), row.share != 1) << run.text();
  }
}

TEST(SeisSolFiles, BadFilesAreRefusedNamingFileAndField)
{
  const auto edit = [](const std::string& from, const std::string& to) {
    Files f;
    f.edits = {{from, to}};
    return f;
  };
  Files binary;
  binary.binary = true;
  const struct {
    const char* name;
    Files files;
    std::function<void(const std::string&)> damage;
    std::vector<std::string> message;
    std::string extra = "";
  } cases[] = {
    {"not XML", {}, [](const std::string& dir) { std::ofstream(dir + "/surface.xdmf") << "SeisSol\x01 output"; },
     {"surface.speed: step 5: ", "/surface.xdmf: not XML (line 1: "}},
    {"a dataset missing", edit("surface_cell.h5:/mesh0/v2", "surface_cell.h5:/mesh0/v7"), nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Attribute v2: ",
      "/surface_cell.h5:/mesh0/v7: no such dataset"}},
    {"a file missing", binary,
     [](const std::string& dir) { fs::remove(dir + "/surface_vertex/mesh0/geometry.bin"); },
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Geometry: ", "/geometry.bin: no such file"}},
    {"a raw file too short for its dimensions", binary,
     [](const std::string& dir) { fs::resize_file(dir + "/surface_cell/mesh0/v3.bin", 4000); },
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Attribute v3: ",
      "/v3.bin: 4000 bytes, short of the 4608 of its dimensions (1152 values of 4 bytes)"}},
    {"a dataset short of its dimensions", edit("Dimensions=\"6 192\">surface_cell.h5:/mesh0/v1",
                                               "Dimensions=\"9 192\">surface_cell.h5:/mesh0/v1"),
     nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Attribute v1: ",
      "/surface_cell.h5:/mesh0/v1: dimension 1 of 6, short of the XDMF's 9"}},
    {"dimensions that disagree with the topology", edit("Dimensions=\"192 3\"", "Dimensions=\"190 3\""), nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Topology DataItem Dimensions: expected 192 3"}},
    {"times that go backwards", edit("<Time Value=\"0.75\"/>", "<Time Value=\"0.2\"/>"), nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 3, Time Value: 0.2 does not follow Grid 2's 0.25: the times go "
                                 "backwards"}},
    {"quadrilaterals", edit("TopologyType=\"Triangle\"", "TopologyType=\"Quadrilateral\""), nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Topology TopologyType: \"Quadrilateral\": only triangles "
                                 "(\"Triangle\") are read"}},
    {"a component missing", edit("Name=\"v3\"", "Name=\"u3\""), nullptr,
     {"/surface.xdmf: Grid 1, Attribute v3: missing: the velocity's components v1, v2 and v3 are read"}},
    {"a slab of the whole array", edit(">0 0 1 1 1 192<", ">0 0 1 1 6 192<"), nullptr,
     {"/surface.xdmf: Grid 1, Attribute v1, HyperSlab: a count of 6 rows: expected one, the time's"}},
    {"fewer grids than steps", {false, false, 4, "UInt", 5}, nullptr,
     {"surface.speed: step 5: ", "/surface.xdmf: Domain, Grid: 5 grids, for 6 saved steps"}},
    {"a point no triangle names", {},
     [](const std::string& dir) {
       // Triangle 0's first corner, the first value of the connectivity.
       const hid_t file = H5Fopen((dir + "/surface_cell.h5").c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
       const hid_t set = H5Dopen2(file, "/mesh0/connect", H5P_DEFAULT);
       std::vector<uint64_t> connect(cells * 3);
       H5Dread(set, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, connect.data());
       connect[0] = 500;
       H5Dwrite(set, H5T_NATIVE_UINT64, H5S_ALL, H5S_ALL, H5P_DEFAULT, connect.data());
       H5Dclose(set);
       H5Fclose(file);
     },
     {"surface.speed: step 5: ", "/surface.xdmf: Grid 1, Topology: triangle 0 names point 500, not one of the 117 of "
                                 "the Geometry"}},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const std::string dir = seissolDirectory("refused", bad.files, bad.extra);
    if (bad.damage)
      bad.damage(dir);
    layout_runs::expectCheckAndRecordingRefused(dir, bad.message);
  }
}
