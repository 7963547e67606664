// "ondalume check": the run in use, as a run file would state it, then
// every file it needs checked.
#pragma once

struct Arguments;

// Returns 0 when all is well, 1 naming each problem on standard error.
int checkCommand(const Arguments& args);
