// Files are written under temporary names (FileReplace.h); these are
// remembered here so that a signal handler can remove them before the
// process ends.
#pragma once

#include <string>

void rememberTemporaryFile(const std::string& path);
void forgetTemporaryFile(const std::string& path);

// Unlinks every remembered file. Safe in a signal handler.
void removeTemporaryFiles();
