#include "Sections.h"

#include "TomlText.h"

namespace {
std::string numberList(const std::vector<double>& values)
{
  std::string out = "[";
  for (size_t i = 0; i < values.size(); ++i)
    out += (i ? ", " : "") + numberText(values[i]);
  return out + "]";
}
} // namespace

void readStepsSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable steps = fields.table("steps", {"first", "last", "stride", "list", "time", "times", "start", "unit"});
  const bool listed = steps.given("list");
  const bool ranged = steps.given("first") || steps.given("last") || steps.given("stride");
  if (listed && ranged)
    steps.fail("list", "give either a list or first, last and stride, not both");
  if (listed) {
    run.steps.clear();
    for (double step : steps.numbers("list", 0, true, "a list of whole step numbers"))
      run.steps.push_back(int(step));
    if (run.steps.size() > size_t(maximumSavedSteps))
      steps.fail("list", std::to_string(run.steps.size()) + " saved steps: more than " +
                           std::to_string(maximumSavedSteps) + " is not a run this program can show");
    for (size_t i = 1; i < run.steps.size(); ++i)
      if (run.steps[i] <= run.steps[i - 1])
        steps.fail("list", "the steps must increase: " + std::to_string(run.steps[i]) + " follows " +
                             std::to_string(run.steps[i - 1]));
  } else if (ranged) {
    long long first = 10, last = 220, stride = 10;
    steps.whole("first", first);
    steps.whole("last", last);
    steps.whole("stride", stride);
    if (stride < 1)
      steps.fail("stride", "expected a whole number above 0");
    if (first < 0 || last > 1000000000)
      steps.fail(first < 0 ? "first" : "last", "expected a step number from 0 to 1000000000");
    if (last < first)
      steps.fail("last", "the last step " + std::to_string(last) + " comes before the first, " +
                           std::to_string(first));
    if ((last - first) / stride + 1 > maximumSavedSteps)
      steps.fail("stride", std::to_string((last - first) / stride + 1) + " saved steps: more than " +
                             std::to_string(maximumSavedSteps) + " is not a run this program can show");
    // Counted, not stepped past last: first + stride may overflow.
    run.steps.clear();
    for (long long i = 0; i <= (last - first) / stride; ++i)
      run.steps.push_back(int(first + i * stride));
  }
  for (int step : run.steps)
    if (step < 0)
      steps.fail(listed ? "list" : "first", "step numbers start at 0");
  if (int(run.steps.size()) < minimumSteps) {
    const bool strideGiven = !ranged || steps.given("stride");
    steps.fail(listed ? "list" : "last",
               std::to_string(run.steps.size()) + (run.steps.size() == 1 ? " saved step is" : " saved steps are") +
                 " too few: the movies need at least " + std::to_string(minimumSteps) +
                 (strideGiven ? "" : " (the stride is 10 when not given)"));
  }
  steps.number("time", run.stepTime);
  if (!(run.stepTime > 0))
    steps.fail("time", "expected the time one step stands for, above 0");
  if (steps.given("times")) {
    if (steps.given("time"))
      steps.fail("times", "give either the time of each step or the time one step stands for, not both");
    run.stepTimes = steps.numbers("times", 0, false, "a list of times, one for each saved step");
    if (run.stepTimes.size() != run.steps.size())
      steps.fail("times", std::to_string(run.stepTimes.size()) + " times for " + std::to_string(run.steps.size()) +
                            " saved steps");
    if (run.stepTimes[0] < 0)
      steps.fail("times", "times start at 0");
    for (size_t i = 1; i < run.stepTimes.size(); ++i)
      if (!(run.stepTimes[i] > run.stepTimes[i - 1]))
        steps.fail("times", "the times must increase: " + numberText(run.stepTimes[i]) + " follows " +
                              numberText(run.stepTimes[i - 1]));
  }
  if (steps.given("start")) {
    if (steps.given("times"))
      steps.fail("start", "give either the time of each step or the time of step 0 with the time one step stands "
                          "for, not both");
    if (!steps.given("time"))
      steps.fail("start", "give the time one step stands for (steps.time) with the time of step 0");
    double start = 0;
    steps.number("start", start);
    run.stepStart = start;
    run.stepTimes.clear();
    for (int step : run.steps)
      run.stepTimes.push_back(start + step * run.stepTime);
    if (run.stepTimes[0] < 0)
      steps.fail("start", "step " + std::to_string(run.steps[0]) + " at " + numberText(run.stepTimes[0]) +
                            " (start + step x time): times start at 0");
  }
  steps.text("unit", run.timeUnit);
  fields.bound("steps.unit", utf8Characters(run.timeUnit), "characters", maximumUnitCharacters, "a unit");
}

std::string stepsSectionText(const RunDescription& run)
{
  const std::vector<int>& steps = run.steps;
  bool even = steps.size() > 1;
  for (size_t i = 1; i < steps.size(); ++i)
    even = even && steps[i] - steps[i - 1] == steps[1] - steps[0];
  std::string out = "[steps]\n";
  if (even) {
    out += "first = " + std::to_string(steps.front()) + "\nlast = " + std::to_string(steps.back()) +
           "\nstride = " + std::to_string(steps[1] - steps[0]) + "\n";
  } else {
    out += "list = [";
    for (size_t i = 0; i < steps.size(); ++i)
      out += (i ? ", " : "") + std::to_string(steps[i]);
    out += "]\n";
  }
  if (run.stepStart)
    out += "time = " + numberText(run.stepTime) + "\nstart = " + numberText(*run.stepStart) + "\n";
  else if (run.stepTimes.empty())
    out += "time = " + numberText(run.stepTime) + "\n";
  else
    out += "times = " + numberList(run.stepTimes) + "\n";
  return out + "unit = " + tomlText(run.timeUnit) + "\n";
}
