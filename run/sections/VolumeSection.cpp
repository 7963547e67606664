// [volume]: the saved steps whose whole volume the speed's files hold, when
// not every one: a run that saves planes for movies keeps a volume at a
// step or two, for the movies that sweep one.
#include "Sections.h"

#include <algorithm>

void readVolumeSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable volume = fields.table("volume", {"steps"});
  const toml::node* node = volume.node("steps");
  if (!node)
    return;
  const char* what = "a list of saved steps, such as [30] ([] for none)";
  const toml::array* list = node->as_array();
  if (!list)
    volume.fail("steps", std::string("expected ") + what);
  run.volumeEveryStep = false;
  run.volumeSteps.clear();
  // An empty list is meant: the run saves no volume at all.
  if (!list->empty())
    for (double step : volume.numbers("steps", 0, true, what))
      run.volumeSteps.push_back(int(step));
  for (size_t i = 0; i < run.volumeSteps.size(); ++i) {
    const int step = run.volumeSteps[i];
    if (run.stepIndex(step) < 0)
      volume.fail("steps", "step " + std::to_string(step) + " is not one of the run's saved steps ([steps])");
    if (i > 0 && step <= run.volumeSteps[i - 1])
      volume.fail("steps", "the steps must increase: " + std::to_string(step) + " follows " +
                             std::to_string(run.volumeSteps[i - 1]));
  }
}

std::string volumeSectionText(const RunDescription& run)
{
  if (run.volumeEveryStep)
    return "";
  std::string out = "[volume]\nsteps = [";
  for (size_t i = 0; i < run.volumeSteps.size(); ++i)
    out += (i ? ", " : "") + std::to_string(run.volumeSteps[i]);
  return out + "]\n";
}
