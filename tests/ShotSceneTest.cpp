// What a shot sets on the scene, played dry after whatever the scene
// showed: its layers and nothing else, every actor unturned, the time bar
// filled to the step shown, the caption with the step's time.
#include "InputCheck.h"
#include "PlacesRun.h"
#include "SequenceFixture.h"
#include "ShotPlayer.h"

#include <cmath>

#include <vtkRendererCollection.h>
#include <vtkMatrix4x4.h>
#include <vtkTextMapper.h>

using namespace testing_support;

namespace {
class ShotScene : public SequenceFixture {
protected:
  void SetUp() override
  {
    SequenceFixture::SetUp();
    scene().recorder->writeOnly({}, {}, false);
  }
};

bool windowHas(Scene& s, vtkRenderer* renderer)
{
  return s.renderWindow->HasRenderer(renderer);
}
} // namespace

TEST_F(ShotScene, AShotShowsItsLayersAndHidesTheRest)
{
  Scene& s = scene();
  // The close ups leave the grid's actors turned over, scaled and in the
  // band, the basins, the wall and the axes overlay shown.
  recordZoomAndTime(s);
  const int step = stepOf(s.run, 5);
  const struct {
    const char* name;
    ShotLayers layers;
    std::string caption;
  } cases[] = {
    {"the border alone", [] { ShotLayers l; l.border = true; return l; }(), ""},
    {"the sheet with its legend and the time bar",
     [] { ShotLayers l; l.sheet = l.legends = l.timeBar = true; return l; }(), "Speed"},
    {"the wall and the box with the axes",
     [] { ShotLayers l; l.wall = l.box = l.axes = true; l.wallIndex = 40; return l; }(), ""},
    {"the basins under a caption", [] { ShotLayers l; l.basins = true; return l; }(), "Basins"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shot shot;
    shot.name = "layers";
    shot.frames = 3;
    shot.steps = {step};
    shot.layers = c.layers;
    shot.caption = c.caption;
    playShot(s, shot);
    const ShotLayers& l = c.layers;
    EXPECT_EQ(inRenderer(s, s.borderActor), l.border);
    EXPECT_EQ(inRenderer(s, s.volumeOutlineActor), l.box);
    EXPECT_EQ(inRenderer(s, s.basinActor), l.basins);
    EXPECT_EQ(inRenderer(s, s.surfaceActor), l.sheet);
    EXPECT_EQ(inRenderer(s, s.sectionActor), l.wall);
    EXPECT_EQ(inRenderer(s, s.sectionOutlineActor), l.wall);
    EXPECT_EQ(inRenderer(s, s.speedBar), l.legends);
    EXPECT_EQ(inRenderer(s, s.timeBar), l.timeBar);
    EXPECT_EQ(inRenderer(s, s.titleActor), !c.caption.empty());
    EXPECT_EQ(windowHas(s, s.axesRenderer), l.axes);
    const double* viewport = s.mainRenderer->GetViewport();
    EXPECT_EQ(std::vector<double>(viewport, viewport + 4), (std::vector<double>{0, 0, 1, 1}));
    for (vtkActor* actor : fiveActors(s)) {
      const double* o = actor->GetOrientation();
      const double* scale = actor->GetScale();
      EXPECT_EQ(std::vector<double>(o, o + 3), (std::vector<double>{0, 0, 0}));
      EXPECT_EQ(std::vector<double>(scale, scale + 3), (std::vector<double>{1, 1, 1}));
    }
    if (l.wall) {
      const int* extent = s.sectionSlice->GetExtent();
      EXPECT_EQ(std::vector<int>(extent, extent + 6), (std::vector<int>{40, 40, 0, s.run.last(1), 0, s.run.last(2)}));
    }
  }
}

TEST_F(ShotScene, StepsFillTheTimeBarAndTheCaptionTellsTheTime)
{
  Scene& s = scene();
  const struct {
    const char* name;
    std::vector<int> steps;
    int framesPerStep, frames;
    int shown; // index of the step shown at the end
  } cases[] = {
    {"three steps played out", {stepOf(s.run, 2), stepOf(s.run, 3), stepOf(s.run, 4)}, 5, 15, 2},
    {"a shot that ends within its second step", {stepOf(s.run, 6), stepOf(s.run, 7), stepOf(s.run, 8)}, 5, 8, 1},
    {"one step held", {stepOf(s.run, 10)}, 0, 20, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shot shot;
    shot.name = "steps";
    shot.steps = c.steps;
    shot.framesPerStep = c.framesPerStep;
    shot.frames = c.frames;
    shot.layers.sheet = shot.layers.timeBar = true;
    shot.caption = "Speed";
    shot.showTime = true;
    playShot(s, shot);
    const int step = c.steps[size_t(c.shown)];
    EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, timeBarEnd(s, step)}}));
    EXPECT_EQ(s.speedReader->CurrentSource().name(), s.timeStepSource(step).name());
    // The demo's steps are counted, not timed.
    EXPECT_EQ(std::string(s.titleMapper->GetInput()), "Speed   step " + std::to_string(step));
  }
}

