// The patterns a run file names its speed's files by: "{step}" or
// "{step:0N}" (zero-padded to N digits) for the step number, "{file}" or
// "{file:0N}" for the file's number.
#pragma once

#include <string>

// The name a pattern gives: its "{step}" or "{file}" (or "{step:0N}",
// "{file:0N}") replaced by the step's or the file's number; a pattern of
// neither is one file of every step.
std::string fromPattern(const std::string& pattern, long long step, long long file);

// Whether the pattern holds one "{step}" or one "{file}", or the same with
// ":0N" (N from 1 to 9).
bool goodPattern(const std::string& pattern);

// What a message refusing a pattern says it needs: " needs the step
// number once, as {step} ...".
extern const char* const patternHelp;
