// Values as a run file (TOML) holds them, for the text "check" prints and
// for the messages that quote a run file's values. The formats write their
// own keys with these too.
#pragma once

#include <string>

// A number, the shortest text that reads back the same: "800.0", "0.8461",
// "1e-07".
std::string numberText(double value);

// A text as a TOML basic string, in double quotes, with quotes, backslashes
// and control characters (C0, DEL, C1) escaped; a byte that is not UTF-8
// is written as U+FFFD (a value read from TOML has none).
std::string tomlText(const std::string& text);

// The same cut short when long (60 bytes, not inside a UTF-8 character),
// for a message that quotes it.
std::string shortText(const std::string& text);
