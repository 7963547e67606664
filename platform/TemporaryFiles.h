// Files are written under temporary names (FileReplace.h); these are
// remembered here so that a signal handler can remove them before the
// process ends.
#pragma once

#include <string>

void rememberTemporaryFile(const std::string& path);
void forgetTemporaryFile(const std::string& path);

// Makes a file as mkstemps(3) does on pattern (its name written back into
// it) and remembers it, with signals held off from before the file exists
// until it is remembered: a signal in between would leave it behind. The
// file's descriptor, or -1 with errno set.
int makeRememberedTemporaryFile(char* pattern, int suffixLength);

// Unlinks every remembered file, once those being made are remembered.
// Safe in a signal handler.
void removeTemporaryFiles();
