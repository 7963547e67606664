// A shot's camera, frame by frame, and the pictures it draws: from the shot
// alone, no scene.
#include "ShotPlayer.h"
#include "ShotTimeline.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
using Vec = std::array<double, 3>;

const CameraPose home = {{{10, 20, 5030}}, {{10, 20, 30}}, {{0, 1, 0}}};

CameraKey key(int frame, Vec focal, double azimuth, double elevation, double distance, Ease ease = Ease::Linear)
{
  CameraKey k;
  k.frame = frame;
  k.focal = focal;
  k.azimuth = azimuth;
  k.elevation = elevation;
  k.distance = distance;
  k.ease = ease;
  return k;
}

Shot shotOf(std::vector<CameraKey> keys, int frames = 100)
{
  Shot shot;
  shot.frames = frames;
  shot.camera = std::move(keys);
  return shot;
}

// The camera on its sphere: azimuth clockwise from north, elevation above
// the horizontal, as the story's reader writes them.
Vec onSphere(Vec focal, double azimuth, double elevation, double distance)
{
  const double a = azimuth * M_PI / 180, e = elevation * M_PI / 180;
  return {focal[0] + distance * std::sin(a) * std::cos(e), focal[1] + distance * std::cos(a) * std::cos(e),
          focal[2] + distance * std::sin(e)};
}

double length(Vec v)
{
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec minus(Vec a, Vec b)
{
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

void expectNear(Vec got, Vec expected, double tolerance, const std::string& what)
{
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], expected[i], tolerance) << what << " [" << i << "]";
}

double smooth(double u)
{
  return u * u * (3 - 2 * u);
}
} // namespace

