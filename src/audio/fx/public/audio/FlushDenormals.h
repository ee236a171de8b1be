#pragma once
// Flush-to-zero for the calling thread: denormal results and inputs become zero (FTZ and
// DAZ on x86, FZ on ARM), so decaying filters and delay feedback stay fast. The audio thread
// calls it once; tests and benchmarks call it before they process.
namespace audio {
void flushDenormalsOnThisThread();
// True while the calling thread flushes denormals.
bool denormalsFlushedOnThisThread();
}  // namespace audio
