// The scene after "Start": objects, settings and the first picture.
#include "BasinSurface.h"
#include "BuiltInRun.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "MovieNeeds.h"
#include "RunFile.h"
#include "Grid.h"
#include "vtkOndalumeLegendBar.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"
#include "VolumeBuffers.h"
#include "vtkOndalumeRenderer.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include <vtkCoordinate.h>
#include <vtkImageData.h>
#include <vtkLookupTable.h>
#include <vtkMatrix4x4.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPolyDataMapper.h>
#include <vtkProperty.h>
#include <vtkProperty2D.h>
#include <vtkPropCollection.h>
#include <vtkRendererCollection.h>
#include <vtkTextProperty.h>
#include <vtkTexture.h>
#include <vtkUnsignedCharArray.h>

using testing_support::Picture;

namespace {

class SceneTest : public ::testing::Test {
protected:
  void SetUp() override { scene_ = buildScene(testing_support::demoDataDir()); }
  Scene& scene() const { return *scene_; }
  Picture grabWindow() const { return testing_support::grabWindow(scene_->renderWindow); }
  ScenePtr scene_;
};

std::array<double, 3> transformed(vtkProp3D* actor, double x, double y, double z)
{
  double in[4] = {x, y, z, 1}, out[4];
  actor->GetMatrix()->MultiplyPoint(in, out);
  return {out[0], out[1], out[2]};
}

TEST_F(SceneTest, BorderIsPlacedByItsTransform)
{
  const struct {
    double in[3], out[3];
  } cases[] = {
    {{0, 0, 0}, {-209000, 92000, 0}},
    {{1000, 0, 0}, {-209000, 92846.1, 0}},
    {{0, 1000, 0}, {-208183, 92000, 0}},
    {{0, 0, 10}, {-209000, 92000, -10}},
  };
  for (const auto& c : cases) {
    const auto p = transformed(scene().borderActor, c.in[0], c.in[1], c.in[2]);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p[i], c.out[i], 1e-6) << "point (" << c.in[0] << ", " << c.in[1] << ", " << c.in[2] << ")";
  }
}

TEST_F(SceneTest, SpeedScaleIsLogarithmicFromBlueToRed)
{
  vtkLookupTable* lut = scene().speedLut;
  EXPECT_EQ(lut->GetNumberOfTableValues(), 256);
  EXPECT_EQ(lut->GetScale(), VTK_SCALE_LOG10);
  double rgb[3];
  for (double low : {1e-7, 1e-9, 0.0, -1.0}) {
    lut->GetColor(low, rgb);
    EXPECT_LT(rgb[0], 0.01) << low;
    EXPECT_NEAR(rgb[2], 1, 1e-6) << low;
  }
  for (double high : {3.1192195, 10.0}) {
    lut->GetColor(high, rgb);
    EXPECT_NEAR(rgb[0], 1, 1e-6);
    EXPECT_LT(rgb[2], 0.01);
  }
  // The geometric middle of the range is half way round the hue ramp.
  lut->GetColor(std::sqrt(1e-7 * 3.1192195), rgb);
  EXPECT_GT(rgb[1], 0.9) << "green near the logarithmic middle";
}

TEST_F(SceneTest, TimeBarStartsWhite)
{
  vtkLookupTable* lut = scene().timeLut;
  ASSERT_EQ(lut->GetNumberOfTableValues(), 220);
  EXPECT_EQ(lut->GetTableRange()[0], 0);
  EXPECT_EQ(lut->GetTableRange()[1], 220);
  for (int i = 0; i < 220; ++i) {
    const double* v = lut->GetTableValue(i);
    EXPECT_TRUE(v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1) << "entry " << i;
  }
  EXPECT_EQ(scene().timeBar->GetNumberOfLabels(), 11);
}

TEST_F(SceneTest, SlicesAndOutlinesCoverTheGrid)
{
  Scene& sc = scene();
  sc.speedReader->SetFileName(sc.timeStepFile(10).c_str());
  const struct {
    vtkAlgorithm* filter;
    double bounds[6];
  } cases[] = {
    {sc.surfaceSlice, {-300000, 299200, -150000, 149200, 39200, 39200}},
    {sc.sectionSlice, {-300000, -300000, -150000, 149200, -40000, 39200}},
    {sc.volumeOutline, {-300000, 299200, -150000, 149200, -40000, 39200}},
    {sc.sectionOutline, {-300000, -300000, -150000, 149200, -40000, 39200}},
  };
  for (const auto& c : cases) {
    c.filter->Update();
    double b[6];
    vtkPolyData::SafeDownCast(c.filter->GetOutputDataObject(0))->GetBounds(b);
    for (int i = 0; i < 6; ++i)
      EXPECT_DOUBLE_EQ(b[i], c.bounds[i]) << c.filter->GetClassName() << " bound " << i;
  }
}

