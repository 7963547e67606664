#include "Arguments.h"

#include "ColourMaps.h"
#include "Grid.h"
#include "Options.h"
#include "RunDescription.h"
#include "ShownText.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace {

// The format named by --format; none when the option is not given.
std::optional<MovieFormat> chosenFormat(const Arguments& args)
{
  if (!args.format.given())
    return std::nullopt;
  try {
    return parseMovieFormat(args.format.value);
  } catch (const std::invalid_argument&) {
    throw options::UsageError("--format: unknown movie format '" + options::shownWord(args.format.value) +
                              "' (expected " + movieFormatNames() + ")");
  }
}

// The size named by --size, checked against the format; none when the
// option is not given.
std::optional<FrameSize> chosenFrameSize(const Arguments& args, const MovieFormat* format)
{
  if (!args.size.given())
    return std::nullopt;
  try {
    const FrameSize size = parseFrameSize(args.size.value);
    if (format)
      checkFrameSize(size, *format);
    else
      checkFrameSize(size);
    return size;
  } catch (const FrameSizeError& e) {
    throw options::UsageError("--size " + options::shownWord(args.size.value) + ": " + e.what());
  }
}

} // namespace

bool GivenOption::given() const
{
  for (const CLI::Option* option : declared)
    if (option->count() > 0)
      return true;
  return false;
}

std::string dataDirectoryOf(const std::string& dir)
{
  return dir.empty() ? defaultDataDirectory() : std::filesystem::absolute(dir).string();
}

RecordSettings settingsOf(const Arguments& args, bool checkSizeForFormat)
{
  RecordSettings settings;
  settings.dataDirectory = dataDirectoryOf(args.data);
  settings.runFile = args.run;
  settings.storyFile = args.story;
  const std::optional<MovieFormat> format = chosenFormat(args);
  settings.formatGiven = format.has_value();
  settings.format = format.value_or(defaultMovieFormat());
  const std::optional<FrameSize> frame =
    chosenFrameSize(args, checkSizeForFormat || format ? &settings.format : nullptr);
  settings.frameGiven = frame.has_value();
  settings.frame = frame.value_or(defaultFrameSize);
  return settings;
}

void checkColoursOption(const Arguments& args)
{
  if (args.colours.given() && !isColourMapName(args.colours.value))
    throw options::UsageError("--colors: unknown colour map '" + options::shownWord(args.colours.value) +
                              "' (expected " + colourMapNameList() + ")");
}

void applyColoursOption(const Arguments& args, DataSet& set)
{
  if (!args.colours.given())
    return;
  checkColoursOption(args);
  RunDescription& run = set.run.run;
  if (const std::string problem = colourMapProblem(args.colours.value, run.speedUnit); !problem.empty())
    throw InputError("--colors " + options::shownWord(args.colours.value) + ": " + problem);
  run.colours = args.colours.value;
  // What the movies are made from, for --resume: a movie of other colours
  // is recorded again.
  set.inputs.insert(set.inputs.end(), {"--colors", args.colours.value, "0"});
}
