// What the places' labels can draw: VTK draws a label with the glyphs of
// its font alone (Arial, bold, built in), left to right, one character
// after another, so a character the font lacks is left out and a
// right-to-left script comes out in the wrong order. "check" reports both
// for each place's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RunDescription;

class LabelGlyphs {
public:
  // The characters of a UTF-8 text that a label cannot draw as written:
  // each once, in the text's order.
  static std::vector<char32_t> undrawn(const std::string& text);
  // Why a label cannot draw the character: "right-to-left" or "not in the
  // labels' font".
  static const char* why(char32_t character);
};

// A warning for each place whose name a label cannot draw as written,
// naming the place (its field and name) and the characters.
std::vector<std::string> placeNameWarnings(const RunDescription& run);