// The mesh is read once and let go, with the full contour, once the basin
// surface is made: the surface keeps a fraction of the contour's triangles
// over the same bounds, give or take a bin. The sheets then read planes of
// the time steps, not volumes: no volume's memory is taken for them.
TEST_F(SceneTest, MeshIsReadOnceAndLetGoAndTheSheetsReadPlanes)
{
  Scene& sc = scene();
  const size_t readsBefore = sc.meshReader->FilesRead().size();
  sc.basinSurface->Update();
  sc.volumeOutline->Update();
  sc.basinSurface->Update();
  EXPECT_EQ(sc.meshReader->FilesRead().size() - readsBefore, 1u) << "the mesh was read again";
  EXPECT_EQ(sc.meshReader->GetOutput()->GetPointData()->GetScalars(), nullptr) << "the mesh's volume kept";
  EXPECT_EQ(sc.basinContour->GetOutput()->GetNumberOfPoints(), 0) << "the full contour kept";

  // The same contour made apart, for comparison.
  auto mesh = Ptr<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(mesh, sc.run, sc.run.meshLayout);
  mesh->SetSource(sc.run.meshSource());
  gridRowsInFileOrder(mesh);
  auto contour = Ptr<vtkFlyingEdges3D>::New();
  contour->SetInputConnection(mesh->GetOutputPort());
  contour->SetValue(0, sc.run.basinLevel);
  contour->Update();
  vtkPolyData* drawn = sc.basinSurface->GetOutput();
  const vtkIdType full = contour->GetOutput()->GetNumberOfPolys();
  EXPECT_GT(drawn->GetNumberOfPolys(), full / 30);
  EXPECT_LT(drawn->GetNumberOfPolys(), full / 8);
  double fullBounds[6], drawnBounds[6];
  contour->GetOutput()->GetBounds(fullBounds);
  drawn->GetBounds(drawnBounds);
  const BasinBins bins = basinBins(sc.run, sc.frame);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(drawnBounds[i], fullBounds[i], i < 4 ? bins.across : bins.depth) << "bound " << i;

  const int blocksBefore = volumeBlocksAllocated();
  for (int step : {10, 20, 30}) {
    sc.speedReader->SetFileName(sc.timeStepFile(step).c_str());
    sc.surfaceSlice->Update();
    sc.sectionSlice->Update();
  }
  EXPECT_TRUE(sc.speedReader->FilesRead().empty()) << "a whole time step read for its planes";
  EXPECT_EQ(volumeBlocksAllocated(), blocksBefore);
}

// The large run that saves the surface alone (tools/large-surface-run.toml),
// on a coarser grid: it reads and checks, makes the movies of the surface
// alone, and its scene reads the mesh into memory of its own, let go with
// the mesh, drawing the basin that a read into pooled memory draws.
TEST(SurfaceOnlyRun, LargeRunChecksAndItsMeshTakesNoPooledMemory)
{
  const std::string text =
    testing_support::edited(testing_support::bytesOf(ONDALUME_SOURCE_DIR "/tools/large-surface-run.toml"),
                            {{"samples = [1500, 750, 200]", "samples = [150, 75, 20]"}, {"spacing = 400\n", "spacing = 4000\n"}});
  ASSERT_FALSE(HasFailure()) << "the run file as edited";
  const std::string dir = testing_support::freshDirectory("large-surface");
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRun(dir));
  const CheckedRun checked = checkRun(loadRun(dir));
  EXPECT_TRUE(checked.run.volumeStepList().empty());
  std::vector<std::string> made;
  for (const MovieOfSequence& m : moviesMade(checked.run, doAllMovies()))
    made.push_back(m.movie->name);
  EXPECT_EQ(made, (std::vector<std::string>{"part0-1.mpg", "part0-2.mpg", "part0-3.mpg", "part2-1.mpg", "part3-1.mpg",
                                            "part3-2.mpg", "part5-1.mpg", "part5-2.mpg", "part5-3.mpg", "part6-1.mpg",
                                            "part6-2.mpg"}));

  const int blocksBefore = volumeBlocksAllocated();
  const ScenePtr scene = buildScene(checked);
  scene->basinSurface->Update();
  EXPECT_EQ(volumeBlocksAllocated(), blocksBefore) << "the mesh read into the pool";
  EXPECT_EQ(scene->meshReader->GetOutput()->GetPointData()->GetScalars(), nullptr) << "the mesh's volume kept";

  auto mesh = Ptr<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(mesh, checked.run, checked.run.meshLayout);
  mesh->SetSource(checked.run.meshSource());
  gridRowsInFileOrder(mesh);
  auto contour = Ptr<vtkFlyingEdges3D>::New();
  contour->SetInputConnection(mesh->GetOutputPort());
  contour->SetValue(0, checked.run.basinLevel);
  const auto pooled = newBasinSurface(contour, checked.run, scene->frame);
  pooled->Update();
  vtkPolyData* drawn = scene->basinSurface->GetOutput();
  ASSERT_GT(pooled->GetOutput()->GetNumberOfPolys(), 0);
  ASSERT_EQ(drawn->GetNumberOfPoints(), pooled->GetOutput()->GetNumberOfPoints());
  EXPECT_EQ(drawn->GetNumberOfPolys(), pooled->GetOutput()->GetNumberOfPolys());
  for (vtkIdType p = 0; p < drawn->GetNumberOfPoints(); ++p) {
    double a[3], b[3];
    drawn->GetPoint(p, a);
    pooled->GetOutput()->GetPoint(p, b);
    ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) << "point " << p;
  }
}

