#include "ColourMapNames.h"
#include "ShownText.h"

const std::vector<std::string>& colourMapNames()
{
  static const std::vector<std::string> names = {"default", "viridis", "batlow", "shakemap"};
  return names;
}

bool isColourMapName(const std::string& name)
{
  for (const std::string& known : colourMapNames())
    if (known == name)
      return true;
  return false;
}

std::string colourMapNameList()
{
  const std::vector<std::string>& names = colourMapNames();
  std::string text;
  for (size_t i = 0; i < names.size(); ++i)
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return text;
}

double centimetresPerSecond(const std::string& speedUnit)
{
  if (speedUnit.empty() || speedUnit == "m/s")
    return 100;
  if (speedUnit == "cm/s")
    return 1;
  if (speedUnit == "mm/s")
    return 0.1;
  return 0;
}

std::string colourMapProblem(const std::string& name, const std::string& speedUnit)
{
  if (!isColourMapName(name))
    return "unknown colour map '" + shownText(name) + "' (expected " + colourMapNameList() + ")";
  if (name == "shakemap" && !(centimetresPerSecond(speedUnit) > 0))
    return "the ShakeMap palette places speeds in cm/s: the speed's unit must be m/s, cm/s or mm/s, not '" +
           shownText(speedUnit) + "'";
  return "";
}