TEST(ShotCamera, KeysLandWhereTheyAreAndMoveByTheirEaseBetween)
{
  const Vec a = {0, 0, 0}, b = {1000, -2000, 300};
  // From the south at 30 degrees up, 1 km away, to the east at 60 degrees
  // up, 8 km away, over frames 10 to 30.
  const struct {
    const char* name;
    Ease ease;
    int frame;
    double share; // of the segment, as eased
  } cases[] = {
    {"before the first key: the first", Ease::Linear, 0, 0},
    {"at the first key", Ease::Linear, 10, 0},
    {"a quarter, linear", Ease::Linear, 15, 0.25},
    {"half way, linear", Ease::Linear, 20, 0.5},
    {"three quarters, linear", Ease::Linear, 25, 0.75},
    {"a quarter, smooth", Ease::Smooth, 15, smooth(0.25)},
    {"half way, smooth", Ease::Smooth, 20, 0.5},
    {"three quarters, smooth", Ease::Smooth, 25, smooth(0.75)},
    {"at the last key", Ease::Smooth, 30, 1},
    {"after the last key: the last", Ease::Linear, 99, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Shot shot = shotOf({key(10, a, 180, 30, 1000), key(30, b, 90, 60, 8000, c.ease)});
    const CameraPose pose = cameraAt(shot, c.frame, home);
    const double w = c.share;
    const Vec focal = {a[0] + w * (b[0] - a[0]), a[1] + w * (b[1] - a[1]), a[2] + w * (b[2] - a[2])};
    // 180 to 90 the short way: down through 135.
    const double azimuth = 180 - 90 * w, elevation = 30 + 30 * w, distance = 1000 * std::pow(8.0, w);
    expectNear(pose.focal, focal, 1e-6, "focal point");
    expectNear(pose.position, onSphere(focal, azimuth, elevation, distance), 1e-6, "position");
    EXPECT_NEAR(length(pose.viewUp), 1, 1e-12);
  }
}

TEST(ShotCamera, AzimuthTurnsTheShortWayRound)
{
  const struct {
    double from, to;
    double halfWay; // the azimuth half way, modulo 360
  } cases[] = {{350, 10, 0}, {10, 350, 0}, {-170, 170, 180}, {90, 180, 135}, {0, 720 + 90, 45}, {270, 0, 315}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    const Shot shot = shotOf({key(0, {0, 0, 0}, c.from, 0, 100), key(10, {0, 0, 0}, c.to, 0, 100)});
    expectNear(cameraAt(shot, 5, home).position, onSphere({0, 0, 0}, c.halfWay, 0, 100), 1e-9, "half way");
  }
}

TEST(ShotCamera, DistanceMovesGeometricallyAndZoomIsOfTheHomeDistance)
{
  // 100 m to 10 km over 4 frames: each frame the square root of ten times
  // the one before; the home view is 5 km from its focus.
  CameraKey zoomed = key(4, {0, 0, 0}, 0, 90, 0);
  zoomed.zoom = 0.5; // twice the home distance
  const Shot shot = shotOf({key(0, {0, 0, 0}, 0, 90, 100), zoomed});
  const double expected[] = {100, 100 * std::pow(100.0, 0.25), 1000, 100 * std::pow(100.0, 0.75), 10000};
  for (int frame = 0; frame <= 4; ++frame) {
    const CameraPose pose = cameraAt(shot, frame, home);
    EXPECT_NEAR(length(minus(pose.position, pose.focal)), expected[frame], 1e-6) << "frame " << frame;
  }
}

TEST(ShotCamera, NoKeysKeepsTheHomeView)
{
  for (int frame : {0, 7, 99}) {
    const CameraPose pose = cameraAt(shotOf({}), frame, home);
    expectNear(pose.position, home.position, 0, "position");
    expectNear(pose.focal, home.focal, 0, "focal point");
    expectNear(pose.viewUp, home.viewUp, 0, "view up");
  }
  // The home view said in keys: straight above its focal point, 5 km up,
  // from any side.
  for (double azimuth : {0.0, 180.0, 300.0}) {
    const CameraPose pose = cameraAt(shotOf({key(0, home.focal, azimuth, 90, 5000)}), 0, home);
    expectNear(pose.position, home.position, 1e-9, "position");
    expectNear(pose.viewUp, home.viewUp, 1e-12, "view up");
  }
}

TEST(ShotCamera, ViewUpIsTheVerticalNorthStraightAboveAndCarriesOnOverTheTop)
{
  const double s75 = std::sin(75 * M_PI / 180), c75 = std::cos(75 * M_PI / 180);
  const struct {
    double azimuth, elevation;
    Vec up;
  } cases[] = {
    {0, 0, {0, 0, 1}}, // level: z up
    {123, -40, {-std::sin(123 * M_PI / 180) * std::sin(-40 * M_PI / 180),
                -std::cos(123 * M_PI / 180) * std::sin(-40 * M_PI / 180), std::cos(-40 * M_PI / 180)}},
    {0, 75, {0, -s75, c75}},  // from the north, below the band: the vertical
    {90, 75, {-s75, 0, c75}}, // from the east
    {180, 90, {0, 1, 0}},     // straight above: north up, from whichever side
    {0, 90, {0, 1, 0}},
    {90, 90, {0, 1, 0}},
    {-60, 90, {0, 1, 0}},
    {0, 85, {1, 0, 0}},      // half way through the band from the north: half turned
    {180, 180, {0, 0, -1}},  // over the top to the north: upside down
    {180, 270, {0, -1, 0}},  // on under: seen from below, south up
    {180, -90, {0, -1, 0}},  // the same place reached from the south
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.azimuth) + ", " + std::to_string(c.elevation));
    const CameraPose pose = cameraAt(shotOf({key(0, {0, 0, 0}, c.azimuth, c.elevation, 10)}), 0, home);
    expectNear(pose.viewUp, c.up, 1e-12, "view up");
    const Vec sight = minus(pose.focal, pose.position);
    EXPECT_NEAR(sight[0] * pose.viewUp[0] + sight[1] * pose.viewUp[1] + sight[2] * pose.viewUp[2], 0, 1e-9);
  }
  // Continuous: frame to frame the view up turns a little, over the top
  // from the south and down from straight above to the north (the half
  // turn spread over the band).
  const struct {
    double azimuth, from, to;
  } turns[] = {{180, 70, 110}, {0, 90, 70}, {135, 60, 90}};
  for (const auto& t : turns) {
    SCOPED_TRACE(std::to_string(t.azimuth) + ": " + std::to_string(t.from) + " to " + std::to_string(t.to));
    const Shot turn = shotOf({key(0, {0, 0, 0}, t.azimuth, t.from, 10), key(400, {0, 0, 0}, t.azimuth, t.to, 10)});
    for (int frame = 1; frame <= 400; ++frame)
      EXPECT_LT(length(minus(cameraAt(turn, frame, home).viewUp, cameraAt(turn, frame - 1, home).viewUp)), 0.03)
        << "frame " << frame;
  }
}