// The bins are a pixel and a half of the grid drawn whole, which the frame's
// height sets; never finer than the grid.
TEST(BasinSurface, BinsFollowTheFrameAndTheGrid)
{
  const RunDescription demo = defaultRun("");
  RunDescription fine = demo;
  fine.samples[0] = 1500;
  fine.samples[1] = 750;
  fine.samples[2] = 200;
  fine.spacing = 400;
  const struct {
    const RunDescription& run;
    FrameSize frame;
    double across, depth;
  } cases[] = {
    {demo, {768, 624}, 3273.6, 1636.8},
    {demo, {1920, 1080}, 1891.4, 945.7},
    {demo, {1024, 4000}, 0, 0},
    {fine, {768, 624}, 3275.8, 1637.9},
    {fine, {1920, 1080}, 1892.7, 946.3},
    {fine, {1920, 2400}, 851.7, 425.9},
  };
  for (const auto& c : cases) {
    const BasinBins bins = basinBins(c.run, c.frame);
    EXPECT_NEAR(bins.across, c.across, 0.1) << c.run.samples[0] << " at " << c.frame.width;
    EXPECT_NEAR(bins.depth, c.depth, 0.1) << c.run.samples[0] << " at " << c.frame.width;
  }
}

// The sheet and the wall are coloured by a texture of their samples: its
// colours must be those the mapper gives the same samples through the
// speed table, sample for sample and in the order of the sample quads.
TEST_F(SceneTest, SheetTextureHasTheMappersColours)
{
  Scene& sc = scene();
  sc.speedReader->SetFileName(sc.timeStepFile(100).c_str());
  const struct {
    vtkActor* actor;
    vtkImageDataGeometryFilter* slice;
    vtkMapper* mapper;
    int extent[6];
  } cases[] = {
    {sc.surfaceActor, sc.surfaceSlice, sc.surfaceMapper, {0, gridLastX, 0, gridLastY, gridLastZ, gridLastZ}},
    {sc.surfaceActor, sc.surfaceSlice, sc.surfaceMapper, {0, gridLastX, 0, gridLastY, 17, 17}},
    {sc.sectionActor, sc.sectionSlice, sc.sectionMapper, {0, 0, 0, gridLastY, 0, gridLastZ}},
    {sc.sectionActor, sc.sectionSlice, sc.sectionMapper, {300, 300, 0, gridLastY, 0, gridLastZ}},
  };
  for (const auto& c : cases) {
    c.slice->SetExtent(const_cast<int*>(c.extent));
    vtkTexture* texture = c.actor->GetTexture();
    ASSERT_NE(texture, nullptr);
    texture->GetInputAlgorithm()->Update();
    vtkImageData* image = texture->GetInput();

    auto samples = Ptr<vtkImageDataGeometryFilter>::New();
    samples->SetInputConnection(sc.speedReader->GetOutputPort());
    samples->SetExtent(const_cast<int*>(c.extent));
    samples->Update();
    vtkScalarsToColors* table = c.mapper->GetLookupTable();
    table->SetRange(c.mapper->GetScalarRange());
    auto expected = vtkSmartPointer<vtkUnsignedCharArray>::Take(
      table->MapScalars(samples->GetOutput()->GetPointData()->GetScalars(), VTK_COLOR_MODE_DEFAULT, -1, VTK_RGBA));

    const std::string where = std::string(c.actor == sc.surfaceActor.Get() ? "sheet" : "wall") + " from index " +
                              std::to_string(c.extent[0]) + ", layer " + std::to_string(c.extent[4]);
    ASSERT_EQ(image->GetNumberOfPoints(), expected->GetNumberOfTuples()) << where;
    vtkDataArray* colours = image->GetPointData()->GetScalars();
    ASSERT_EQ(colours->GetNumberOfComponents(), 4) << where;
    const auto* got = static_cast<const uint8_t*>(image->GetScalarPointer());
    const uint8_t* want = expected->GetPointer(0);
    for (vtkIdType p = 0; p < expected->GetNumberOfTuples(); ++p)
      ASSERT_TRUE(std::equal(got + 4 * p, got + 4 * p + 4, want + 4 * p)) << where << ": sample " << p;
  }
}

