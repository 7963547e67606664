// How the process uses memory for the scene's large, short-lived arrays.
#pragma once

// Keeps freed memory in the process for the next allocation instead of
// handing it back to the system: every sheet update allocates and frees
// arrays of several megabytes, and fresh pages cost a fault each (on a
// virtual machine, ten times more than touching reused ones). Call once, at
// the start of main.
void keepFreedMemoryForReuse();
