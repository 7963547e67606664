// The basin surface made from the mesh read in slabs of layers against the
// one made from the mesh read whole, on a grid fine enough for the bins to
// merge (the large surface-only run's world at 600 x 300 x 80): the same
// triangles over the same bins, and over the grid's bins the same basin.
#include "BasinSurface.h"
#include "DemoData.h"
#include "Grid.h"
#include "InputCheck.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "Scene.h"
#include "TestSupport.h"
#include "VolumeBuffers.h"
#include "VolumeRead.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include <vtkCellArray.h>
#include <vtkFlyingEdges3D.h>
#include <vtkIdList.h>
#include <vtkImageData.h>
#include <vtkMassProperties.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>

namespace {

const CheckedRun& fineRun()
{
  static const CheckedRun checked = [] {
    const std::string text =
      testing_support::edited(testing_support::bytesOf(ONDALUME_SOURCE_DIR "/tools/large-surface-run.toml"),
                              {{"samples = [1500, 750, 200]", "samples = [600, 300, 80]"},
                               {"spacing = 400\n", "spacing = 1000\n"}});
    const std::string dir = testing_support::freshDirectory("slabbed-basin");
    std::ofstream(dir + "/run.toml") << text;
    demo::writeDataset(loadRun(dir));
    return checkRun(loadRun(dir));
  }();
  return checked;
}

Ptr<vtkOndalumeVolumeFileReader> meshReader(const RunDescription& run)
{
  auto reader = Ptr<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(reader, run, run.meshLayout);
  reader->SetSource(run.meshSource());
  reader->SetPooledMemory(false);
  gridRowsInFileOrder(reader);
  return reader;
}

Ptr<vtkFlyingEdges3D> basinContour(const RunDescription& run)
{
  auto contour = Ptr<vtkFlyingEdges3D>::New();
  contour->SetValue(0, run.basinLevel);
  return contour;
}

// The surface of the mesh read in slabs of cells layers of cells.
vtkSmartPointer<vtkPolyDataAlgorithm> slabbed(const RunDescription& run, const FrameSize& frame, int cells,
                                              const double* bounds = nullptr)
{
  auto surface = newSlabbedBasinSurface(meshReader(run), basinContour(run), run, frame, cells, bounds);
  surface->Update();
  return surface;
}

double areaOf(vtkPolyData* surface)
{
  auto mass = Ptr<vtkMassProperties>::New();
  mass->SetInputData(surface);
  mass->Update();
  return mass->GetSurfaceArea();
}

// Over the whole contour's bounds the bins are those of the mesh
// contoured whole, and every slab height gives its very points and
// triangles: a triangle missing or twice where slabs meet, or a seam's
// point apart, changes them. The mesh is read once, its slabs in memory of
// their own or in a volume's of the pool, reused.
TEST(SlabbedBasin, OverTheWholeContoursBinsEverySlabHeightGivesItsTriangles)
{
  const RunDescription& run = fineRun().run;
  const FrameSize frame = defaultFrameSize;
  ASSERT_GT(basinBins(run, frame).across, 0) << "a grid whose bins merge";
  auto contour = basinContour(run);
  contour->SetInputConnection(meshReader(run)->GetOutputPort());
  auto whole = newBasinSurface(contour, run, frame);
  whole->Update();
  vtkPolyData* expected = whole->GetOutput();
  ASSERT_GT(expected->GetNumberOfPolys(), 1000);
  double bounds[6];
  contour->GetOutput()->GetBounds(bounds);

  const int blocksBefore = volumeBlocksAllocated();
  for (const int cells : {1, 3, 10, 39, 100}) {
    SCOPED_TRACE(std::to_string(cells) + " layers of cells a slab");
    auto reader = meshReader(run);
    reader->SetPooledMemory(cells % 2 == 1); // in a volume's memory of the pool, or of their own
    auto surface = newSlabbedBasinSurface(reader, basinContour(run), run, frame, cells, bounds);
    surface->Update();
    vtkPolyData* got = surface->GetOutput();
    EXPECT_EQ(reader->FilesRead().size(), 1u);
    ASSERT_EQ(got->GetNumberOfPoints(), expected->GetNumberOfPoints());
    ASSERT_EQ(got->GetNumberOfPolys(), expected->GetNumberOfPolys());
    for (vtkIdType p = 0; p < got->GetNumberOfPoints(); ++p) {
      double a[3], b[3];
      got->GetPoint(p, a);
      expected->GetPoint(p, b);
      ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "point " << p;
    }
    auto a = Ptr<vtkIdList>::New(), b = Ptr<vtkIdList>::New();
    for (vtkIdType c = 0; c < got->GetNumberOfPolys(); ++c) {
      got->GetPolys()->GetCellAtId(c, a);
      expected->GetPolys()->GetCellAtId(c, b);
      ASSERT_TRUE(a->GetId(0) == b->GetId(0) && a->GetId(1) == b->GetId(1) && a->GetId(2) == b->GetId(2))
        << "triangle " << c;
    }
  }
  EXPECT_EQ(volumeBlocksAllocated() - blocksBefore, 1) << "the pool's volume taken once and reused";
}

// Over the grid's bins, as a mesh larger than its budget is made, the
// surface is the same basin: its bounds within a bin, its area within a
// percent (bins placed otherwise merge the contour a little otherwise),
// and its picture at least 40 dB from the whole mesh's.
TEST(SlabbedBasin, OverTheGridsBinsTheSurfaceIsTheSameBasin)
{
  const CheckedRun& checked = fineRun();
  const RunDescription& run = checked.run;
  const ScenePtr scene = buildScene(checked);
  Scene& s = *scene;
  EXPECT_EQ(meshSlabCells(run, s.frame), 0) << "a mesh within the budget is read whole";
  s.basinSurface->Update();
  vtkPolyData* whole = s.basinSurface->GetOutput();
  double wholeBounds[6];
  whole->GetBounds(wholeBounds);
  const double wholeArea = areaOf(whole);
  // The basins from the side, their floors lit, as they turn in the movies.
  s.mainRenderer->AddActor(s.basinActor);
  s.mainCamera->Elevation(-60);
  s.mainCamera->OrthogonalizeViewUp();
  s.mainRenderer->ResetCamera();
  s.renderWindow->Render();
  const testing_support::Picture wholePicture = testing_support::grabWindow(s.renderWindow);

  const BasinBins bins = basinBins(run, s.frame);
  for (const int cells : {4, 79}) {
    SCOPED_TRACE(std::to_string(cells) + " layers of cells a slab");
    const auto surface = slabbed(run, s.frame, cells);
    vtkPolyData* got = surface->GetOutput();
    double bounds[6];
    got->GetBounds(bounds);
    for (int i = 0; i < 6; ++i)
      EXPECT_NEAR(bounds[i], wholeBounds[i], i < 4 ? bins.across : bins.depth) << "bound " << i;
    EXPECT_NEAR(areaOf(got), wholeArea, 0.01 * wholeArea);
    s.basinMapper->SetInputConnection(surface->GetOutputPort());
    s.renderWindow->Render();
    const double psnr = testing_support::psnr(testing_support::grabWindow(s.renderWindow), wholePicture);
    EXPECT_GE(psnr, 40);
    EXPECT_LT(psnr, 1000) << "the basin drawn was not the slabs'";
  }
}

// The slabs cover the mesh from the bottom layer to the top, each sharing
// its top layer with the next one's bottom and holding the volume's own
// values; the samples that are not finite are counted once for the whole
// mesh, those of a shared layer too; a mesh too short for its last slab
// is refused naming its file.
TEST(SlabbedBasin, SlabsCoverTheMeshOnceAndItsReadProblemsAreTheWholeVolumes)
{
  const std::string dir = testing_support::freshDirectory("slabbed-small");
  std::ofstream(dir + "/run.toml") << smallRun;
  demo::writeDataset(loadRunFile(dir));
  const RunDescription run = loadRun(dir);
  const std::string path = run.meshSource().files[0], bytes = testing_support::bytesOf(path);
  const size_t layer = 12 * 8;
  std::string nan = bytes;
  for (const size_t sample : {size_t(7), layer * 2 + 1, layer * 2 + 2, layer * 4 + 3})
    nan.replace(sample * 4, 4, std::string("\x00\x00\xc0\x7f", 4)); // a little-endian NaN
  std::ofstream(path, std::ios::binary | std::ios::trunc) << nan;
  const VolumeShape shape{12, 8, 5, true};
  std::vector<float> whole(size_t(shape.samples()));
  std::string error;
  size_t nonFinite = 0;
  ASSERT_TRUE(readVolume(run.meshSource(), shape, whole.data(), error, nonFinite)) << error;

  for (const int cells : {1, 2, 3, 4, 9}) {
    SCOPED_TRACE(std::to_string(cells) + " layers of cells a slab");
    auto reader = meshReader(run);
    std::vector<std::pair<int, int>> slabs;
    EXPECT_TRUE(reader->ReadInSlabs(cells, [&](vtkImageData* slab) {
      const int* e = slab->GetExtent();
      EXPECT_TRUE(e[0] == 0 && e[1] == 11 && e[2] == 0 && e[3] == 7);
      slabs.emplace_back(e[4], e[5]);
      const void* values = slab->GetPointData()->GetScalars()->GetVoidPointer(0);
      EXPECT_EQ(std::memcmp(values, whole.data() + layer * size_t(e[4]), layer * size_t(e[5] - e[4] + 1) * 4), 0);
    }));
    ASSERT_FALSE(slabs.empty());
    EXPECT_EQ(slabs.front().first, 0);
    EXPECT_EQ(slabs.back().second, 4);
    for (size_t i = 0; i < slabs.size(); ++i) {
      EXPECT_EQ(slabs[i].second - slabs[i].first, i + 1 < slabs.size() ? cells : std::min(cells, 4 - slabs[i].first));
      if (i > 0) {
        EXPECT_EQ(slabs[i].first, slabs[i - 1].second) << "slab " << i;
      }
    }
    EXPECT_EQ(reader->FilesRead().size(), 1u);
    EXPECT_EQ(reader->TakeFailure(), "");
    EXPECT_EQ(reader->TakeWarnings(), std::vector<std::string>{path + ": 4 of 480 values are NaN or infinite"});
  }

  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, layer * 4 * 4);
  auto reader = meshReader(run);
  int taken = 0;
  EXPECT_FALSE(reader->ReadInSlabs(2, [&](vtkImageData*) { ++taken; }));
  EXPECT_EQ(taken, 1) << "the first slab, whole";
  EXPECT_TRUE(testing_support::contains(reader->TakeFailure(), path));
}