// The sheet's own mapper keeps its index buffer while the sheet moves; the
// pictures must be those VTK's mapper draws, through moves and a change of
// shape.
TEST_F(SceneTest, MovedSheetIsDrawnAsByVtksMapper)
{
  Scene& sc = scene();
  sc.speedReader->SetFileName(sc.timeStepFile(100).c_str());
  sc.mainRenderer->AddActor(sc.surfaceActor);
  sc.mainRenderer->ResetCamera();
  auto plain = Ptr<vtkPolyDataMapper>::New();
  plain->SetInputConnection(sc.surfaceSlice->GetOutputPort());
  plain->SetLookupTable(sc.speedLut);
  plain->SetScalarRange(sc.surfaceMapper->GetScalarRange());
  const int extents[][6] = {{0, gridLastX, 0, gridLastY, 99, 99},
                            {0, gridLastX, 0, gridLastY, 60, 60},
                            {0, gridLastX, 0, gridLastY, 0, 0},
                            {100, 400, 50, 300, 30, 30},
                            {100, 400, 50, 300, 80, 80}};
  for (const auto& e : extents) {
    sc.surfaceSlice->SetExtent(const_cast<int*>(e));
    sc.surfaceActor->SetMapper(sc.surfaceMapper);
    if (e[4] == 0) {
      // Leaving the renderer frees the sheet's buffers; they must be made
      // again when it comes back.
      sc.mainRenderer->RemoveActor(sc.surfaceActor);
      sc.renderWindow->Render();
      sc.mainRenderer->AddActor(sc.surfaceActor);
    }
    sc.renderWindow->Render();
    const Picture ours = grabWindow();
    sc.surfaceActor->SetMapper(plain);
    sc.renderWindow->Render();
    const Picture theirs = grabWindow();
    EXPECT_TRUE(ours.rgb == theirs.rgb) << "layer " << e[4] << " from x " << e[0] << ": the pictures differ";
  }
  sc.surfaceActor->SetMapper(sc.surfaceMapper);
  sc.mainRenderer->RemoveActor(sc.surfaceActor);
}

// A legend bar whose table changes colour recolours its swatches in place;
// it must look as VTK's scalar bar does after the same changes, on linear
// and logarithmic tables, and after its range changes. The linear ranges
// are ones where VTK's sampling finds every entry (see the depth gauge's
// test for one where it does not).
TEST_F(SceneTest, LegendBarLooksAsVtksScalarBar)
{
  Scene& sc = scene();
  for (bool logScale : {false, true}) {
    auto table = Ptr<vtkLookupTable>::New();
    const int entries = 64;
    table->SetNumberOfTableValues(entries);
    table->SetRange(logScale ? 1e-3 : 0, logScale ? 80 : 64);
    if (logScale)
      table->SetScaleToLog10();
    table->Build();
    Ptr<vtkScalarBarActor> ours = Ptr<vtkOndalumeLegendBar>::New(), theirs = Ptr<vtkScalarBarActor>::New();
    for (vtkScalarBarActor* bar : {ours.Get(), theirs.Get()}) {
      bar->SetLookupTable(table);
      bar->SetTitle("Depth (km.)");
      bar->SetMaximumNumberOfColors(entries);
      bar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
      bar->GetPositionCoordinate()->SetValue(0.85, 0.2);
      bar->SetWidth(0.1);
      bar->SetHeight(0.7);
    }
    auto draw = [&](vtkScalarBarActor* bar) {
      sc.mainRenderer->AddActor2D(bar);
      sc.renderWindow->Render();
      sc.mainRenderer->RemoveActor2D(bar);
      return grabWindow();
    };
    for (int step = 0; step < 6; ++step) {
      if (step == 4)
        table->SetRange(logScale ? 1e-2 : 16, logScale ? 90 : 80);
      else if (step > 0)
        for (int i = 0; i < entries; i += step + 1)
          table->SetTableValue(i, 0.1 * step, 1 - 0.1 * step, 0.5, 1);
      EXPECT_TRUE(draw(ours).rgb == draw(theirs).rgb)
        << (logScale ? "log" : "linear") << " table, step " << step << ": the bars differ";
    }
  }
}

