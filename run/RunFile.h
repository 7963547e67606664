// Reading a run file: its text parsed table by table (RunSections.h) into
// a run, and the run in use for a data directory, with what the files
// that describe themselves add to it (FilesDescribe.h).
#pragma once

#include "RunDescription.h"

#include <string>

// A run file's text, checked in itself (not against the files); throws
// RunError. file is the name its messages give.
RunDescription parseRun(const std::string& text, const std::string& file, const std::string& dataDirectory);

// The run in use for a data directory: runFile when given, else the data
// directory's run.toml when there is one, else the defaults. Only a regular
// file of at most maximumRunFileBytes is read; a run.toml that is a broken
// symbolic link is an error, not the defaults. Throws RunError.
RunDescription loadRun(const std::string& dataDirectory, const std::string& runFile = "");
// The same, without what files that describe themselves would add
// (FilesDescribe.h): for the generator, which writes them.
RunDescription loadRunFile(const std::string& dataDirectory, const std::string& runFile = "");