TEST_F(ShotScene, AShotWithoutKeysFindsTheHomeViewWhateverCameBefore)
{
  Scene& s = scene();
  // The fresh scene shows the home view; the close ups move the camera.
  const auto cameraOf = [&s] {
    std::vector<double> pose(s.mainCamera->GetPosition(), s.mainCamera->GetPosition() + 3);
    pose.insert(pose.end(), s.mainCamera->GetFocalPoint(), s.mainCamera->GetFocalPoint() + 3);
    pose.insert(pose.end(), s.mainCamera->GetViewUp(), s.mainCamera->GetViewUp() + 3);
    return pose;
  };
  const std::vector<double> home = cameraOf();
  recordZoomAndTime(s);
  ASSERT_NE(cameraOf(), home);
  Shot shot;
  shot.name = "home";
  shot.frames = 2;
  shot.layers.border = true;
  playShot(s, shot);
  const std::vector<double> got = cameraOf();
  ASSERT_EQ(got.size(), home.size());
  for (size_t i = 0; i < home.size(); ++i)
    EXPECT_NEAR(got[i], home[i], 1e-6 * (1 + std::abs(home[i]))) << i;
}

namespace {
using Vec = std::array<double, 3>;

// Where a prop's matrix takes a direction (a point less the origin's).
Vec carried(vtkProp3D* prop, Vec v)
{
  vtkMatrix4x4* m = prop->GetMatrix();
  Vec out;
  for (int i = 0; i < 3; ++i)
    out[i] = m->GetElement(i, 0) * v[0] + m->GetElement(i, 1) * v[1] + m->GetElement(i, 2) * v[2];
  return out;
}

void expectNear(Vec got, Vec expected, const std::string& what)
{
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " [" << i << "]";
}
} // namespace

