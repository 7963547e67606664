#include "ShotTimeline.h"

#include <algorithm>

namespace {
// The segment's end key index for frame: keys[i - 1].frame < frame <=
// keys[i].frame; 0 before or at the first key, keys.size() after the last.
template <class Key> size_t segmentEnd(const std::vector<Key>& keys, int frame)
{
  size_t i = 0;
  while (i < keys.size() && keys[i].frame < frame)
    ++i;
  return i;
}

// A keyed value at frame: the keys interpolated by the later key's ease,
// the first before them, the last after them.
template <class Key, class Value> double keyedAt(const std::vector<Key>& keys, Value Key::*value, int frame)
{
  const size_t i = segmentEnd(keys, frame);
  if (i == 0)
    return keys.front().*value;
  if (i == keys.size())
    return keys.back().*value;
  const Key &a = keys[i - 1], &b = keys[i];
  const double w = eased(b.ease, double(frame - a.frame) / (b.frame - a.frame));
  return a.*value + w * (b.*value - a.*value);
}

bool sameKey(const CameraKey& a, const CameraKey& b)
{
  return a.focal == b.focal && a.azimuth == b.azimuth && a.elevation == b.elevation && a.distance == b.distance &&
         a.zoom == b.zoom;
}
} // namespace

double eased(Ease ease, double u)
{
  u = std::clamp(u, 0.0, 1.0);
  return ease == Ease::Smooth ? u * u * (3 - 2 * u) : u;
}

int stepIndexAt(const Shot& shot, int frame)
{
  if (shot.steps.empty())
    return -1;
  if (shot.framesPerStep <= 0)
    return 0;
  return std::min(frame / shot.framesPerStep, int(shot.steps.size()) - 1);
}

double opacityAt(const Shot& shot, Layer layer, int frame)
{
  for (const Fade& fade : shot.fades) {
    if (fade.layer == layer && !fade.keys.empty())
      return keyedAt(fade.keys, &FadeKey::opacity, frame);
  }
  return 1;
}

double degreesAt(const ShotTurn& turn, int frame)
{
  return turn.keys.empty() ? 0 : keyedAt(turn.keys, &TurnKey::degrees, frame);
}

double cardOpacityAt(const Shot& shot, int frame)
{
  if (!shot.card)
    return 1;
  const int in = shot.card->fadeInFrames, out = shot.card->fadeOutFrames;
  double opacity = 1;
  if (frame < in)
    opacity = std::min(opacity, double(frame + 1) / (in + 1));
  const int fromEnd = shot.frames - 1 - frame;
  if (fromEnd < out)
    opacity = std::min(opacity, double(fromEnd + 1) / (out + 1));
  return opacity;
}

bool cameraMovesAt(const Shot& shot, int frame)
{
  const std::vector<CameraKey>& keys = shot.camera;
  const size_t i = segmentEnd(keys, frame);
  return i > 0 && i < keys.size() && !sameKey(keys[i - 1], keys[i]);
}

bool frameChanges(const Shot& shot, int frame)
{
  if (frame == 0)
    return true;
  if (stepIndexAt(shot, frame) != stepIndexAt(shot, frame - 1) || cameraMovesAt(shot, frame) ||
      cardOpacityAt(shot, frame) != cardOpacityAt(shot, frame - 1))
    return true;
  for (const Fade& fade : shot.fades)
    if (opacityAt(shot, fade.layer, frame) != opacityAt(shot, fade.layer, frame - 1))
      return true;
  for (const ShotTurn& turn : shot.turns)
    if (degreesAt(turn, frame) != degreesAt(turn, frame - 1))
      return true;
  return false;
}
