// What the programs' command lines share: CLI11 set up the same way, one
// check for directories, and one place that turns a parse result into an
// exit status (help and version 0, usage error 2, bad directory 1).
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace options {

// A CLI11 application whose -h/--help is one page, from any command: the
// usage lines, the description, one block per option group in the order the
// options were declared (help and version last), each command with its
// words and options, then the footer (the program's lists, examples last).
// Unknown words are left in remaining() for the program to judge, so that
// each can say what it expects; an option given twice keeps its last value.
void setUp(CLI::App& app, const std::string& description, const std::vector<std::string>& usage);

// Passes when the path names an existing directory; otherwise says
// "DIR: <what> does not exist" or "DIR: not a directory (<hint>)".
CLI::Validator existingDirectory(const std::string& what, const std::string& hint);

enum class Leftovers { Reject, Keep };

// Parses argv. Returns the exit status when the program should stop here:
// 0 after printing help or the version, 1 after a failed directory check,
// 2 after any other usage error (printed with a pointer to --help), which
// includes a word left over unless the program keeps them to judge itself.
std::optional<int> parse(CLI::App& app, int argc, char** argv, Leftovers leftovers = Leftovers::Reject);

// Throws a usage error for the first word left over after parsing.
void rejectLeftovers(const CLI::App& app);

// A usage error found after parsing (a wrong sequence name, a missing word).
class UsageError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// A word of the user's as a message shows it: cut to 64 characters (never
// inside a UTF-8 character) with "…" after, so that a huge word does not
// flood the terminal, its control characters escaped (ShownText.h).
std::string shownWord(const std::string& word);

// The candidate nearest the word by edit distance, when it is near enough
// to be a slip of the keyboard (two edits, one for short words); else "".
std::string nearestWord(const std::string& word, const std::vector<std::string>& candidates);

// Prints "PROGRAM: message" and the pointer to --help; returns 2.
int reportUsageError(const std::string& program, const std::string& message);

} // namespace options