// The shot's turns where its last frame leaves them, each after the ones
// before about the layer's own axis as they left it: the box and the
// basins a quarter turn about y, then with the sheet and the axes overlay
// keyed to a quarter turn about x; the wall not named, as built.
TEST_F(ShotScene, TurnsCarryTheLayersTheyNameInTheirOrder)
{
  Scene& s = scene();
  recordZoomAndTime(s); // the close ups leave the actors turned and scaled
  Shot shot;
  shot.name = "turns";
  shot.frames = 12;
  shot.layers.box = shot.layers.basins = shot.layers.sheet = shot.layers.wall = shot.layers.axes = true;
  shot.turns.push_back({{Layer::Box, Layer::Basins}, 'y', {{0, 90, Ease::Linear}}});
  shot.turns.push_back({{Layer::Sheet, Layer::Box, Layer::Basins, Layer::Axes},
                        'x',
                        {{0, 0, Ease::Linear}, {10, 90, Ease::Smooth}}});
  playShot(s, shot);
  // About y, then about the turned x: x goes down, y to the east.
  const Vec down = {0, 0, -1}, east = {1, 0, 0}, up = {0, 0, 1}, north = {0, 1, 0}, south = {0, -1, 0};
  const struct {
    const char* name;
    vtkProp3D* prop;
    Vec x, y; // where its x and y go
  } cases[] = {
    {"the box", s.volumeOutlineActor, down, east},
    {"the basins", s.basinActor, down, east},
    {"the sheet: about x alone", s.surfaceActor, east, up},
    {"the wall, not named", s.sectionActor, east, north},
    {"the x arrow, laid along x", s.xArrowActor, east, up},
    {"the y arrow, laid along y", s.yArrowActor, up, {-1, 0, 0}},
    {"the z arrow, laid along z", s.zArrowActor, south, up},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(carried(c.prop, {1, 0, 0}), c.x, "x");
    expectNear(carried(c.prop, {0, 1, 0}), c.y, "y");
    const double* scale = c.prop->GetScale();
    EXPECT_EQ(std::vector<double>(scale, scale + 3), (std::vector<double>{1, 1, 1}));
  }
  // The letters carried to the arrows' new ends.
  const struct {
    const char* name;
    vtkCaptionActor2D* letter;
    Vec at;
  } letters[] = {{"X", s.xCaption, {0.8, 0, 0}}, {"Y", s.yCaption, {0, 0, 0.7}}, {"Z", s.zCaption, {0, -1, 0}}};
  for (const auto& l : letters) {
    const double* at = l.letter->GetAttachmentPoint();
    expectNear({at[0], at[1], at[2]}, l.at, l.name);
  }
  // A shot without turns finds every layer as built.
  Shot plain;
  plain.name = "plain";
  plain.frames = 1;
  plain.layers = shot.layers;
  playShot(s, plain);
  for (vtkProp3D* prop : {static_cast<vtkProp3D*>(s.volumeOutlineActor), static_cast<vtkProp3D*>(s.basinActor),
                          static_cast<vtkProp3D*>(s.surfaceActor)})
    expectNear(carried(prop, {0, 1, 0}), north, "unturned");
  const double* z = s.zCaption->GetAttachmentPoint();
  expectNear({z[0], z[1], z[2]}, up, "the Z letter");
}

// The run's places marked on the sheet when the shot shows them, and not
// when it does not, over the same sheet.
TEST(ShotPlaces, AreMarkedOnlyWhenShown)
{
  const RunDescription run = places_run::placesRun("shot-places", places_run::places);
  const ScenePtr scene = buildScene(checkRun(run));
  Scene& s = *scene;
  s.recorder->setMovieDirectory(freshDirectory("shot-places-movies"));
  const double top = run.origin[2] + run.last(2) * run.spacing;
  const auto markedAt = [&s, top](double x, double y) {
    s.mainRenderer->SetWorldPoint(x, y, top, 1);
    s.mainRenderer->WorldToDisplay();
    double display[3];
    s.mainRenderer->GetDisplayPoint(display);
    const Picture picture = grabWindow(s.renderWindow);
    const uint8_t* p = picture.at(int(std::lround(display[0])), picture.height - 1 - int(std::lround(display[1])));
    return p[0] > 240 && p[1] > 240 && p[2] > 240;
  };
  for (bool shown : {true, false, true}) {
    SCOPED_TRACE(shown ? "shown" : "not shown");
    Shot shot;
    shot.name = shown ? "places" : "no-places";
    shot.frames = 1;
    shot.steps = {run.steps.back()};
    shot.layers.sheet = true;
    shot.layers.places = shown;
    playShot(s, shot);
    EXPECT_EQ(markedAt(-200000, -100000), shown);
    EXPECT_EQ(markedAt(150000, 100000), shown);
  }
}
