// A text from a file, a name or the command line as a message or a listing
// shows it: no character of it can move the terminal's cursor, clear its
// screen or start a new line of its own.
#pragma once

#include <string>

// Each control character (C0, DEL and, in UTF-8, C1) written as "\u001b",
// each byte that is not part of a UTF-8 character as "\xff"; every other
// character as it is.
std::string shownText(const std::string& text);

// The length of the UTF-8 character at text[i]; 0 when the bytes there are
// not one (a lone or missing continuation, an overlong form, a surrogate).
size_t utf8CharacterLength(const std::string& text, size_t i);

// The same for a whole message of several lines: its line breaks kept.
std::string shownLines(const std::string& text);
