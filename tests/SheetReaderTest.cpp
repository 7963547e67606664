// The scene's readers of the speed: the sheet's reader reads the planes it
// shows from the files, a whole volume only for a sweep, and reads ahead;
// the volume reader, reading ahead, gives each layout's volumes as they are
// read alone.
#include "Grid.h"
#include "LayoutRuns.h"
#include "SectionRuns.h"
#include "SurfaceRuns.h"
#include "vtkOndalumeSheetReader.h"
#include "vtkOndalumeSliceGeometryFilter.h"
#include "vtkOndalumeVolumeFileReader.h"
#include "VolumeRead.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <vtkFloatArray.h>
#include <vtkImageData.h>
#include <vtkPointData.h>

using namespace layout_runs;

namespace {

// The plain layout, in a directory of this test's own.
const Layout readerPlain{"reader-plain"};

// A sheet's reader following a volume reader of the run's speed, and the
// sheet that names its plane.
struct SheetRig {
  explicit SheetRig(const RunDescription& run)
  {
    applyVolumeLayout(volume, run, run.speedLayout);
    gridRowsInFileOrder(volume);
    sheet->SetVolumeReader(volume);
    slice->SetInputConnection(sheet->GetOutputPort());
    sheet->SetSlice(slice);
  }
  vtkSmartPointer<vtkOndalumeVolumeFileReader> volume = vtkSmartPointer<vtkOndalumeVolumeFileReader>::New();
  vtkSmartPointer<vtkOndalumeSheetReader> sheet = vtkSmartPointer<vtkOndalumeSheetReader>::New();
  vtkSmartPointer<vtkOndalumeSliceGeometryFilter> slice = vtkSmartPointer<vtkOndalumeSliceGeometryFilter>::New();
  // The values of the plane the sheet shows now.
  std::vector<float> shown() const
  {
    slice->Update();
    auto* values = vtkFloatArray::SafeDownCast(sheet->GetOutput()->GetPointData()->GetScalars());
    return std::vector<float>(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  }
};

// The sheet's reader reads the plane it shows from the files; a second
// plane of the same volume (a sweep) has the whole volume read once and
// the planes taken from it; a plane of the next volume is read alone
// again and the whole volume let go. Each plane is placed where it lies.
TEST(SheetReader, ReadsThePlaneShownAndTheWholeVolumeOnlyForASweep)
{
  const RunDescription run = written(readerPlain);
  const std::vector<std::vector<float>> volumes = volumesOf(run);
  const SheetRig rig(run);
  vtkOndalumeVolumeFileReader* volume = rig.volume;
  vtkOndalumeSheetReader* sheet = rig.sheet;
  vtkOndalumeSliceGeometryFilter* slice = rig.slice;
  const auto origin = [&] { return std::vector<double>(sheet->GetOutput()->GetOrigin(), sheet->GetOutput()->GetOrigin() + 3); };

  volume->SetSource(run.speedSource(0));
  slice->SetExtent(0, 11, 0, 7, 4, 4);
  EXPECT_TRUE(rig.shown() == surfaceOf(volumes[1]));
  EXPECT_EQ(origin(), (std::vector<double>{-300000, -150000, -40000 + 4 * 50000.0}));
  double bounds[6];
  slice->GetOutput()->GetBounds(bounds);
  EXPECT_EQ(std::vector<double>(bounds, bounds + 6),
            (std::vector<double>{-300000, 250000, -150000, 200000, 160000, 160000}));
  EXPECT_EQ(sheet->PlanesRead().size(), 1u);
  EXPECT_TRUE(volume->FilesRead().empty()) << "no whole volume for one plane";

  // A sweep down the layers: one whole read, then copies.
  for (int layer = 3; layer >= 0; --layer) {
    slice->SetExtent(0, 11, 0, 7, layer, layer);
    const std::vector<float> expected(volumes[1].begin() + layer * 96, volumes[1].begin() + (layer + 1) * 96);
    EXPECT_TRUE(rig.shown() == expected) << "layer " << layer;
  }
  EXPECT_EQ(volume->FilesRead().size(), 1u);
  EXPECT_EQ(sheet->PlanesRead().size(), 1u);
  EXPECT_NE(volume->HeldVolume(), nullptr);

  // The next step: its wall alone, the whole volume given back.
  volume->SetSource(run.speedSource(1));
  slice->SetExtent(7, 7, 0, 7, 0, 4);
  EXPECT_TRUE(rig.shown() == wallOf(volumes[2], 7));
  EXPECT_EQ(origin(), (std::vector<double>{-300000 + 7 * 50000.0, -150000, -40000}));
  EXPECT_EQ(volume->FilesRead().size(), 1u);
  EXPECT_EQ(sheet->PlanesRead().size(), 2u);
  EXPECT_EQ(volume->HeldVolume(), nullptr);
  EXPECT_EQ(volume->GetOutput()->GetPointData()->GetScalars(), nullptr) << "the volume's memory kept";
  EXPECT_EQ(sheet->TakeFailure(), "");
}

// A part of a plane (a sheet cut to a rectangle) is the part of the plane
// read: from the files, read ahead, and from a volume held for a sweep.
TEST(SheetReader, APartOfAPlaneIsThatPartOfThePlaneRead)
{
  const RunDescription run = written(readerPlain);
  const std::vector<std::vector<float>> volumes = volumesOf(run);
  const SheetRig rig(run);
  // Columns 2 to 9 and rows 1 to 5 of a layer; rows 3 to 6 and layers 1 to
  // 3 of a wall.
  const auto layerPart = [](const std::vector<float>& volume, int layer) {
    std::vector<float> part;
    for (int j = 1; j <= 5; ++j)
      for (int i = 2; i <= 9; ++i)
        part.push_back(volume[size_t((layer * 8 + j) * 12 + i)]);
    return part;
  };
  const auto wallPart = [](const std::vector<float>& volume, int column) {
    std::vector<float> part;
    for (int k = 1; k <= 3; ++k)
      for (int j = 3; j <= 6; ++j)
        part.push_back(volume[size_t((k * 8 + j) * 12 + column)]);
    return part;
  };
  const size_t steps = run.steps.size();
  ASSERT_GE(steps, 2u);
  for (size_t step = 0; step < steps; ++step) {
    rig.volume->SetSource(run.speedSource(step));
    if (step + 1 < steps)
      rig.sheet->SetNextSourceHint(run.speedSource(step + 1)); // the next step's part read ahead
    rig.slice->SetExtent(2, 9, 1, 5, 4, 4);
    EXPECT_TRUE(rig.shown() == layerPart(volumes[step + 1], 4)) << "step " << step;
    rig.slice->SetExtent(2, 9, 1, 5, 2, 2); // a sweep: from the volume held
    EXPECT_TRUE(rig.shown() == layerPart(volumes[step + 1], 2)) << "step " << step;
  }
  rig.volume->SetSource(run.speedSource(0));
  rig.slice->SetExtent(6, 6, 3, 6, 1, 3);
  EXPECT_TRUE(rig.shown() == wallPart(volumes[1], 6));
  EXPECT_EQ(rig.sheet->TakeFailure(), "");
}

// A volume larger than the sweep's budget is never held: a sweep down its
// layers reads each layer alone, the walls a push names are read together
// (each taken once), a wall it does not name alone; every plane the same
// values as the whole volume's.
TEST(SheetReader, AVolumeTooLargeToHoldIsSweptPlaneByPlane)
{
  const RunDescription run = written(readerPlain);
  const std::vector<std::vector<float>> volumes = volumesOf(run);
  const SheetRig rig(run);
  vtkOndalumeVolumeFileReader* volume = rig.volume;
  vtkOndalumeSheetReader* sheet = rig.sheet;
  vtkOndalumeSliceGeometryFilter* slice = rig.slice;
  sheet->SetSweepVolumeBudget(4 * 12 * 8 * 5 - 1);

  volume->SetSource(run.speedSource(0));
  for (int layer = 4; layer >= 0; --layer) {
    slice->SetExtent(0, 11, 0, 7, layer, layer);
    const std::vector<float> expected(volumes[1].begin() + layer * 96, volumes[1].begin() + (layer + 1) * 96);
    EXPECT_TRUE(rig.shown() == expected) << "layer " << layer;
    EXPECT_EQ(sheet->PlanesRead().size(), size_t(5 - layer)) << "layer " << layer;
  }
  // The first named wall reads those after it with it; a wall taken
  // already is read again.
  const struct {
    int wall;
    bool read;
  } walls[] = {{0, true}, {3, false}, {5, true}, {7, false}, {11, false}, {3, true}};
  sheet->SetSweepWalls({0, 3, 7, 11});
  for (const auto& w : walls) {
    const long long before = volumeBytesRead();
    slice->SetExtent(w.wall, w.wall, 0, 7, 0, 4);
    EXPECT_TRUE(rig.shown() == wallOf(volumes[1], w.wall)) << "wall " << w.wall;
    EXPECT_EQ(sheet->PlanesRead().back().index, w.wall);
    EXPECT_EQ(volumeBytesRead() > before, w.read) << "wall " << w.wall;
  }
  sheet->SetSweepWalls({});
  volume->SetSource(run.speedSource(1));
  slice->SetExtent(3, 3, 0, 7, 0, 4);
  EXPECT_TRUE(rig.shown() == wallOf(volumes[2], 3)) << "the next step's wall";
  EXPECT_TRUE(volume->FilesRead().empty()) << "a whole volume read";
  EXPECT_EQ(volume->HeldVolume(), nullptr);
  EXPECT_EQ(sheet->TakeFailure(), "");
}

// Walls read in one pass through slabs of layers (of one layer, of two
// with a shorter last, of the whole) are the walls read alone, in either
// row order; an unsaved volume is refused with every wall zeroed.
TEST(VolumeReader, WallsReadInOnePassAreTheWallsReadAlone)
{
  const RunDescription run = written(readerPlain);
  const std::vector<int> columns = {11, 0, 4, 5};
  for (const bool lowerLeft : {true, false})
    for (const size_t slabBytes : {size_t(1), size_t(2 * 4 * 12 * 8), size_t(1) << 20}) {
      SCOPED_TRACE(std::to_string(slabBytes) + (lowerLeft ? " bytes a slab, lower left" : " bytes a slab, upper left"));
      const VolumeShape shape{12, 8, 5, lowerLeft};
      std::vector<std::vector<float>> walls(columns.size(), std::vector<float>(8 * 5, -1));
      std::vector<float*> into;
      for (auto& wall : walls)
        into.push_back(wall.data());
      std::string error;
      std::vector<size_t> nonFinite;
      ASSERT_TRUE(readVolumeWalls(run.speedSource(2), shape, columns, into, error, nonFinite, slabBytes)) << error;
      ASSERT_EQ(nonFinite.size(), columns.size());
      for (size_t c = 0; c < columns.size(); ++c) {
        std::vector<float> alone(8 * 5);
        size_t aloneNonFinite = 0;
        ASSERT_TRUE(readVolumeWall(run.speedSource(2), shape, columns[c], alone.data(), error, aloneNonFinite));
        EXPECT_TRUE(walls[c] == alone) << "wall " << columns[c];
        EXPECT_EQ(nonFinite[c], aloneNonFinite) << "wall " << columns[c];
      }
    }
  VolumeSource unsaved = run.speedSource(2);
  unsaved.unsaved = "the run saves no volume of this step";
  std::vector<float> wall(8 * 5, -1);
  std::string error;
  std::vector<size_t> nonFinite;
  EXPECT_FALSE(readVolumeWalls(unsaved, {12, 8, 5, true}, {3}, {wall.data()}, error, nonFinite));
  EXPECT_EQ(error, unsaved.unsaved);
  EXPECT_TRUE(std::all_of(wall.begin(), wall.end(), [](float v) { return v == 0; }));
}

// With the next step named, each plane read is followed by the same plane
// of that step on a second thread. Whatever the guess, the update shows
// the plane asked for: the next step's, another step's, another plane, or
// after a guess of a file that is not there.
TEST(SheetReader, PlanesReadAheadAreTheOnesAskedForOrLeft)
{
  const RunDescription run = written(readerPlain);
  ASSERT_GE(run.steps.size(), 4u);
  const std::vector<std::vector<float>> volumes = volumesOf(run);
  const SheetRig rig(run);
  vtkOndalumeVolumeFileReader* volume = rig.volume;
  vtkOndalumeSheetReader* sheet = rig.sheet;
  vtkOndalumeSliceGeometryFilter* slice = rig.slice;
  const auto show = [&](size_t step, size_t next, int wall) {
    volume->SetSource(run.speedSource(step));
    sheet->SetNextSourceHint(next < run.steps.size() ? run.speedSource(next) : VolumeSource());
    slice->SetExtent(wall, wall, 0, 7, 0, 4);
    slice->Update();
    auto* values = vtkFloatArray::SafeDownCast(sheet->GetOutput()->GetPointData()->GetScalars());
    return std::vector<float>(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  };
  EXPECT_TRUE(show(0, 1, 3) == wallOf(volumes[1], 3));
  EXPECT_TRUE(show(1, 2, 3) == wallOf(volumes[2], 3)) << "the step read ahead";
  EXPECT_TRUE(show(3, 0, 3) == wallOf(volumes[4], 3)) << "another step than the one read ahead";
  EXPECT_TRUE(show(0, 1, 5) == wallOf(volumes[1], 5)) << "the step read ahead, another wall";

  VolumeSource missing = run.speedSource(2);
  missing.files[0] += ".missing";
  volume->SetSource(run.speedSource(1));
  sheet->SetNextSourceHint(missing);
  slice->Modified();
  slice->Update();
  EXPECT_TRUE(show(2, 99, 5) == wallOf(volumes[3], 5)) << "after a guess of no file";
  EXPECT_EQ(sheet->TakeFailure(), "") << "a wrong guess is no failure";
  EXPECT_EQ(sheet->PlanesRead().size(), 6u) << "the planes shown, each logged once";
}

// A step whose surface is saved on its own: the top layer is read from
// the surface's files, even with the whole volume held for a sweep, and
// read ahead from the next step's; the layers below come from the volume.
TEST(SheetReader, ASurfaceSavedOnItsOwnIsReadFromItsFiles)
{
  std::vector<std::vector<float>> volumes;
  const RunDescription run = surface_runs::withSurface("reader-surface", "speed = \"s_{step}\"\n", volumes);
  const SheetRig rig(run);
  const auto shown = [&](int layer) {
    rig.slice->SetExtent(0, 11, 0, 7, layer, layer);
    rig.slice->Update();
    auto* values = vtkFloatArray::SafeDownCast(rig.sheet->GetOutput()->GetPointData()->GetScalars());
    return std::vector<float>(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  };
  const auto surface = [&](size_t step) {
    std::vector<float> layer;
    for (int j = 0; j < 8; ++j)
      for (int i = 0; i < 12; ++i)
        layer.push_back(surface_runs::surfaceValue(volumes[step + 1], i, j));
    return layer;
  };
  rig.volume->SetSource(stepSource(run, 0));
  rig.sheet->SetNextSourceHint(stepSource(run, 1));
  EXPECT_TRUE(shown(4) == surface(0));
  const std::vector<float> below(volumes[1].begin() + 3 * 96, volumes[1].begin() + 4 * 96);
  EXPECT_TRUE(shown(3) == below) << "a layer below, from the volume";
  ASSERT_NE(rig.volume->HeldVolume(), nullptr);
  EXPECT_TRUE(shown(4) == surface(0)) << "the top layer not taken from the volume held";
  rig.volume->SetSource(stepSource(run, 1));
  EXPECT_TRUE(shown(4) == surface(1)) << "the next step's, read ahead";
  EXPECT_EQ(rig.sheet->TakeFailure(), "");
}

// A step whose wall at a column is saved as a section: that wall is read
// from the section's files, even with the whole volume held for a sweep,
// and read ahead from the next step's; a wall elsewhere comes from the
// volume.
TEST(SheetReader, ASectionSavedOnItsOwnIsReadFromItsFiles)
{
  std::vector<std::vector<float>> volumes;
  const RunDescription run =
    section_runs::withSections("reader-section", "[[sections]]\nx_index = 6\nspeed = \"w_{step}\"\n", volumes);
  const SheetRig rig(run);
  const auto shown = [&](int column) {
    rig.slice->SetExtent(column, column, 0, 7, 0, 4);
    rig.slice->Update();
    auto* values = vtkFloatArray::SafeDownCast(rig.sheet->GetOutput()->GetPointData()->GetScalars());
    return std::vector<float>(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  };
  const auto section = [&](size_t step) {
    std::vector<float> wall;
    for (int k = 0; k < 5; ++k)
      for (int j = 0; j < 8; ++j)
        wall.push_back(section_runs::sectionValue(volumes[step + 1], 6, j, k));
    return wall;
  };
  rig.volume->SetSource(stepSource(run, 0));
  rig.sheet->SetNextSourceHint(stepSource(run, 1));
  EXPECT_TRUE(shown(6) == section(0));
  EXPECT_TRUE(shown(3) == wallOf(volumes[1], 3)) << "a wall elsewhere, from the volume";
  ASSERT_NE(rig.volume->HeldVolume(), nullptr);
  EXPECT_TRUE(shown(6) == section(0)) << "the section not taken from the volume held";
  rig.volume->SetSource(stepSource(run, 1));
  EXPECT_TRUE(shown(6) == section(1)) << "the next step's, read ahead";
  EXPECT_EQ(rig.sheet->TakeFailure(), "");
}

// The mesh and every step's speed as the scene reads them: in order, each
// next step named as the one to read ahead.
std::vector<std::vector<float>> readerVolumesOf(const RunDescription& run)
{
  auto reader = vtkSmartPointer<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(reader, run, run.speedLayout);
  gridRowsInFileOrder(reader);
  std::vector<std::vector<float>> volumes;
  const auto take = [&] {
    reader->Update();
    EXPECT_EQ(reader->TakeFailure(), "");
    vtkFloatArray* values = vtkFloatArray::SafeDownCast(reader->GetOutput()->GetPointData()->GetScalars());
    volumes.emplace_back(values->GetPointer(0), values->GetPointer(0) + values->GetNumberOfValues());
  };
  reader->SetSource(run.meshSource());
  take();
  for (size_t i = 0; i < run.steps.size(); ++i) {
    reader->SetSource(run.speedSource(i));
    reader->SetNextSourceHint(i + 1 < run.steps.size() ? run.speedSource(i + 1) : VolumeSource());
    take();
  }
  return volumes;
}

// Reading ahead takes the next volume of a file of several, and the
// components of a step, as a volume read alone.
TEST(VolumeReader, ReadsAheadEveryLayoutAsReadAlone)
{
  const Layout layouts[] = {
    readerPlain,
    {"reader-three-steps-a-file", "type = \"float64\"\nrecords = \"fortran\"\n", "", "[speed]\nsteps_per_file = 3\n"},
    {"reader-components", "", "velocity = [\"vx_{step}.bin\", \"vy_{step}.bin\", \"vz_{step}.bin\"]\n",
     "[speed]\nsteps_per_file = 2\n"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const RunDescription run = written(layout);
    const std::vector<std::vector<float>> alone = volumesOf(run), read = readerVolumesOf(run);
    ASSERT_EQ(read.size(), alone.size());
    for (size_t v = 0; v < read.size(); ++v)
      EXPECT_TRUE(read[v] == alone[v]) << "volume " << v;
  }
}

} // namespace
