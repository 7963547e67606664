// The headless commands: "ondalume record" and "ondalume snapshot".
#pragma once

// True when argv names a headless command (or asks for help or the
// version); the desktop shell starts otherwise.
bool isHeadlessCommand(int argc, char** argv);

// Runs it and returns the exit status.
int runHeadless(int argc, char** argv);

// Text of --version.
const char* versionText();
