// The peak resident memory of this process (the kernel's high-water mark),
// for the benchmark's figures and the tests' memory checks.
#pragma once

// Peak resident bytes since the process started or since the last
// resetPeakMemory(); -1 when the kernel does not say.
long long peakResidentBytes();

// Starts a fresh peak from the current resident size.
void resetPeakMemory();
