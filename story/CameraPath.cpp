// The camera of a shot frame by frame: on a sphere about the focal point,
// placed by azimuth, elevation and distance (Story.h).
#include "CameraPath.h"
#include "ShotTimeline.h"

#include <cmath>

namespace {
constexpr double degree = M_PI / 180;

double distanceOf(const CameraKey& key, const CameraPose& home)
{
  if (!key.zoom)
    return key.distance;
  const double dx = home.position[0] - home.focal[0], dy = home.position[1] - home.focal[1],
               dz = home.position[2] - home.focal[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz) / *key.zoom;
}

// Within this many degrees of straight above, the picture turns to north
// up (at 90 exactly, whatever the azimuth).
constexpr double northBand = 10;

// The turn in the picture to bring the top to the north, in degrees, at
// straight above for a camera at azimuth a (its top then faces a + 180).
double turnToNorth(double a)
{
  double turn = std::fmod(a + 180, 360.0);
  if (turn < 0)
    turn += 360;
  return turn > 180 ? turn - 360 : turn;
}

// The camera on its sphere. The view up is the way the elevation rises,
// the picture's vertical (z upright) for |elevation| < 90 - northBand, and
// past 90 the camera carries on over the top, upside down, as a turn does.
// Near straight above it turns in the picture, eased, to north up at 90:
// no turn for a camera coming from the south (azimuth 180), half a turn
// for one from the north, spread over the band.
CameraPose poseOf(const std::array<double, 3>& focal, double azimuth, double elevation, double distance)
{
  const double a = azimuth * degree, e = elevation * degree;
  const std::array<double, 3> toCamera = {std::sin(a) * std::cos(e), std::cos(a) * std::cos(e), std::sin(e)};
  std::array<double, 3> up = {-std::sin(a) * std::sin(e), -std::cos(a) * std::sin(e), std::cos(e)};
  double fromTop = std::fmod(elevation - 90, 360.0);
  if (fromTop > 180)
    fromTop -= 360;
  else if (fromTop < -180)
    fromTop += 360;
  if (std::abs(fromTop) < northBand) {
    // Turned about the line of sight (Rodrigues: up is across it).
    const double turn = eased(Ease::Smooth, 1 - std::abs(fromTop) / northBand) * turnToNorth(azimuth) * degree;
    const std::array<double, 3> across = {toCamera[1] * up[2] - toCamera[2] * up[1],
                                          toCamera[2] * up[0] - toCamera[0] * up[2],
                                          toCamera[0] * up[1] - toCamera[1] * up[0]};
    for (int i = 0; i < 3; ++i)
      up[i] = up[i] * std::cos(turn) + across[i] * std::sin(turn);
  }
  CameraPose pose;
  pose.focal = focal;
  for (int i = 0; i < 3; ++i)
    pose.position[i] = focal[i] + distance * toCamera[i];
  pose.viewUp = up;
  return pose;
}

CameraPose poseOf(const CameraKey& key, const CameraPose& home)
{
  return poseOf(key.focal, key.azimuth, key.elevation, distanceOf(key, home));
}

// The turn from a to b the short way round, in (-180, 180].
double shortTurn(double a, double b)
{
  double turn = std::fmod(b - a, 360.0);
  if (turn > 180)
    turn -= 360;
  else if (turn <= -180)
    turn += 360;
  return turn;
}
} // namespace

CameraPose cameraAt(const Shot& shot, int frame, const CameraPose& home)
{
  const std::vector<CameraKey>& keys = shot.camera;
  if (keys.empty())
    return home;
  if (frame <= keys.front().frame)
    return poseOf(keys.front(), home);
  if (frame >= keys.back().frame)
    return poseOf(keys.back(), home);
  size_t i = 1;
  while (keys[i].frame < frame)
    ++i;
  const CameraKey &from = keys[i - 1], &to = keys[i];
  const double w = eased(to.ease, double(frame - from.frame) / (to.frame - from.frame));
  std::array<double, 3> focal;
  for (int k = 0; k < 3; ++k)
    focal[k] = from.focal[k] + w * (to.focal[k] - from.focal[k]);
  const double azimuth = from.azimuth + w * shortTurn(from.azimuth, to.azimuth);
  const double elevation = from.elevation + w * (to.elevation - from.elevation);
  const double near = distanceOf(from, home), far = distanceOf(to, home);
  return poseOf(focal, azimuth, elevation, near * std::pow(far / near, w));
}
