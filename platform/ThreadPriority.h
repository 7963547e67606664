// Threads that work beside the drawing (encoding finished pictures, reading
// the next volume, preparing memory) run at a lower priority, so that where
// the cores are short the drawing thread and the rasteriser's threads go
// first; that work still takes every core's idle time.
#pragma once

// Lowers the calling thread's priority by backgroundNiceness steps.
void runThisThreadInBackground();

constexpr int backgroundNiceness = 10;
