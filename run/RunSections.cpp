#include "RunSections.h"

#include "sections/Sections.h"
#include "ShownText.h"

const std::vector<RunSection>& runSections()
{
  static const std::vector<RunSection> sections = {
    {"grid", true, false, readGridSection, gridSectionText},
    {"values", true, false, readValuesSection, valuesSectionText},
    {"files", false, false, readFilesSection, filesSectionText},
    {"steps", false, false, readStepsSection, stepsSectionText},
    {"volume", false, false, readVolumeSection, volumeSectionText},
    {"border", false, false, readBorderSection, borderSectionText},
    {"region", false, false, readRegionSection, regionSectionText},
    {"mesh", true, false, readMeshSection, meshSectionText},
    {"speed", true, false, readSpeedSection, speedSectionText},
    {"surface", false, false, readSurfaceSection, surfaceSectionText},
    {"sections", false, true, readSectionsSection, sectionsSectionText},
    {"projection", false, true, readProjectionSection, projectionSectionText},
    {"places", false, true, readPlacesSection, placesSectionText},
    {"presentation", false, false, readPresentationSection, presentationSectionText},
  };
  return sections;
}

void readRunSections(RunDescription& run, const toml::table& root)
{
  RunFileFields fields(run, root);
  // The tables read as such, then those that read their own kind.
  std::string known;
  for (const bool ownKind : {false, true})
    for (const RunSection& section : runSections())
      if (section.ownKind == ownKind)
        known += std::string(known.empty() ? "" : ", ") + section.name;
  for (auto&& [key, value] : root) {
    const RunSection* section = nullptr;
    for (const RunSection& s : runSections())
      if (key.str() == s.name)
        section = &s;
    if (!section || (!section->ownKind && !value.is_table()))
      fields.fail(std::string(key.str()),
                  value.is_table() ? "unknown table (known: " + known + ")"
                                   : "unknown key: every field belongs to a table such as [grid]",
                  int(key.source().begin.line));
  }
  for (const bool first : {true, false})
    for (const RunSection& section : runSections())
      if (section.first == first)
        section.read(fields, run);
  checkFileSets(fields, run);
}

std::string runSectionsText(const RunDescription& run)
{
  std::string out;
  for (const RunSection& section : runSections())
    if (const std::string text = section.text(run); !text.empty())
      out += (out.empty() ? "" : "\n") + text;
  return out;
}

// The run as its sections write it (RunDescription.h), where it came from first.
std::string RunDescription::text() const
{
  // Comments too must be TOML: no line break nor control character of a name.
  return "# " + (file.empty() ? std::string("the defaults (no run file)") : "from " + shownText(file)) +
         "\n# data directory: " + shownText(dataDirectory) + "\n" + runSectionsText(*this);
}