// A legend bar draws its tick labels as one quad, made again only when a
// label changes. After each change between two pictures the bar must show
// the change (a stale quad would show the labels before it) and look as
// VTK's scalar bar given the same changes; a picture with nothing changed
// must not make the quad again. Each bar stays in a window of its own, over
// a background that is not black, so that nothing but the changes made
// here reaches it.
TEST_F(SceneTest, LegendLabelsShowEveryChange)
{
  auto table = Ptr<vtkLookupTable>::New();
  table->SetRange(1e-7, 1e-3);
  table->SetScaleToLog10();
  table->Build();
  auto ours = Ptr<vtkOndalumeLegendBar>::New();
  auto theirs = Ptr<vtkScalarBarActor>::New();
  std::vector<Ptr<vtkRenderWindow>> windows;
  for (vtkScalarBarActor* bar : {static_cast<vtkScalarBarActor*>(ours), theirs.Get()}) {
    bar->SetLookupTable(table);
    bar->SetTitle("Speed Magnitude (log scale)");
    bar->SetOrientationToHorizontal();
    bar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
    bar->GetPositionCoordinate()->SetValue(0.05, 0.11);
    bar->SetWidth(0.9);
    bar->SetHeight(0.07);
    auto renderer = Ptr<vtkOndalumeRenderer>::New();
    renderer->SetBackground(0.3, 0.2, 0.1);
    renderer->AddActor2D(bar);
    windows.push_back(offScreenSurface().createWindow());
    windows.back()->SetSize(768, 624);
    windows.back()->AddRenderer(renderer);
  }
  const struct {
    const char* change;
    std::function<void(vtkScalarBarActor*)> make; // on each bar in turn
    bool shows;                                  // the picture changes
  } changes[] = {
    {"none", [](vtkScalarBarActor*) {}, false},
    {"the table's range", [&](vtkScalarBarActor* bar) { if (bar == theirs) table->SetRange(2e-6, 5e-2); }, true},
    {"the title", [](vtkScalarBarActor* bar) { bar->SetTitle("Speed (m/s)"); }, true},
    {"the number of labels", [](vtkScalarBarActor* bar) { bar->SetNumberOfLabels(7); }, true},
    {"the labels' format", [](vtkScalarBarActor* bar) { bar->SetLabelFormat("%-#6.1e"); }, true},
    {"the labels' colour", [](vtkScalarBarActor* bar) { bar->GetLabelTextProperty()->SetColor(1, 1, 0); }, true},
    {"the place", [](vtkScalarBarActor* bar) { bar->GetPositionCoordinate()->SetValue(0.05, 0.45); }, true},
    {"none, again", [](vtkScalarBarActor*) {}, false},
    {"the orientation",
     [](vtkScalarBarActor* bar) {
       bar->SetOrientationToVertical();
       bar->GetPositionCoordinate()->SetValue(0.4, 0.2);
       bar->SetWidth(0.1);
       bar->SetHeight(0.7);
     },
     true},
  };
  auto draw = [&](size_t which) {
    windows[which]->Render();
    return testing_support::grabWindow(windows[which]);
  };
  Picture before = draw(0);
  ASSERT_TRUE(before.rgb == draw(1).rgb) << "first picture: the bars differ";
  ASSERT_EQ(ours->LabelSheetBuilds(), 1) << "the labels were not drawn as one quad";
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    const int builds = ours->LabelSheetBuilds();
    c.make(theirs);
    c.make(ours);
    const Picture after = draw(0);
    EXPECT_TRUE(after.rgb == draw(1).rgb) << "the bars differ";
    EXPECT_EQ(after.rgb != before.rgb, c.shows) << (c.shows ? "the picture did not change" : "the picture changed");
    EXPECT_EQ(ours->LabelSheetBuilds() > builds, c.shows) << "the labels' quad made again, or not";
    before = after;
  }
}

