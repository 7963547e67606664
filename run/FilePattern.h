// The patterns a run file names its speed's files by: "{step}" or
// "{step:0N}" (zero-padded to N digits) for the file's first step,
// "{last}" or "{last:0N}" for its last step (as codes that name a file by
// the last step written into it do), "{file}" or "{file:0N}" for the
// file's number.
#pragma once

#include <string>
#include <vector>

// What names one file: its first and last saved steps and its number.
struct FileNumbers {
  long long step = 0;
  long long last = 0;
  long long file = 0;
};

// The numbers of the file-th file of a set holding steps (its saved
// steps, increasing), stepsPerFile a file, numbered from firstFile. The
// codes write whole files: a last file the steps end part-way through
// holds, when the steps are evenly spaced, steps on past them, its last
// one its first plus (stepsPerFile - 1) strides.
FileNumbers numbersOfFile(const std::vector<int>& steps, size_t file, size_t stepsPerFile, long long firstFile);

// Whether the steps are evenly spaced (two at least): what names a partly
// read last file by its last step.
bool evenlySpaced(const std::vector<int>& steps);

// The name a pattern gives: its "{step}", "{last}" or "{file}" (or the
// same with ":0N") replaced by that number; a pattern of none is one file
// of every step.
std::string fromPattern(const std::string& pattern, const FileNumbers& numbers);

// The files one step of a set is read from: the pattern's, or one a
// velocity component's when velocityPatterns are given (the first
// components of them: x and y alone for the horizontal speed).
std::vector<std::string> namesFromPatterns(const std::string& pattern, const std::vector<std::string>& velocityPatterns,
                                           size_t components, const FileNumbers& numbers);

// Whether the pattern holds exactly one "{step}", "{last}" or "{file}",
// or the same with ":0N" (N from 1 to 9).
bool goodPattern(const std::string& pattern);

// Whether the pattern names its files by their last step.
bool namesLastStep(const std::string& pattern);

// Whether a set named by these patterns, holding steps stepsPerFile a
// file, has a last file whose name is not known: named by its last step
// ({last}) while uneven steps end part-way through it.
bool lastFileUnnamed(const std::vector<std::string>& patterns, const std::vector<int>& steps, size_t stepsPerFile);

// What a message refusing a pattern says it needs: " needs the step
// number once, as {step} ...".
extern const char* const patternHelp;
