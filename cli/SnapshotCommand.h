// "ondalume snapshot FILE.png", the first picture of the scene, and
// "ondalume map peak FILE.png", the map of the peak speed at the surface:
// each one picture of a scene built for the command line's run.
#pragma once

struct Arguments;

// Each returns 0 once the picture is written; throws options::UsageError
// for a mistake in the words or options, and the input's and output's
// errors.
int snapshotCommand(const Arguments& args);
int mapCommand(const Arguments& args);