TEST(ShotPictures, ANewPictureOnlyForAFrameThatShowsSomethingNew)
{
  const auto steps = [](std::vector<int> list, int framesPerStep, int frames) {
    Shot shot;
    shot.frames = frames;
    shot.steps = std::move(list);
    shot.framesPerStep = framesPerStep;
    return shot;
  };
  Shot still = steps({}, 0, 30);
  Shot oneStep = steps({40}, 0, 30);
  Shot fiveSteps = steps({10, 20, 30, 40, 50}, 15, 75);
  Shot stepsOutlasted = steps({10, 20}, 15, 60);
  Shot flight = shotOf({key(10, {0, 0, 0}, 0, 90, 100), key(20, {0, 0, 0}, 0, 45, 100)}, 30);
  Shot standing = shotOf({key(10, {0, 0, 0}, 0, 90, 100), key(20, {0, 0, 0}, 0, 90, 100)}, 30);
  Shot fading = steps({10, 20}, 15, 30);
  fading.fades.push_back({Layer::Basins, {{5, 1, Ease::Linear}, {9, 0, Ease::Linear}}});
  Shot card = steps({}, 0, 50);
  card.card = TitleCard{"Title", {"a line"}, 10, 5};
  Shot turning = steps({}, 0, 30);
  turning.turns.push_back({{Layer::Box}, 'x', {{0, 4, Ease::Linear}}});
  turning.turns.push_back({{Layer::Box}, 'y', {{10, 0, Ease::Linear}, {20, 90, Ease::Smooth}}});
  Shot turned = steps({}, 0, 30);
  turned.turns.push_back({{Layer::Box}, 'x', {{3, 40, Ease::Linear}, {12, 40, Ease::Linear}}});
  const struct {
    const char* name;
    const Shot& shot;
    int pictures;
  } cases[] = {
    {"a still shot: one", still, 1},
    {"one step held: one", oneStep, 1},
    {"five steps: one each", fiveSteps, 5},
    {"the last step held on: one each", stepsOutlasted, 2},
    {"a flight from frame 10 to 20: the first and ten", flight, 11},
    {"keys that do not differ: one", standing, 1},
    {"a fade over frames 5 to 9 and two steps", fading, 1 + 4 + 1},
    // Ten frames rising, the first at full, five falling.
    {"a card faded in over 10 frames and out over 5", card, 10 + 1 + 5},
    {"a fixed turn, and a turn from frame 10 to 20: the first and ten", turning, 11},
    {"a turn whose keys do not differ: one", turned, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(picturesOf(c.shot), c.pictures) << c.name;
}

TEST(ShotTurns, AngleFollowsItsKeys)
{
  const ShotTurn fixed{{Layer::Basins}, 'y', {{20, 4, Ease::Linear}}};
  const ShotTurn keyed{{Layer::Box, Layer::Sheet},
                       'x',
                       {{10, 0, Ease::Linear}, {20, 180, Ease::Linear}, {30, -90, Ease::Smooth}}};
  const struct {
    const char* name;
    const ShotTurn& turn;
    int frame;
    double degrees;
  } cases[] = {
    {"a fixed turn before its key", fixed, 0, 4},
    {"a fixed turn after its key", fixed, 39, 4},
    {"before the first key", keyed, 3, 0},
    {"at a key", keyed, 20, 180},
    {"linear, three tenths", keyed, 13, 54},
    {"smooth, a fifth", keyed, 22, 180 - 270 * (0.04 * (3 - 0.4))},
    {"smooth, half way", keyed, 25, 45},
    {"after the last key", keyed, 35, -90},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(degreesAt(c.turn, c.frame), c.degrees, 1e-9) << c.name;
}

TEST(ShotFades, OpacityFollowsItsKeysAndTheCardFadesAtBothEnds)
{
  Shot shot;
  shot.frames = 40;
  shot.fades.push_back({Layer::Basins, {{10, 1, Ease::Linear}, {20, 0, Ease::Linear}, {30, 0.5, Ease::Smooth}}});
  shot.fades.push_back({Layer::Wall, {{0, 0, Ease::Linear}, {4, 1, Ease::Linear}}});
  Shot card;
  card.frames = 20;
  card.card = TitleCard{"Title", {}, 4, 3};
  const struct {
    const char* name;
    const Shot& shot;
    Layer layer;
    int frame;
    double opacity;
  } cases[] = {
    {"before the first key", shot, Layer::Basins, 0, 1},
    {"at a key", shot, Layer::Basins, 10, 1},
    {"linear, a quarter", shot, Layer::Basins, 12, 1 - 0.2},
    {"linear, half way", shot, Layer::Basins, 15, 0.5},
    {"smooth, a fifth", shot, Layer::Basins, 22, 0.5 * (0.04 * (3 - 0.4))},
    {"smooth, four fifths", shot, Layer::Basins, 28, 0.5 * (0.64 * (3 - 1.6))},
    {"after the last key", shot, Layer::Basins, 39, 0.5},
    {"another layer's own keys", shot, Layer::Wall, 1, 0.25},
    {"a layer not faded", shot, Layer::Sheet, 15, 1},
    {"the card's first frame", card, Layer::Text, 0, 0.2},
    {"the card rising", card, Layer::Text, 3, 0.8},
    {"the card held", card, Layer::Text, 10, 1},
    {"the card falling", card, Layer::Text, 17, 0.75},
    {"the card's last frame", card, Layer::Text, 19, 0.25},
  };
  for (const auto& c : cases) {
    const double got = c.shot.card ? cardOpacityAt(c.shot, c.frame) : opacityAt(c.shot, c.layer, c.frame);
    EXPECT_NEAR(got, c.opacity, 1e-12) << c.name;
  }
}
