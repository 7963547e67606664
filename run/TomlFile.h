// Reading the TOML files the program is given (the run file, a story
// file) one way: the file's text read safely, and checked before the
// parser sees it. kind names the file in messages ("run file").
#pragma once

#include <string>

// The text of a regular file of at most maximumRunFileBytes: a FIFO cannot
// hang the open, and a device is refused before a byte is read. Throws
// RunError "FILE: problem".
std::string readTomlFile(const std::string& file, const std::string& kind);

// Refuses a dotted key or table name of more than maximumKeyParts parts
// (RunError "FILE:LINE: ..."): the parser nests a table per part by
// recursion, and some tens of thousands of parts overflow the stack.
void checkKeyParts(const std::string& text, const std::string& file, const std::string& kind);