// Bars of one swatch per entry, painted one entry per frame: the depth
// gauge (100 entries over 0 to 80 km) and the time bar (220 over 0 to 220).
// Every entry painted must change the bar's picture, and the bar recoloured
// in place must look as one laid out afresh. VTK's float sampling shows
// some entries in the swatch after theirs (the gauge's 47, 57, 59, 83 and
// 94, the time bar's 7, 14, 15, 28 to 31 and more), so those steps changed
// nothing and the next one jumped two cells.
TEST_F(SceneTest, BarsShowEveryEntryInItsOwnSwatch)
{
  Scene& sc = scene();
  const struct {
    const char* name;
    int entries;
    double top;
    bool vertical;
    std::vector<int> checkedAfresh; // entries after which a fresh bar is compared
  } bars[] = {
    {"depth gauge", 100, 80, true, {7, 17, 27, 37, 47, 57, 59, 67, 77, 83, 87, 94, 97}},
    {"time bar", 220, 220, false, {7, 14, 30, 31, 60, 124, 219}},
  };
  for (const auto& b : bars) {
    SCOPED_TRACE(b.name);
    auto table = Ptr<vtkLookupTable>::New();
    table->SetNumberOfTableValues(b.entries);
    table->SetRange(0, b.top);
    for (int i = 0; i < b.entries; ++i)
      table->SetTableValue(i, 1, 1, 1, 1);
    auto makeBar = [&] {
      Ptr<vtkScalarBarActor> bar = Ptr<vtkOndalumeLegendBar>::New();
      bar->SetLookupTable(table);
      bar->SetMaximumNumberOfColors(b.entries);
      bar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
      if (b.vertical) {
        bar->SetOrientationToVertical();
        bar->GetPositionCoordinate()->SetValue(0.85, 0.2);
        bar->SetWidth(0.1);
        bar->SetHeight(0.7);
      } else {
        bar->SetOrientationToHorizontal();
        bar->GetPositionCoordinate()->SetValue(0.05, 0.03);
        bar->SetWidth(0.9);
        bar->SetHeight(0.07);
      }
      return bar;
    };
    auto draw = [&](vtkScalarBarActor* bar) {
      sc.mainRenderer->AddActor2D(bar);
      sc.renderWindow->Render();
      sc.mainRenderer->RemoveActor2D(bar);
      return grabWindow();
    };
    Ptr<vtkScalarBarActor> bar = makeBar();
    Picture before = draw(bar);
    for (int i = 0; i < b.entries; ++i) {
      table->SetTableValue(i, 1, 0, 0, 1);
      const Picture after = draw(bar);
      EXPECT_FALSE(after.rgb == before.rgb) << "entry " << i << " painted: the bar did not change";
      if (std::count(b.checkedAfresh.begin(), b.checkedAfresh.end(), i)) {
        EXPECT_TRUE(after.rgb == draw(makeBar()).rgb) << "entry " << i << ": recoloured in place, the bar differs";
      }
      before = after;
    }
  }
}

TEST_F(SceneTest, AxesOverlayIsBuiltButNotShown)
{
  Scene& sc = scene();
  vtkPropCollection* parts = sc.axesAssembly->GetParts();
  ASSERT_EQ(parts->GetNumberOfItems(), 6);
  vtkProp* expected[] = {sc.xArrowActor, sc.xCaption, sc.yArrowActor, sc.yCaption, sc.zArrowActor, sc.zCaption};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(parts->GetItemAsObject(i), expected[i]) << "part " << i;

  const struct {
    vtkActor* arrow;
    double tip[3];
  } tips[] = {{sc.xArrowActor, {1, 0, 0}}, {sc.yArrowActor, {0, 1, 0}}, {sc.zArrowActor, {0, 0, 1}}};
  for (const auto& t : tips) {
    const auto p = transformed(t.arrow, 1, 0, 0);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(p[i], t.tip[i], 1e-12);
  }
  double* viewport = sc.axesRenderer->GetViewport();
  EXPECT_EQ(std::vector<double>(viewport, viewport + 4), (std::vector<double>{0, 0.8, 0.15, 0.95}));
  EXPECT_EQ(sc.axesRenderer->GetLayer(), 1);
  EXPECT_FALSE(sc.axesRenderer->GetInteractive());
  EXPECT_FALSE(sc.renderWindow->HasRenderer(sc.axesRenderer));
  EXPECT_EQ(sc.renderWindow->GetRenderers()->GetNumberOfItems(), 1);
}