// Which meshes are read in slabs, and in slabs of how many layers: those
// past the budget, in slabs of half of it, where the bins merge.
TEST(SlabbedBasin, MeshesPastTheBudgetAreReadInSlabsOfHalfOfIt)
{
  RunDescription demo = defaultRun("");
  const auto sized = [&demo](int nx, int ny, int nz, double spacing) {
    RunDescription run = demo;
    run.samples[0] = nx;
    run.samples[1] = ny;
    run.samples[2] = nz;
    run.spacing = spacing;
    return run;
  };
  const struct {
    RunDescription run;
    FrameSize frame;
    int cells;
    long long held; // bytes of the mesh held at once
  } cases[] = {
    {demo, defaultFrameSize, 0, 112500000},                          // whole
    {sized(1500, 750, 200, 400), defaultFrameSize, 28, 261000000},   // 900 MB, 4.5 MB a layer
    {sized(3000, 1500, 400, 200), defaultFrameSize, 6, 252000000},   // 7.2 GB, 18 MB a layer
    {sized(3000, 1500, 400, 200), {16000, 12000}, 0, 7200000000},    // bins finer than the grid
    {sized(1500, 750, 59, 400), defaultFrameSize, 0, 265500000},     // within 256 MiB
    {sized(1500, 750, 60, 400), defaultFrameSize, 28, 261000000},    // past it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.run.samples[0]) + " x " + std::to_string(c.run.samples[1]) + " x " +
                 std::to_string(c.run.samples[2]) + " at " + std::to_string(c.frame.height));
    EXPECT_EQ(meshSlabCells(c.run, c.frame), c.cells);
    EXPECT_EQ(meshReadBytes(c.run, c.frame), c.held);
  }
}

} // namespace
