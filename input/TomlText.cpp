#include "TomlText.h"

#include "ShownText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string numberText(double value)
{
  char text[40];
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
  }
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value)
      break;
  }
  std::string s = text;
  if (s.find_first_of(".eEn") == std::string::npos)
    s += ".0";
  return s;
}

std::string tomlText(const std::string& text)
{
  std::string out = "\"";
  char escape[8];
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = utf8CharacterLength(text, i);
    if (length == 0) {
      out += "\\ufffd"; // a TOML file is UTF-8 throughout
      ++i;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
      ++i;
    } else if (c < 0x20 || c == 0x7f || (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0)) {
      // C0 and DEL are not TOML as they are; C1 is, but a terminal acts on it.
      const unsigned code = c == 0xc2 ? static_cast<unsigned char>(text[i + 1]) : c;
      std::snprintf(escape, sizeof escape, "\\u%04x", code);
      out += escape;
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out + "\"";
}

std::string shortText(const std::string& text)
{
  size_t cut = 60;
  if (text.size() <= cut)
    return tomlText(text);
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
    --cut; // not inside a UTF-8 character
  return tomlText(text.substr(0, cut)) + "...";
}
