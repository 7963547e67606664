// Where the region's border lies, what the region is called, and the
// presentation's titles.
#include "Sections.h"

#include "TomlText.h"

#include <algorithm>

void readBorderSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable border = fields.table("border", {"scale", "offset"});
  if (const auto scale = border.numbers("scale", 2, false, "two numbers [x, y]"); !scale.empty())
    std::copy(scale.begin(), scale.end(), run.borderScale);
  if (const auto offset = border.numbers("offset", 2, false, "two numbers [x, y] in metres"); !offset.empty())
    std::copy(offset.begin(), offset.end(), run.borderOffset);
}

std::string borderSectionText(const RunDescription& run)
{
  return "[border]\nscale = [" + numberText(run.borderScale[0]) + ", " + numberText(run.borderScale[1]) +
         "]\noffset = [" + numberText(run.borderOffset[0]) + ", " + numberText(run.borderOffset[1]) + "]\n";
}

void readRegionSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable region = fields.table("region", {"title"});
  region.text("title", run.title);
  fields.bound("region.title", utf8Characters(run.title), "characters", maximumTitleCharacters, "a title",
               " (it is drawn at 24 pt across a 768-pixel frame)");
}

std::string regionSectionText(const RunDescription& run)
{
  return "[region]\ntitle = " + tomlText(run.title) + "\n";
}

void readPresentationSection(RunFileFields& fields, RunDescription& run)
{
  const RunTable presentation = fields.table("presentation", {"title", "slides"});
  presentation.text("title", run.presentationTitle);
  fields.bound("presentation.title", utf8Characters(run.presentationTitle), "characters", maximumTitleCharacters,
               "a title");
  const toml::node* slides = presentation.node("slides");
  if (!slides)
    return;
  if (!slides->is_table())
    presentation.fail("slides", "expected a table of slide titles by movie, such as { part4-2 = \"Going down\" }");
  for (auto&& [key, value] : *slides->as_table()) {
    const std::string field = "presentation.slides." + std::string(key.str());
    run.lines[field] = int(value.source().begin.line);
    if (!value.is_string())
      fields.fail(field, "expected a slide title in quotes");
    const std::string text = value.as_string()->get();
    fields.bound(field, utf8Characters(text), "characters", maximumTitleCharacters, "a title");
    run.slideTitles[std::string(key.str())] = text;
  }
}

std::string presentationSectionText(const RunDescription& run)
{
  std::string out = "[presentation]\ntitle = " + tomlText(run.talkTitle()) + "\n";
  if (!run.slideTitles.empty()) {
    out += "slides = {";
    const char* separator = " ";
    for (const auto& [movie, slide] : run.slideTitles) {
      out += separator + tomlText(movie) + " = " + tomlText(slide);
      separator = ", ";
    }
    out += " }\n";
  }
  return out;
}
