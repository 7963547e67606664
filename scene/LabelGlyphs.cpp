#include "LabelGlyphs.h"

#include "RunDescription.h"
#include "ShownText.h"

#include <algorithm>
#include <cstdio>

#include <vtkFreeTypeTools.h>
#include <vtkNew.h>
#include <vtkObjectFactory.h>
#include <vtkSmartPointer.h>
#include <vtkTextProperty.h>

namespace {

// The font's own index of each glyph, which VTK keeps to itself.
class GlyphIndex : public vtkFreeTypeTools {
public:
  static GlyphIndex* New();
  bool has(vtkTextProperty* property, char32_t character)
  {
    FT_UInt index = 0;
    return GetGlyphIndex(property, FT_UInt32(character), &index) && index != 0;
  }
};
vtkStandardNewMacro(GlyphIndex);

// Hebrew, Arabic, Syriac, Thaana, N'Ko and the scripts after them to
// U+08FF, their presentation forms, and the historic right-to-left blocks.
bool rightToLeft(char32_t c)
{
  return (c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfefe) ||
         (c >= 0x10800 && c <= 0x10fff) || (c >= 0x1e800 && c <= 0x1efff);
}

// The code points of a UTF-8 text; a byte that is not UTF-8 as U+FFFD.
std::vector<char32_t> characters(const std::string& text)
{
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8CharacterLength(text, i);
    if (length == 0) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    char32_t c = length == 1 ? lead : lead & (0x3f >> (length - 1));
    for (size_t k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
    out.push_back(c);
    i += length;
  }
  return out;
}

std::string utf8(char32_t c)
{
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xc0 | (c >> 6));
    s += char(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    s += char(0xe0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3f));
    s += char(0x80 | (c & 0x3f));
  } else {
    s += char(0xf0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3f));
    s += char(0x80 | ((c >> 6) & 0x3f));
    s += char(0x80 | (c & 0x3f));
  }
  return s;
}

} // namespace

std::vector<char32_t> LabelGlyphs::undrawn(const std::string& text)
{
  // As the labels are set (PlaceMarks.cpp): the default family, bold.
  static const vtkSmartPointer<GlyphIndex> glyphs = vtkSmartPointer<GlyphIndex>::Take(GlyphIndex::New());
  vtkNew<vtkTextProperty> property;
  property->BoldOn();
  std::vector<char32_t> out;
  for (const char32_t c : characters(text)) {
    if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0))
      continue; // a control character draws nothing, and is meant to
    if ((rightToLeft(c) || !glyphs->has(property, c)) &&
        std::find(out.begin(), out.end(), c) == out.end())
      out.push_back(c);
  }
  return out;
}

const char* LabelGlyphs::why(char32_t character)
{
  return rightToLeft(character) ? "right-to-left" : "not in the labels' font";
}

std::vector<std::string> placeNameWarnings(const RunDescription& run)
{
  std::vector<std::string> warnings;
  for (size_t i = 0; i < run.places.size(); ++i) {
    const Place& place = run.places[i];
    const std::vector<char32_t> undrawn = LabelGlyphs::undrawn(place.name);
    if (undrawn.empty())
      continue;
    std::string list;
    for (size_t k = 0; k < undrawn.size() && k < 8; ++k) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", unsigned(undrawn[k]));
      list += std::string(k ? ", " : "") + code + " " + shownText(utf8(undrawn[k])) + " (" +
              LabelGlyphs::why(undrawn[k]) + ")";
    }
    if (undrawn.size() > 8)
      list += " and " + std::to_string(undrawn.size() - 8) + " more";
    const std::string where = run.file.empty() ? "" : shownText(run.file) + ":" + std::to_string(place.line) + ": ";
    warnings.push_back(where + "places[" + std::to_string(i + 1) + "].name \"" + shownText(place.name) +
                       "\": its label cannot draw " + list);
  }
  return warnings;
}