TEST_F(SceneTest, CameraSyncFollowsAStraightDownView)
{
  Scene& sc = scene();
  ASSERT_NEAR(sc.mainCamera->GetDirectionOfProjection()[2], -1, 1e-12);
  cameraSync(nullptr, 0, &sc, nullptr);
  double p[3], f[3], up[3];
  sc.axesCamera->GetPosition(p);
  sc.axesCamera->GetFocalPoint(f);
  sc.axesCamera->GetViewUp(up);
  EXPECT_NEAR(p[0], 0, 1e-9);
  EXPECT_NEAR(p[1], 0, 1e-9);
  EXPECT_GT(p[2], 0);
  EXPECT_EQ(std::vector<double>(f, f + 3), (std::vector<double>{0, 0, 0}));
  EXPECT_NEAR(up[1], 1, 1e-12);
}

TEST_F(SceneTest, FirstPictureIsTheBorderUnderTheTitle)
{
  Scene& sc = scene();
  int* size = sc.renderWindow->GetSize();
  EXPECT_EQ(size[0], 768);
  EXPECT_EQ(size[1], 624);
  EXPECT_EQ(sc.mainRenderer->GetViewProps()->GetNumberOfItems(), 2);
  EXPECT_TRUE(sc.mainRenderer->HasViewProp(sc.borderActor));
  EXPECT_TRUE(sc.mainRenderer->HasViewProp(sc.titleActor));

  const Picture picture = grabWindow();
  // Red border lines, the white title near the top, nothing else.
  int red = 0, other = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.at(x, y);
      if (p[0] > 30 && p[0] > 2 * std::max(p[1], p[2]))
        ++red;
      else if ((p[0] | p[1] | p[2]) > 30 && y > 60)
        ++other;
    }
  EXPECT_GT(red, 500);
  EXPECT_EQ(other, 0) << "only the border below the title strip";
  const std::string mismatch = testing_support::compareWithBaseline(picture, "start");
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// A scene is its caller's: a second one, on other data, has a window and
// files of its own and leaves the first as it was.
TEST_F(SceneTest, ScenesAreIndependentOfEachOther)
{
  const std::string other = testing_support::freshDirectory("scene-other-data");
  for (const std::string& name : {meshFileName, borderFileName})
    std::filesystem::create_symlink(dataFile(testing_support::demoDataDir(), name), dataFile(other, name));
  ScenePtr second = buildScene(other);
  EXPECT_NE(second->renderWindow.Get(), scene().renderWindow.Get());
  EXPECT_EQ(second->timeStepFile(30), other + "/" + timeStepName(30));
  EXPECT_EQ(scene().timeStepFile(30), testing_support::demoDataDir() + "/" + timeStepName(30));
  const Picture before = grabWindow();
  second->titleMapper->SetInput("Another run");
  second->renderWindow->Render();
  second.reset();
  scene().renderWindow->Render();
  EXPECT_TRUE(std::isinf(testing_support::psnr(grabWindow(), before))) << "the first scene's picture changed";
}

// The main renderer leaves out actors at opacity 0 and confines its
// smoothing and translucent blend to where the props project: it must draw
// what VTK's own renderer draws with the same props, camera, viewport and
// FXAA, put in its place for one render. The cases cover each way a
// footprint is found: the border alone, a turned translucent basin in its
// box (whose lines lie on the box's bounds), actors at opacity 0, actors
// enlarged past a band viewport, a camera inside the props' boxes (no
// footprint: the whole viewport), a translucent 2-D gauge, and 2-D props
// only (nothing to smooth).
Picture drawnByVtksRenderer(Scene& sc)
{
  auto plain = Ptr<vtkRenderer>::New();
  EXPECT_EQ(vtkOndalumeRenderer::SafeDownCast(plain), nullptr);
  vtkPropCollection* props = sc.mainRenderer->GetViewProps();
  props->InitTraversal();
  while (vtkProp* prop = props->GetNextProp())
    plain->AddViewProp(prop);
  plain->SetActiveCamera(sc.mainRenderer->GetActiveCamera());
  plain->SetViewport(sc.mainRenderer->GetViewport());
  plain->SetBackground(sc.mainRenderer->GetBackground());
  plain->SetUseFXAA(sc.mainRenderer->GetUseFXAA());
  plain->SetFXAAOptions(sc.mainRenderer->GetFXAAOptions());
  sc.renderWindow->RemoveRenderer(sc.mainRenderer);
  sc.renderWindow->AddRenderer(plain);
  sc.renderWindow->Render();
  const Picture picture = testing_support::grabWindow(sc.renderWindow);
  sc.renderWindow->RemoveRenderer(plain);
  sc.renderWindow->AddRenderer(sc.mainRenderer);
  return picture;
}

void basinInItsBox(Scene& sc, double opacity)
{
  sc.mainRenderer->AddActor(sc.basinActor);
  sc.mainRenderer->AddActor(sc.volumeOutlineActor);
  sc.basinActor->GetProperty()->SetOpacity(opacity);
  sc.volumeOutlineActor->GetProperty()->SetOpacity(opacity == 0 ? 0 : 1);
}

TEST(MainRendererTest, DrawsWhatVtksRendererDraws)
{
  const struct {
    const char* name;
    std::function<void(Scene&)> arrange;
  } cases[] = {
    {"the first picture", [](Scene&) {}},
    {"a turned translucent basin in its box",
     [](Scene& sc) {
       basinInItsBox(sc, 0.4);
       for (vtkActor* actor : {sc.basinActor.Get(), sc.volumeOutlineActor.Get()})
         actor->RotateX(120);
       sc.mainRenderer->ResetCameraClippingRange();
     }},
    {"basin and box at opacity 0", [](Scene& sc) { basinInItsBox(sc, 0); }},
    {"actors enlarged past the band",
     [](Scene& sc) {
       basinInItsBox(sc, 0.4);
       sc.speedReader->SetFileName(sc.timeStepFile(200).c_str());
       sc.mainRenderer->AddActor(sc.surfaceActor);
       sc.mainRenderer->AddActor(sc.sectionActor);
       sc.mainRenderer->AddActor(sc.sectionOutlineActor);
       for (vtkActor* actor : fiveActors(sc)) {
         actor->RotateX(180);
         actor->RotateY(44);
       }
       sc.mainRenderer->ResetCamera();
       setBandViewport(sc);
       scaleFiveActors(sc, 3.3);
       sc.mainRenderer->ResetCameraClippingRange();
     }},
    {"the camera inside the box",
     [](Scene& sc) {
       basinInItsBox(sc, 0.4);
       sc.mainCamera->SetPosition(-250000, 0, 0);
       sc.mainCamera->SetFocalPoint(0, 0, 37000);
       sc.mainCamera->SetViewUp(0, 0, 1);
       sc.mainRenderer->ResetCameraClippingRange();
     }},
    {"a translucent depth gauge over the sheet",
     [](Scene& sc) {
       sc.speedReader->SetFileName(sc.timeStepFile(100).c_str());
       sc.mainRenderer->AddActor(sc.surfaceActor);
       Ptr<vtkScalarBarActor> gauge = Ptr<vtkOndalumeLegendBar>::New();
       gauge->SetLookupTable(sc.timeLut);
       gauge->SetOrientationToVertical();
       gauge->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
       gauge->GetPositionCoordinate()->SetValue(0.85, 0.2);
       gauge->SetWidth(0.1);
       gauge->SetHeight(0.7);
       gauge->GetProperty()->SetOpacity(0.5);
       sc.mainRenderer->AddActor(gauge);
     }},
    {"legends and title only",
     [](Scene& sc) {
       sc.mainRenderer->RemoveActor(sc.borderActor);
       sc.mainRenderer->AddActor(sc.speedBar);
       sc.mainRenderer->AddActor(sc.timeBar);
     }},
  };
  for (const auto& c : cases) {
    const ScenePtr scene = buildScene(testing_support::demoDataDir());
    Scene& sc = *scene;
    ASSERT_NE(vtkOndalumeRenderer::SafeDownCast(sc.mainRenderer), nullptr);
    c.arrange(sc);
    sc.renderWindow->Render();
    const Picture ours = testing_support::grabWindow(sc.renderWindow);
    const Picture theirs = drawnByVtksRenderer(sc);
    int differing = 0, largest = 0;
    for (size_t i = 0; i < ours.rgb.size(); ++i) {
      const int difference = std::abs(int(ours.rgb[i]) - int(theirs.rgb[i]));
      differing += difference > 0;
      largest = std::max(largest, difference);
    }
    EXPECT_EQ(differing, 0) << c.name << ": " << differing << " channel values differ, by up to " << largest;
  }
}

} // namespace
